// The network limits: an optional proxy, the data saver and the most data one search
// may download (5 to 500 MB in steps of 5). It keeps its edits until it goes; a limit
// the slider cannot show (1000 MB) goes back unchanged unless the user moves it.
#pragma once

#include "settings/settings_api.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tsy::kit {
class ToggleSwitch;
}

namespace tsy::settings {


class NetworkSettingsEditor : public QWidget {
    Q_OBJECT
public:
    NetworkSettingsEditor(NetworkSettings settings, std::function<void(NetworkSettings)> onSave,
                          QWidget *parent = nullptr);

    QLineEdit *proxyField() const { return proxy_; }
    kit::ToggleSwitch *dataSaverSwitch() const { return dataSaver_; }
    QSlider *limitSlider() const { return limit_; }
    QLabel *limitLabel() const { return limitLabel_; }
    QPushButton *saveButton() const { return save_; }
    // What Save sends now.
    NetworkSettings edited() const;

private:
    void showLimit();

    double limitMb_;
    std::function<void(NetworkSettings)> onSave_;
    QLineEdit *proxy_;
    kit::ToggleSwitch *dataSaver_;
    QSlider *limit_;
    QLabel *limitLabel_;
    QPushButton *save_;
};

} // namespace tsy::settings
