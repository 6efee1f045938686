// The Privacy tab's selective erasure: one box per kind of data, ticked kinds kept in
// the order they were ticked (a kind unticked and ticked again goes to the end), and
// "Erase selection", which asks for the typed word ERASE first.
#pragma once

#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace tsy::settings {

class SelectiveErasureSection : public kit::SectionCard {
    Q_OBJECT
public:
    // `onErased` runs after a successful erasure (the tab reads its report again).
    SelectiveErasureSection(cells::Container &container, std::function<void()> onErased, QWidget *parent = nullptr);

    const QStringList &chosenKinds() const { return chosen_; }
    QCheckBox *kindBox(const QString &kind) const;
    QPushButton *eraseButton() const { return erase_; }

    void eraseSelectedData();

private:
    SelectiveErasureSection(cells::Container &container, std::function<void()> onErased, QWidget *body, QWidget *parent);
    void setKindChosen(const QString &kind, bool chosen);
    void showChosen();

    cells::Container &container_;
    std::function<void()> onErased_;
    QStringList chosen_;
    std::vector<std::pair<QString, QCheckBox *>> boxes_;
    QPushButton *erase_;
};

} // namespace tsy::settings
