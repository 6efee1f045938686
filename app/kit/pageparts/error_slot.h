// A form's error notice: the warning, and under it the engine's own words behind "Details".
#pragma once

#include <QString>
#include <QWidget>

namespace tsy::kit {

class DetailsDisclosure;
class WarningNotice;

// The form's error notice: hidden while there is no error.
class ErrorSlot : public QWidget {
    Q_OBJECT
public:
    explicit ErrorSlot(QWidget *parent = nullptr);
    // Empty hides it. `details`, the engine's own words, go under "Details" (none: no disclosure).
    void setError(const QString &text, const QString &details = {});
    QString error() const { return error_; }
    DetailsDisclosure *details() const { return details_; } // null until details were shown

private:
    kit::WarningNotice *notice_;
    DetailsDisclosure *details_ = nullptr;
    QString error_;
};

} // namespace tsy::kit
