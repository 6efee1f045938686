// The form of a request to the maker: support, a fault, a feature, or paid custom work
// for an organisation. It serves a new request and a draft reopened from the list. The
// engine keeps every request as a draft on this computer; the form saves it, sends it
// through the engine's mail channel or hands it to the user's mail program, and manages
// its attachments. One action runs at a time, and the form stays busy until it ends, so
// a request is never delivered twice. What is typed and not saved or sent yet is kept in
// kit::UnsentTexts (per request, "new" for the blank form) and filled back, with a notice,
// when a form of the same request is built again.
#pragma once

#include "help/help_api.h"
#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class InfoBanner;
class MultiLineField;
class RestoredTextNotice;
class TextField;
class UnsentTexts;
} // namespace tsy::kit

namespace tsy::help {

class SupportRequestForm : public kit::SectionCard {
    Q_OBJECT
public:
    // `request`: a draft to edit; none for a new request.
    SupportRequestForm(cells::Container &container, SupportCatalogue catalogue,
                       std::optional<SupportRequest> request = std::nullopt, QWidget *parent = nullptr);

    bool isSupportFormValid() const;
    bool isBusinessCategory() const;
    bool isRequestSent() const;
    bool busy() const { return busy_; }
    const std::optional<SupportRequest> &currentRequest() const { return currentRequest_; }
    // What POST and PUT send now.
    SupportRequestBody supportRequestBody() const;

    // The request this form holds was deleted: the form starts again blank.
    void forgetRequest(const QString &id);

    QComboBox *categoryChoice() const { return category_; }
    QComboBox *orgTypeChoice() const { return orgType_; }
    kit::TextField *nameField() const { return name_; }
    kit::TextField *emailField() const { return email_; }
    kit::TextField *orgNameField() const { return orgName_; }
    kit::TextField *subjectField() const { return subject_; }
    kit::MultiLineField *bodyField() const { return body_; }
    QCheckBox *diagnosticsBox() const { return diagnostics_; }
    QPushButton *addFileButton() const { return addFile_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *mailButton() const { return mail_; }
    QPushButton *sendButton() const { return send_; }
    kit::InfoBanner *businessBanner() const { return businessBanner_; }
    // The delivery notice shown now; null when none shows.
    kit::InfoBanner *statusBanner() const;
    // The delete buttons of the attachment rows, in attachment order.
    QList<QPushButton *> attachmentDeleteButtons() const;
    QStringList attachmentTexts() const;
    // Shown while the fields hold texts kept from an earlier form.
    kit::RestoredTextNotice *restoredNotice() const { return restoredNotice_; }

Q_SIGNALS:
    // Saved, sent or handed off: the engine's record changed.
    void requestChanged();

private:
    SupportRequestForm(cells::Container &container, SupportCatalogue catalogue, std::optional<SupportRequest> request,
                       QWidget *content, QWidget *parent);
    void loadSupportRequestIntoForm(const SupportRequest &request);
    void refresh();
    void refreshAttachments();
    void setBusy(bool busy);
    // `title`: the action's name for the user, said after an engine restart that cut it off.
    void run(const char *what, std::function<QString()> title, std::function<QCoro::Task<>()> task);
    QString unsentItem() const;
    void keepUnsentTexts();
    void discardRestoredTexts();
    static void forgetSentTexts(kit::UnsentTexts &texts, const QString &item, const SupportRequestBody &sent);

    void saveSupportDraft();
    void sendSupportRequest();
    void handOffToMailProgram();
    void addSupportAttachment();
    void removeSupportAttachment(int index);
    // The save step every action starts with; false when the form is gone.
    static QCoro::Task<bool> saveStep(QPointer<SupportRequestForm> self, cells::Container *container);

    cells::Container &container_;
    const SupportCatalogue catalogue_;
    const bool editing_;
    QString selectedCategory_ = QStringLiteral("support");
    std::optional<QString> selectedOrgType_;
    bool includeDiagnostics_ = false;
    bool busy_ = false;
    std::optional<SupportRequest> currentRequest_;
    std::optional<std::vector<SupportAttachment>> attachmentsShown_;
    bool attachmentsSentShown_ = false;
    bool attachmentsBusyShown_ = false;

    QComboBox *category_;
    QLabel *categoryCaption_;
    kit::InfoBanner *businessBanner_;
    kit::TextField *name_;
    kit::TextField *email_;
    QWidget *orgRow_;
    kit::TextField *orgName_;
    QComboBox *orgType_;
    QLabel *orgTypeCaption_;
    kit::TextField *subject_;
    kit::MultiLineField *body_;
    QCheckBox *diagnostics_;
    QLabel *diagnosticsText_;
    QLabel *attachmentsHeading_;
    QPushButton *addFile_;
    QLabel *attachmentsHint_;
    QBoxLayout *attachmentRows_;
    kit::InfoBanner *statusBanner_;
    kit::InfoBanner *failedBanner_;
    QProgressBar *busyBar_;
    QPushButton *save_;
    QPushButton *mail_;
    QPushButton *send_;
    kit::RestoredTextNotice *restoredNotice_;
};

} // namespace tsy::help
