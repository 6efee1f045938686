// A card of the application board: the title and the deadline of one saved opportunity,
// opened by a click and carried to another column by the pointer or by the keys.
#pragma once

#include "kit/widgets/card.h"
#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"

#include <QPoint>
#include <QPointer>

#include <optional>

class QLabel;
class QMimeData;

namespace tsy::kit {
class ClampedText;
} // namespace tsy::kit

namespace tsy::tracking {

// The drag's data: the saved opportunity's id under the board's own type.
inline const QString kBoardCardMimeType = QStringLiteral("application/x-tessaryn-board-card");
QMimeData *boardCardMimeData(const BoardItem &item);
std::optional<QString> boardCardFromMime(const QMimeData *data);

class ApplicationBoard;

// One card: the title on at most three lines and the deadline. A click opens the sheet;
// a card with an application id is dragged at once with the pointer, or moved with the keys.
class BoardCard : public kit::Card {
    Q_OBJECT
public:
    BoardCard(cells::Container &container, BoardItem item, ApplicationBoard *board, QWidget *parent = nullptr);
    const BoardItem &item() const { return item_; }
    bool draggable() const { return !item_.applicationId.isEmpty(); }
    void open();
    // Drawn faded while the pointer carries its copy.
    void setLeftBehind(bool leftBehind);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startDrag();

    cells::Container &container_;
    BoardItem item_;
    QPointer<ApplicationBoard> board_;
    kit::ClampedText *title_;
    QLabel *deadline_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace tsy::tracking
