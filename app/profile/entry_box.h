// A box of entries made again from each profile read (the chips of the skills, the rows of
// the languages), followed by widgets that stay (the skill field, an Add button): these keep
// their text and focus across the reloads. The focus an entry held goes to the entry of the
// same object name, else to the control now at its place.
#pragma once

#include <QWidget>

#include <vector>

namespace tsy::profile {

class EntryBox : public QWidget {
    Q_OBJECT
public:
    enum class Flow { wrapping, column };
    EntryBox(const QString &objectName, Flow flow, int gap, QWidget *parent = nullptr);

    void addTail(QWidget *widget);
    void setEntries(std::vector<QWidget *> entries);
    const std::vector<QWidget *> &entries() const { return entries_; }

private:
    std::vector<QWidget *> entries_;
    std::vector<QWidget *> tail_;
};

} // namespace tsy::profile
