// The row of a list or a card: a leading widget (an icon, a badge), a title with a subtitle
// under it, and trailing controls on the right (buttons, a switch, a drop-down).
//
//   new kit::ListRow({.leading = new kit::IconGlyph(icon, 22),
//                     .title = name,
//                     .subtitle = details,
//                     .trailing = {edit, remove},
//                     .onActivate = [this] { open(); }});
//
// With onActivate the row is a button for the mouse, the keyboard and readers: a press,
// Enter or Space runs it (once, however long the key is held), it takes the focus by Tab and
// draws the focus ring and a hover in the theme's colours; its name is the title and the
// subtitle, since a reader does not read inside a button. Without it the row is a plain
// line, read through its texts, whose controls take the focus one by one.
// Texts are plain text; an empty subtitle hides its line. `clamped` rows (the dense rows
// of cards) keep each text on one line cut with an ellipsis; other rows wrap the subtitle.
#pragma once

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"

#include <QFrame>
#include <QMargins>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace tsy::kit {

class ListRow : public QFrame {
    Q_OBJECT
public:
    struct Args {
        QWidget *leading = nullptr;
        QString title = {};
        QString subtitle = {};
        std::vector<QWidget *> trailing = {};
        std::function<void()> onActivate = {};
        // What the texts look like and how the row sits in its list.
        TextStyle titleStyle = &TextStyles::titleSmall;
        TextStyle subtitleStyle = &TextStyles::bodySmall;
        bool clamped = false;
        bool wrapTitle = false;
        QMargins padding = Padding::none;
        Qt::Alignment leadingAlignment = Qt::AlignVCenter;
        // A widget on the title's line after it (a badge), and one between the title and
        // the subtitle (a longer body).
        QWidget *titleAside = nullptr;
        QWidget *body = nullptr;
        qreal ringRadius = 8;
    };
    explicit ListRow(Args args, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle); // an empty subtitle hides its line

    QWidget *leading() const { return leading_; }
    // The texts' widgets: QLabels, or ClampedTexts in a clamped row (the labels are then null).
    QWidget *titleWidget() const { return title_; }
    QWidget *subtitleWidget() const { return subtitle_; }
    QLabel *titleLabel() const;
    QLabel *subtitleLabel() const;

    // Adds a control at the right end, after those given.
    void addTrailing(QWidget *control);

    bool activatable() const { return bool(onActivate_); }
    // Runs onActivate, as a press would.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateName();

    QWidget *leading_;
    QWidget *title_;
    QWidget *subtitle_;
    QHBoxLayout *row_;
    std::function<void()> onActivate_;
    qreal ringRadius_;
};

} // namespace tsy::kit
