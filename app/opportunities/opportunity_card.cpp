/*
 * Builds, lays out, paints and describes to screen readers one card for an opportunity record. The
 * constructor makes the child widgets; applyTexts fills the facts and badge labels, and
 * measurePieces sizes them and invalidates the layout. CardLayout and paintEvent both take their
 * positions from arrangementAt, which works out the whole card for one width and keeps the last
 * two results, so widgets and painted pieces agree. Facts and badges are not widgets, so
 * CardAccessible slots interfaces of their own among those of the real children. A change to a
 * piece's text or font has to be followed by measurePieces, or the kept rectangles go stale.
 */
#include "opportunities/opportunity_card.h"

#include "kit/format/labelled.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/format/json_readers.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/icon_button.h"
#include "kit/pageparts/rounded_frame.h"
#include "kit/theme/laid_out_text.h"
#include "opportunities/badge_chip.h"
#include "opportunities/relevance_gauge.h"
#include "platform/async/async.h"
#include "platform/router/router.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetItem>

#include <algorithm>
#include <numeric>

namespace tsy::opportunities {

namespace {

constexpr int kGaugeSize = 52;
// The card's outline is a pixel wide; its padding starts inside it.
constexpr int kOutline = 1;
constexpr int kRadius = 14;
constexpr int kFactIcon = 16;
constexpr int kBadgeGap = kit::Spacing::dense + 2;
const QMargins kPadding = kit::Padding::tile;

// Asks isHidden, not isVisible: a child of a card that is not on screen yet is not visible, but it
// still needs its room.
bool present(const QWidget *widget) { return widget && !widget->isHidden(); }

// Lays pieces out left to right, on a new line when the width runs out (as kit::FlowLayout
// does); their rectangles from (0, 0), the height used.
template <typename Piece>
int flow(const std::vector<Piece> &pieces, int width, int hGap, int vGap, std::vector<QRect> &out)
{
    // With a width of 120 and a gap of 10, pieces of 60, 50 and 40 go to x = 0 and x = 70, which
    // ends exactly at 120 and still fits; the third starts a new line.
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    bool lineEmpty = true;
    for (const Piece &piece : pieces) {
        // A piece wider than the whole line is cut to the line, and keeps at least one pixel when
        // the width is zero or negative.
        const int w = std::min(piece.size.width(), std::max(width, 1));
        if (!lineEmpty && x + hGap + w > width) {
            y += lineHeight + vGap;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty)
            x += hGap;
        // One rectangle is appended for each piece, in order, so callers may use the same index
        // for both lists. The list is not cleared first.
        out.emplace_back(x, y, w, piece.size.height());
        x += w;
        lineHeight = std::max(lineHeight, piece.size.height());
        lineEmpty = false;
    }
    // No pieces give a height of 0; otherwise the last line counts without a gap below it.
    return y + lineHeight;
}

// The room of a column taller than its parts, shared as Qt's box layouts share it among
// parts that all may grow: each the same size, a part that needs more keeping its own
// (in Qt's fixed point of 8 bits, so that the parts stand where a box layout put them).
void shareRoom(std::vector<int> &sizes, int space)
{
    // The sizes are overwritten with trial shares below, so the original needs are kept to compare
    // against. The caller passes a space larger than their sum.
    const std::vector<int> needed = sizes;
    std::vector<bool> done(sizes.size(), false);
    int left = space;
    int n = int(sizes.size());
    const auto round = [](qint64 v) { return int(v % 256 < 128 ? v / 256 : 1 + v / 256); };
    // Each round shares what is left among the open parts and fixes those that got too little.
    // Needs of 20, 50 and 18 in 120 first get 40 each; 50 is fixed, 70 is left, and the others get
    // 35 each. A round with a deficit fixes at least one part, so the loop ends.
    while (n > 0) {
        const qint64 room = qint64(left) * 256;
        qint64 share = 0;
        int deficit = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (done[i])
                continue;
            share += room / n;
            const int w = round(share);
            sizes[i] = w;
            // The rounding error is carried to the next part, so no pixel is lost: 100 shared by
            // three comes out as 33, 34 and 33.
            share -= qint64(w) * 256;
            deficit += std::max(0, needed[i] - w);
        }
        if (deficit == 0)
            return;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (!done[i] && sizes[i] < needed[i]) {
                sizes[i] = needed[i];
                done[i] = true;
                left -= needed[i];
                --n;
            }
    }
}

// Flips a rectangle within a card of the given width: x = 10 and a width of 50 in 300 becomes x =
// 240.
QRect mirrored(const QRect &r, int width) { return QRect(width - r.x() - r.width(), r.y(), r.width(), r.height()); }

} // namespace

// Places the card's widgets and its painted facts and badges, as the rows and columns of box
// layouts it once had placed them: the check box and the ring at the top, the column of
// texts taking what is left, Save and the trailing element centred on the right.
class CardLayout : public QLayout {
public:
    // Passing the card as parent installs the layout on it. Outline and padding are already part
    // of each arrangement, so the layout has no margins of its own.
    explicit CardLayout(OpportunityCard *card) : QLayout(card), card_(card) { setContentsMargins(0, 0, 0, 0); }

    void addItem(QLayoutItem *item) override { delete item; } // the card places its own widgets
    // The layout reports no items; it reaches the widgets through card_, so a new child widget has
    // to be added to measure, arrangementAt and setGeometry by hand.
    int count() const override { return 0; }
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    // Save's column has room above and below it that grows.
    Qt::Orientations expandingDirections() const override
    {
        return present(card_->save_) || present(card_->trailing_) ? Qt::Vertical : Qt::Orientations{};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return card_->arrangementAt(width).height; }
    QSize sizeHint() const override
    {
        // An invalid size means not measured yet; invalidate puts it back to that.
        if (!hint_.isValid())
            hint_ = measure(false);
        return hint_;
    }
    QSize minimumSize() const override
    {
        if (!minimum_.isValid())
            minimum_ = measure(true);
        return minimum_;
    }
    void invalidate() override
    {
        // Hint, minimum and the card's arrangements come from the same measurements, so they are
        // dropped together. Forgetting one would leave the card at its old height or its pieces at
        // their old places.
        hint_ = minimum_ = QSize();
        card_->forgetArrangements();
        QLayout::invalidate();
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        // Arrangements start at the card's corner (0, 0), so the places are moved by the
        // rectangle's own corner before use.
        const OpportunityCard::Arrangement &a = card_->arrangementAt(rect.width());
        const auto place = [&rect](QWidget *widget, const QRect &at) {
            if (present(widget))
                widget->setGeometry(at.translated(rect.topLeft()));
        };
        place(card_->select_, a.select);
        place(card_->gauge_, a.gauge);
        place(card_->title_, a.title);
        place(card_->summary_, a.summary);
        place(card_->save_, a.save);
        place(card_->trailing_, a.trailing);
    }

private:
    // The whole card on one line (its hint) or as narrow as its parts allow (its minimum).
    QSize measure(bool minimum) const
    {
        const auto sizeOf = [minimum](QWidget *widget) {
            if (!present(widget))
                return QSize();
            // A temporary item applies the widget's size policy and its minimum and maximum sizes,
            // as a box layout would. It does not own the widget, so nothing is deleted with it.
            QWidgetItem item(widget);
            return minimum ? item.minimumSize() : item.sizeHint();
        };
        // The hint adds the widths and gaps on one line; the minimum takes the widest single
        // piece, since pieces can wrap. Badges of 60 and 80 with a gap of 10 give 150 and 80. A
        // null code is what tells a fact from a badge here.
        const auto piecesSize = [minimum](const auto &pieces, int gap) {
            QSize size(0, 0);
            bool first = true;
            for (const auto &piece : pieces) {
                if (minimum) {
                    // A fact may be cut; a badge keeps its width.
                    size = size.expandedTo(QSize(piece.code.isNull() ? 0 : piece.size.width(), piece.size.height()));
                } else {
                    size = QSize(size.width() + (first ? 0 : gap) + piece.size.width(), std::max(size.height(), piece.size.height()));
                }
                first = false;
            }
            return size;
        };
        // The parts have to match those of arrangementAt: title and facts stand in each card,
        // summary and badges only when there are some, with one item gap between neighbours.
        std::vector<QSize> column{sizeOf(card_->title_), piecesSize(card_->facts_, kit::Spacing::field)};
        if (card_->summary_)
            column.push_back(sizeOf(card_->summary_));
        if (!card_->badges_.empty())
            column.push_back(piecesSize(card_->badges_, kBadgeGap));
        QSize texts(0, kit::Spacing::item * int(column.size() - 1));
        for (const QSize &part : column)
            texts = QSize(std::max(texts.width(), part.width()), texts.height() + part.height());
        // Save's column, when there is one.
        const QSize save = sizeOf(card_->save_);
        const QSize trailing = sizeOf(card_->trailing_);
        QSize side;
        // An absent widget has the invalid size of -1 by -1, hence the clamping of heights to
        // zero. With neither widget, side stays invalid and the row below leaves out both it and
        // its gap.
        if (save.isValid() || trailing.isValid())
            side = QSize(std::max(save.width(), trailing.width()),
                         std::max(0, save.height()) + std::max(0, trailing.height())
                             + (save.isValid() && trailing.isValid() ? kit::Spacing::item : 0));
        // Qt's layouts ask the height of the hint's width itself.
        QSize row(0, 0);
        bool first = true;
        for (const QSize &part : {sizeOf(card_->select_), sizeOf(card_->gauge_), texts, side}) {
            if (!part.isValid())
                continue;
            row = QSize(row.width() + (first ? 0 : kit::Spacing::section) + part.width(), std::max(row.height(), part.height()));
            first = false;
        }
        // Adds the same outline and padding that arrangementAt takes off the width, so that a card
        // given its hint has room for one line.
        return row + QSize(2 * kOutline + kPadding.left() + kPadding.right(), 2 * kOutline + kPadding.top() + kPadding.bottom());
    }

    // The card is also the layout's parent, so it outlives this pointer's use.
    OpportunityCard *card_;
    mutable QSize hint_;
    mutable QSize minimum_;
};

namespace {

// One fact or badge of a card, for screen readers: what the small widget it once was said.
class PieceAccessible : public QAccessibleInterface {
public:
    // Keeps only the kind and the index and reads text and place from the card when asked, so the
    // interface stays right after a change of language or theme.
    PieceAccessible(OpportunityCard *card, bool badge, int index) : card_(card), badge_(badge), index_(index) {}
    // Turns false once the card is gone, or when the list of facts has become shorter than this
    // index.
    bool isValid() const override { return card_ && index_ < count(); }
    // There is no QObject behind a painted piece; the interface is found through its registered id
    // instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return card_ ? card_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return card_ ? QAccessible::queryAccessibleInterface(card_) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return (badge_ ? card_->badgeTexts() : card_->factTexts()).at(index_);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The card gives the rectangle in its own coordinates, at its present width; readers
        // expect screen coordinates.
        const QRect local = card_->pieceRect(badge_, index_);
        return QRect(card_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Client; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !card_ || !card_->isVisible();
        s.disabled = card_ && !card_->isEnabled();
        return s;
    }

private:
    int count() const { return badge_ ? int(card_->badgeTexts().size()) : int(card_->factTexts().size()); }
    // A guarded pointer, because a reader may still ask this interface after the card has been
    // destroyed.
    QPointer<OpportunityCard> card_;
    bool badge_;
    int index_;
};

} // namespace

// The card, in the frame's part it had as a QFrame, and among its children its facts and
// badges, in the order they had as widgets: the badges after the texts, the facts last.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(OpportunityCard *card) : QAccessibleWidget(card, QAccessible::Border) {}
    ~CardAccessible() override
    {
        // The pieces were registered by hand under their ids, so they are removed by hand too. An
        // id of 0 marks a piece that was never asked for.
        for (const auto *ids : {&facts_, &badges_})
            for (const QAccessible::Id id : *ids)
                if (id)
                    QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override
    {
        return QAccessibleWidget::childCount() + int(card()->facts_.size() + card()->badges_.size());
    }
    // Maps an index over four runs: widgets before the badges, badges, remaining widgets, facts.
    // With 5 widgets of which Save is the last, and 2 badges, 0 to 3 are widgets, 4 and 5 the
    // badges, 6 is Save (widget 4), and 7 is the first fact.
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        const int badges = int(card()->badges_.size());
        const int badgesAt = badgesIndex();
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < badgesAt)
            return QAccessibleWidget::child(index);
        if (index < badgesAt + badges)
            return piece(true, index - badgesAt);
        if (index < widgets + badges)
            return QAccessibleWidget::child(index - badges);
        return piece(false, index - widgets - badges);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because piece returns the same registered interface for an
        // index each time. The search may register pieces that nobody has asked for yet.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

private:
    OpportunityCard *card() const { return static_cast<OpportunityCard *>(widget()); }
    // The badges came after the texts, before Save and the trailing element.
    int badgesIndex() const
    {
        // Relies on the order in which the constructor creates the children: Save and the trailing
        // element come after the texts. With neither of them, the badges follow the last widget.
        const int widgets = QAccessibleWidget::childCount();
        for (int i = 0; i < widgets; ++i) {
            QObject *o = QAccessibleWidget::child(i)->object();
            if (o && (o == card()->save_ || o == card()->trailing_))
                return i;
        }
        return widgets;
    }
    QAccessibleInterface *piece(bool badge, int index) const
    {
        // Interfaces are made on first request and then kept under their id, so cards that no
        // reader visits pay nothing. The lists are mutable because child is const.
        std::vector<QAccessible::Id> &ids = badge ? badges_ : facts_;
        if (ids.size() <= std::size_t(index))
            ids.resize(std::size_t(index) + 1, 0);
        QAccessible::Id &id = ids[std::size_t(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new PieceAccessible(card(), badge, index));
        return QAccessible::accessibleInterface(id);
    }
    mutable std::vector<QAccessible::Id> facts_;
    mutable std::vector<QAccessible::Id> badges_;
};

namespace {

// Qt passes the class name from the meta-object, namespaces included, so renaming or moving the
// class means changing this string. Null leaves the object to the other factories.
QAccessibleInterface *cardAccessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("tsy::opportunities::OpportunityCard"))
        if (auto *card = qobject_cast<OpportunityCard *>(object))
            return new CardAccessible(card);
    return nullptr;
}

void installCardAccessibility()
{
    // The static initialiser runs once, so the factory is installed a single time however many
    // cards are made.
    static const bool installed = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QString deadlineText(const text::AppLocalizations &l, const OpportunitySummary &o)
{
    // A deadline the engine sent out of range is no date to state.
    if (o.deadlineOn.malformed() || o.daysLeft.malformed())
        return kit::noValueText();
    // The days left decide alone: without them the deadline counts as not specified, even if a
    // date is there.
    if (!o.daysLeft)
        return l.pick("Date limite non précisée", "Deadline not specified");
    return kit::formatDate(l, o.deadlineOn) + QStringLiteral(" · ") + kit::daysLeftText(l, *o.daysLeft);
}

// Category and deadline are in each result; the others depend on the record. The order here is the
// order on the card and in its accessible description.
std::vector<CardFact> cardFacts(const text::AppLocalizations &l, const OpportunitySummary &o,
                                const std::function<QString(const QString &)> &countryName)
{
    std::vector<CardFact> facts;
    if (o.organizationName)
        facts.push_back({kit::icons::business, *o.organizationName});
    facts.push_back({kit::icons::category, kit::categoryLabel(l, o.category)});
    // Without a naming function, the bare country code is shown.
    if (o.countryCode)
        facts.push_back({kit::icons::globe, countryName ? countryName(*o.countryCode) : *o.countryCode});
    facts.push_back({kit::icons::event, deadlineText(l, o)});
    if (o.amount)
        facts.push_back({kit::icons::attachMoney, kit::formatAmountRange(l, o.amount->minMinor, o.amount->maxMinor, o.amount->currency)});
    // A single source is not worth a fact; counting starts at 2, so the plural word always fits.
    if (o.sourcesCount >= 2)
        facts.push_back({kit::icons::layers, QString::number(o.sourcesCount) + QStringLiteral(" sources")});
    return facts;
}

void openOpportunity(cells::Container &container, const OpportunitySummary &opportunity)
{
    // Pushed over the list, so that going back returns to it.
    kit::pushOver(container, opportunityLocation(opportunity));
}

// Makes only the widgets that the options and the record call for. They are created in reading
// order, which child order and CardAccessible depend on. Facts stay empty, and badges without
// label and size, until applyTexts runs.
OpportunityCard::OpportunityCard(cells::Container &container, OpportunitySummary opportunity, CardOptions options,
                                 QWidget *parent)
    : QWidget(parent), opportunity_(std::move(opportunity)), options_(std::move(options))
{
    // Before the first change of a name, which makes the card's interface.
    installCardAccessibility();
    // Not a QFrame: the frame is drawn by hand, since a style sheet rule on every card of a list
    // costs a polish each, and a frame asks the style sheet for its margins as it is made. Readers
    // still meet it as a frame (CardAccessible).
    setFocusPolicy(options_.onOpen ? Qt::StrongFocus : Qt::NoFocus);
    if (options_.onOpen)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    if (options_.onSelectChanged) {
        select_ = new QCheckBox(this);
        // Set before the signal is connected, so the initial state is not reported to the screen
        // as a choice by the user.
        select_->setChecked(options_.selected);
        connect(select_, &QCheckBox::toggled, this, [this](bool on) { options_.onSelectChanged(on); });
    }
    if (opportunity_.score || opportunity_.score.malformed())
        gauge_ = new RelevanceGauge(opportunity_.score, kGaugeSize, this); // a malformed score reads "—"
    title_ = new kit::ClampedText(opportunity_.title, 2, kit::textStylesOf().titleMedium,
                                  [] { return kit::currentTheme().scheme.onSurface; }, this);
    if (opportunity_.summary)
        summary_ = new kit::ClampedText(*opportunity_.summary, 2, kit::textStylesOf().bodyMedium,
                                        [] { return kit::currentTheme().scheme.onSurfaceVariant; }, this);
    // Only icon and code are fixed here; the label follows the language and the size follows the
    // label, so both are filled in later.
    for (const QString &code : cardBadges(opportunity_))
        badges_.push_back(Piece{badgeIcon(code), QString(), code, QSize()});
    if (options_.onSave) {
        save_ = new kit::IconButton(opportunity_.isSaved ? kit::icons::bookmark : kit::icons::bookmarkBorder, QString(), this);
        save_->setScale(kit::IconButton::Scale::regular);
        save_->setRole(&kit::ColorScheme::primary);
        // A saved opportunity shows the filled bookmark and a disabled button, so onSave cannot be
        // called for it again.
        save_->setEnabled(!opportunity_.isSaved);
        connect(save_, &QToolButton::clicked, this, [this] {
            if (options_.onSave)
                options_.onSave();
        });
    }
    if (options_.trailing) {
        // The card becomes the parent and so deletes the widget with itself. The member is a
        // guarded pointer, so if the widget is destroyed earlier, present finds null and its room
        // is given up.
        trailing_ = options_.trailing;
        trailing_->setParent(this);
    }
    // The card owns the layout through the parent. It has to exist before heightForWidth is
    // called, which uses layout() without a check.
    new CardLayout(this);

    // The country follows the reference list: its name replaces the code once it is there.
    cells::Container *owner = &container;
    // The function keeps a plain pointer to the container and is used at each change of texts, so
    // the container has to outlive the card. It is set before the subscriptions below, whose
    // callbacks read it.
    countryName_ = [owner](const QString &code) {
        return kit::countryName(owner->read(kit::countriesProvider), text::current(), code);
    };
    cells::watch(this, container, kit::countriesProvider, [this](const auto &) { applyTexts(); }, false);
    // Made in the theme's fonts; set again only when the theme changes.
    connect(&kit::ThemeManager::instance(), &kit::ThemeManager::themeChanged, this, [this] {
        title_->setFont(kit::textStylesOf().titleMedium);
        if (summary_)
            summary_->setFont(kit::textStylesOf().bodyMedium);
        // The facts are measured in the theme's small font, so a new theme needs new sizes; the
        // repaint this asks for also picks up the new colours.
        measurePieces();
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// Rebuilds whatever depends on the language or the country list. Facts are made anew, since their
// text is composed; badges keep their codes and only get new labels.
void OpportunityCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    facts_.clear();
    for (CardFact &fact : cardFacts(l, opportunity_, countryName_))
        facts_.push_back(Piece{fact.icon, std::move(fact.text), QString(), QSize()});
    for (Piece &badge : badges_)
        badge.text = badgeLabel(l, badge.code);
    // Has to come after both loops, because the piece sizes are taken from the new texts.
    measurePieces();
    if (save_)
        save_->setName(opportunity_.isSaved ? l.pick("Sauvegardée", "Saved") : l.pick("Sauvegarder", "Save"));
    if (select_)
        select_->setAccessibleName(kit::labelled(l, {"Sélectionner", "Select"}, opportunity_.title));
    setAccessibleName(opportunity_.title);
    setAccessibleDescription(factTexts().join(QStringLiteral(", ")));
}

void OpportunityCard::measurePieces()
{
    const QFont &font = kit::textStylesOf().bodySmall;
    const QFontMetrics metrics(font);
    // Icon, gap and text advance, plus one pixel. The height is at least 18, so the 16 pixel icon
    // fits even with a small font.
    for (Piece &fact : facts_)
        fact.size = QSize(kFactIcon + kit::Spacing::dense + kit::textAdvance(font, fact.text) + 1,
                          std::max(18, metrics.height()));
    for (Piece &badge : badges_)
        badge.size = BadgeChip::sizeFor(badge.code, badge.text, true);
    // The height may change: the list measures the card again.
    if (layout())
        layout()->invalidate();
    // New texts can leave the geometry as it was, in which case the layout alone would not bring
    // about a repaint.
    update();
}

void OpportunityCard::forgetArrangements()
{
    // A fresh Arrangement has width -1, which matches no real width, so the next request computes
    // again.
    for (Arrangement &a : arranged_)
        a = Arrangement{};
}

// Computes the card for one width, or returns a kept result. The reference points into the cache:
// it holds until its slot is reused by another width or the arrangements are forgotten, so don't
// keep it across such calls.
const OpportunityCard::Arrangement &OpportunityCard::arrangementAt(int width) const
{
    for (const Arrangement &a : arranged_)
        if (a.width == width)
            return a;
    // The two slots are reused in turn, so asking for a third width overwrites the older of the
    // two.
    Arrangement &a = arranged_[nextArranged_];
    nextArranged_ = (nextArranged_ + 1) % arranged_.size();
    // The slot is emptied first because flow and the elision below append to its lists; leftovers
    // would shift each index.
    a = Arrangement{};
    a.width = width;

    const int left = kOutline + kPadding.left();
    const int top = kOutline + kPadding.top();
    const int inner = width - 2 * kOutline - kPadding.left() - kPadding.right();
    const int gap = kit::Spacing::section;
    // Absent widgets count as 0 by 0 here, not as an invalid size, so the sums and maxima below
    // need no special cases.
    const QSize selectHint = present(select_) ? QWidgetItem(select_).sizeHint() : QSize(0, 0);
    const QSize gaugeHint = present(gauge_) ? QWidgetItem(gauge_).sizeHint() : QSize(0, 0);
    const QSize saveHint = present(save_) ? QWidgetItem(save_).sizeHint() : QSize(0, 0);
    const QSize trailingHint = present(trailing_) ? QWidgetItem(trailing_).sizeHint() : QSize(0, 0);
    const bool side = present(save_) || present(trailing_);
    const int sideWidth = std::max(saveHint.width(), trailingHint.width());

    // The row: check box, ring, the column of texts (what is left), Save's column.
    int x = left;
    if (present(select_)) {
        a.select = QRect(x, top, selectHint.width(), selectHint.height());
        x += selectHint.width() + gap;
    }
    if (present(gauge_)) {
        a.gauge = QRect(x, top, gaugeHint.width(), gaugeHint.height());
        x += gaugeHint.width() + gap;
    }
    const int columnX = x;
    // The texts get what the others leave: of an inner width of 360, a ring of 52 and a Save
    // column of 40 leave 268 less two gaps. On a very narrow card the width stops at 0.
    const int columnWidth = std::max(0, left + inner - x - (side ? sideWidth + gap : 0));

    // The column: title, facts, summary, badges.
    std::vector<int> sizes{title_->heightForWidth(columnWidth),
                           flow(facts_, columnWidth, kit::Spacing::field, kit::Spacing::dense, a.facts)};
    if (summary_)
        sizes.push_back(summary_->heightForWidth(columnWidth));
    if (!badges_.empty())
        sizes.push_back(flow(badges_, columnWidth, kBadgeGap, kBadgeGap, a.badges));
    // The sizes stand in the order title, facts, summary, badges, and the placing below walks them
    // in that same order with part.
    const int spacing = kit::Spacing::item * int(sizes.size() - 1);
    const int columnHeight = std::accumulate(sizes.begin(), sizes.end(), 0) + spacing;
    // A trailing widget whose height follows its width is asked at the width of the side column,
    // not at its hint.
    const int trailingHeight = present(trailing_) && trailing_->hasHeightForWidth()
                                   ? QWidgetItem(trailing_).heightForWidth(sideWidth)
                                   : trailingHint.height();
    const int sideHeight = saveHint.height() + trailingHeight + (present(save_) && present(trailing_) ? kit::Spacing::item : 0);
    const int height = std::max({selectHint.height(), gaugeHint.height(), columnHeight, sideHeight});
    // The tallest column sets the height. When that is not the texts, they are stretched to fill
    // it: parts of 44 and 18 with 8 between them, in a height of 100, share 92 and become 46 each.
    if (height > columnHeight)
        shareRoom(sizes, height - spacing);
    a.height = top + height + kPadding.bottom() + kOutline;

    int y = top;
    std::size_t part = 0;
    a.title = QRect(columnX, y, columnWidth, sizes[part]);
    y += sizes[part++] + kit::Spacing::item;
    // flow counted from (0, 0), so its rectangles are moved to the column. When the part was
    // stretched, the pieces stay at its top and the extra room falls below them.
    for (QRect &r : a.facts)
        r.translate(columnX, y);
    y += sizes[part++] + kit::Spacing::item;
    if (summary_) {
        a.summary = QRect(columnX, y, columnWidth, sizes[part]);
        y += sizes[part++] + kit::Spacing::item;
    }
    for (QRect &r : a.badges)
        r.translate(columnX, y);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Everything is laid out left to right first and flipped as a whole. Save and the trailing
    // element are missing here because they are placed afterwards, in a column that is already
    // flipped.
    if (rtl) {
        for (QRect *r : {&a.select, &a.gauge, &a.title, &a.summary})
            *r = mirrored(*r, width);
        for (auto *pieces : {&a.facts, &a.badges})
            for (QRect &r : *pieces)
                r = mirrored(r, width);
    }
    if (side) {
        // Centred in its column, with as much room above as below (the odd pixel above).
        const QRect column = QRect(left + inner - sideWidth, top, sideWidth, height);
        const QRect shown = rtl ? mirrored(column, width) : column;
        // With a height of 101 and 40 to place, 61 are free: 31 go above and 30 below.
        int sideY = top + (height - sideHeight + 1) / 2;
        // Each call moves sideY down past the widget it placed, so the calls have to run from top
        // to bottom.
        const auto centred = [&shown, &sideY](const QSize &size, int h) {
            const int w = std::min(shown.width(), size.width());
            const QRect r(shown.x() + (shown.width() - w) / 2, sideY, w, h);
            sideY += h + kit::Spacing::item;
            return r;
        };
        if (present(save_))
            a.save = centred(saveHint, saveHint.height());
        if (present(trailing_))
            a.trailing = centred(trailingHint, trailingHeight);
    }

    const QFontMetrics metrics(kit::textStylesOf().bodySmall);
    for (std::size_t i = 0; i < facts_.size(); ++i) {
        const int w = a.facts[i].width();
        // A fact is narrower than its full size only when flow cut it to the column. Its text is
        // then shortened to the room beside icon and gap, once per arrangement and not at each
        // paint.
        a.shownFacts.push_back(w < facts_[i].size.width()
                                   ? metrics.elidedText(facts_[i].text, Qt::ElideRight, w - kFactIcon - kit::Spacing::dense)
                                   : facts_[i].text);
    }
    return a;
}

QRect OpportunityCard::pieceRect(bool badge, int index) const
{
    const Arrangement &a = arrangementAt(width());
    const std::vector<QRect> &rects = badge ? a.badges : a.facts;
    // An index outside the list gives an empty rectangle, not a failure.
    return index >= 0 && std::size_t(index) < rects.size() ? rects[std::size_t(index)] : QRect();
}

QStringList OpportunityCard::factTexts() const
{
    QStringList texts;
    for (const Piece &fact : facts_)
        texts << fact.text;
    return texts;
}

QStringList OpportunityCard::badgeTexts() const
{
    QStringList texts;
    for (const Piece &badge : badges_)
        texts << badge.text;
    return texts;
}

// Goes through the layout, which adds the widget's own contents margins, if there are any, to the
// height from arrangementAt.
int OpportunityCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void OpportunityCard::open()
{
    if (options_.onOpen)
        options_.onOpen();
}

// Opening happens on release and only inside the card, so a press can be called off by dragging
// away before letting go.
void OpportunityCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The card's own buttons take their presses; what reaches the card opens it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OpportunityCard::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a key held down are left out, so that one press opens the page once. Other keys
    // go on to QWidget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && !event->isAutoRepeat()) {
        event->accept();
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OpportunityCard::paintEvent(QPaintEvent *)
{
    const kit::Theme &theme = kit::currentTheme();
    QPainter p(this);
    kit::paintRoundedFrame(p, rect(), kRadius - 0.5, theme.scheme.outlineVariant, theme.scheme.surface);

    // Usually the arrangement setGeometry has just used, so painting seldom computes a layout.
    const Arrangement &a = arrangementAt(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The facts: a small icon and one line of muted text each.
    p.setPen(theme.scheme.onSurfaceVariant);
    QFont iconFont(kit::iconFontFamily());
    iconFont.setPixelSize(kFactIcon);
    for (std::size_t i = 0; i < facts_.size(); ++i) {
        const QRect &r = a.facts[i];
        p.setFont(iconFont);
        // QRect::right() is the last pixel inside, hence the + 1. For x = 10 and a width of 100 it
        // is 109, so in a right-to-left layout the icon starts at 94 and ends on the edge.
        kit::drawLaidOutText(p, QRect(rtl ? r.right() + 1 - kFactIcon : r.x(), r.y() + (r.height() - kFactIcon) / 2, kFactIcon, kFactIcon),
                             Qt::AlignCenter | Qt::TextSingleLine, facts_[i].icon.glyph());
        p.setFont(theme.text.bodySmall);
        // The same room that arrangementAt used when shortening the text, so the shortened fact
        // fits; change both together.
        const int textWidth = r.width() - kFactIcon - kit::Spacing::dense;
        const QRect text(rtl ? r.x() : r.x() + kFactIcon + kit::Spacing::dense, r.y(), textWidth, r.height());
        kit::drawLaidOutText(p, text, Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft), a.shownFacts[i]);
    }
    for (std::size_t i = 0; i < badges_.size(); ++i)
        BadgeChip::paint(p, a.badges[i], badges_[i].code, badges_[i].text, true, rtl);

    // Only the focus ring follows, so it is drawn over the frame and the pieces.
    if (!hasFocus())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.scheme.primary, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the whole stroke
    // inside the card, and the radius shrinks by the same 1, from 14 to 13.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
}

} // namespace tsy::opportunities
