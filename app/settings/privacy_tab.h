// The Privacy tab: what the profile stores, what was sent to third parties, the
// consents (with Withdraw), the export and re-import of personal data, and the
// selective erasure. It shows the privacy report and reads it again after a withdrawal
// or an erasure; the report's sections are refilled in place, so the ticked kinds of
// the erasure stay while the report is read again.
#pragma once

#include "platform/cells/cells.h"
#include "settings/privacy_api.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class AsyncView;
class FlowLayout;
}

namespace tsy::settings {

class SelectiveErasureSection;

// "Import complete", "Import complete: 1 tracked opportunity", "… {N} tracked opportunities".
QString importCompleteText(std::int64_t saved);

class PrivacyTab : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    // Null until the report has come.
    QWidget *storedSection() const { return stored_; }
    QWidget *disclosuresSection() const { return disclosures_; }
    QWidget *consentsSection() const { return consents_; }
    QPushButton *exportButton() const { return export_; }
    QPushButton *importButton() const { return import_; }
    SelectiveErasureSection *erasureSection() const { return erasure_; }
    // The Withdraw button of a consent, or null when it has none.
    QPushButton *withdrawButton(const QString &consentId) const;

    void exportPersonalData();
    void importJsonExport();

private:
    QWidget *build(const PrivacyReport &report);
    void showReport(const PrivacyReport &report);
    void withdraw(const Consent &consent, QPushButton *button);

    cells::Container &container_;
    kit::AsyncView *view_;
    std::optional<PrivacyReport> report_;
    QWidget *stored_ = nullptr;
    kit::FlowLayout *storedItems_ = nullptr;
    QWidget *disclosures_ = nullptr;
    QBoxLayout *disclosureRows_ = nullptr;
    QWidget *consents_ = nullptr;
    QBoxLayout *consentRows_ = nullptr;
    QPushButton *export_ = nullptr;
    QPushButton *import_ = nullptr;
    SelectiveErasureSection *erasure_ = nullptr;
};

} // namespace tsy::settings
