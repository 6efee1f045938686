// A card that is pressed as a whole: a left click inside it, Return, Enter or Space (a held
// key presses once, not at every repeat) and a reader's press action all activate it. It takes
// the focus by Tab and by click, shows the pointing hand and is a button for readers.
//
// Frames that only show the card or chip look, and are not pressed, take it with markCard()
// and markChip().
#pragma once

#include <QFrame>

#include <functional>

namespace tsy::kit {

class Card : public QFrame {
    Q_OBJECT
public:
    // How the card is drawn: the style sheet's card or chip, or by the subclass's own paintEvent
    // (no style sheet variant, whose border would otherwise move its contents).
    enum class Look { card, chip, painted };

    explicit Card(QWidget *parent = nullptr, Look look = Look::card);

    // What a press does; activated() is emitted after it.
    void setOnActivate(std::function<void()> onActivate);
    // Presses the card as a click does.
    void activate();

Q_SIGNALS:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onActivate_;
};

// The card look (surface, outline, rounded corners) on a frame that is not pressed.
void markCard(QFrame *frame);
// The chip look (a small outlined pill) on a frame that is not pressed.
void markChip(QFrame *frame);

} // namespace tsy::kit
