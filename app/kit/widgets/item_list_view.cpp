#include "kit/widgets/item_list_view.h"

#include <QScopedValueRollback>

#include "kit/theme/spacing.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/unreadable_row.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace tsy::kit {

namespace {

// Rows built beyond the visible part, above and below, so that the next row is there
// before it scrolls in and the keyboard can move to it.
constexpr int kOverscan = 240;
constexpr int kDefaultEstimate = 140;

} // namespace

ItemListView::ItemListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("itemListView"));
    spacing_ = Spacing::field;
    verticalScrollBar()->setSingleStep(48);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

ItemListView::~ItemListView()
{
    // QWidget's destructor still hides the view and moves the focus, after this part of
    // the object is gone: the focus handler must not hear of it.
    disconnect(focusConnection_);
    for (const auto &c : modelConnections_)
        disconnect(c);
}

void ItemListView::setModel(ItemListModelBase *model, RowFactory factory)
{
    for (const auto &c : modelConnections_)
        disconnect(c);
    modelConnections_.clear();
    model_ = model;
    factory_ = std::move(factory);
    if (model_) {
        modelConnections_.push_back(connect(model_, &QAbstractItemModel::rowsInserted, this,
                                            [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); }));
        modelConnections_.push_back(connect(model_, &QAbstractItemModel::rowsRemoved, this,
                                            [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); }));
        modelConnections_.push_back(connect(model_, &QAbstractItemModel::dataChanged, this,
                                            [this](const QModelIndex &tl, const QModelIndex &br) { rowsChanged(tl.row(), br.row()); }));
        modelConnections_.push_back(connect(model_, &QAbstractItemModel::modelReset, this, [this] { modelReset(); }));
        // The model is half gone when this comes: it is not asked anything more.
        modelConnections_.push_back(connect(model_, &QObject::destroyed, this, [this] {
            model_ = nullptr;
            modelReset();
        }));
    }
    modelReset();
}

void ItemListView::setScrollsWithPage(bool on)
{
    withPage_ = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (!on) {
        disconnect(pageConnection_);
        if (pageViewport_)
            pageViewport_->removeEventFilter(this);
        page_ = nullptr;
        pageViewport_ = nullptr;
        setMinimumHeight(0);
    }
    updateGeometry();
    scheduleLayout();
}

QAbstractScrollArea *ItemListView::page()
{
    if (!withPage_)
        return nullptr;
    QAbstractScrollArea *found = nullptr;
    for (QWidget *p = parentWidget(); p && !found; p = p->parentWidget())
        found = qobject_cast<QAbstractScrollArea *>(p);
    // Null when there is none or it is being destroyed (no longer a scroll area then).
    auto *current = qobject_cast<QAbstractScrollArea *>(page_.data());
    if (found != current) {
        disconnect(pageConnection_);
        if (pageViewport_)
            pageViewport_->removeEventFilter(this);
        page_ = found;
        pageViewport_ = found ? found->viewport() : nullptr;
        if (found) {
            pageConnection_ = connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(Extent::inSight); });
            found->viewport()->installEventFilter(this);
        }
    }
    return found;
}

void ItemListView::bringIntoPage(int top, int bottom)
{
    QAbstractScrollArea *area = page();
    if (!area)
        return;
    const int y = viewport()->mapTo(area->viewport(), QPoint(0, 0)).y();
    const int seenHeight = area->viewport()->height();
    QScrollBar *bar = area->verticalScrollBar();
    if (y + top < 0)
        bar->setValue(bar->value() + y + top);
    else if (y + bottom > seenHeight)
        bar->setValue(bar->value() + std::min(y + top, y + bottom - seenHeight));
}

void ItemListView::setSpacing(int spacing)
{
    spacing_ = spacing;
    scheduleLayout();
}

void ItemListView::setContentMargins(const QMargins &margins)
{
    margins_ = margins;
    measuredWidth_ = -1;
    scheduleLayout();
}

void ItemListView::setFooter(QWidget *footer)
{
    if (footer_ == footer)
        return;
    if (footer_)
        footer_->deleteLater();
    footer_ = footer;
    if (footer_) {
        footer_->setParent(viewport());
        footer_->installEventFilter(this);
        footer_->show();
    }
    relayout();
}

QWidget *ItemListView::rowWidget(int row) const
{
    const auto it = built_.find(row);
    return it == built_.end() ? nullptr : it->second;
}

std::vector<int> ItemListView::builtRows() const
{
    std::vector<int> rows;
    rows.reserve(built_.size());
    for (const auto &[row, widget] : built_)
        rows.push_back(row);
    return rows;
}

// --- the heights

int ItemListView::Heights::estimate() const
{
    return knownCount_ > 0 ? int(knownSum_ / knownCount_) : kDefaultEstimate;
}

int ItemListView::Heights::of(int row) const
{
    const int h = heights_[std::size_t(row)];
    return h >= 0 ? h : estimate();
}

void ItemListView::Heights::set(int row, int height)
{
    const int old = heights_[std::size_t(row)];
    if (old == height)
        return;
    const long long sumChange = (height >= 0 ? height : 0) - (old >= 0 ? old : 0);
    const int countChange = int(height >= 0) - int(old >= 0);
    heights_[std::size_t(row)] = height;
    knownSum_ += sumChange;
    knownCount_ += countChange;
    for (int i = row + 1; i <= count(); i += i & -i) {
        sumTree_[std::size_t(i)] += sumChange;
        countTree_[std::size_t(i)] += countChange;
    }
}

void ItemListView::Heights::resize(int count)
{
    if (count == this->count())
        return;
    heights_.resize(std::size_t(count), -1);
    rebuild();
}

void ItemListView::Heights::assign(int count)
{
    heights_.assign(std::size_t(count), -1);
    rebuild();
}

void ItemListView::Heights::insert(int at, int count)
{
    heights_.insert(heights_.begin() + std::clamp(at, 0, this->count()), std::size_t(count), -1);
    rebuild();
}

void ItemListView::Heights::erase(int first, int last)
{
    if (first >= count())
        return;
    heights_.erase(heights_.begin() + first, heights_.begin() + std::min(last + 1, count()));
    rebuild();
}

void ItemListView::Heights::rebuild()
{
    const int n = count();
    sumTree_.assign(std::size_t(n) + 1, 0);
    countTree_.assign(std::size_t(n) + 1, 0);
    knownSum_ = 0;
    knownCount_ = 0;
    for (int i = 1; i <= n; ++i) {
        if (const int h = heights_[std::size_t(i - 1)]; h >= 0) {
            sumTree_[std::size_t(i)] += h;
            countTree_[std::size_t(i)] += 1;
            knownSum_ += h;
            ++knownCount_;
        }
        if (const int up = i + (i & -i); up <= n) {
            sumTree_[std::size_t(up)] += sumTree_[std::size_t(i)];
            countTree_[std::size_t(up)] += countTree_[std::size_t(i)];
        }
    }
}

int ItemListView::Heights::top(int row, int marginTop, int spacing) const
{
    long long sum = 0;
    int known = 0;
    for (int i = row; i > 0; i -= i & -i) {
        sum += sumTree_[std::size_t(i)];
        known += countTree_[std::size_t(i)];
    }
    return int(marginTop + sum + (long long)(row - known) * estimate() + (long long)row * spacing);
}

namespace {
// The first of [0, n) for which `holds` is true, or n: `holds` is false, then true.
template <class Pred>
int firstWhere(int n, Pred holds)
{
    int low = 0;
    int high = n;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (holds(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}
} // namespace

int ItemListView::Heights::firstEndingBelow(int y, int marginTop, int spacing, bool bottomOnly) const
{
    const int gap = bottomOnly ? spacing : 0;
    return firstWhere(count(), [&](int r) { return top(r + 1, marginTop, spacing) - gap > y; });
}

int ItemListView::Heights::firstStartingBelow(int y, int marginTop, int spacing) const
{
    return firstWhere(count(), [&](int r) { return top(r, marginTop, spacing) > y; });
}

// --- the view

int ItemListView::topOf(int row) const { return heights_.top(row, margins_.top(), spacing_); }

int ItemListView::heightOf(int row) const { return heights_.of(row); }

int ItemListView::measure(QWidget *widget) const
{
    const int width = std::max(1, measuredWidth_);
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max({h, widget->minimumHeight(), 1});
}

int ItemListView::contentHeight() const
{
    const int n = heights_.count();
    int total = topOf(n) - (n > 0 ? spacing_ : 0) + margins_.bottom();
    if (footer_ && !footer_->isHidden())
        total += measure(footer_) + (n > 0 ? spacing_ : 0);
    return total;
}

QWidget *ItemListView::build(int row)
{
    QWidget *widget = nullptr;
    if (model_->failed(row)) {
        widget = new UnreadableRow(
            ItemReadFailure{model_->data(model_->index(row), ItemListModelBase::readFailureRole).toString()});
    } else {
        widget = factory_ ? factory_(row) : nullptr;
        if (!widget)
            widget = new QWidget;
    }
    widget->setParent(viewport());
    widget->installEventFilter(this);
    built_[row] = widget;
    return widget;
}

void ItemListView::discard(int row)
{
    const auto it = built_.find(row);
    if (it == built_.end())
        return;
    QWidget *widget = it->second;
    built_.erase(it);
    widget->removeEventFilter(this);
    widget->hide();
    // Later: the row may be discarded from inside one of its own signals (a press that changes the item).
    widget->deleteLater();
}

int ItemListView::rowOfWidget(const QWidget *widget) const
{
    while (widget && widget->parentWidget() != viewport())
        widget = widget->parentWidget();
    if (!widget)
        return -1;
    for (const auto &[row, w] : built_)
        if (w == widget)
            return row;
    return -1;
}

void ItemListView::scheduleLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (layoutPending_)
            relayout();
    });
}

void ItemListView::layoutNow() { relayout(Extent::withMargin, Trigger::asked); }

void ItemListView::relayout(Extent extent, Trigger trigger)
{
    layoutPending_ = false;
    if (inLayout_)
        return;
    inLayout_ = true;
    const int n = model_ ? model_->rowCount() : 0;
    heights_.resize(n);
    // A view not shown yet has no width of its own: its rows are built once it is shown. One
    // shown before and hidden since (a page kept while another is shown) has its width and
    // goes on building what it began, so what it holds does not hang on when it was left.
    const bool building = trigger == Trigger::asked || isVisible() || shownOnce_;
    const int width = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    if (building && width != measuredWidth_) {
        // Heights follow the width: measured again as rows are built or laid out.
        measuredWidth_ = width;
        heights_.assign(n);
        for (const auto &[row, widget] : built_)
            heights_.set(row, measure(widget));
    }
    int viewHeight = viewport()->height();
    // In page mode the rows stand where they are (no offset of their own), and the part in
    // sight is the part of the view inside the page's scroll area.
    int seenTop = 0;
    if (QAbstractScrollArea *area = page()) {
        seenTop = std::max(0, -viewport()->mapTo(area->viewport(), QPoint(0, 0)).y());
        viewHeight = area->viewport()->height();
    }
    const int marginTop = margins_.top();

    // The row at the top of the view stays where it is while heights become known.
    int scroll = withPage_ ? seenTop : verticalScrollBar()->value();
    int anchor = heights_.firstEndingBelow(scroll, marginTop, spacing_, false);
    const int anchorShift = anchor < n ? scroll - topOf(anchor) : 0;
    if (anchor >= n)
        anchor = -1;

    // The rows within `margin` of the view, as [first, last].
    auto rangeWithin = [&](int margin) {
        const int first = heights_.firstEndingBelow(scroll - margin - 1, marginTop, spacing_, true);
        const int last = heights_.firstStartingBelow(scroll + viewHeight + margin, marginTop, spacing_) - 1;
        return first <= last ? std::pair{first, last} : std::pair{n, -1};
    };
    int first = 0;
    int last = -1;
    bool marginMissing = false;
    for (int pass = 0; building && pass < 4; ++pass) {
        std::tie(first, last) = rangeWithin(kOverscan);
        const auto [buildFirst, buildLast] = extent == Extent::withMargin ? std::pair{first, last} : rangeWithin(0);
        bool measured = false;
        marginMissing = false;
        for (int r = first; r <= last; ++r) {
            QWidget *widget = rowWidget(r);
            if (!widget && r >= buildFirst && r <= buildLast)
                widget = build(r);
            if (!widget) {
                marginMissing = true;
                continue;
            }
            if (heights_.known(r) < 0) {
                heights_.set(r, measure(widget));
                measured = true;
            }
        }
        if (!measured)
            break;
        if (anchor >= 0 && !withPage_)
            scroll = topOf(anchor) + anchorShift;
    }

    if (building) {
        // Rows out of range go, except the one holding the keyboard focus.
        const int focusRow = rowOfWidget(QApplication::focusWidget());
        for (const int row : builtRows())
            if ((row < first || row > last) && row != focusRow)
                discard(row);
    }

    const bool footerShown = footer_ && !footer_->isHidden();
    const int footerHeight = footerShown ? measure(footer_) : 0;
    const int end = topOf(n);
    const int rowsEnd = end - (n > 0 ? spacing_ : 0);
    const int total = (footerShown ? end + footerHeight : rowsEnd) + margins_.bottom();
    const int maximum = withPage_ ? 0 : std::max(0, total - viewHeight);
    scroll = std::clamp(scroll, 0, maximum);
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, viewHeight));
    bar->setValue(scroll);
    if (withPage_ && total != pageTotal_) {
        // As tall as the rows: the page's layout gives the view that height.
        pageTotal_ = total;
        setMinimumHeight(total);
        updateGeometry();
    }

    for (const auto &[row, widget] : built_) {
        widget->setGeometry(margins_.left(), topOf(row) - scroll, width, heightOf(row));
        if (widget->isHidden())
            widget->show();
    }
    if (footer_ && !footer_->isHidden()) {
        // Below the last row and its gap.
        footer_->setGeometry(margins_.left(), end - scroll, width, footerHeight);
    }
    chainTabOrder();
    inLayout_ = false;
    // The rows around the view come on the next turn, once this frame is drawn.
    if (marginMissing)
        scheduleLayout();
}

namespace {
// The widgets of `row` that take the keyboard, in the order the focus chain holds them now.
// Qt appends a widget made inside a window to the end of the window's chain, and
// QWidget::setTabOrder moves only the widget it is given, not its children: a row's
// controls can stand anywhere in the chain, so they are gathered where they are.
QList<QWidget *> focusablesOf(QWidget *row)
{
    qsizetype missing = 0;
    for (QWidget *child : row->findChildren<QWidget *>())
        if (child->focusPolicy() != Qt::NoFocus)
            ++missing;
    QList<QWidget *> found;
    for (QWidget *i = row->nextInFocusChain(); missing > 0 && i != row; i = i->nextInFocusChain())
        if (row->isAncestorOf(i) && i->focusPolicy() != Qt::NoFocus) {
            found << i;
            --missing;
        }
    return found;
}
} // namespace

void ItemListView::chainTabOrder()
{
    // The list, each row, then the row's own controls in their order, then the next row:
    // setTabOrder does nothing where the order is already so. Rows are built and rebuilt as
    // they come into sight, each at the end of the window's chain: tied to the list, they
    // always follow it, whichever of them was built first.
    QWidget *previous = focusPolicy() == Qt::NoFocus ? nullptr : this;
    auto follow = [&previous](QWidget *widget) {
        if (widget->focusPolicy() == Qt::NoFocus)
            return; // no Tab stop: setTabOrder would leave it, and what follows it, where they are
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    };
    for (const auto &[row, widget] : built_) {
        follow(widget);
        for (QWidget *control : focusablesOf(widget))
            follow(control);
    }
    if (previous && footer_) {
        follow(footer_);
        for (QWidget *control : focusablesOf(footer_))
            follow(control);
    }
}

void ItemListView::scrollToRow(int row)
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return;
    relayout(Extent::withMargin, Trigger::asked);
    const int y = topOf(row);
    if (withPage_)
        bringIntoPage(y, y + std::min(heightOf(row), page() ? page()->viewport()->height() : heightOf(row)));
    else
        verticalScrollBar()->setValue(y);
    relayout(Extent::withMargin, Trigger::asked);
}

void ItemListView::focusMoved(QWidget *now)
{
    // Discarding a focused row moves the focus while the rows are being changed: lay out
    // once they are consistent again.
    if (restructuring_) {
        scheduleLayout();
        return;
    }
    const int row = rowOfWidget(now);
    QWidget *widget = row >= 0 ? rowWidget(row) : nullptr;
    if (!widget && footer_ && now && (now == footer_ || footer_->isAncestorOf(now)))
        widget = footer_;
    if (!widget)
        return;
    const int top = widget->y();
    const int bottom = top + widget->height();
    if (withPage_) {
        bringIntoPage(top, bottom);
        relayout();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (top < 0)
        bar->setValue(bar->value() + top);
    else if (bottom > viewport()->height())
        bar->setValue(bar->value() + std::min(top, bottom - viewport()->height()));
    // The next row is there for the next Tab.
    relayout();
}

void ItemListView::rowsInserted(int first, int last)
{
    const int count = last - first + 1;
    heights_.insert(first, count);
    std::map<int, QWidget *> shifted;
    for (const auto &[row, widget] : built_)
        shifted[row >= first ? row + count : row] = widget;
    built_ = std::move(shifted);
    relayout(Extent::inSight);
}

void ItemListView::rowsRemoved(int first, int last)
{
    const QScopedValueRollback<bool> restructuring(restructuring_, true);
    const int count = last - first + 1;
    for (int r = first; r <= last; ++r)
        discard(r);
    heights_.erase(first, last);
    std::map<int, QWidget *> shifted;
    for (const auto &[row, widget] : built_)
        shifted[row > last ? row - count : row] = widget;
    built_ = std::move(shifted);
    relayout(Extent::inSight);
}

void ItemListView::rowsChanged(int first, int last)
{
    const QScopedValueRollback<bool> restructuring(restructuring_, true);
    // A changed item is built again from its new record; its height is measured anew.
    bool any = false;
    for (int r = first; r <= last && r < heights_.count(); ++r) {
        if (built_.count(r)) {
            discard(r);
            any = true;
        }
        heights_.set(r, -1);
    }
    if (any)
        relayout(Extent::inSight);
}

void ItemListView::modelReset()
{
    const QScopedValueRollback<bool> restructuring(restructuring_, true);
    for (const int row : builtRows())
        discard(row);
    heights_.assign(model_ ? model_->rowCount() : 0);
    verticalScrollBar()->setValue(0);
    relayout(Extent::inSight);
}

void ItemListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout(Extent::inSight);
}

void ItemListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    shownOnce_ = true;
    // The rows wait for the view to be shown: those in sight now, the margin on the next turn.
    relayout(Extent::inSight);
}

bool ItemListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        scheduleLayout();
    return QAbstractScrollArea::viewportEvent(event);
}

void ItemListView::scrollContentsBy(int, int)
{
    // Moved by the scroll bar: the rows in sight are placed (and built) at once.
    relayout(Extent::inSight);
}

bool ItemListView::eventFilter(QObject *watched, QEvent *event)
{
    if (pageViewport_ && watched == pageViewport_.data()) {
        if (event->type() == QEvent::Resize)
            scheduleLayout();
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    if (event->type() == QEvent::LayoutRequest && !inLayout_) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == footer_) {
            scheduleLayout();
        } else if (const int row = rowOfWidget(widget); row >= 0 && row < heights_.count()) {
            // A row whose content changed (a text, the language, a list that loaded) may change height.
            if (measure(widget) != heights_.known(row)) {
                heights_.set(row, -1);
                scheduleLayout();
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QVariant ItemListView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // A page scrolls to show its focused widget, and one taller than its view by the middle
    // (QScrollArea::ensureWidgetVisible asks for this rectangle): the list that takes the
    // focus shows its top, where the next Tab goes, rather than rows far down the list.
    if (query == Qt::ImCursorRectangle && withPage_) {
        const int first = heights_.count() == 0 ? 0 : heightOf(0);
        return QRect(0, 0, width(), std::clamp(first, 1, std::max(1, height())));
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

QSize ItemListView::sizeHint() const { return QSize(480, withPage_ ? pageTotal_ : 600); }

} // namespace tsy::kit
