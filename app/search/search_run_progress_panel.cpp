/*
 * Turns a search run's state into widgets and wording. The free functions build sentences from a
 * run record alone, while the panel stores the state it is given and redraws from it. The
 * constructor and each new state lead to a full refresh, which derives the displayed record, sets
 * what is visible, rebuilds the chips and ends by writing the texts. A language change rewrites
 * only the texts, from the record the last refresh left behind. Cancel and Resume start controller
 * operations and leave the stored state alone, so the panel moves on when the next state is handed
 * in.
 */
#include "search/search_run_progress_panel.h"
#include "search/search_api.h"

#include "search/search_run_controller.h"

#include "kit/widgets/card.h"
#include "kit/actions/external_url.h"
#include "kit/actions/screen_action.h"
#include "kit/format/count_text.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::search {


namespace {


// The match is exact, and a partial source shares the check mark of a complete one. A status
// outside this list gets the help icon, so a new status still draws something.
kit::Icon sourceIcon(const QString &status)
{
    if (status == QLatin1String("ok") || status == QLatin1String("partial"))
        return kit::icons::checkCircle;
    if (status == QLatin1String("running"))
        return kit::icons::autorenew;
    if (status == QLatin1String("queued"))
        return kit::icons::schedule;
    if (status == QLatin1String("blocked"))
        return kit::icons::block;
    if (status == QLatin1String("failed"))
        return kit::icons::error;
    return kit::icons::help;
}

void clearFlow(kit::FlowLayout *flow)
{
    // An item taken out belongs to the caller, and deleting a layout item does not delete its
    // widget. The widget goes first because it is reached through the item.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The run's status line takes the focus of a button of the run that goes away or is
// disabled, which would hand it to the next control of the window (often the sidebar).
void keepFocusOnStatus(QPushButton *button, QLabel *status)
{
    // Refresh calls this for buttons that may not be focused, so focus held elsewhere must stay
    // where it is.
    if (!button->hasFocus())
        return;
    // Click focus lets the label hold the focus without becoming a stop in the Tab order.
    status->setFocusPolicy(Qt::ClickFocus);
    status->setFocus(Qt::OtherFocusReason);
}

} // namespace

QString runStatusLine(const text::AppLocalizations &l, const SearchRunRecord &p)
{
    // The active flag wins over the status text, so a queued run reads as searching too.
    if (p.active)
        return l.pick(QStringLiteral("Recherche en cours : %1 source(s) sur %2"), QStringLiteral("Searching: %1 of %2 source(s)"))
            .arg(p.done)
            .arg(p.total);
    // A status not listed below is shown as it came, untranslated, after the "Search " prefix.
    QString label = p.status;
    if (p.status == QLatin1String("completed"))
        label = l.pick("terminée", "complete");
    else if (p.status == QLatin1String("partial"))
        label = l.pick("terminée partiellement", "partly complete");
    else if (p.status == QLatin1String("failed"))
        label = l.pick("échouée", "failed");
    else if (p.status == QLatin1String("cancelled"))
        label = l.pick("annulée", "cancelled");
    return l.pick("Recherche ", "Search ") + label;
}

QString manualCheckTitle(const text::AppLocalizations &l, int count)
{
    if (count == 1)
        return l.pick("1 source à consulter manuellement", "1 source to check manually");
    return QString::number(count) + l.pick(" sources à consulter manuellement", " sources to check manually");
}

QString runEndAnnouncement(const text::AppLocalizations &l, const SearchRunRecord &p, std::optional<int> results)
{
    if (p.active)
        return {};
    if (p.status == QLatin1String("failed"))
        return l.pick("La recherche a échoué", "Search failed");
    if (p.status == QLatin1String("cancelled"))
        return l.pick("Recherche annulée", "Search cancelled");
    const bool partial = p.status == QLatin1String("partial");
    // An ended run with any other status has no wording of its own here and falls back to the
    // status line, without counts.
    if (!partial && p.status != QLatin1String("completed"))
        return runStatusLine(l, p);
    QString said = partial ? l.pick("Recherche terminée en partie", "Search partly complete")
                           : l.pick("Recherche terminée", "Search complete");
    // Without a result count the sentence stops here, so the sources to check are left out as
    // well.
    if (!results)
        return said;
    said += l.pick(" : ", ": ")
            + kit::countText(l, *results, {"aucun résultat", "no results"}, {"1 résultat", "1 result"},
                             {"%1 résultats", "%1 results"});
    // Both lists are added up, but only a partial run mentions them. With 1 result, 2 manual
    // entries and 1 official link, the text is "Search partly complete: 1 result, 3 sources to
    // check by hand". The empty zero form below is never used, since the sum is above zero there.
    const auto toCheck = std::int64_t(p.manual.size() + p.officialLinks.size());
    if (partial && toCheck > 0)
        said += QStringLiteral(", ")
                + kit::countText(l, toCheck, {"", ""}, {"1 source à vérifier à la main", "1 source to check by hand"},
                                 {"%1 sources à vérifier à la main", "%1 sources to check by hand"});
    return said;
}

SearchRunProgressPanel::SearchRunProgressPanel(cells::Container &container, SearchState state, QWidget *parent)
    : QFrame(parent), container_(container), state_(std::move(state))
{
    setObjectName(QStringLiteral("SearchRunProgressPanel"));
    kit::markCard(this);
    icon_ = new kit::IconGlyph(kit::icons::autorenew, 22, &kit::ColorScheme::primary);
    status_ = kit::styledLabel({}, &kit::TextStyles::titleMedium);
    status_->setObjectName(QStringLiteral("runStatus"));
    status_->setWordWrap(true);
    // The card's title: where the focus lands when the panel takes Start's place before
    // Cancel can show.
    kit::markHeading(status_);
    cancel_ = new QPushButton;
    cancel_->setObjectName(QStringLiteral("cancelRun"));
    cancel_->setIcon(kit::glyphIcon(kit::icons::cancel, 18, palette().color(QPalette::ButtonText)));
    resume_ = new QPushButton;
    resume_->setObjectName(QStringLiteral("resumeRun"));
    resume_->setIcon(kit::glyphIcon(kit::icons::playArrow, 18, palette().color(QPalette::ButtonText)));
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(6);
    sourcesBox_ = new QWidget;
    sources_ = new kit::FlowLayout(sourcesBox_, kit::Spacing::dense, kit::Spacing::dense);

    manual_ = new kit::CollapsibleSection;
    manual_->setObjectName(QStringLiteral("manualCheck"));
    auto *manualBody = new QWidget;
    manualText_ = text::plainLabel();
    manualText_->setWordWrap(true);
    manualChipsBox_ = new QWidget;
    manualChips_ = new kit::FlowLayout(manualChipsBox_, kit::Spacing::dense, kit::Spacing::dense);
    using namespace kit::layout;
    Column{manualText_, manualChipsBox_}.spacing(Gap::item).attachTo(manualBody);
    manual_->setContent(manualBody);

    auto *header = new QWidget;
    Row{icon_, Grow{status_, 1}, cancel_, resume_}.spacing(Gap::item).attachTo(header);
    Column{header, bar_, sourcesBox_, manual_}.spacing(Gap::item).padding(kit::Padding::card).attachTo(this);

    // Disabled while they work and hidden once done, Cancel and Resume leave the focus on the run.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        keepFocusOnStatus(cancel_, status_);
        // The lambda given to the action captures this shared pointer by value, so the controller
        // lives at least as long as that lambda.
        auto controller = container_.notifier(searchRunProvider);
        kit::runScreenAction(this, container_, {.what = QStringLiteral("cancel the search"), .buttons = {cancel_, resume_}},
                             [controller] { return controller->cancelSearchRun(); });
    });
    connect(resume_, &QPushButton::clicked, this, [this] {
        keepFocusOnStatus(resume_, status_);
        auto controller = container_.notifier(searchRunProvider);
        kit::runScreenAction(this, container_, {.what = QStringLiteral("resume the search"), .buttons = {cancel_, resume_}},
                             [controller] { return controller->resumeSearchRun(); });
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
    // The buttons, status line and section title have no text until this first refresh reaches
    // applyTexts.
    refresh();
}

void SearchRunProgressPanel::setState(SearchState state)
{
    state_ = std::move(state);
    refresh();
}

QStringList SearchRunProgressPanel::sourceNames() const
{
    QStringList names;
    // The names come from a property set on each chip, because the visible label holds a version
    // passed through oneLine.
    for (int i = 0; i < sources_->count(); ++i)
        if (auto *w = sources_->itemAt(i)->widget())
            names << w->property("tsySourceName").toString();
    return names;
}

// The pointers are good only until the next refresh, which deletes these chips and builds new
// ones.
QList<kit::Chip *> SearchRunProgressPanel::manualChips() const
{
    QList<kit::Chip *> chips;
    for (int i = 0; i < manualChips_->count(); ++i)
        if (auto *chip = qobject_cast<kit::Chip *>(manualChips_->itemAt(i)->widget()))
            chips << chip;
    return chips;
}

void SearchRunProgressPanel::refresh()
{
    // Kept as a member because applyTexts needs it again when only the language changes. With no
    // run it is a default record.
    progress_ = state_.run ? *state_.run : SearchRunRecord{};
    // Started, its record not read yet: already searching, so that Start's place is taken
    // at once.
    if (!state_.run && state_.stage == SearchStage::running) {
        progress_.status = QStringLiteral("queued");
        progress_.active = true;
    }
    const SearchRunRecord &p = progress_;
    icon_->setIcon(p.active ? kit::icons::autorenew : kit::icons::doneAll);
    const bool cancellable = p.active && state_.run; // nothing to cancel before the run's record is read
    // The focus has to move before the button is hidden: once hidden it no longer has the focus,
    // and Qt has already passed it on. The same order holds for Resume below.
    if (!cancellable)
        keepFocusOnStatus(cancel_, status_);
    cancel_->setVisible(cancellable);
    const bool resumable = p.status == QLatin1String("cancelled");
    if (!resumable)
        keepFocusOnStatus(resume_, status_);
    resume_->setVisible(resumable);
    bar_->setVisible(p.active);
    if (p.total <= 0) {
        bar_->setRange(0, 0); // indeterminate
    } else {
        bar_->setRange(0, p.total);
        // The range is set first because the bar ignores a value outside its current range.
        // Clamping keeps it from standing still on an old value: 7 done out of 5 shows as 5.
        bar_->setValue(std::clamp(p.done, 0, p.total));
    }

    // Chips are rebuilt from scratch each time, so their order always follows the record.
    clearFlow(sources_);
    for (const auto &source : p.sources) {
        auto *chip = new QFrame;
        kit::markChip(chip);
        chip->setProperty("tsySourceName", source.name);
        auto *name = text::plainLabel(text::oneLine(source.name));
        kit::layout::Row{new kit::IconGlyph(sourceIcon(source.status), 16), name}
            .spacing(kit::layout::Gap::dense)
            .padding(QMargins(8, 2, 10, 2))
            .attachTo(chip);
        chip->setAccessibleName(source.name);
        sources_->addWidget(chip);
    }
    sourcesBox_->setVisible(!p.sources.empty());

    // Entries without an address we may open count in the title but get no chip.
    const bool shown = !p.manual.empty() || (!p.active && !p.officialLinks.empty());
    // The section is opened or closed only when it goes from hidden to shown, so a later refresh
    // does not undo the user's choice. It starts open if there are manual entries, and closed if
    // there are only official links.
    if (shown && !manualShown_)
        manual_->setExpanded(!p.manual.empty());
    // Updated after the comparison above. Hiding the section resets it, so its next appearance
    // decides again whether to open.
    manualShown_ = shown;
    manual_->setVisible(shown);
    clearFlow(manualChips_);
    // Works on a copy so that the official links can follow the manual entries without changing
    // the record, whose separate lists are counted again in applyTexts.
    std::vector<SearchRunRecord::Source> entries = p.manual;
    entries.insert(entries.end(), p.officialLinks.begin(), p.officialLinks.end());
    for (const auto &entry : entries) {
        if (entry.url.isEmpty() || !kit::isOpenableExternalUrl(QUrl(entry.url)))
            continue;
        auto *chip = new kit::Chip(kit::Chip::Kind::action, text::oneLine(entry.name));
        chip->setLeadingIcon(kit::icons::openInNew);
        // The click handler outlives the local list, so it needs its own copy of the address.
        const QString url = entry.url;
        connect(chip, &kit::Chip::clicked, this, [this, url] { kit::openExternalUrl(container_, url); });
        manualChips_->addWidget(chip);
    }
    // If no entry could get a chip, the empty box is hidden while the title and the explanation
    // stay.
    manualChipsBox_->setVisible(manualChips_->count() > 0);
    applyTexts();
}

void SearchRunProgressPanel::applyTexts()
{
    const auto l = text::current();
    status_->setText(runStatusLine(l, progress_));
    cancel_->setText(l.pick("Annuler", "Cancel"));
    resume_->setText(l.pick("Reprendre", "Resume"));
    // Reads the label back, so it must come after the status text is set. The bar shows no text of
    // its own and is announced with the same sentence.
    bar_->setAccessibleName(status_->text());
    manual_->setTitle(manualCheckTitle(l, int(progress_.manual.size() + progress_.officialLinks.size())));
    manualText_->setText(l.pick("Ces sources n'ont pas pu être consultées automatiquement ou ne le permettent pas. "
                                "Consultez-les directement :",
                                "These sources could not be read automatically or do not allow it. Check them directly:"));
}

} // namespace tsy::search
