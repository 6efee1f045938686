// The field in which a skill is added: suggestions from the engine under it as the user
// types, Enter or a picked suggestion adds. It keeps its text and its suggestions while it
// stays on screen, however often the profile around it is read again.
#pragma once

#include "kit/forms/unsent_field.h"
#include "platform/cells/cells.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace tsy::profile {

class SkillInput : public QWidget {
    Q_OBJECT
public:
    SkillInput(cells::Container &container, std::function<void(QString, std::vector<kit::TypedText>)> onAdd,
               QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QCompleter *completer() const { return completer_; }
    // The suggestions offered for the text the field holds.
    QStringList suggestions() const;

private:
    void ask(QString typed);
    void add(const QString &name);

    cells::Container &container_;
    // The name to add, and its typed text for the change that sends it.
    std::function<void(QString, std::vector<kit::TypedText>)> onAdd_;
    QLineEdit *field_;
    QStringListModel *model_;
    QCompleter *completer_;
};

} // namespace tsy::profile
