// The About tab: which program and versions run, the Updates card, the publisher, the
// licence terms, and the ways to the release page, the components' licences and the
// terms and privacy page.
#pragma once

#include "platform/cells/cells.h"
#include "settings/about_api.h"

#include <optional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsy::settings {

class SettingRow;
class UpdatesSection;

class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(cells::Container &container, QWidget *parent = nullptr);

    QLabel *versionLabel() const { return version_; }
    UpdatesSection *updates() const { return updates_; }
    QPushButton *websiteButton() const { return website_; }
    QPushButton *releasesButton() const { return releases_; }
    QPushButton *licencesButton() const { return licences_; }
    QPushButton *legalButton() const { return legal_; }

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
};

} // namespace tsy::settings
