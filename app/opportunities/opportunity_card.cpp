#include "opportunities/opportunity_card.h"

#include "kit/format/labelled.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/format/json_readers.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/badge_chip.h"
#include "opportunities/relevance_gauge.h"
#include "platform/async/async.h"
#include "platform/router/router.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::opportunities {

namespace {


constexpr int kGaugeSize = 52;

// One fact of the card: a small icon and one line of muted text, painted directly.
class FactItem : public QWidget {
public:
    FactItem(kit::Icon icon, QString text, QWidget *parent) : QWidget(parent), icon_(icon), text_(std::move(text))
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setAccessibleName(text_);
    }
    QString text() const { return text_; }
    QSize sizeHint() const override
    {
        if (!hint_.isValid()) {
            const QFontMetrics metrics(kit::textStylesOf().bodySmall);
            hint_ = QSize(16 + kit::Spacing::dense + metrics.horizontalAdvance(text_) + 1, std::max(18, metrics.height()));
        }
        return hint_;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const kit::Theme &theme = kit::currentTheme();
        QPainter p(this);
        p.setPen(theme.scheme.onSurfaceVariant);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QFont iconFont(kit::iconFontFamily());
        iconFont.setPixelSize(16);
        p.setFont(iconFont);
        const QRect iconRect(rtl ? width() - 16 : 0, (height() - 16) / 2, 16, 16);
        p.drawText(iconRect, Qt::AlignCenter, icon_.glyph());
        p.setFont(theme.text.bodySmall);
        const QRect textRect = rtl ? QRect(0, 0, width() - 16 - kit::Spacing::dense, height())
                                   : QRect(16 + kit::Spacing::dense, 0, width() - 16 - kit::Spacing::dense, height());
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                   QFontMetrics(theme.text.bodySmall).elidedText(text_, Qt::ElideRight, textRect.width()));
    }

private:
    kit::Icon icon_;
    QString text_;
    mutable QSize hint_; // the facts are made anew when the language or the list changes
};

} // namespace

QString deadlineText(const text::AppLocalizations &l, const OpportunitySummary &o)
{
    // A deadline the engine sent out of range is no date to state.
    if (o.deadlineOn.malformed() || o.daysLeft.malformed())
        return kit::noValueText();
    if (!o.daysLeft)
        return l.pick("Date limite non précisée", "Deadline not specified");
    QString days;
    if (*o.daysLeft == 0)
        days = l.pick("dernier jour", "last day");
    else if (*o.daysLeft == 1)
        days = l.pick("1 jour restant", "1 day left");
    else
        days = QString::number(*o.daysLeft) + l.pick(" jours restants", " days left");
    return kit::formatDate(l, o.deadlineOn) + QStringLiteral(" · ") + days;
}

std::vector<CardFact> cardFacts(const text::AppLocalizations &l, const OpportunitySummary &o,
                                const std::function<QString(const QString &)> &countryName)
{
    std::vector<CardFact> facts;
    if (o.organizationName)
        facts.push_back({kit::icons::business, *o.organizationName});
    facts.push_back({kit::icons::category, kit::categoryLabel(l, o.category)});
    if (o.countryCode)
        facts.push_back({kit::icons::globe, countryName ? countryName(*o.countryCode) : *o.countryCode});
    facts.push_back({kit::icons::event, deadlineText(l, o)});
    if (o.amount)
        facts.push_back({kit::icons::attachMoney, kit::formatAmountRange(l, o.amount->minMinor, o.amount->maxMinor, o.amount->currency)});
    if (o.sourcesCount >= 2)
        facts.push_back({kit::icons::layers, QString::number(o.sourcesCount) + QStringLiteral(" sources")});
    return facts;
}

void openOpportunity(cells::Container &container, const OpportunitySummary &opportunity)
{
    // Pushed over the list, so that going back returns to it.
    kit::pushOver(container, opportunityLocation(opportunity));
}

OpportunityCard::OpportunityCard(cells::Container &container, OpportunitySummary opportunity, CardOptions options,
                                 QWidget *parent)
    : QFrame(parent), opportunity_(std::move(opportunity)), options_(std::move(options))
{
    setProperty(kit::kVariant, "card");
    setFocusPolicy(options_.onOpen ? Qt::StrongFocus : Qt::NoFocus);
    if (options_.onOpen)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Padding::tile);
    row->setSpacing(kit::Spacing::section);

    if (options_.onSelectChanged) {
        select_ = new QCheckBox(this);
        select_->setChecked(options_.selected);
        connect(select_, &QCheckBox::toggled, this, [this](bool on) { options_.onSelectChanged(on); });
        row->addWidget(select_, 0, Qt::AlignTop);
    }
    if (opportunity_.score || opportunity_.score.malformed()) {
        gauge_ = new RelevanceGauge(opportunity_.score, kGaugeSize, this); // a malformed score reads "—"
        row->addWidget(gauge_, 0, Qt::AlignTop);
    }

    auto *column = new QVBoxLayout;
    column->setSpacing(kit::Spacing::item);
    title_ = new kit::ClampedText(opportunity_.title, 2, kit::textStylesOf().titleMedium,
                                  [] { return kit::currentTheme().scheme.onSurface; }, this);
    column->addWidget(title_);
    facts_ = new kit::FlowLayout(nullptr, kit::Spacing::field, kit::Spacing::dense);
    column->addLayout(facts_);
    if (opportunity_.summary) {
        summary_ = new kit::ClampedText(*opportunity_.summary, 2, kit::textStylesOf().bodyMedium,
                                        [] { return kit::currentTheme().scheme.onSurfaceVariant; }, this);
        column->addWidget(summary_);
    }
    const QStringList badgeCodes = cardBadges(opportunity_);
    if (!badgeCodes.isEmpty()) {
        auto *badgeRow = new kit::FlowLayout(nullptr, kit::Spacing::dense + 2, kit::Spacing::dense + 2);
        for (const QString &code : badgeCodes) {
            auto *chip = new BadgeChip(code, true, this);
            badgeRow->addWidget(chip);
            badges_ << chip;
        }
        column->addLayout(badgeRow);
    }
    row->addLayout(column, 1);

    if (options_.onSave || options_.trailing) {
        auto *side = new QVBoxLayout;
        side->setSpacing(kit::Spacing::item);
        side->addStretch(1);
        if (options_.onSave) {
            save_ = new kit::IconButton(opportunity_.isSaved ? kit::icons::bookmark : kit::icons::bookmarkBorder, QString(), this);
            save_->setScale(kit::IconButton::Scale::regular);
            save_->setRole(&kit::ColorScheme::primary);
            save_->setEnabled(!opportunity_.isSaved);
            connect(save_, &QToolButton::clicked, this, [this] {
                if (options_.onSave)
                    options_.onSave();
            });
            side->addWidget(save_, 0, Qt::AlignHCenter);
        }
        if (options_.trailing) {
            options_.trailing->setParent(this);
            side->addWidget(options_.trailing, 0, Qt::AlignHCenter);
        }
        side->addStretch(1);
        row->addLayout(side);
    }

    // The country follows the reference list: its name replaces the code once it is there.
    cells::Container *owner = &container;
    countryName_ = [owner](const QString &code) {
        return kit::countryName(owner->read(kit::countriesProvider), text::current(), code);
    };
    cells::watch(this, container, kit::countriesProvider, [this](const auto &) { applyTexts(); }, false);
    kit::onThemeChanged(this, [this] {
        title_->setFont(kit::textStylesOf().titleMedium);
        if (summary_)
            summary_->setFont(kit::textStylesOf().bodyMedium);
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void OpportunityCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    showFacts(countryName_);
    if (save_)
        save_->setName(opportunity_.isSaved ? l.pick("Sauvegardée", "Saved") : l.pick("Sauvegarder", "Save"));
    if (select_)
        select_->setAccessibleName(kit::labelled(l, {"Sélectionner", "Select"}, opportunity_.title));
    setAccessibleName(opportunity_.title);
    setAccessibleDescription(factTexts().join(QStringLiteral(", ")));
}

void OpportunityCard::showFacts(const std::function<QString(const QString &)> &countryName)
{
    facts_->clear();
    for (const CardFact &fact : cardFacts(text::current(), opportunity_, countryName))
        facts_->addWidget(new FactItem(fact.icon, fact.text, this));
}

QStringList OpportunityCard::factTexts() const
{
    QStringList texts;
    for (int i = 0; i < facts_->count(); ++i)
        if (auto *item = dynamic_cast<FactItem *>(facts_->itemAt(i)->widget()))
            texts << item->text();
    return texts;
}

int OpportunityCard::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : -1; }

void OpportunityCard::open()
{
    if (options_.onOpen)
        options_.onOpen();
}

void OpportunityCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The card's own buttons take their presses; what reaches the card opens it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        open();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void OpportunityCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && !event->isAutoRepeat()) {
        event->accept();
        open();
        return;
    }
    QFrame::keyPressEvent(event);
}

void OpportunityCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::currentTheme().scheme.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
}

} // namespace tsy::opportunities
