/*
 * Builds a joined row of buttons and keeps at most one of them chosen. The owner's chosen_ index
 * is the single source of truth: a click reaches pressed(), which moves the index, and
 * refreshSegments() then copies it into each button's checked state and focus policy. Buttons
 * never check themselves, and arrow keys only move the focus. options_ and segments_ run in
 * parallel, so an index means the same entry in both. An accessibility factory, installed with the
 * first row, presents the buttons as radio buttons in a group.
 */
#include "kit/widgets/segmented_choice.h"

#include "kit/theme/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tsy::kit {

// One segment: painted as part of the joined row, announced as a radio button.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(SegmentedChoice *owner, int index) : QAbstractButton(owner), owner_(owner), index_(index)
    {
        setCheckable(true);
        // Qt refuses to uncheck the checked button of an auto-exclusive group, which would stop
        // the owner from clearing the choice.
        setAutoExclusive(false);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setLabel(const QString &label)
    {
        label_ = label;
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    QString label() const { return label_; }
    int index() const { return index_; }
    bool first() const { return index_ == 0; }
    bool last() const { return index_ == owner_->count() - 1; }

    // Leaves 16 pixels on each side of the label while painting reserves only 12, so a label 60
    // wide asks for 92 and gets 68 to draw in. Below the hint, paintEvent elides the label.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(currentTheme().text.labelLarge);
        return QSize(metrics.horizontalAdvance(label_) + 2 * 16, 40);
    }
    QSize minimumSizeHint() const override { return QSize(40, 40); }

protected:
    // The base version would toggle the checked state on each click. Empty, it leaves the state
    // alone while clicked is still emitted, and the owner answers that signal.
    void nextCheckState() override {} // the owner decides what a press changes
    void checkStateSet() override {}

    // Left and Right follow the screen: in a right-to-left row index 0 is at the right end, so
    // Left on segment 1 goes to segment 2. Up and Down follow the index in both directions. Space
    // falls through to QAbstractButton, which clicks on release; Enter is handled here, once per
    // press.
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        switch (event->key()) {
        case Qt::Key_Left: owner_->moveFocus(index_, rtl ? 1 : -1); return;
        case Qt::Key_Right: owner_->moveFocus(index_, rtl ? -1 : 1); return;
        case Qt::Key_Up: owner_->moveFocus(index_, -1); return;
        case Qt::Key_Down: owner_->moveFocus(index_, 1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat())
                click();
            return;
        default: QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        const ColorScheme &c = theme.scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(first() ? 0.5 : 0, 0.5, last() ? -0.5 : 0, -0.5);
        const qreal r = box.height() / 2;
        QPainterPath path;
        // Rounded on the outer ends of the row only.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // A right-to-left layout puts the first segment at the right end, so the rounded ends
        // swap.
        const bool roundLeft = rtl ? last() : first();
        const bool roundRight = rtl ? first() : last();
        path.moveTo(box.left() + (roundLeft ? r : 0), box.top());
        path.lineTo(box.right() - (roundRight ? r : 0), box.top());
        // Arc angles start at three o'clock and negative sweeps run clockwise: this one goes from
        // the top (90) round the right side to the bottom, and the left one from the bottom (270)
        // back up to the top.
        if (roundRight)
            path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -180);
        else
            path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left() + (roundLeft ? r : 0), box.bottom());
        if (roundLeft)
            path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 270, -180);
        else
            path.lineTo(box.left(), box.top());
        path.closeSubpath();

        QColor background = isChecked() ? c.secondaryContainer : c.surface;
        // QColor::darker() with a factor below 100 lightens, so a hovered chosen segment gets
        // brighter in a dark theme and slightly darker in a light one.
        if (underMouse() && isEnabled())
            background = isChecked() ? background.darker(c.dark ? 90 : 106) : c.surfaceContainerHigh;
        p.setPen(QPen(c.outline, 1));
        p.setBrush(background);
        p.drawPath(path);
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        QColor fg = isChecked() ? c.onSecondaryContainer : c.onSurface;
        if (!isEnabled())
            fg.setAlphaF(0.38f);
        p.setPen(fg);
        p.setFont(theme.text.labelLarge);
        const QRect textRect = rect().adjusted(12, 0, -12, 0);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(theme.text.labelLarge).elidedText(label_, Qt::ElideRight, textRect.width()));
    }

private:
    SegmentedChoice *owner_;
    int index_;
    QString label_;
};

namespace {

// The group announces itself as a group; each segment as a radio button that is
// checked when chosen and pressed by its default action.
class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::RadioButton) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        auto *button = static_cast<QAbstractButton *>(widget());
        s.checkable = true;
        s.checked = button->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    // A press from a screen reader goes through click(), so it takes the same path to the owner as
    // the mouse does.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks with class names taken from the meta-object. SegmentButton has no Q_OBJECT and so
// reports its base class's name; the dynamic_cast is what recognises it. Returning null leaves
// other objects to the remaining factories.
QAccessibleInterface *segmentedAccessibleFactory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (key == QLatin1String("tsy::kit::SegmentedChoice"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (key == QLatin1String("tsy::kit::SegmentButton") || dynamic_cast<SegmentButton *>(widget))
        return new SegmentAccessible(widget);
    return nullptr;
}

void installAccessibleFactoryOnce()
{
    // A static's initialiser runs once per process, however many rows are created.
    static const bool installed = [] {
        QAccessible::installFactory(segmentedAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

SegmentedChoice::SegmentedChoice(Mode mode, QWidget *parent) : QWidget(parent), mode_(mode)
{
    installAccessibleFactoryOnce();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Label widths depend on the theme's font, so the layout has to ask for the size hints again,
    // not just repaint.
    onThemeChanged(this, [this] {
        for (auto *segment : segments_) {
            segment->updateGeometry();
            segment->update();
        }
    });
}

// The old value must be read before options_ and chosen_ are overwritten. Restoring goes by value,
// not position: with c chosen among a, b, c, new options c, d select index 0. If the value is
// gone, the choice falls back as in setValue, without a signal, so callers who care must read
// value() afterwards.
void SegmentedChoice::setOptions(const QList<Option> &options)
{
    const std::optional<QString> previous = value();
    // Deleting a child widget also takes it out of the layout, so the new segments start from an
    // empty row.
    qDeleteAll(segments_);
    segments_.clear();
    options_ = options;
    chosen_ = -1;
    for (int i = 0; i < options_.size(); ++i) {
        auto *segment = new SegmentButton(this, i);
        segment->setLabel(options_.at(i).label);
        connect(segment, &QAbstractButton::clicked, this, [this, i] { pressed(i); });
        layout()->addWidget(segment);
        segments_.append(segment);
    }
    setValue(previous);
}

void SegmentedChoice::setLabels(const QStringList &labels)
{
    // Surplus labels are ignored, and segments without a new label keep their old one. Values and
    // the choice stay untouched.
    for (int i = 0; i < std::min<qsizetype>(labels.size(), segments_.size()); ++i) {
        options_[i].label = labels.at(i);
        segments_.at(i)->setLabel(labels.at(i));
    }
}

std::optional<QString> SegmentedChoice::value() const
{
    if (chosen_ < 0 || chosen_ >= options_.size())
        return std::nullopt;
    return options_.at(chosen_).value;
}

// When several options share a value, the first one wins. The fallback to index 0 needs at least
// one option, so an empty alwaysOne row still has no value.
void SegmentedChoice::setValue(const std::optional<QString> &value)
{
    chosen_ = -1;
    if (value)
        for (int i = 0; i < options_.size(); ++i)
            if (options_.at(i).value == *value) {
                chosen_ = i;
                break;
            }
    if (chosen_ < 0 && mode_ == Mode::alwaysOne && !options_.isEmpty())
        chosen_ = 0;
    refreshSegments();
}

QAbstractButton *SegmentedChoice::segment(int index) const
{
    return index >= 0 && index < segments_.size() ? segments_.at(index) : nullptr;
}

// Pressing the chosen segment gives -1 in emptiable mode and the same index in alwaysOne mode,
// where nothing is emitted. chosen_ and the buttons are updated before the signal, so a handler
// calling value() sees the new choice.
void SegmentedChoice::pressed(int index)
{
    int next = index;
    if (index == chosen_)
        next = mode_ == Mode::emptiable ? -1 : index;
    const bool changed = next != chosen_;
    chosen_ = next;
    refreshSegments();
    if (changed)
        emit valueChanged();
}

// Stops at the ends instead of wrapping: a step from the last segment finds no target and leaves
// the focus where it is.
void SegmentedChoice::moveFocus(int from, int step)
{
    const int to = from + step;
    if (to >= 0 && to < segments_.size())
        segments_.at(to)->setFocus(Qt::TabFocusReason);
}

void SegmentedChoice::refreshSegments()
{
    // Exactly one segment accepts Tab. The others take the focus by mouse or through moveFocus(),
    // so with segment 2 chosen Tab enters there, and with nothing chosen it enters at 0.
    const int tabStop = chosen_ >= 0 ? chosen_ : 0;
    for (int i = 0; i < segments_.size(); ++i) {
        SegmentButton *segment = segments_.at(i);
        // Checked through the base class: the segment itself ignores presses.
        segment->QAbstractButton::setChecked(i == chosen_);
        segment->setFocusPolicy(i == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        segment->update();
    }
}

} // namespace tsy::kit
