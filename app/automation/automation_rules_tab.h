// The second tab: the rules of autonomous sending in a working copy made from the first
// rules read, sent whole by Save. While a save runs the form is read-only (an edit typed then
// would be lost to the answer); after it, every field shows the rules the engine kept.
#pragma once

#include "automation/automation_api.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace tsy::kit {
class AsyncView;
class Chip;
class TextField;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::automation {

class AutomationRulesTab : public QWidget {
    Q_OBJECT
public:
    explicit AutomationRulesTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    // The working copy; none before the rules first loaded.
    const std::optional<RulesMap> &rules() const { return rules_; }
    bool saving() const { return saving_; }
    QPushButton *saveButton() const { return save_; }
    // The field of a key ("keywords", "daily_cap", "salary_min_minor", "salary_currency").
    QLineEdit *field(const QString &key) const;

    void saveAutomationRules();

private:
    struct Field {
        QString key;
        kit::TextField *field;
        std::function<QString(const RulesMap &)> read;
    };
    QWidget *build(const RulesMap &loaded);
    kit::TextField *criteriaListField(const char *key, std::function<QString()> label);
    QWidget *rulesNumberField(const char *key, std::function<QString()> label, int bound);
    // Every control shows the working copy.
    void fill();
    void setSaving(bool saving);

    cells::Container &container_;
    kit::AsyncView *view_;
    std::optional<RulesMap> rules_;
    bool saving_ = false;
    std::vector<Field> fields_;
    std::vector<std::pair<kit::Chip *, std::function<bool(const RulesMap &)>>> chips_;
    std::vector<std::pair<kit::ToggleSwitch *, const char *>> switches_;
    QPointer<QPushButton> save_;
};

} // namespace tsy::automation
