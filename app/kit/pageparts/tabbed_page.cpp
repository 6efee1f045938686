#include "kit/pageparts/tabbed_page.h"

#include "kit/a11y/accessibility.h"
#include "kit/format/action_text.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace tsy::kit {

namespace {
// The tabs with the kit's focus ring around the current tab while the bar has the focus:
// the arrow keys move it from tab to tab.
class RingedTabBar : public QTabBar {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTabBar::paintEvent(event);
        if (!hasFocus() || currentIndex() < 0)
            return;
        QPainter painter(this);
        drawFocusRing(painter, QRectF(tabRect(currentIndex())), 8);
    }
};
} // namespace

int TabbedPage::clampedTab(int tab, int count) { return std::clamp(tab, 0, std::max(0, count - 1)); }

TabbedPage::TabbedPage(Args args, QWidget *parent)
    : QWidget(parent), tabs_(std::move(args.tabs)), build_(std::move(args.build)), pages_(tabs_.size()),
      expiries_(tabs_.size()), keepLeftFor_(std::move(args.keepLeftFor))
{
    setObjectName(args.name + QStringLiteral("TabbedPage"));
    title_ = styledLabel({}, &TextStyles::headlineSmall);
    title_->setObjectName(args.name + QStringLiteral("Title"));
    markHeading(title_);
    bar_ = new RingedTabBar;
    bar_->setObjectName(args.name + QStringLiteral("Tabs"));
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setElideMode(Qt::ElideNone);
    bar_->setDrawBase(false);
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        bar_->addTab(QString());
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setObjectName(args.name + QStringLiteral("TabsSeparator"));
    stack_ = new QStackedWidget;

    using namespace layout;
    QBoxLayout *heading = nullptr;
    if (args.subtitle) {
        subtitle_ = styledLabel({}, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant);
        subtitle_->setObjectName(args.name + QStringLiteral("Subtitle"));
        heading = Row{Grow{Column{title_, subtitle_}.spacing(Gap::dense).build(), 1}}.spacing(Gap::item).build();
    } else {
        heading = Row{title_, Stretch{}}.spacing(Gap::item).build();
    }
    for (QWidget *action : args.actions)
        heading->addWidget(action);
    const QMargins sides{Padding::page.left(), Padding::page.top(), Padding::page.right(), 0};
    Column{Column{heading, Gap::field, Align{bar_, Qt::AlignLeft}}.padding(sides), separator, Grow{stack_, 1}}.attachTo(this);

    if (std::any_of(tabs_.begin(), tabs_.end(), [](const Tab &tab) { return tab.icon.has_value(); })) {
        onThemeChanged(this, [this] {
            const QColor color = currentTheme().scheme.onSurfaceVariant;
            for (std::size_t i = 0; i < tabs_.size(); ++i)
                if (tabs_[i].icon)
                    bar_->setTabIcon(int(i), glyphIcon(*tabs_[i].icon, 18, color));
        });
    }
    text::onLanguageChanged(this, [this, title = std::move(args.title), subtitle = std::move(args.subtitle),
                                   tabsName = std::move(args.tabsName)] {
        text::setPlainText(title_, title());
        if (subtitle_)
            text::setPlainText(subtitle_, subtitle());
        for (std::size_t i = 0; i < tabs_.size(); ++i)
            bar_->setTabText(int(i), actionText(tabs_[i].label()));
        if (tabsName)
            bar_->setAccessibleName(tabsName());
        fitTabs();
    });

    const int first = clampedTab(args.initialTab, count());
    bar_->setCurrentIndex(first);
    showTab(first);
    connect(bar_, &QTabBar::currentChanged, this, &TabbedPage::showTab);
}

int TabbedPage::currentTab() const { return bar_->currentIndex(); }

void TabbedPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTabs();
}

void TabbedPage::fitTabs()
{
    // The theme's tab padding is 18 pixels a side, the compact one 8; an icon adds its 18
    // pixels and a gap. Measured on the page's own width, never on the bar's, so that the
    // choice cannot feed back into itself.
    QFont font = bar_->font();
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    int labels = 0;
    for (int i = 0; i < bar_->count(); ++i)
        labels += metrics.horizontalAdvance(bar_->tabText(i)) + (bar_->tabIcon(i).isNull() ? 0 : 18 + 6);
    const int available = width() - Padding::page.left() - Padding::page.right();
    const bool compact = labels + bar_->count() * 2 * 18 > available;
    if (bar_->property("tsyCompact").toBool() == compact)
        return;
    bar_->setProperty("tsyCompact", compact);
    bar_->style()->unpolish(bar_);
    bar_->style()->polish(bar_);
    // Polishing alone leaves the bar's tabs at the sizes measured with the other padding: they
    // would paint clipped, and clicks would land by the old places, until the next change of
    // tab. A change of style makes the bar measure and place its tabs again.
    QEvent restyled(QEvent::StyleChange);
    QCoreApplication::sendEvent(bar_, &restyled);
    bar_->updateGeometry();
}

void TabbedPage::selectTab(int index)
{
    // Asked by code, perhaps by an action of the page about to go: that page must outlive it.
    const bool before = removeLater_;
    removeLater_ = true;
    bar_->setCurrentIndex(clampedTab(index, count()));
    removeLater_ = before;
}

QWidget *TabbedPage::page(int index) const
{
    return index >= 0 && index < count() ? pages_[std::size_t(index)].data() : nullptr;
}

void TabbedPage::showTab(int index)
{
    if (index < 0 || index >= count())
        return;
    QPointer<QWidget> &shown = pages_[std::size_t(index)];
    // A page kept since it was left comes back as it was; its data are read again once it
    // is in sight, so the answer lands in place.
    bool resumed = false;
    if (QPointer<QTimer> &expiry = expiries_[std::size_t(index)]) {
        expiry->stop();
        expiry->deleteLater();
        expiry = nullptr;
        resumed = shown;
    }
    if (!shown) {
        shown = build_(index);
        stack_->addWidget(shown);
    }
    stack_->setCurrentWidget(shown);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (int(i) == index || !pages_[i] || tabs_[i].keep == Keep::kept || expiries_[i])
            continue;
        if (tabs_[i].keep == Keep::forAWhile && keepLeft(i))
            continue;
        dropPage(i);
    }
    if (resumed)
        refreshShownData(shown);
    emit tabShown(index);
}

void TabbedPage::dropPage(std::size_t index)
{
    QPointer<QWidget> &page = pages_[index];
    if (!page)
        return;
    // The page left goes with its state and its watchers.
    stack_->removeWidget(page);
    page->hide();
    if (removeLater_)
        page->deleteLater();
    else
        delete page.data();
    page = nullptr;
}

bool TabbedPage::keepLeft(std::size_t index)
{
    const std::chrono::milliseconds delay = keepLeftFor_ ? keepLeftFor_() : std::chrono::milliseconds::zero();
    if (delay <= std::chrono::milliseconds::zero())
        return false;
    auto *expiry = new QTimer(this);
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, this, [this, index, expiry] {
        if (expiries_[index] != expiry)
            return;
        expiries_[index] = nullptr;
        expiry->deleteLater();
        if (int(index) != currentTab()) {
            // Out of any action of the page, which has been hidden all this while.
            const bool before = removeLater_;
            removeLater_ = true;
            dropPage(index);
            removeLater_ = before;
        }
    });
    expiry->start(delay);
    expiries_[index] = expiry;
    return true;
}

} // namespace tsy::kit
