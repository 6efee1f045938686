/*
 * Builds the kit's small display widgets, whose layout and children are made almost entirely in
 * the constructors. Colours are mostly passed as functions of the theme or as pointers to scheme
 * members rather than as fixed values, so they can be looked up again when the theme changes. The
 * tinted boxes share one style sheet builder that finds its widget by object name. Later text
 * changes go through text::setPlainText, while the menu button rebuilds its whole menu from its
 * stored lists. The bar chart turns its rows into shares once and hands each share to a meter that
 * paints it.
 */
#include "kit/widgets/display.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::kit {

namespace {

// The rule selects by object name, so it tints the box and not the labels inside it. Each caller
// must therefore set the same name on its widget, or the rule matches nothing. QColor::name()
// gives #rrggbb, which drops any alpha.
QString tintedBox(const QString &objectName, const QColor &background)
{
    return QStringLiteral("#%1 { background: %2; border: none; border-radius: 12px; }").arg(objectName, background.name());
}

} // namespace

// ---------------------------------------------------------------------------
Icon StatusTile::iconFor(const QString &code)
{
    if (code == QLatin1String("ok"))
        return icons::checkCircle;
    if (code == QLatin1String("unknown"))
        return icons::help;
    if (code == QLatin1String("config_missing"))
        return icons::configMissing;
    if (code == QLatin1String("internet_unavailable"))
        return icons::wifiOff;
    if (code == QLatin1String("auth_failed"))
        return icons::authFailed;
    if (code == QLatin1String("rate_limited") || code == QLatin1String("timeout"))
        return icons::hourglass;
    if (code == QLatin1String("provider_quota_exhausted") || code == QLatin1String("account_billing_error"))
        return icons::accountLimit;
    if (code == QLatin1String("local_runtime_missing") || code == QLatin1String("local_runtime_stopped"))
        return icons::localRuntime;
    // Any code without a branch above, an empty one included, falls through to the error icon,
    // matching the last case of colorFor.
    return icons::errorOutline;
}

// A code that is unknown or lacks configuration is muted rather than shown as an error; everything
// else but "ok" takes the error colour. The result is a plain value from the current theme, so it
// must be asked for again after a theme change.
QColor StatusTile::colorFor(const QString &code)
{
    if (code == QLatin1String("ok"))
        return statusColorsOf().success.foreground;
    if (code == QLatin1String("unknown") || code == QLatin1String("config_missing"))
        return currentTheme().scheme.onSurfaceVariant;
    return currentTheme().scheme.error;
}

StatusTile::StatusTile(const QString &title, const QString &statusCode, const QString &subtitle, QWidget *trailing,
                       QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(Spacing::field);
    // The colour goes in as a function, so each call reads the theme current at that moment. The
    // lambda holds its own copy of the code, because the statusCode reference may not outlive the
    // constructor. The icon itself is chosen once, here.
    icon_ = new IconGlyph(iconFor(statusCode), 24, [statusCode] { return colorFor(statusCode); }, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::hairline);
    texts->addWidget(styledLabel(title, &TextStyles::titleSmall, &ColorScheme::onSurface, this));
    texts->addWidget(styledLabel(subtitle, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant, this));
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------
IconLabel::IconLabel(Icon icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::dense);
    row->addWidget(new IconGlyph(icon, 16, &ColorScheme::onSurfaceVariant, this));
    label_ = styledLabel(text, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant, this);
    label_->setWordWrap(false);
    row->addWidget(label_);
    // With wrapping off, the size hint covers the whole text on one line, and Maximum makes that
    // hint the upper limit, so spare width in the parent goes elsewhere.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

// ---------------------------------------------------------------------------
InfoBanner::InfoBanner(Icon icon, const QString &text, SchemeRole iconRole, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("infoBanner"));
    themedStyleSheet(this, [](const Theme &t) { return tintedBox(QStringLiteral("infoBanner"), t.scheme.surfaceContainer); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Padding::tile);
    row->setSpacing(Spacing::field);
    row->addWidget(new IconGlyph(icon, 22, iconRole, this), 0, Qt::AlignTop);
    label_ = styledLabel(text, &TextStyles::bodyMedium, &ColorScheme::onSurface, this);
    row->addWidget(label_, 1, Qt::AlignTop);
}

// The info colours sit in the theme's status palette, not in its colour scheme, so no SchemeRole
// can name them. That is why the label is a plain one here, and why one theme handler sets the
// box, the font and the text colour together.
InfoBanner::InfoBanner(InfoTone, const QString &text, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("infoBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Padding::tile);
    row->setSpacing(Spacing::field);
    row->addWidget(new IconGlyph(icons::info, 22, [] { return statusColorsOf().info.foreground; }, this), 0, Qt::AlignTop);
    label_ = text::plainLabel(text, this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1, Qt::AlignTop);
    onThemeChanged(this, [this] {
        const Theme &t = currentTheme();
        setStyleSheet(tintedBox(QStringLiteral("infoBanner"), t.status.info.background));
        label_->setFont(t.text.bodyMedium);
        label_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(t.status.info.foreground.name()));
    });
}

void InfoBanner::setText(const QString &text) { text::setPlainText(label_, text); }

QString InfoBanner::text() const { return label_->text(); }

QPushButton *InfoBanner::addButton()
{
    // The button is made on the first call and kept, so a second call returns the same one, with
    // the label and connections it already has.
    if (!button_) {
        button_ = new QPushButton(this);
        button_->setProperty(kVariant, "text");
        // The cast is unchecked and holds because both constructors install a QHBoxLayout; giving
        // either another layout type would break this line.
        static_cast<QHBoxLayout *>(layout())->addWidget(button_, 0, Qt::AlignVCenter);
    }
    return button_;
}

// ---------------------------------------------------------------------------
WarningNotice::WarningNotice(const QString &text, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("warningNotice"));
    themedStyleSheet(this, [](const Theme &t) { return tintedBox(QStringLiteral("warningNotice"), t.scheme.errorContainer); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Padding::tile);
    row->setSpacing(Spacing::field);
    row->addWidget(new IconGlyph(icons::errorOutline, 22, &ColorScheme::onErrorContainer, this), 0, Qt::AlignTop);
    label_ = styledLabel(text, &TextStyles::bodyMedium, &ColorScheme::onErrorContainer, this);
    row->addWidget(label_, 1, Qt::AlignTop);
    // An alert: read out when it appears (Qt reports the showing) and when its text changes.
    a11y::setKind(this, a11y::Kind::alert);
    setAccessibleName(text);
}

void WarningNotice::setText(const QString &text)
{
    // The new text is converted with labelText first, since the label may hold that form and not
    // the raw string. An unchanged text returns here, so it is not read out a second time.
    if (text::labelText(text) == label_->text())
        return;
    text::setPlainText(label_, text);
    setAccessibleName(text);
    // The accessible name is already replaced at this point, so a screen reader that asks for it
    // during the announcement gets the new text. Clearing the text is silent.
    if (!text.isEmpty())
        a11y::announce(this);
}

QString WarningNotice::text() const { return label_->text(); }

// ---------------------------------------------------------------------------
namespace {
// A thin linear meter with rounded ends.
class BarMeter : public QWidget {
public:
    BarMeter(double fraction, QWidget *parent) : QWidget(parent), fraction_(fraction)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r = rect();
        const double radius = r.height() / 2;
        p.setBrush(currentTheme().scheme.surfaceContainerHigh);
        p.drawRoundedRect(r, radius, radius);
        // A positive share is drawn at least as wide as the bar is high, so its rounded ends stay
        // whole: on a 200 px meter a share of 0.01 would be 2 px and is raised to 8, a dot. A
        // share of zero leaves only the track.
        if (fraction_ > 0) {
            p.setBrush(currentTheme().scheme.primary);
            p.drawRoundedRect(QRectF(r.x(), r.y(), std::max(r.height(), r.width() * fraction_), r.height()), radius, radius);
        }
    }

private:
    // A share from 0 to 1 as fractionsOf yields it; it is not clamped here and stays fixed for the
    // meter's life.
    double fraction_;
};
} // namespace

QList<double> BarChart::fractionsOf(const QList<BarRow> &rows)
{
    // Starting at 1 keeps the division below defined when no row is positive, and it cannot
    // distort the others, because the smallest positive integer is 1 already. Values 5, 10 and -3
    // give 0.5, 1.0 and 0.0; two zeros give 0.0 and 0.0.
    qint64 largest = 1;
    for (const auto &row : rows)
        largest = std::max(largest, row.value);
    QList<double> out;
    for (const auto &row : rows)
        out.append(row.value <= 0 ? 0.0 : double(row.value) / double(largest));
    return out;
}

QList<double> BarChart::fractions() const { return fractionsOf(rows_); }

BarChart::BarChart(const QString &title, const QString &subtitle, QList<BarRow> rows, QWidget *parent)
    : QWidget(parent), rows_(std::move(rows))
{
    // Without rows the constructor stops before any layout exists, so layout() stays null for such
    // a chart. The explicit hiding matters because a child hidden this way is not shown along with
    // its parent.
    if (rows_.isEmpty()) {
        setFixedSize(0, 0);
        QWidget::setVisible(false);
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::dense);
    auto *titleLabel = styledLabel(title, &TextStyles::titleSmall, &ColorScheme::onSurface, this);
    column->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        column->addWidget(styledLabel(subtitle, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant, this));
    column->addSpacing(Spacing::dense);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(0, 150);
    grid->setColumnStretch(1, 1);
    const auto shares = fractions();
    for (int i = 0; i < rows_.size(); ++i) {
        // The label starts empty because its own font is needed to measure where the text must be
        // cut. The 150 px appear as column minimum, label width and cutting width, and the three
        // must change together. The tooltip is made from the uncut label.
        auto *label = styledLabel({}, &TextStyles::bodySmall, &ColorScheme::onSurface, this);
        label->setWordWrap(false);
        label->setFixedWidth(150);
        // Cut before it is measured, isolated once elided: an engine's name in a row of its own.
        label->setText(text::labelText(label->fontMetrics().elidedText(rows_[i].label.left(text::kLabelMaxChars), Qt::ElideRight, 150)));
        label->setToolTip(text::plainToolTip(rows_[i].label));
        grid->addWidget(label, i, 0);
        grid->addWidget(new BarMeter(shares[i], this), i, 1, Qt::AlignVCenter);
        auto *value = styledLabel(QString::number(rows_[i].value), &TextStyles::labelMedium, &ColorScheme::onSurfaceVariant, this);
        value->setWordWrap(false);
        value->setFixedWidth(32);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, i, 2);
    }
    column->addLayout(grid);
    column->addStretch(1);
}

// ---------------------------------------------------------------------------
LabelledRow::LabelledRow(const QString &label, QWidget *field, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::field);
    label_ = styledLabel(label, &TextStyles::labelLarge, &ColorScheme::onSurfaceVariant, this);
    label_->setFixedWidth(180);
    label_->setContentsMargins(0, 10, 0, 0);
    row->addWidget(label_, 0, Qt::AlignTop);
    // A field that does not grow (a button) stays at the start of its column.
    Qt::Alignment alignment = Qt::AlignTop;
    // Expanding and MinimumExpanding carry the expand bit and fill the column; Fixed, Maximum and
    // Preferred do not, so such a field keeps its hinted width. The field is dereferenced here and
    // must not be null.
    if (!(field->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag))
        alignment |= Qt::AlignLeft;
    row->addWidget(field, 1, alignment);
}

// ---------------------------------------------------------------------------
AddFromMenuButton::AddFromMenuButton(const QString &label, Options options, QStringList chosen,
                                     std::function<void(const QString &)> onSelected, QWidget *parent)
    : QPushButton(label, parent), options_(std::move(options)), chosen_(std::move(chosen)),
      onSelected_(std::move(onSelected)), menu_(new QMenu(this))
{
    setProperty(kVariant, "text");
    onThemeChanged(this, [this] { setIcon(glyphIcon(icons::add, 18, currentTheme().scheme.primary)); });
    // The button opens the menu on press and closes it on a second press.
    setMenu(menu_);
    setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0; }"));
    connect(menu_, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    // Filled now as well as before each opening, so optionsMenu() already holds its actions when
    // the menu has never been shown.
    rebuildMenu();
}

void AddFromMenuButton::setOptions(Options options)
{
    options_ = std::move(options);
    rebuildMenu();
}

void AddFromMenuButton::setChosen(QStringList chosen)
{
    chosen_ = std::move(chosen);
    rebuildMenu();
}

void AddFromMenuButton::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // rebuilding leaves no duplicate entries.
    menu_->clear();
    for (const auto &[key, label] : options_) {
        // Picking an option does not add its key to chosen_; the option stays on offer until the
        // owner calls setChosen with the new list.
        if (chosen_.contains(key))
            continue;
        auto *action = menu_->addAction(label);
        // The key is copied into the handler because the loop's binding refers to an element of
        // options_, which setOptions replaces.
        connect(action, &QAction::triggered, this, [this, key = key] {
            if (onSelected_)
                onSelected_(key);
        });
    }
}

// ---------------------------------------------------------------------------
LabelledValue::LabelledValue(const QString &label, const QString &value, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("labelledValue"));
    themedStyleSheet(this, [](const Theme &t) { return tintedBox(QStringLiteral("labelledValue"), t.scheme.surfaceContainer); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(Spacing::hairline);
    column->addWidget(styledLabel(label, &TextStyles::labelMedium, &ColorScheme::onSurfaceVariant, this));
    value_ = styledLabel(value, &TextStyles::bodyMedium, &ColorScheme::onSurface, this);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(value_);
}

void LabelledValue::setValue(const QString &value) { text::setPlainText(value_, value); }

} // namespace tsy::kit
