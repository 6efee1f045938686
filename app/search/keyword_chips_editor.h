// A list of words as removable chips in a wrapping row, followed by a narrow field: Enter
// adds the trimmed text unless it is blank or already there, and clears the field.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tsy::kit {
class Chip;
class FlowLayout;
} // namespace tsy::kit

namespace tsy::search {

// The position of the chip that holds the keyboard focus (on its Remove), or -1.
int chipWithFocus(const QList<kit::Chip *> &chips);
// After the chips were made again: the focus held by the chip at `held` goes to the Remove of
// the chip now in its place (the last one when it was last), else to `fallback` when there is
// one; with neither, it moves on to the next control.
void giveChipFocus(const QList<kit::Chip *> &chips, int held, QWidget *fallback);

class KeywordChipsEditor : public QWidget {
    Q_OBJECT
public:
    // Without a hint the field reads "Ajouter un mot-clé" / "Add a keyword".
    KeywordChipsEditor(QStringList values, std::function<void(QStringList)> onChanged,
                       std::optional<std::pair<const char *, const char *>> hint = std::nullopt,
                       QWidget *parent = nullptr);

    // Shows these values; what is typed in the field stays.
    void setValues(QStringList values);
    const QStringList &values() const { return values_; }
    QLineEdit *field() const { return field_; }
    QList<kit::Chip *> chips() const;

private:
    void rebuildChips();
    void submit();

    QStringList values_;
    std::function<void(QStringList)> onChanged_;
    kit::FlowLayout *flow_;
    QLineEdit *field_;
};

} // namespace tsy::search
