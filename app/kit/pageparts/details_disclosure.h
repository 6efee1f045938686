// "Technical details": a toggle that opens a read-only box of diagnostics text with
// a Copy button under it. The engine failure panel, the start-up screen's notice and
// the error panel share it, so every part shows its details the same way.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tsy::kit {

class DetailsDisclosure : public QWidget {
    Q_OBJECT
public:
    explicit DetailsDisclosure(QWidget *parent = nullptr);

    void setDetails(const QString &details);
    const QString &details() const { return details_; }
    // Puts the details on the clipboard, then says so while the box is shown.
    void copyDetails();
    // A sentence rather than a log: lines wrap at the box's width, in a box this high.
    void showAsProse(int boxHeight);

    QToolButton *toggle() const { return toggle_; }
    QPlainTextEdit *box() const { return box_; }
    QPushButton *copyButton() const { return copy_; }

private:
    QToolButton *toggle_;
    QWidget *area_;
    QPlainTextEdit *box_;
    QPushButton *copy_;
    QString details_;
};

} // namespace tsy::kit
