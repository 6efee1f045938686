// The sentence to search for: a text field (Enter analyses) and "Analyse", which shows
// a spinner and is disabled while `busy`. Enter works even then, so a sentence typed
// during a run can be analysed at once.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tsy::kit {
class BusyButton;
} // namespace tsy::kit

namespace tsy::search {

class NaturalQueryField : public QWidget {
    Q_OBJECT
public:
    // The field takes `field` (the screen's text controller, which keeps the sentence).
    NaturalQueryField(QLineEdit *field, std::function<void()> onAnalyse, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QLineEdit *field() const { return field_; }
    kit::BusyButton *analyseButton() const { return analyse_; }

private:
    QLineEdit *field_;
    QLabel *label_;
    kit::BusyButton *analyse_;
    std::function<void()> onAnalyse_;
    bool busy_ = false;
};

} // namespace tsy::search
