#include "kit/widgets/item_list_view.h"

#include <QScopedValueRollback>

#include "kit/theme/spacing.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/unreadable_row.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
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
    setStyleSheet(QStringLiteral("#itemListView, #itemListView > QWidget#qt_scrollarea_viewport { background: transparent; }"));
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

int ItemListView::estimatedHeight() const
{
    long long sum = 0;
    int known = 0;
    for (const int h : heights_)
        if (h >= 0) {
            sum += h;
            ++known;
        }
    return known > 0 ? int(sum / known) : kDefaultEstimate;
}

int ItemListView::heightOf(int row) const
{
    const int h = heights_[std::size_t(row)];
    return h >= 0 ? h : estimatedHeight();
}

int ItemListView::measure(QWidget *widget) const
{
    const int width = std::max(1, measuredWidth_);
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max({h, widget->minimumHeight(), 1});
}

int ItemListView::contentHeight() const
{
    const int n = int(heights_.size());
    const int estimate = estimatedHeight();
    int total = margins_.top() + margins_.bottom();
    for (int r = 0; r < n; ++r)
        total += (heights_[std::size_t(r)] >= 0 ? heights_[std::size_t(r)] : estimate) + (r > 0 ? spacing_ : 0);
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

void ItemListView::layoutNow() { relayout(); }

void ItemListView::relayout(Extent extent)
{
    layoutPending_ = false;
    if (inLayout_)
        return;
    inLayout_ = true;
    const int n = model_ ? model_->rowCount() : 0;
    if (int(heights_.size()) != n)
        heights_.resize(std::size_t(n), -1);
    const int width = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    if (width != measuredWidth_) {
        // Heights follow the width: measured again as rows are built or laid out.
        measuredWidth_ = width;
        std::fill(heights_.begin(), heights_.end(), -1);
        for (const auto &[row, widget] : built_)
            heights_[std::size_t(row)] = measure(widget);
    }
    int viewHeight = viewport()->height();
    // In page mode the rows stand where they are (no offset of their own), and the part in
    // sight is the part of the view inside the page's scroll area.
    int seenTop = 0;
    if (QAbstractScrollArea *area = page()) {
        seenTop = std::max(0, -viewport()->mapTo(area->viewport(), QPoint(0, 0)).y());
        viewHeight = area->viewport()->height();
    }
    std::vector<int> tops(std::size_t(n) + 1);
    auto computeTops = [&] {
        const int estimate = estimatedHeight();
        int y = margins_.top();
        for (int r = 0; r < n; ++r) {
            tops[std::size_t(r)] = y;
            y += (heights_[std::size_t(r)] >= 0 ? heights_[std::size_t(r)] : estimate) + spacing_;
        }
        tops[std::size_t(n)] = y;
    };
    computeTops();

    // The row at the top of the view stays where it is while heights become known.
    int scroll = withPage_ ? seenTop : verticalScrollBar()->value();
    int anchor = -1;
    int anchorShift = 0;
    for (int r = 0; r < n; ++r)
        if (tops[std::size_t(r + 1)] > scroll) {
            anchor = r;
            anchorShift = scroll - tops[std::size_t(r)];
            break;
        }

    // The rows within `margin` of the view, as [first, last].
    auto rangeWithin = [&](int margin) {
        std::pair<int, int> range{n, -1};
        for (int r = 0; r < n; ++r) {
            const int top = tops[std::size_t(r)];
            const int bottom = tops[std::size_t(r + 1)] - spacing_;
            if (bottom < scroll - margin)
                continue;
            if (top > scroll + viewHeight + margin)
                break;
            range.first = std::min(range.first, r);
            range.second = r;
        }
        return range;
    };
    int first = 0;
    int last = -1;
    bool marginMissing = false;
    for (int pass = 0; pass < 4; ++pass) {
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
            if (heights_[std::size_t(r)] < 0) {
                heights_[std::size_t(r)] = measure(widget);
                measured = true;
            }
        }
        if (!measured)
            break;
        computeTops();
        if (anchor >= 0 && !withPage_)
            scroll = tops[std::size_t(anchor)] + anchorShift;
    }

    // Rows out of range go, except the one holding the keyboard focus.
    const int focusRow = rowOfWidget(QApplication::focusWidget());
    for (const int row : builtRows())
        if ((row < first || row > last) && row != focusRow)
            discard(row);

    const bool footerShown = footer_ && !footer_->isHidden();
    const int footerHeight = footerShown ? measure(footer_) : 0;
    const int rowsEnd = tops[std::size_t(n)] - (n > 0 ? spacing_ : 0);
    const int total = (footerShown ? tops[std::size_t(n)] + footerHeight : rowsEnd) + margins_.bottom();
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
        widget->setGeometry(margins_.left(), tops[std::size_t(row)] - scroll, width, heights_[std::size_t(row)]);
        if (widget->isHidden())
            widget->show();
    }
    if (footer_ && !footer_->isHidden()) {
        // Below the last row and its gap.
        footer_->setGeometry(margins_.left(), tops[std::size_t(n)] - scroll, width, footerHeight);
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
    relayout();
    int y = margins_.top();
    for (int r = 0; r < row; ++r)
        y += heightOf(r) + spacing_;
    if (withPage_)
        bringIntoPage(y, y + std::min(heightOf(row), page() ? page()->viewport()->height() : heightOf(row)));
    else
        verticalScrollBar()->setValue(y);
    relayout();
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
    heights_.insert(heights_.begin() + std::min<qsizetype>(first, qsizetype(heights_.size())), std::size_t(count), -1);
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
    if (first < int(heights_.size()))
        heights_.erase(heights_.begin() + first, heights_.begin() + std::min<qsizetype>(last + 1, qsizetype(heights_.size())));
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
    for (int r = first; r <= last && r < int(heights_.size()); ++r) {
        if (built_.count(r)) {
            discard(r);
            any = true;
        }
        heights_[std::size_t(r)] = -1;
    }
    if (any)
        relayout(Extent::inSight);
}

void ItemListView::modelReset()
{
    const QScopedValueRollback<bool> restructuring(restructuring_, true);
    for (const int row : builtRows())
        discard(row);
    heights_.assign(std::size_t(model_ ? model_->rowCount() : 0), -1);
    verticalScrollBar()->setValue(0);
    relayout(Extent::inSight);
}

void ItemListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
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
        } else if (const int row = rowOfWidget(widget); row >= 0 && row < int(heights_.size())) {
            // A row whose content changed (a text, the language, a list that loaded) may change height.
            if (measure(widget) != heights_[std::size_t(row)]) {
                heights_[std::size_t(row)] = -1;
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
        const int first = heights_.empty() ? 0 : heightOf(0);
        return QRect(0, 0, width(), std::clamp(first, 1, std::max(1, height())));
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

QSize ItemListView::sizeHint() const { return QSize(480, withPage_ ? pageTotal_ : 600); }

} // namespace tsy::kit
