// A dense row of a card (the dashboard's cards, the tracking calendar and drafts): a leading
// widget (an icon, a badge), a title on one line cut with an ellipsis, and a subtitle under it.
// With an action, the row is a button: a press, Enter or Space runs it.
#pragma once

#include "kit/widgets/list_row.h"

#include <functional>

namespace tsy::kit {

class CompactRow : public ListRow {
    Q_OBJECT
public:
    CompactRow(QWidget *leading, const QString &title, const QString &subtitle, std::function<void()> onClick = {},
               QWidget *parent = nullptr);

    bool clickable() const { return activatable(); }
    void click() { activate(); }
};

} // namespace tsy::kit
