// Helpers shared by the test programs.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/logging/logging.h"

#include <functional>
#include <vector>

class QWidget;

namespace tsy::testing {

// Collects every log record while it lives, and restores the previous listener.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<log::Record> &records() const { return records_; }
    // Records whose message contains `needle`.
    QStringList messages(const QString &needle = {}) const;

private:
    std::vector<log::Record> records_;
};

// The path of the engine double program built next to the tests.
QString engineDoublePath();

// Saves a picture of `widget` as <name>.png into TSY_SCREENSHOT_DIR when it is set (for
// the documentation, under Xvfb for real fonts), else into a temporary folder, and reads
// it back; the path written, or nothing when saving failed.
QString savePicture(QWidget *widget, const QString &name);

// Runs the event loop until `done` holds or `timeoutMs` passed; true when it holds. The
// default leaves room for a loaded two-core machine running the suite in parallel: only a
// failing wait lasts that long.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000);

// One notch of the mouse wheel, down, over `widget`, delivered as the window system does:
// what `widget` does not take goes on to its parents (a scroll area around it).
void wheelDown(QWidget *widget);

// A composed line as it reads: without the invisible marks that isolate its engine parts for the
// bidirectional algorithm (kit::isolate). Tests of the isolation itself read the text as is.
QString shownText(const QString &text);

} // namespace tsy::testing
