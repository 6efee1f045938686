// "Technical details": a toggle that opens a read-only box of diagnostics text with
// a Copy button under it. The engine failure panel and the start-up screen's
// notice share it, so both show their details the same way.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tsy::connection {

class DetailsDisclosure : public QWidget {
    Q_OBJECT
public:
    explicit DetailsDisclosure(QWidget *parent = nullptr);

    void setDetails(const QString &details);
    const QString &details() const { return details_; }
    // Puts the details on the clipboard, then says so while the box is shown.
    void copyDetails();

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

} // namespace tsy::connection
