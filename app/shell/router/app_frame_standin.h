// Stand-in for the signed-in frame until the frame itself is built: a slim bar
// with the current location above the page. The frame stays while the user moves
// between the frame's locations; only its page changes.
#pragma once

#include "platform/router/router.h"

class QLabel;

namespace tsy::shell {

class AppFrame : public router::ShellFrame {
    Q_OBJECT
public:
    explicit AppFrame(QWidget *parent = nullptr);
    const QString &matchedLocation() const { return location_; }

protected:
    void locationChanged(const QString &matchedLocation) override;

private:
    QLabel *locationLabel_;
    QString location_;
};

} // namespace tsy::shell
