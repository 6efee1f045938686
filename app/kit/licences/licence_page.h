// The third-party licences page: the application's name, version and legal notice on
// top, the registered licence entries in a list, and the chosen entry's text beside it.
// Qt Widgets has no such page of its own. It opens over the window (open(), never
// exec()) and deletes itself when closed.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tsy::kit {

struct LicencePageArgs {
    QString applicationName;
    QString applicationVersion;
    QString legalNotice;
};

class LicencePage : public Dialog {
    Q_OBJECT
public:
    explicit LicencePage(LicencePageArgs args, QWidget *parent = nullptr);

    QListWidget *packages() const { return packages_; }
    QPlainTextEdit *licenceText() const { return text_; }
    QPushButton *closeButton() const { return close_; }

private:
    void showEntry(int row);

    QListWidget *packages_;
    QPlainTextEdit *text_;
    QPushButton *close_;
};

// Opens the page over `parent`'s window with every entry of licenceEntries().
LicencePage *showLicencePage(QWidget *parent, LicencePageArgs args);

} // namespace tsy::kit
