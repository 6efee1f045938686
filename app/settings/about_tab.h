// The About tab: which program and versions run, the Updates card, the publisher, the
// licence terms, and the ways to the release page, the components' licences and the
// terms and privacy page.
#pragma once

#include "kit/pageparts/refresh_in_place.h"
#include "platform/cells/cells.h"
#include "settings/about_api.h"
#include "settings/publisher.h"

#include <optional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsy::settings {

class SettingRow;
class UpdatesSection;

// The publisher's values the tab shows: this build's deployment (tests give others).
extern const cells::Provider<publisher::Facts> publisherFactsProvider;

class AboutTab : public QWidget, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit AboutTab(cells::Container &container, QWidget *parent = nullptr);
    // Shown again after a while away: the lists and values it watches are read again.
    void refreshInPlace() override;

    QLabel *versionLabel() const { return version_; }
    UpdatesSection *updates() const { return updates_; }
    QPushButton *websiteButton() const { return website_; }
    QPushButton *releasesButton() const { return releases_; }
    QPushButton *licencesButton() const { return licences_; }
    QPushButton *legalButton() const { return legal_; }
    SettingRow *websiteRow() const { return websiteRow_; }
    SettingRow *developerRow() const { return developerRow_; }
    SettingRow *copyrightRow() const { return copyrightRow_; }

private:
    void showVersion();

    cells::Container &container_;
    std::optional<EngineVersionInfo> engineVersion_;
    QLabel *version_;
    UpdatesSection *updates_;
    QPushButton *website_;
    QPushButton *releases_;
    QPushButton *licences_;
    QPushButton *legal_;
    SettingRow *websiteRow_;
    SettingRow *developerRow_;
    SettingRow *copyrightRow_;
};

} // namespace tsy::settings
