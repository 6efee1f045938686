#include "kit/pageparts/frames.h"

#include "platform/text/text.h"
#include "kit/widgets/card.h"
#include "kit/theme/icons.h"
#include "kit/widgets/icon_button.h"
#include "kit/theme/styled.h"
#include "kit/layout/layout.h"
#include "kit/a11y/accessibility.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {

// Takes its content as it is first shown, when the page it is on is in the window: the content
// is styled and measured there, once. Taken at once, it would be styled while the page is put
// together (showing it polishes it) and styled again as the page joins the window, since the
// application's style sheet restyles every widget moved under it; and it would be measured for
// its scroll bars at each move. Until then the content is a child of the viewport.
class PageScrollArea : public QScrollArea {
public:
    PageScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent), pending_(content)
    {
        content->setParent(viewport());
        // Out of sight until taken: shown with the viewport, as a child outside any layout, it
        // would be measured whole for a size of its own that the area replaces at once.
        content->hide();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (QWidget *content = pending_) {
            pending_ = nullptr;
            // At the viewport's size already, setWidget() asks no size hint of the whole
            // content either: the resizable area sets its size from the viewport's.
            content->resize(viewport()->size());
            setWidget(content);
            content->setAutoFillBackground(false);
        }
        QScrollArea::showEvent(event);
    }

private:
    QPointer<QWidget> pending_;
};

} // namespace

QScrollArea *scrollArea(QWidget *content, QWidget *parent)
{
    auto *area = new PageScrollArea(content, parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A container, not a control: no Tab stop, and never where the focus lands.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

namespace {

// Holds one child as wide as the space allows up to a maximum, centred. (A layout
// alignment would shrink the child to its size hint instead.)
class CentredBox : public QWidget {
public:
    CentredBox(QWidget *child, int maxWidth, QWidget *parent) : QWidget(parent), child_(child), max_(maxWidth)
    {
        child->setParent(this);
        // The child is placed by hand, outside any layout: its layout requests (a field
        // error appearing, a notice shown) must still grow the box.
        child->installEventFilter(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(child->hasHeightForWidth());
        setSizePolicy(policy);
    }
    QSize sizeHint() const override
    {
        const QSize s = child_->sizeHint();
        return {std::min(s.width(), max_), s.height()};
    }
    QSize minimumSizeHint() const override { return child_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return child_->hasHeightForWidth(); }
    int heightForWidth(int w) const override
    {
        return child_->hasHeightForWidth() ? child_->heightForWidth(std::min(w, max_)) : -1;
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeChild(); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == child_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            placeChild();
        }
        return QWidget::eventFilter(watched, event);
    }

    void placeChild()
    {
        const int w = std::min(width(), max_);
        child_->setGeometry((width() - w) / 2, 0, w, height());
    }

private:
    QWidget *child_;
    int max_;
};

// Keeps `inner` at most `maxWidth` wide, at the top centre.
QWidget *centredTop(QWidget *inner, int maxWidth, QWidget *parent) { return new CentredBox(inner, maxWidth, parent); }

} // namespace

// ---------------------------------------------------------------------------
PageScaffold::PageScaffold(Args args, QWidget *parent) : QWidget(parent), body_(args.body)
{
    // The page's background comes from the style sheet's page rule, painted by paintEvent
    // where it is not the colour already beneath.
    setProperty("tsyPage", true);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(Spacing::item);
    auto *back = new IconButton(icons::arrowBack, [] { return text::tx("Retour", "Back"); }, header);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setScale(IconButton::Scale::regular);
    back_ = back;
    back_->hide();
    a11y::skipOnArrival(back_);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (auto *router = router::Router::pushedBy(this))
            router->back(this);
    });
    headerRow->addWidget(back_, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::dense);
    title_ = styledLabel(args.title, &TextStyles::headlineSmall, &ColorScheme::onSurface, header);
    markHeading(title_);
    subtitle_ = styledLabel(args.subtitle, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, header);
    if (args.subtitle.isEmpty()) // hidden, not shown: showing it would style it at once
        subtitle_->hide();
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    headerRow->addLayout(texts, 1);
    for (auto *action : args.actions)
        headerRow->addWidget(action, 0, Qt::AlignBottom);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(Padding::page);
    columnLayout->setSpacing(Spacing::page);
    columnLayout->addWidget(header);

    // The column is in its place before the body joins it: each widget moved under a new
    // parent is styled again there with all it holds, so the body (the whole page) moves once.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (args.scrollable) {
        outer->addWidget(scrollArea(centredTop(column, 1280, nullptr), this));
        if (body_)
            columnLayout->addWidget(body_);
        columnLayout->addStretch(1);
    } else {
        outer->addWidget(centredTop(column, 1280, this));
        if (body_)
            columnLayout->addWidget(body_, 1);
    }
}

void PageScaffold::showEvent(QShowEvent *event)
{
    // The router marks a pushed page once it is built, after the scaffold inside it.
    back_->setVisible(router::Router::pushedBy(this) != nullptr);
    QWidget::showEvent(event);
}

namespace {

// Whether what paints under `page` is the page background already: another page (the same
// rule), or the window itself filled with that colour with nothing filled in between. In the
// frame a page lies on the window, so painting its background again would fill the whole
// page area twice a frame for the same pixels.
bool pageBackgroundBeneath(const QWidget *page)
{
    for (const QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_StyledBackground))
            return w->property("tsyPage").toBool() && w->styleSheet().isEmpty();
        if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent)
            || w->testAttribute(Qt::WA_NoSystemBackground) || w->testAttribute(Qt::WA_TranslucentBackground))
            return false;
        if (w->isWindow()) {
            const QBrush &window = w->palette().brush(QPalette::Window);
            return window.style() == Qt::SolidPattern && window.color() == currentTheme().pageBackground();
        }
    }
    return false;
}

} // namespace

void PageScaffold::paintEvent(QPaintEvent *)
{
    if (pageBackgroundBeneath(this))
        return;
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Titles and subtitles often carry an engine text (a name, a description): they go through
// the plain-text path, isolated and bounded.
void PageScaffold::setTitle(const QString &title) { text::setPlainText(title_, title); }

void PageScaffold::setSubtitle(const QString &subtitle)
{
    text::setPlainText(subtitle_, subtitle);
    if (subtitle_->isHidden() != subtitle.isEmpty()) // see ListRow::setSubtitle
        subtitle_->setVisible(!subtitle.isEmpty());
}

// ---------------------------------------------------------------------------
SectionCard::SectionCard(Args args, QWidget *parent) : QFrame(parent)
{
    markCard(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Padding::card);
    column->setSpacing(Spacing::section);
    if (!args.title.isEmpty()) {
        header_ = new QWidget(this);
        auto *row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::field);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Spacing::hairline);
        title_ = styledLabel(args.title, &TextStyles::titleMedium, &ColorScheme::onSurface, header_);
        markHeading(title_);
        texts->addWidget(title_);
        subtitle_ = styledLabel(args.subtitle, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant, header_);
        if (args.subtitle.isEmpty()) // hidden, not shown: showing it would style it at once
        subtitle_->hide();
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        if (args.trailing)
            row->addWidget(args.trailing, 0, Qt::AlignVCenter);
        header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        column->addWidget(header_, 0);
    } else if (args.trailing) {
        args.trailing->setParent(this);
        args.trailing->hide();
    }
    if (args.child)
        addChild(args.child);
}

void SectionCard::addChild(QWidget *child) { static_cast<QVBoxLayout *>(layout())->addWidget(child, 1); }

void SectionCard::setTitle(const QString &title)
{
    if (title_)
        text::setPlainText(title_, title);
}

void SectionCard::setSubtitle(const QString &subtitle)
{
    if (!subtitle_)
        return;
    text::setPlainText(subtitle_, subtitle);
    if (subtitle_->isHidden() != subtitle.isEmpty()) // see ListRow::setSubtitle
        subtitle_->setVisible(!subtitle.isEmpty());
}

// ---------------------------------------------------------------------------
NarrowPage::NarrowPage(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    auto *card = new SectionCard({.child = child});
    card->setMaximumWidth(720);
    auto *content = new QWidget;
    layout::Column{layout::Stretch{}, new CentredBox(card, 720, content), layout::Stretch{}}
        .padding(Padding::narrow)
        .attachTo(content);
    layout::Column{scrollArea(content, this)}.attachTo(this);
}

// ---------------------------------------------------------------------------
AppLogo::AppLogo(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Tessaryn"));
}

void AppLogo::paintEvent(QPaintEvent *)
{
    static const QPixmap image(QStringLiteral(":/assets/images/app_icon.png"));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const double radius = 0.22 * width();
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(rect(), image);
}

// ---------------------------------------------------------------------------
QString brandTagline() { return text::tx("TROUVER · POSTULER · SUIVRE", "FIND · APPLY · FOLLOW"); }

BrandLockup::BrandLockup(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(new AppLogo(64, this), 0, Qt::AlignHCenter);
    auto *name = styledLabel(QStringLiteral("Tessaryn"), &TextStyles::headlineSmall, &ColorScheme::onSurface, this);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    auto *tagline = styledLabel({}, &TextStyles::labelLarge, &ColorScheme::primary, this);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(false);
    onThemeChanged(tagline, [tagline] {
        QFont f = textStylesOf().labelLarge;
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        tagline->setFont(f);
    });
    text::onLanguageChanged(tagline, [tagline] {
        tagline->setText(brandTagline());
    });
    column->addWidget(tagline);
}

// ---------------------------------------------------------------------------
namespace {
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(56, 48, 48, 48);
        outer->setSpacing(Spacing::field);
        outer->addStretch(1);
        outer->addWidget(new AppLogo(72, this), 0, Qt::AlignLeft);
        auto *name = text::plainLabel(QStringLiteral("Tessaryn"), this);
        auto *tagline = text::plainLabel({}, this);
        auto *pitch = text::plainLabel({}, this);
        pitch->setWordWrap(true);
        auto *privacyRow = new QHBoxLayout;
        privacyRow->setSpacing(Spacing::item);
        auto *lock = new IconGlyph(icons::lock, 16, [] { return QColor(255, 255, 255, 178); }, this);
        auto *privacy = text::plainLabel({}, this);
        privacy->setWordWrap(true);
        privacyRow->addWidget(lock, 0, Qt::AlignTop);
        privacyRow->addWidget(privacy, 1);
        outer->addWidget(name);
        outer->addWidget(tagline);
        outer->addSpacing(Spacing::item);
        outer->addWidget(pitch);
        outer->addSpacing(Spacing::section);
        outer->addLayout(privacyRow);
        outer->addStretch(1);
        onThemeChanged(this, [=] {
            const auto &t = textStylesOf();
            QFont display = t.displaySmall;
            display.setWeight(QFont::Bold);
            name->setFont(display);
            name->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
            tagline->setFont(t.labelLarge);
            tagline->setStyleSheet(QStringLiteral("color: #A8E8BE;"));
            pitch->setFont(t.bodyLarge);
            pitch->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
            privacy->setFont(t.bodySmall);
            privacy->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
        });
        text::onLanguageChanged(this, [=] {
            tagline->setText(text::tx("Trouver, postuler, suivre.", "Find, apply, follow."));
            pitch->setText(text::tx("Votre assistant pour les opportunités publiques et privées",
                                    "Your assistant for public and private opportunities"));
            privacy->setText(text::tx("Vos données restent sur cet ordinateur, chiffrées.",
                                      "Your data stays on this computer, encrypted."));
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor("#0B1F4D"));
        g.setColorAt(1, QColor("#1E5BC6"));
        p.fillRect(rect(), g);
    }
};
} // namespace

AuthLayout::AuthLayout(Args args, QWidget *parent) : QWidget(parent)
{
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::none);
    brandPanel_ = new BrandPanel(this);
    row->addWidget(brandPanel_, 5);

    auto *formSide = new QWidget(this);
    formSide->setObjectName(QStringLiteral("authFormSide"));
    formSide->setAttribute(Qt::WA_StyledBackground);
    themedStyleSheet(formSide, [](const Theme &t) {
        return QStringLiteral("#authFormSide { background: %1; }").arg(t.scheme.surface.name());
    });
    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(Spacing::field);
    lockup_ = new BrandLockup(form);
    formColumn->addWidget(lockup_);
    formColumn->addSpacing(Spacing::item);
    title_ = styledLabel(args.title, &TextStyles::headlineSmall, &ColorScheme::onSurface, form);
    markHeading(title_);
    formColumn->addWidget(title_);
    subtitle_ = styledLabel(args.subtitle, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, form);
    if (args.subtitle.isEmpty()) // hidden, not shown: showing it would style it at once
        subtitle_->hide();
    formColumn->addWidget(subtitle_);
    if (args.child) {
        formColumn->addSpacing(Spacing::item);
        formColumn->addWidget(args.child);
    }
    if (args.footer) {
        formColumn->addSpacing(Spacing::item);
        formColumn->addWidget(args.footer);
    }
    auto *content = new QWidget;
    layout::Column{layout::Stretch{}, new CentredBox(form, 520, content), layout::Stretch{}}
        .padding({32, 40, 32, 40})
        .attachTo(content);
    layout::Column{scrollArea(content, formSide)}.attachTo(formSide);
    row->addWidget(formSide, 6);
    setWide(false);
}

void AuthLayout::setWide(bool wide)
{
    wide_ = wide;
    brandPanel_->setVisible(wide);
    lockup_->setVisible(!wide);
}

void AuthLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    if (wide != wide_)
        setWide(wide);
}

void AuthLayout::setTitle(const QString &title) { text::setPlainText(title_, title); }

void AuthLayout::setSubtitle(const QString &subtitle)
{
    text::setPlainText(subtitle_, subtitle);
    if (subtitle_->isHidden() != subtitle.isEmpty()) // see ListRow::setSubtitle
        subtitle_->setVisible(!subtitle.isEmpty());
}

} // namespace tsy::kit
