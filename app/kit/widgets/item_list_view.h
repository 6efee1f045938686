// A scrolling column of row widgets (cards) over an ItemListModel that builds widgets
// only for the rows in sight, plus a margin above and below, and deletes those that
// scroll far away. Rows not yet built count with the average height of the built ones,
// and the first row in sight stays in place while heights become known, so the list
// does not jump. A row that failed to read shows a short error row instead of its card.
//
//   auto *view = new kit::ItemListView;
//   view->setModel(&model, [&model](int row) { return new OpportunityCard(*model.item(row)); });
//   view->setFooter(showMoreButton);   // scrolled with the rows, after the last one
//
// The keyboard reaches the rows in order with Tab; a row that takes the focus is
// scrolled into sight (and the rows after it are built), and the focused row is kept
// while it is out of sight.
#pragma once

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace tsy::kit {

class ItemListModelBase;

class ItemListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Builds the widget of a row that was read (the view owns it).
    using RowFactory = std::function<QWidget *(int row)>;

    explicit ItemListView(QWidget *parent = nullptr);
    ~ItemListView() override;

    void setModel(ItemListModelBase *model, RowFactory factory);
    void setSpacing(int spacing);
    void setContentMargins(const QMargins &margins);
    // A widget shown after the last row; the view takes it. Null removes it.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return footer_; }

    // The built widget of a row, or null when it is not built.
    QWidget *rowWidget(int row) const;
    // The rows that have a widget now, in order.
    std::vector<int> builtRows() const;
    void scrollToRow(int row);
    // The height of everything: rows (built ones measured, the others estimated), gaps and footer.
    int contentHeight() const;

    // In a page that scrolls as a whole: the view is as tall as its rows, has no scroll bar
    // of its own (the wheel goes to the page), and builds the rows in sight of the page's
    // scroll area; focus and scrollToRow move the page.
    void setScrollsWithPage(bool on);
    bool scrollsWithPage() const { return withPage_; }

    // Lays the rows out now rather than on the next turn of the event loop (for tests and benches).
    void layoutNow();

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The rows' heights as far as they are known, and where each row starts. A list may hold
    // thousands of rows of which a handful are measured: the sums of the known heights are
    // kept in a Fenwick tree, so that a row's top and the row at a given height cost
    // O(log n) rather than a walk over every row, and the estimate for the others is the
    // running average of the known ones.
    class Heights {
    public:
        int count() const { return int(heights_.size()); }
        // Measured height of `row`, or -1.
        int known(int row) const { return heights_[std::size_t(row)]; }
        int of(int row) const;
        int estimate() const;
        void set(int row, int height);
        void resize(int count);
        // `count` rows, none of them measured.
        void assign(int count);
        void insert(int at, int count);
        void erase(int first, int last);
        // The top of `row` (0..count()): each row before it with its gap after it.
        int top(int row, int marginTop, int spacing) const;
        // The first row whose part, gap after it included, ends below `y` (count() when none):
        // bottomOnly leaves the gap out.
        int firstEndingBelow(int y, int marginTop, int spacing, bool bottomOnly) const;
        // The first row whose top is below `y` (count() when none).
        int firstStartingBelow(int y, int marginTop, int spacing) const;

    private:
        void rebuild();
        std::vector<int> heights_;            // -1 when not known
        std::vector<long long> sumTree_;      // Fenwick tree of the known heights, 1-based
        std::vector<int> countTree_;          // and of how many are known
        long long knownSum_ = 0;
        int knownCount_ = 0;
    };

    // inSight: builds only the rows in the view now and the margin around it on the next turn.
    enum class Extent { inSight, withMargin };
    // Asked: a layout that must build the rows even in a view not shown (layoutNow, scrollToRow);
    // else rows wait for the view to be shown, where their width is known.
    enum class Trigger { automatic, asked };
    void scheduleLayout();
    void relayout(Extent extent = Extent::withMargin, Trigger trigger = Trigger::automatic);
    int topOf(int row) const;
    int heightOf(int row) const;
    int measure(QWidget *widget) const;
    QWidget *build(int row);
    void discard(int row);
    int rowOfWidget(const QWidget *widget) const;
    void chainTabOrder();
    void focusMoved(QWidget *now);
    // The scroll area the view scrolls with in page mode (followed from then on), or null.
    QAbstractScrollArea *page();
    // Scrolls the page by `dy` so that [top, bottom) of the viewport's coordinates is in sight.
    void bringIntoPage(int top, int bottom);

    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void modelReset();

    QPointer<ItemListModelBase> model_;
    RowFactory factory_;
    Heights heights_;
    std::map<int, QWidget *> built_;  // row → widget
    QPointer<QWidget> footer_;
    int spacing_ = 12;
    QMargins margins_{0, 0, 0, 0};
    int measuredWidth_ = -1;
    bool layoutPending_ = false;
    bool shownOnce_ = false;
    bool inLayout_ = false;
    bool restructuring_ = false;
    std::vector<QMetaObject::Connection> modelConnections_;
    QMetaObject::Connection focusConnection_;
    bool withPage_ = false;
    int pageTotal_ = 0;
    // The page's scroll area, held as a QObject and its viewport: the list may hear of the
    // page while the page is being destroyed, when it is no longer a scroll area to cast to.
    QPointer<QObject> page_;
    QPointer<QWidget> pageViewport_;
    QMetaObject::Connection pageConnection_;
};

} // namespace tsy::kit
