/*
 * Fills the whole column once, in the constructor, from one OpportunityDetail. Each part fills its
 * own column of widgets and then passes it to a local helper that wraps it in a card, so the order
 * of the code is the order on screen. The bars, icons and links are recorded as they are created,
 * for the accessors. Nothing is updated afterwards: other data or another language takes a new
 * column. The container serves only the clicks on source links.
 */
#include "opportunities/assessment_column.h"

#include "kit/actions/external_url.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/detail_layout.h"
#include "opportunities/detail_row.h"
#include "opportunities/relevance_gauge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::opportunities {

namespace {


constexpr int kGaugeSize = 64;

using detaillayout::add;
using detaillayout::column;

QLabel *small(const QString &text, QWidget *parent)
{
    return kit::styledLabel(text, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurface, parent);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return kit::styledLabel(text, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurface, parent);
}

// The layout comes back without a parent, so the caller has to add it to one; the icon and the
// label already belong to the parent widget. The icon is aligned to the top to stay beside the
// first line when the text wraps.
QHBoxLayout *iconLine(kit::Icon icon, kit::SchemeRole role, const QString &text, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kit::Spacing::item);
    row->addWidget(new kit::IconGlyph(icon, 16, role, parent), 0, Qt::AlignTop);
    row->addWidget(kit::styledLabel(text, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, parent), 1);
    return row;
}

} // namespace

// The reliability is already a percentage and is not scaled, unlike the breakdown scores. An
// original, official source at 87.9 gives "Original publisher · official source · Source
// reliability: 87%"; a repost that is not official has two parts only.
QString sourceSubtitle(const text::AppLocalizations &l, const DetailSource &source)
{
    QStringList parts;
    parts << (source.isOriginal ? l.pick("Éditeur d'origine", "Original publisher") : l.pick("Republication", "Repost"));
    if (source.isOfficial)
        parts << l.pick("source officielle", "official source");
    // The integer part, written without going through an integer (a huge number stays a number).
    const QString n = QString::number(std::trunc(source.reliability), 'f', 0);
    // The whole phrase is chosen by language, because the spacing before the colon and the percent
    // sign differs as well as the words.
    parts << (l.isEnglish() ? QStringLiteral("Source reliability: ") + n + QStringLiteral("%")
                            : QStringLiteral("Fiabilité de la source : ") + n + QStringLiteral(" %"));
    return parts.join(QStringLiteral(" · "));
}

AssessmentColumn::AssessmentColumn(cells::Container &container, const OpportunityDetail &d, const CountryName &countryName,
                                   QWidget *parent)
    : QWidget(parent)
{
    const auto l = text::current();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kit::Spacing::section);
    // Appends one card to the layout and to sections_, so both follow the order of the calls
    // below.
    auto section = [this, box](const QString &title, QWidget *child) {
        auto *card = new kit::SectionCard({.title = title, .child = child}, this);
        box->addWidget(card);
        sections_ << card;
    };

    // 1. Relevance.
    auto *relevance = column(this, kit::Spacing::item);
    // Without a relevance the card holds a single line, and the lists of bars and not-evaluated
    // icons stay empty.
    if (!d.relevance) {
        add(relevance, small(notSpecifiedText(l), relevance));
    } else {
        const auto &r = *d.relevance;
        auto *top = new QHBoxLayout;
        top->setSpacing(kit::Spacing::field);
        top->addWidget(new RelevanceGauge(r.score, kGaugeSize, relevance));
        top->addWidget(kit::styledLabel(eligibilityVerdictLabel(l, r.eligibility), &kit::TextStyles::titleSmall,
                                        &kit::ColorScheme::onSurface, relevance),
                       1);
        add(relevance, top);
        for (const auto &entry : r.breakdown) {
            auto *line = new QHBoxLayout;
            line->setSpacing(kit::Spacing::field);
            // The name is held to one line and shares the width with the bar at 2 to 3. The full
            // name is also given to the bar as its accessible name.
            auto *label = new kit::ClampedText(criterionLabel(l, entry.criterion), 1, kit::textStylesOf().bodySmall,
                                               [] { return kit::currentTheme().scheme.onSurface; }, relevance);
            line->addWidget(label, 2);
            auto *bar = new QProgressBar(relevance);
            // A score from 0 to 1 is drawn in thousandths, so 0.734 becomes 734; a range of 0 to
            // 100 would round it to 73. An absent score gives 0 and looks the same as a real 0.
            bar->setRange(0, 1000);
            bar->setValue(int(std::lround(entry.score.value_or(0) * 1000)));
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            bar->setAccessibleName(criterionLabel(l, entry.criterion));
            kit::themedStyleSheet(bar, [](const kit::Theme &t) {
                return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                    .arg(t.scheme.surfaceContainerHighest.name(), t.scheme.primary.name());
            });
            line->addWidget(bar, 3, Qt::AlignVCenter);
            bars_ << bar;
            // The icon follows its own flag and not the absence of a score. Only flagged entries
            // get one, so an index in notEvaluated_ is not an index in bars_.
            if (entry.notEvaluated) {
                auto *icon = new kit::IconGlyph(kit::icons::help, 16, &kit::ColorScheme::onSurfaceVariant, relevance);
                const QString why = l.pick("Critère non évalué faute d'information", "Not evaluated for lack of information");
                // The tooltip serves the mouse and the description a screen reader, as the icon
                // itself carries no text.
                icon->setToolTip(why);
                icon->setAccessibleDescription(why);
                line->addWidget(icon, 0, Qt::AlignVCenter);
                notEvaluated_ << icon;
            }
            add(relevance, line);
        }
        if (!r.strengths.isEmpty()) {
            add(relevance, heading(l.pick("Vos atouts", "Your strengths"), relevance));
            for (const QString &strength : r.strengths)
                add(relevance, small(QStringLiteral("• ") + strengthText(l, strength, countryName), relevance));
        }
    }
    section(l.pick("Pertinence pour vous", "Relevance for you"), relevance);

    // 2. Gaps and points to check.
    auto *gaps = column(this, kit::Spacing::item);
    // The reassuring sentence needs both lists empty. With points to check but no gap, the card
    // shows just the second heading and its items.
    if (d.gaps.isEmpty() && d.toVerify.isEmpty()) {
        add(gaps, small(l.pick("Aucun écart détecté avec votre profil.", "No gap detected with your profile."), gaps));
    } else {
        for (const QString &gap : d.gaps)
            add(gaps, iconLine(kit::icons::block, &kit::ColorScheme::error, gapText(l, gap), gaps));
        if (!d.toVerify.isEmpty()) {
            add(gaps, heading(l.pick("À vérifier vous-même", "To check yourself"), gaps));
            for (const QString &item : d.toVerify)
                add(gaps, iconLine(kit::icons::verifiedUser, &kit::ColorScheme::onSurface, toVerifyText(l, item), gaps));
        }
    }
    section(l.pick("Écarts et points à vérifier", "Gaps and points to check"), gaps);

    // 3. Publisher and every source.
    auto *publisher = column(this, kit::Spacing::field);
    add(publisher, kit::styledLabel(d.publisher.organizationName.value_or(notSpecifiedText(l)), &kit::TextStyles::titleSmall,
                                    &kit::ColorScheme::onSurface, publisher));
    // The buttons may be clicked long after the constructor has returned. The guard turns null
    // when the container is destroyed, and the click then does nothing.
    QPointer<cells::Container> guard(&container);
    for (const auto &entry : d.publisher.sources) {
        // A source is either a record or a read failure. A null record means the failure is held,
        // which std::get relies on: it throws when the variant holds the other kind. The
        // unreadable source keeps its place on screen as a row of its own.
        const DetailSource *read = kit::recordOf(entry);
        if (!read) {
            add(publisher, new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry), publisher));
            continue;
        }
        const DetailSource &source = *read;
        auto *row = new QHBoxLayout;
        row->setSpacing(kit::Spacing::field);
        // The icon follows isOriginal, like the first words of the subtitle; being official
        // changes the subtitle alone.
        row->addWidget(new kit::IconGlyph(source.isOriginal ? kit::icons::verifiedUser : kit::icons::repeat, 20,
                                          &kit::ColorScheme::onSurfaceVariant, publisher),
                       0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::Spacing::hairline);
        texts->addWidget(kit::styledLabel(source.name, &kit::TextStyles::bodyLarge, &kit::ColorScheme::onSurface, publisher));
        texts->addWidget(kit::styledLabel(sourceSubtitle(l, source), &kit::TextStyles::bodySmall,
                                          &kit::ColorScheme::onSurfaceVariant, publisher));
        row->addLayout(texts, 1);
        auto *link = new kit::IconButton(kit::icons::openInNew, l.pick("Lien officiel", "Official link"), publisher);
        link->setRole(&kit::ColorScheme::primary);
        // Copied for the click handler, since source refers into the detail passed to the
        // constructor and may not live as long as the button.
        const QString url = source.url;
        link->setEnabled(kit::isOpenableExternalUrl(QUrl(url)));
        QObject::connect(link, &QToolButton::clicked, link, [guard, url] {
            if (guard)
                kit::openExternalUrl(*guard, url);
        });
        row->addWidget(link, 0, Qt::AlignVCenter);
        // Unreadable sources add no button, so after one of them the positions in links_ run
        // behind those in the publisher's sources.
        links_ << link;
        add(publisher, row);
    }
    section(l.pick("Éditeur et sources", "Publisher & sources"), publisher);

    // 4. Verification.
    auto *verification = column(this, kit::Spacing::item);
    const auto &v = d.verification;
    add(verification, new DetailRow(l.pick("Statut", "Status"), verificationStatusLabel(l, v.status), verification));
    add(verification, new DetailRow(l.pick("Dernière vérification", "Last checked"),
                                    kit::formatDateTime(l, v.lastCheckedAt), verification));
    // The comparison is exact: "deterministic" gives the rules label, and every other value, an
    // empty one included, gives the AI label.
    add(verification, new DetailRow(l.pick("Méthode d'analyse", "Analysis method"),
                                    v.analysisMethod == QStringLiteral("deterministic")
                                        ? l.pick("Règles déterministes (sans IA)", "Deterministic rules (no AI)")
                                        : l.pick("Généré par IA", "AI-generated"),
                                    verification));
    // Versions follow the same rule as sources: an unreadable one is shown in its place and the
    // loop goes on.
    for (const auto &entry : v.versions) {
        const ListingVersion *read = kit::recordOf(entry);
        if (!read) {
            add(verification, new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry), verification));
            continue;
        }
        const ListingVersion &version = *read;
        // An absent date and an empty one both show a dash. The changed fields are joined as
        // received, without translation: "amount" and "deadline" give the date followed by " —
        // amount, deadline".
        const QString when = version.detectedAt && !version.detectedAt->isEmpty() ? kit::formatDateTime(l, version.detectedAt)
                                                                                  : QStringLiteral("—");
        add(verification, small(when + QStringLiteral(" — ") + version.changedFields.join(QStringLiteral(", ")), verification));
    }
    section(l.pick("Vérification", "Verification"), verification);
    // Takes the height left under the last card, so the cards are not stretched to fill the
    // column.
    box->addStretch(1);
}

} // namespace tsy::opportunities
