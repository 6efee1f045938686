// The third tab: the sending account. Filled once from the stored account, saved whole
// (the password only when typed, and only in the request), tested as stored, removed.
// Test is offered only while the form shows the stored account: a test of other settings
// than those shown would tell the user nothing about them.
#pragma once

#include "automation/automation_api.h"
#include "kit/forms/form_field.h"
#include "platform/cells/cells.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <optional>


namespace tsy::kit {
class AsyncView;
} // namespace tsy::kit

namespace tsy::automation {

class SmtpAccountTab : public QWidget {
    Q_OBJECT
public:
    explicit SmtpAccountTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    bool busy() const { return busy_; }
    SmtpForm form() const;
    kit::TextField *portField() const { return port_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *testButton() const { return test_; }
    QPushButton *removeButton() const { return remove_; }

    void fillSmtpFormFromAccount(const std::optional<SmtpAccount> &account);
    void applySmtpPreset(const SmtpPreset &preset);
    void saveSmtpAccount();
    void testSmtpAccount();
    void removeSmtpAccount();

private:
    QWidget *build(const SmtpSettings &settings);
    void showSettings(const SmtpSettings &settings);
    void setBusy(bool busy);
    // Test follows the stored account and the form.
    void updateButtons();

    cells::Container &container_;
    kit::AsyncView *view_;
    std::optional<SmtpSettings> settings_;
    QString security_ = QStringLiteral("starttls");
    bool loaded_ = false;
    bool busy_ = false;
    // The text fields live with the tab; only the card around them is built again.
    QPointer<kit::TextField> host_;
    QPointer<kit::TextField> port_;
    QPointer<kit::TextField> username_;
    QPointer<kit::TextField> fromEmail_;
    QPointer<kit::TextField> fromName_;
    QPointer<kit::PasswordField> password_;
    QPointer<QComboBox> securityBox_;
    QPointer<QLabel> passwordNote_;
    QPointer<QLabel> verifiedLine_;
    QPointer<QWidget> presets_;
    QPointer<QPushButton> save_;
    QPointer<QPushButton> test_;
    QPointer<QPushButton> remove_;
};

} // namespace tsy::automation
