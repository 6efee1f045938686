// Helpers shared by the test programs.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/logging/logging.h"

#include <vector>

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

} // namespace tsy::testing
