// The editor of a new monitor: a name, the sentence to monitor, daily or weekly with a
// weekday and a time, and the minimum score. Save interprets the sentence (asking for
// the AI consent when the engine wants it) and creates the monitor; the editor closes
// only once the engine has it, so a failure keeps everything typed.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "platform/cells/cells.h"

#include <QDialog>
#include <QTime>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tsy::kit {
class SegmentedChoice;
class TextField;
} // namespace tsy::kit

namespace tsy::monitors {

class MonitorEditorDialog : public kit::Dialog {
    Q_OBJECT
public:
    MonitorEditorDialog(cells::Container &container, QWidget *parent);

    // The engine has the new monitor.
    bool created() const { return created_; }

    // Save: nothing for a blank name or query; otherwise interpret, build and POST.
    void saveMonitorForm();

    QString scheduleKind() const;
    QTime time() const { return time_; }
    QString weekday() const { return weekday_; }
    double minScore() const { return minScore_; }
    bool saving() const;

    kit::TextField *nameField() const { return name_; }
    kit::TextField *queryField() const { return query_; }
    kit::SegmentedChoice *kindChoice() const { return kind_; }
    QComboBox *weekdayBox() const { return weekdayBox_; }
    QPushButton *timeButton() const { return timeButton_; }
    QSlider *scoreSlider() const { return slider_; }
    QLabel *scoreLabel() const { return scoreLabel_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    void pickTime();
    void applyTexts();

    cells::Container &container_;
    bool created_ = false;
    QTime time_{8, 0};
    QString weekday_ = QStringLiteral("mon");
    double minScore_ = 50.0;
    QLabel *title_;
    kit::TextField *name_;
    kit::TextField *query_;
    QLabel *queryHelp_;
    kit::SegmentedChoice *kind_;
    QComboBox *weekdayBox_;
    QPushButton *timeButton_;
    QLabel *scoreLabel_;
    QSlider *slider_;
    QLabel *note_;
    QPushButton *cancel_;
    QPushButton *save_;
};

} // namespace tsy::monitors
