// The two themes: colour schemes, status colours, and how they reach the widgets
// (a QPalette plus one generated style sheet on the application).
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <functional>

class QPainter;

namespace tsy::kit {

// The colour roles of a scheme. Roles the tables fix are set as given; the rest are
// derived from the seed colour.
struct ColorScheme {
    bool dark = false;
    QColor seed;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor outline, outlineVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface, inversePrimary;

    static ColorScheme light();
    static ColorScheme darkScheme();
};

// A background and a foreground for text and icons on it.
struct StatusPair {
    QColor background;
    QColor foreground;
};

// The six status colour pairs of a theme.
struct StatusColors {
    StatusPair success, warning, danger, info, neutral, accent;

    static StatusColors light();
    static StatusColors dark();
};

// The text styles of the themes, in pixel sizes, all in the Inter family.
struct TextStyles {
    QFont displaySmall, headlineSmall, titleLarge, titleMedium, titleSmall;
    QFont bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;
};

struct Theme {
    ColorScheme scheme;
    StatusColors status;
    TextStyles text;
    QColor pageBackground() const { return scheme.surfaceContainerLow; }
    // The keyboard focus ring: drawn where the unfocused part shows the background or
    // its outline, against which it stands out at least 3:1 in both themes.
    QColor focusRing() const { return scheme.dark ? QColor(Qt::white) : scheme.onSurface; }
};

// Draws the focus ring, 2 px wide, just inside `box` (a self-painting part's shape).
void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius);

Theme buildTheme(const ColorScheme &scheme, const StatusColors &status);

// The application-wide theme in use. Widgets that paint themselves read it and
// repaint on themeChanged().
class ThemeManager : public QObject {
    Q_OBJECT
public:
    static ThemeManager &instance();

    const Theme &theme() const { return theme_; }
    bool isDark() const { return theme_.scheme.dark; }

    // Applies the light or the dark theme to the application: palette, font and style sheet.
    void apply(bool dark);

Q_SIGNALS:
    void themeChanged();

private:
    ThemeManager();
    Theme theme_;
};

inline const Theme &currentTheme() { return ThemeManager::instance().theme(); }

// The status colours of the theme in use (the light ones when none is set).
const StatusColors &statusColorsOf();

// Runs `apply` now and after every change of theme, for as long as `owner` lives.
void onThemeChanged(QObject *owner, std::function<void()> apply);

// A colour role of the scheme, e.g. &ColorScheme::primary.
using SchemeRole = QColor ColorScheme::*;
inline QColor roleColor(SchemeRole role) { return currentTheme().scheme.*role; }

// The text styles of the theme in use.
inline const TextStyles &textStylesOf() { return currentTheme().text; }

// The one style sheet generated from a theme (exposed for tests).
QString styleSheetFor(const Theme &theme);

// The QPalette of a theme (exposed for tests).
QPalette paletteFor(const Theme &theme);

// Registers the embedded Inter and Material icon fonts once; true when both are available.
bool loadEmbeddedFonts();

// The family of the embedded icon font ("Material Icons").
QString iconFontFamily();

// The style sheet properties that pick a variant of a widget, e.g.
// button->setProperty(kVariant, "filled"). Variants of QPushButton: "filled" (the
// default look is outlined), "text", "danger"; of QFrame: "card", "chip" (given by kit::Card,
// kit::markCard and kit::markChip in kit/widgets/card.h).
inline constexpr const char *kVariant = "tsyVariant";

} // namespace tsy::kit
