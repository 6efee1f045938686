#include "kit/theme/theme.h"

#include "kit/theme/laid_out_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tsy::kit {

namespace {

const QColor kSeed(0x1E, 0x5B, 0xC6);

// A tonal palette in HSL terms: one hue and saturation, the tone (0 black to 100
// white) read as lightness. Good enough for the roles the tables leave open.
struct TonalPalette {
    float hue;
    float saturation;
    QColor tone(int t) const { return QColor::fromHslF(hue, saturation, float(t) / 100.0f); }
};

TonalPalette paletteOf(const QColor &color, float saturationScale, float hueShiftDegrees = 0)
{
    float h = 0, s = 0, l = 0;
    color.getHslF(&h, &s, &l);
    h = std::fmod(h + hueShiftDegrees / 360.0f + 1.0f, 1.0f);
    return {h, std::clamp(s * saturationScale, 0.0f, 1.0f)};
}

// Every role generated from the seed, Material-style: primary, secondary (muted),
// tertiary (hue turned by 60°), neutral and neutral-variant palettes; error is red.
ColorScheme generated(bool dark)
{
    const auto primary = paletteOf(kSeed, 1.0f);
    const auto secondary = paletteOf(kSeed, 0.35f);
    const auto tertiary = paletteOf(kSeed, 0.6f, 60);
    const auto neutral = paletteOf(kSeed, 0.08f);
    const auto neutralVariant = paletteOf(kSeed, 0.16f);
    const TonalPalette error{0.0f, 0.75f};

    ColorScheme c;
    c.dark = dark;
    c.seed = kSeed;
    auto roles = [&](const TonalPalette &p, QColor &base, QColor &on, QColor &container, QColor &onContainer) {
        base = p.tone(dark ? 80 : 40);
        on = p.tone(dark ? 20 : 100);
        container = p.tone(dark ? 30 : 90);
        onContainer = p.tone(dark ? 90 : 10);
    };
    roles(primary, c.primary, c.onPrimary, c.primaryContainer, c.onPrimaryContainer);
    roles(secondary, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer);
    roles(tertiary, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer);
    roles(error, c.error, c.onError, c.errorContainer, c.onErrorContainer);
    c.surface = neutral.tone(dark ? 6 : 98);
    c.onSurface = neutral.tone(dark ? 90 : 10);
    c.onSurfaceVariant = neutralVariant.tone(dark ? 80 : 30);
    c.outline = neutralVariant.tone(dark ? 60 : 50);
    c.outlineVariant = neutralVariant.tone(dark ? 30 : 80);
    c.surfaceContainerLowest = neutral.tone(dark ? 4 : 100);
    c.surfaceContainerLow = neutral.tone(dark ? 10 : 96);
    c.surfaceContainer = neutral.tone(dark ? 12 : 94);
    c.surfaceContainerHigh = neutral.tone(dark ? 17 : 92);
    c.surfaceContainerHighest = neutral.tone(dark ? 22 : 90);
    c.inverseSurface = neutral.tone(dark ? 90 : 20);
    c.onInverseSurface = neutral.tone(dark ? 20 : 95);
    c.inversePrimary = primary.tone(dark ? 40 : 80);
    return c;
}

QString hex(const QColor &c) { return c.name(QColor::HexRgb); }

QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QFont styleFont(int pixelSize, int weight, double letterSpacing = 0)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyles textStyles()
{
    TextStyles t;
    t.displaySmall = styleFont(36, 700, -0.5);
    t.headlineSmall = styleFont(24, 700, -0.3);
    t.titleLarge = styleFont(22, 600);
    t.titleMedium = styleFont(16, 600);
    t.titleSmall = styleFont(14, 500);
    t.bodyLarge = styleFont(16, 400);
    t.bodyMedium = styleFont(14, 400);
    t.bodySmall = styleFont(12, 400);
    t.labelLarge = styleFont(14, 600);
    t.labelMedium = styleFont(12, 500);
    t.labelSmall = styleFont(11, 500);
    return t;
}

// A chevron pointing in the arrow's direction, centred in `box`, in the option's button text.
void drawChevron(QPainter *painter, QStyle::PrimitiveElement arrow, const QStyleOption *option)
{
    const QRectF box = option->rect;
    const qreal half = std::min<qreal>(4.5, std::min(box.width(), box.height()) / 3);
    const QPointF c = box.center();
    QPointF a, tip, b;
    switch (arrow) {
    case QStyle::PE_IndicatorArrowUp: a = c + QPointF(-half, half / 2); tip = c + QPointF(0, -half / 2); b = c + QPointF(half, half / 2); break;
    case QStyle::PE_IndicatorArrowLeft: a = c + QPointF(half / 2, -half); tip = c + QPointF(-half / 2, 0); b = c + QPointF(half / 2, half); break;
    case QStyle::PE_IndicatorArrowRight: a = c + QPointF(-half / 2, -half); tip = c + QPointF(half / 2, 0); b = c + QPointF(-half / 2, half); break;
    default: a = c + QPointF(-half, -half / 2); tip = c + QPointF(0, half / 2); b = c + QPointF(half, -half / 2); break;
    }
    const QPalette::ColorGroup group = option->state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(option->palette.color(group, QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(QPolygonF({a, tip, b}));
    painter->restore();
}

// Fusion, with tooltips that wait 500 ms before they appear, and the parts the style
// sheet leaves to it drawn in the theme's colours: arrows as chevrons, a drop-down's arrow
// on the field itself (Fusion gives it a bevelled button of its own), and check boxes
// with a box that shows on every background.
class TessarynStyle : public QProxyStyle {
public:
    TessarynStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(QStringLiteral("tessaryn"));
        // The laid out texts hold the fonts' glyphs of before.
        connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [] { sharedLaidOutTexts().clear(); });
    }

    // As QStyle draws an item's text, from texts laid out once: a label's text is shaped
    // when it first shows, not again at each of its paints. What the cache cannot draw
    // exactly as drawText does is drawn by the base style.
    void drawItemText(QPainter *painter, const QRect &rect, int alignment, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        const bool dithered = !enabled && proxy()->styleHint(SH_DitherDisabledText);
        const LaidOutText *laidOut = text.isEmpty() || dithered ? nullptr : sharedLaidOutTexts().find(*painter, rect, alignment, text);
        if (!laidOut) {
            QProxyStyle::drawItemText(painter, rect, alignment, palette, enabled, text, textRole);
            return;
        }
        QPen savedPen;
        if (textRole != QPalette::NoRole) {
            savedPen = painter->pen();
            painter->setPen(QPen(palette.brush(textRole), savedPen.widthF()));
        }
        if (!enabled && proxy()->styleHint(SH_EtchDisabledText)) {
            const QPen pen = painter->pen();
            painter->setPen(palette.light().color());
            laidOut->draw(*painter, QRectF(rect.adjusted(1, 1, 1, 1)));
            painter->setPen(pen);
        }
        laidOut->draw(*painter, QRectF(rect));
        if (textRole != QPalette::NoRole)
            painter->setPen(savedPen);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        switch (element) {
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowUp:
        case PE_IndicatorArrowLeft:
        case PE_IndicatorArrowRight: drawChevron(painter, element, option); return;
        case PE_IndicatorCheckBox: drawCheckBox(option, painter); return;
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        // The style sheet draws the field and asks for the arrow alone.
        if (control == CC_ComboBox && option->subControls == SC_ComboBoxArrow) {
            QStyleOption arrow(*option);
            arrow.rect = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
            arrow.palette.setColor(QPalette::Active, QPalette::ButtonText, currentTheme().scheme.onSurfaceVariant);
            drawChevron(painter, PE_IndicatorArrowDown, &arrow);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    static void drawCheckBox(const QStyleOption *option, QPainter *painter)
    {
        const auto &c = currentTheme().scheme;
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & (State_On | State_NoChange);
        QColor edge = on ? c.primary : c.onSurfaceVariant;
        QColor fill = on ? c.primary : c.surface;
        if (!enabled) {
            edge = c.onSurface;
            edge.setAlphaF(0.38f);
            fill = on ? edge : Qt::transparent;
        }
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(edge, 2));
        painter->setBrush(fill);
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        if (on) {
            painter->setPen(QPen(c.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF m = box.center();
            const qreal u = box.width() / 6;
            if (option->state & State_NoChange)
                painter->drawLine(m - QPointF(1.5 * u, 0), m + QPointF(1.5 * u, 0));
            else
                painter->drawPolyline(QPolygonF({m + QPointF(-1.6 * u, 0), m + QPointF(-0.4 * u, 1.2 * u), m + QPointF(1.8 * u, -1.2 * u)}));
        }
        painter->restore();
    }
};

} // namespace

ColorScheme ColorScheme::light()
{
    ColorScheme c = generated(false);
    c.primary = QColor("#1E5BC6");
    c.secondary = QColor("#1E9E4A");
    c.tertiary = QColor("#F2A900");
    c.error = QColor("#C62828");
    c.surface = QColor("#FFFFFF");
    c.onSurface = QColor("#0B1F4D");
    c.onSurfaceVariant = QColor("#4A5468");
    // Controls' borders: at least 3:1 against every surface they stand on (white to #E8EDF4).
    c.outline = QColor("#7D879A");
    c.outlineVariant = QColor("#DCE2EB");
    c.surfaceContainerLowest = QColor("#FFFFFF");
    c.surfaceContainerLow = QColor("#F6F8FB");
    c.surfaceContainer = QColor("#F0F3F8");
    c.surfaceContainerHigh = QColor("#E8EDF4");
    return c;
}

ColorScheme ColorScheme::darkScheme()
{
    ColorScheme c = generated(true);
    c.primary = QColor("#8AB4FF");
    c.secondary = QColor("#6FD594");
    c.tertiary = QColor("#F2A900");
    c.error = QColor("#FF8A80");
    c.surface = QColor("#111622");
    c.onSurface = QColor("#E6EAF2");
    c.onSurfaceVariant = QColor("#AEB7C8");
    c.outline = QColor("#7D879A");
    c.outlineVariant = QColor("#2E3749");
    c.surfaceContainerLowest = QColor("#0B0F18");
    c.surfaceContainerLow = QColor("#161C2A");
    c.surfaceContainer = QColor("#1B2232");
    c.surfaceContainerHigh = QColor("#232B3D");
    return c;
}

StatusColors StatusColors::light()
{
    return {{QColor("#E3F5E9"), QColor("#0E5A2A")}, {QColor("#FFF3D1"), QColor("#6B4A00")},
            {QColor("#FDE7E7"), QColor("#8E1B1B")}, {QColor("#E5EEFC"), QColor("#15418F")},
            {QColor("#EDEFF3"), QColor("#3A4252")}, {QColor("#F0E8FD"), QColor("#4F2A8C")}};
}

StatusColors StatusColors::dark()
{
    return {{QColor("#173D26"), QColor("#A8E8BE")}, {QColor("#433411"), QColor("#FFD98A")},
            {QColor("#4A1F1F"), QColor("#FFB4AB")}, {QColor("#1A2F55"), QColor("#B5CCFF")},
            {QColor("#2A2F3A"), QColor("#CBD2DE")}, {QColor("#34245A"), QColor("#D9C6FF")}};
}

Theme buildTheme(const ColorScheme &scheme, const StatusColors &status)
{
    return Theme{scheme, status, textStyles()};
}

QPalette paletteFor(const Theme &theme)
{
    const auto &c = theme.scheme;
    QPalette p;
    auto both = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    both(QPalette::Window, theme.pageBackground());
    both(QPalette::WindowText, c.onSurface);
    both(QPalette::Base, c.surface);
    both(QPalette::AlternateBase, c.surfaceContainer);
    both(QPalette::Text, c.onSurface);
    both(QPalette::PlaceholderText, c.onSurfaceVariant);
    both(QPalette::Button, c.surface);
    both(QPalette::ButtonText, c.primary);
    both(QPalette::BrightText, c.onError);
    both(QPalette::Highlight, c.primary);
    both(QPalette::HighlightedText, c.onPrimary);
    both(QPalette::ToolTipBase, c.inverseSurface);
    both(QPalette::ToolTipText, c.onInverseSurface);
    both(QPalette::Link, c.primary);
    both(QPalette::LinkVisited, c.primary);
    both(QPalette::Light, c.surfaceContainerLowest);
    both(QPalette::Midlight, c.surfaceContainerHigh);
    both(QPalette::Mid, c.outlineVariant);
    both(QPalette::Dark, c.outline);
    both(QPalette::Shadow, QColor(0, 0, 0, 90));
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase,
                      QPalette::PlaceholderText, QPalette::Highlight, QPalette::HighlightedText,
                      QPalette::ToolTipBase, QPalette::ToolTipText, QPalette::Link, QPalette::Light,
                      QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    return p;
}

QString styleSheetFor(const Theme &theme)
{
    const auto &c = theme.scheme;
    QColor disabledFill = c.onSurface;
    QString s;
    // Pages and the text on them.
    s += QStringLiteral("QWidget[tsyPage=\"true\"] { background: %1; }\n").arg(hex(theme.pageBackground()));
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#qt_scrollarea_viewport { background: transparent; border: none; }\n");
    // The kit's item lists show the page beneath them. Said here once rather than in a sheet of
    // each list's own: a widget's sheet makes every row inside it match its rules again.
    s += QStringLiteral("#itemListView, #itemListView > QWidget#qt_scrollarea_viewport { background: transparent; }\n");
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px; padding: 6px 8px; }\n")
             .arg(hex(c.inverseSurface), hex(c.onInverseSurface));
    // Text fields: outlined, filled with the surface, the outline at 3:1 as a control's must be
    // (the faint outlineVariant is for cards and dividers). Their text takes the palette's colour
    // (drop-downs have a palette of their own): a colour set here would also give the
    // placeholder, at half its strength, too faint to read.
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit, QDateTimeEdit {"
                        " background: %1; border: 1px solid %2; border-radius: 10px; padding: 9px 11px;"
                        " selection-background-color: %3; selection-color: %4; }\n"
                        )
             .arg(hex(c.surface), hex(c.outline), hex(c.primary), hex(c.onPrimary));
    // A drop-down's arrow stands on the field itself, with no button or bevel of its own.
    s += QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px;"
                        " border: none; background: transparent; }\n"
                        "QComboBox::down-arrow { image: url(:/assets/images/chevron_down_%1.png); width: 12px; height: 12px; }\n"
                        "QComboBox::down-arrow:disabled { image: none; }\n")
             .arg(c.dark ? QStringLiteral("dark") : QStringLiteral("light"));
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
                        " QComboBox:focus, QDateEdit:focus, QDateTimeEdit:focus { border: 2px solid %1; padding: 8px 10px; }\n")
             .arg(hex(c.primary));
    s += QStringLiteral("QLineEdit[tsyError=\"true\"], QTextEdit[tsyError=\"true\"], QPlainTextEdit[tsyError=\"true\"],"
                        " QComboBox[tsyError=\"true\"] { border: 1px solid %1; padding: 9px 11px; }\n")
             .arg(hex(c.error));
    // A field in error that has the focus (where a failed submission puts it) shows both.
    s += QStringLiteral("QLineEdit[tsyError=\"true\"]:focus, QTextEdit[tsyError=\"true\"]:focus, QPlainTextEdit[tsyError=\"true\"]:focus,"
                        " QComboBox[tsyError=\"true\"]:focus { border: 2px solid %1; padding: 8px 10px; }\n")
             .arg(hex(c.error));
    // Cards, chips, dividers.
    s += QStringLiteral("QFrame[tsyVariant=\"card\"] { background: %1; border: 1px solid %2; border-radius: 14px; }\n")
             .arg(hex(c.surface), hex(c.outlineVariant));
    s += QStringLiteral("QFrame[tsyVariant=\"chip\"], QPushButton[tsyVariant=\"chip\"] { background: %1; color: %2;"
                        " border: 1px solid %3; border-radius: 999px; padding: 4px 12px; min-height: 0; min-width: 0; }\n")
             .arg(hex(c.surface), hex(c.onSurfaceVariant), hex(c.outline));
    s += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; background: %1; border: none;"
                        " max-height: 1px; min-height: 1px; }\n")
             .arg(hex(c.outlineVariant));
    // Buttons: outlined by default, filled, text, and the destructive filled one.
    s += QStringLiteral("QPushButton { font-weight: 600; border-radius: 10px; min-width: 64px; min-height: 44px;"
                        " padding: 0 18px; background: transparent; color: %1; border: 1px solid %2; }\n")
             .arg(hex(c.primary), hex(c.outline));
    s += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(rgba(c.primary, 0.08));
    s += QStringLiteral("QPushButton:focus { background: %1; }\n").arg(rgba(c.primary, 0.12));
    // Filled and text buttons keep a transparent 2 px border, outside their fill, for the focus ring.
    s += QStringLiteral("QPushButton[tsyVariant=\"filled\"] { background: %1; color: %2; border: 2px solid transparent;"
                        " background-clip: padding; }\n")
             .arg(hex(c.primary), hex(c.onPrimary));
    s += QStringLiteral("QPushButton[tsyVariant=\"filled\"]:hover, QPushButton[tsyVariant=\"filled\"]:focus { background: %1; }\n")
             .arg(hex(c.primary.darker(c.dark ? 90 : 112)));
    s += QStringLiteral("QPushButton[tsyVariant=\"danger\"] { background: %1; color: %2; border: 2px solid transparent;"
                        " background-clip: padding; }\n")
             .arg(hex(c.error), hex(c.onError));
    s += QStringLiteral("QPushButton[tsyVariant=\"danger\"]:hover, QPushButton[tsyVariant=\"danger\"]:focus { background: %1; }\n")
             .arg(hex(c.error.darker(c.dark ? 90 : 112)));
    s += QStringLiteral("QPushButton[tsyVariant=\"text\"], QToolButton[tsyVariant=\"text\"] { border: 2px solid transparent; background: transparent;"
                        " min-width: 48px; min-height: 40px; padding: 0 12px; border-radius: 10px; color: %1; font-weight: 600; }\n")
             .arg(hex(c.primary));
    s += QStringLiteral("QPushButton[tsyVariant=\"text\"]:hover, QPushButton[tsyVariant=\"text\"]:focus,"
                        " QToolButton[tsyVariant=\"text\"]:hover { background: %1; }\n")
             .arg(rgba(c.primary, 0.12));
    // Icon-only buttons: the glyph alone, sized by the widget, so it can sit on an icon column.
    s += QStringLiteral("QToolButton[tsyVariant=\"icon\"] { border: none; background: transparent; min-width: 0; min-height: 0;"
                        " padding: 0; border-radius: 10px; }\n"
                        "QToolButton[tsyVariant=\"icon\"]:hover, QToolButton[tsyVariant=\"icon\"]:focus { background: %1; }\n"
                        // A menu behind an icon button is said by its name, not by an arrow.
                        "QToolButton[tsyVariant=\"icon\"]::menu-indicator { image: none; width: 0; }\n")
             .arg(rgba(c.onSurface, 0.08));
    disabledFill.setAlphaF(0.12f);
    s += QStringLiteral("QPushButton:disabled, QPushButton[tsyVariant=\"filled\"]:disabled, QPushButton[tsyVariant=\"danger\"]:disabled"
                        " { background: %1; color: %2; border: none; }\n")
             .arg(rgba(c.onSurface, 0.12), rgba(c.onSurface, 0.38));
    s += QStringLiteral("QPushButton[tsyVariant=\"text\"]:disabled { background: transparent; }\n");
    // The focus ring: 2 px in the ring colour over the outline or the transparent border.
    // It replaces the style's own dotted focus frame, drawn inside the label's box.
    s += QStringLiteral("QPushButton:focus, QToolButton:focus { outline: none; }\n");
    s += QStringLiteral("QPushButton:focus { border: 2px solid %1; padding: 0 17px; }\n"
                        "QPushButton[tsyVariant=\"filled\"]:focus, QPushButton[tsyVariant=\"danger\"]:focus"
                        " { border: 2px solid %1; padding: 0 18px; }\n"
                        "QPushButton[tsyVariant=\"text\"]:focus { border: 2px solid %1; padding: 0 12px; }\n"
                        "QToolButton:focus, QToolButton[tsyVariant=\"text\"]:focus { border: 2px solid %1; border-radius: 10px; }\n"
                        "QPushButton[tsyVariant=\"chip\"]:focus { border: 2px solid %1; padding: 3px 11px; }\n")
             .arg(hex(theme.focusRing()));
    // Checkable outlined buttons (segmented choices) show their choice.
    s += QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %3; }\n")
             .arg(hex(c.primaryContainer), hex(c.onPrimaryContainer), hex(c.primary));
    // Tabs, menus, progress, scroll bars.
    s += QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }\n").arg(hex(c.outlineVariant));
    s += QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 12px 18px; border: none;"
                        " border-bottom: 3px solid transparent; font-weight: 600; }\n")
             .arg(hex(c.onSurfaceVariant));
    s += QStringLiteral("QTabBar::tab:selected { color: %1; border-bottom: 3px solid %1; }\n").arg(hex(c.primary));
    // The focused tab wears the buttons' ring around the whole tab, clear of its icon and
    // text, in place of the style's faint dotted frame; the padding keeps the tab's size.
    s += QStringLiteral("QTabBar { outline: none; }\n"
                        "QTabBar::tab:focus { border: 2px solid %1; border-radius: 10px; padding: 10px 16px 13px 16px; }\n"
                        "QTabBar[tsyCompact=\"true\"]::tab { padding: 12px 8px; }\n"
                        "QTabBar[tsyCompact=\"true\"]::tab:focus { padding: 10px 6px 13px 6px; }\n")
             .arg(hex(theme.focusRing()));
    // A tab row too long for its place scrolls with arrows on the page's own background.
    s += QStringLiteral("QTabBar QToolButton { background: %1; border: none; border-radius: 10px; min-width: 28px; min-height: 0;"
                        " color: %2; padding: 0; }\n"
                        "QTabBar QToolButton:hover { background: %3; }\n"
                        "QTabBar QToolButton:disabled { color: %4; }\n")
             .arg(hex(theme.pageBackground()), hex(c.onSurfaceVariant), hex(c.surfaceContainerHigh), rgba(c.onSurface, 0.38));
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 0; }\n"
                        "QMenu::item { padding: 8px 20px; }\n"
                        "QMenu::item:selected { background: %4; }\n")
             .arg(hex(c.surfaceContainer), hex(c.onSurface), hex(c.outlineVariant), rgba(c.primary, 0.12));
    s += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; max-height: 6px; min-height: 6px; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 3px; }\n")
             .arg(hex(c.surfaceContainerHigh), hex(c.primary));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(hex(c.surfaceContainerHigh));
    s += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 8px; }\n").arg(hex(c.onSurface));
    s += QStringLiteral("QCheckBox::indicator { width: 20px; height: 20px; }\n");
    // A button that opens a menu, beside drop-downs: outlined like them, as tall, its arrow
    // in room of its own on the right.
    s += QStringLiteral("QToolButton[tsyVariant=\"menu\"] { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                        " padding: 8px 32px 8px 12px; font-weight: 600; }\n"
                        "QToolButton[tsyVariant=\"menu\"]:hover { background: %4; }\n"
                        "QToolButton[tsyVariant=\"menu\"]:focus { border: 2px solid %5; padding: 7px 31px 7px 11px; }\n"
                        "QToolButton[tsyVariant=\"menu\"]::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right;"
                        " width: 14px; height: 14px; right: 10px; }\n")
             .arg(hex(c.surface), hex(c.primary), hex(c.outlineVariant), rgba(c.primary, 0.08), hex(theme.focusRing()));
    return s;
}

bool loadEmbeddedFonts()
{
    static const bool loaded = [] {
        bool ok = true;
        for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                                 "MaterialIcons-Regular.ttf"})
            ok = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/") + QLatin1String(file)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

QString iconFontFamily() { return QStringLiteral("Material Icons"); }

ThemeManager::ThemeManager() : theme_(buildTheme(ColorScheme::light(), StatusColors::light())) {}

ThemeManager &ThemeManager::instance()
{
    static ThemeManager manager;
    return manager;
}

void ThemeManager::apply(bool dark)
{
    theme_ = dark ? buildTheme(ColorScheme::darkScheme(), StatusColors::dark())
                  : buildTheme(ColorScheme::light(), StatusColors::light());
    loadEmbeddedFonts();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Once per application: the style sheet style wraps it from then on.
        if (app->property("tsyStyleInstalled").toBool() == false) {
            QApplication::setStyle(new TessarynStyle);
            app->setProperty("tsyStyleInstalled", true);
        }
        QApplication::setPalette(paletteFor(theme_));
        // A drop-down draws its choice in the button text colour, which is the buttons'
        // primary colour elsewhere: its own palette gives it the fields' text colour.
        QPalette dropDowns = paletteFor(theme_);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            dropDowns.setColor(group, QPalette::ButtonText, theme_.scheme.onSurface);
        QApplication::setPalette(dropDowns, "QComboBox");
        QFont font = theme_.text.bodyMedium;
        QApplication::setFont(font);
        app->setStyleSheet(styleSheetFor(theme_));
    }
    Q_EMIT themeChanged();
}

void onThemeChanged(QObject *owner, std::function<void()> apply)
{
    apply();
    QObject::connect(&ThemeManager::instance(), &ThemeManager::themeChanged, owner, std::move(apply));
}

const StatusColors &statusColorsOf()
{
    return ThemeManager::instance().theme().status;
}

} // namespace tsy::kit

namespace tsy::kit {

void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(currentTheme().focusRing(), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace tsy::kit
