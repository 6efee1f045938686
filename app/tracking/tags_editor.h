// The tags row of a saved opportunity: one chip per tag in stored order, each with its
// remove control, then "Add a tag". Every change sends the whole list; after it the saved
// opportunity and the user's tag list are fetched again.
#pragma once

#include "kit/forms/unsent_field.h"
#include "platform/cells/cells.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace tsy::kit {
class Chip;
}

namespace tsy::tracking {

class TagsEditor : public QWidget {
    Q_OBJECT
public:
    // `sheet` is where the snackbars go.
    TagsEditor(cells::Container &container, QWidget *sheet, QString savedId, QStringList tags, QWidget *parent = nullptr);

    QList<kit::Chip *> tagChips() const { return chips_; }
    kit::Chip *addChip() const { return add_; }

    // The list without the first occurrence of `tag`; with `tag` trimmed at the end.
    static QStringList without(QStringList tags, const QString &tag);
    static QStringList with(QStringList tags, const QString &tag);

private:
    void send(QStringList names, std::vector<kit::TypedText> sends = {});
    void addTag();

    cells::Container &container_;
    QWidget *sheet_;
    QString savedId_;
    QStringList tags_;
    QList<kit::Chip *> chips_;
    kit::Chip *add_;
};

} // namespace tsy::tracking
