/*
 * Builds the rules form, keeps the user's edits in one working copy and sends that copy whole when
 * Save is pressed. The AsyncView calls build() with the loaded rules; build() copies them into
 * rules_ if that is still empty, creates the controls and records them in fields_, chips_ and
 * switches_. Data then runs both ways: a user's edit goes through a signal handler into rules_,
 * and fill() carries rules_ back to the controls. saveAutomationRules() sends a body made from
 * rules_, puts the engine's answer in its place and calls fill() again.
 */
#include "automation/automation_rules_tab.h"

#include "automation/automation_actions.h"
#include "automation/automation_fields.h"
#include "kit/actions/screen_action.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

namespace tsy::automation {

namespace {

// A label above a wrapping row of chips.
QWidget *chipGroup(QLabel *label, const std::vector<kit::Chip *> &chips)
{
    auto *row = new QWidget;
    auto *flow = new kit::FlowLayout(row, kit::Spacing::dense, kit::Spacing::dense);
    flow->setContentsMargins(0, 0, 0, 0);
    for (auto *chip : chips)
        flow->addWidget(chip);
    auto *group = new QWidget;
    kit::layout::Column{label, row}.spacing(kit::layout::Gap::dense).attachTo(group);
    return group;
}

// Keeps the order of the vector, so the order in which build() fills targeting and hours is the
// order on the screen.
QWidget *flowOf(const std::vector<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *flow = new kit::FlowLayout(box, kit::Spacing::field, kit::Spacing::field);
    flow->setContentsMargins(0, 0, 0, 0);
    for (auto *w : widgets)
        flow->addWidget(w);
    return box;
}

} // namespace

// Creates no control of the form itself: until the view calls build(), the three lists are empty
// and save_ is null, so field() and saveButton() return null.
AutomationRulesTab::AutomationRulesTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AutomationRulesTab"));
    // Later values of the cell leave the working copy alone: the user's edits stay.
    view_ = new kit::AsyncView(container_, automationRulesProvider, [this](const RulesMap &rules) { return build(rules); },
                               {.update = [](QWidget *, const RulesMap &) {}});
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
}

// Searches the fields recorded by the latest build(). An unknown key, or a call before the form is
// built, gives null, so callers must check the result.
QLineEdit *AutomationRulesTab::field(const QString &key) const
{
    for (const Field &f : fields_)
        if (f.key == key)
            return f.field->lineEdit();
    return nullptr;
}

// Makes a field for a list of criteria and records it for fill(). Typing replaces the whole list
// under the key with what splitCriteriaList() makes of the text. The handler and the reader keep
// the pointer key, not a copy of the characters, so it must outlive the field; the string literals
// passed by build() do.
kit::TextField *AutomationRulesTab::criteriaListField(const char *key, std::function<QString()> label)
{
    const QString name = QString::fromLatin1(key);
    auto *field = sizedField(std::move(label), 360, name);
    // textEdited reports the user's typing and not setText(), so text set by the program does not
    // come back through this handler as an edit.
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key](const QString &text) {
        if (rules_)
            setCriteriaList(*rules_, key, splitCriteriaList(text));
    });
    fields_.push_back({name, field, [key](const RulesMap &r) { return criteriaListText(r, key); }});
    return field;
}

// Makes a number field and returns what goes into the layout: the field itself when bound is 0 or
// less, otherwise a box holding the field and its note. Either way fields_ records the inner
// field, so field() and fill() work the same for both. With bound 100 the note reads "≤ 100".
QWidget *AutomationRulesTab::rulesNumberField(const char *key, std::function<QString()> label, int bound)
{
    const QString name = QString::fromLatin1(key);
    auto *field = sizedField(std::move(label), 240, name);
    // Only a hint for on-screen keyboards; it does not stop letters typed on a real one. The raw
    // text goes to setRulesNumber().
    field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key](const QString &text) {
        if (rules_)
            setRulesNumber(*rules_, key, text);
    });
    fields_.push_back({name, field, [key](const RulesMap &r) { return rulesNumberText(r, key); }});
    if (bound <= 0)
        return field;
    // The bound is a note: what is typed is sent, and the engine judges it.
    field->setHint([bound] { return QStringLiteral("≤ ") + QString::number(bound); });
    auto *note = kit::styledLabel(QStringLiteral("≤ ") + QString::number(bound), &kit::TextStyles::bodySmall,
                                  &kit::ColorScheme::onSurfaceVariant);
    auto *box = new QWidget;
    // The same width as the field, so that the note sits under it and the pair takes the same room
    // in the flow as a field without a bound.
    box->setFixedWidth(240);
    kit::layout::Column{field, note}.spacing(kit::layout::Gap::hairline).attachTo(box);
    return box;
}

// Creates the controls first, with empty labels and no values, then sets the texts in the language
// callback and the values in fill(). A new control needs three things here: a handler that writes
// to rules_, an entry in one of the three lists so that fill() and setSaving() reach it, and its
// text in the callback.
QWidget *AutomationRulesTab::build(const RulesMap &loaded)
{
    using namespace kit::layout;
    // If build() runs again, the copy with the user's edits stays and the loaded rules are
    // ignored.
    if (!rules_)
        rules_ = copyRulesMap(loaded);
    // The lists hold plain pointers, so entries from an earlier build must go before the new
    // controls are added; fill() and setSaving() would otherwise reach for the old controls.
    fields_.clear();
    chips_.clear();
    switches_.clear();

    std::vector<QWidget *> targeting{
        criteriaListField("keywords", textPair("Mots-clés (séparés par des virgules)", "Keywords (comma-separated)")),
        criteriaListField("categories", textPair("Catégories acceptées", "Accepted categories")),
        criteriaListField("excluded_categories", textPair("Catégories exclues", "Excluded categories")),
        criteriaListField("countries", textPair("Pays (codes ISO, ex. CM, FR)", "Countries (ISO codes, e.g. CM, FR)")),
        criteriaListField("cities", textPair("Villes", "Cities")),
        criteriaListField("languages", textPair("Langues de l'annonce (fr, en)", "Posting languages (fr, en)")),
        criteriaListField("organization_types", textPair("Types d'organisation", "Organization types"))};

    auto *salary = sizedField(textPair("Salaire minimum (unité mineure)", "Minimum salary (minor unit)"), 240,
                              QStringLiteral("salary_min_minor"));
    salary->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(salary->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (rules_)
            setSalary(*rules_, text);
    });
    // Recorded by hand because salary and currency have their own setters and readers instead of
    // the keyed ones used by the two helpers.
    fields_.push_back({QStringLiteral("salary_min_minor"), salary, &salaryText});
    auto *currency = sizedField(textPair("Devise (ex. XAF)", "Currency (e.g. XAF)"), 200, QStringLiteral("salary_currency"));
    currency->lineEdit()->setMaxLength(3);
    connect(currency->lineEdit(), &QLineEdit::textEdited, this, [this, edit = currency->lineEdit()](const QString &text) {
        // The code is kept in capitals while it is typed: "xa" becomes "XA" in the field and in
        // rules_. setText() does not emit textEdited, so the correction does not call this handler
        // again.
        const QString upper = text.toUpper();
        if (upper != text) {
            // Read before setText(), which moves the cursor to the end; without restoring it, a
            // letter typed in the middle would throw the cursor behind the last one.
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
        if (rules_)
            setCurrency(*rules_, upper);
    });
    fields_.push_back({QStringLiteral("salary_currency"), currency, &currencyText});
    targeting.push_back(salary);
    targeting.push_back(currency);

    std::vector<kit::Chip *> modeChips;
    for (const QString &code : workModeCodes()) {
        auto *chip = new kit::Chip(kit::Chip::Kind::filter);
        chip->setObjectName(QStringLiteral("workMode:") + code);
        connect(chip, &kit::Chip::toggled, this, [this, code](bool on) {
            if (rules_)
                setWorkModeChosen(*rules_, code, on);
        });
        // The reader holds its own copy of the code, because the loop variable is gone when fill()
        // calls it.
        chips_.push_back({chip, [code](const RulesMap &r) { return workModeChosen(r, code); }});
        modeChips.push_back(chip);
    }
    auto *modesLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    targeting.push_back(chipGroup(modesLabel, modeChips));

    std::vector<QWidget *> hours;
    // Paired by position with rulesNumberKeys(): label i belongs to key i. A key added, removed or
    // moved there needs the same change here, and there must be at least as many labels as keys.
    const std::vector<std::function<QString()>> numberLabels{
        textPair("Limite quotidienne", "Daily limit"),
        textPair("Limite hebdomadaire", "Weekly limit"),
        textPair("Début des horaires actifs (heure)", "Active hours start (hour)"),
        textPair("Fin des horaires actifs (heure)", "Active hours end (hour)"),
        textPair("Score de correspondance minimum", "Minimum match score"),
        textPair("Fiabilité minimale de la source", "Minimum source reliability"),
        textPair("Validité des documents (jours)", "Document validity (days)")};
    for (std::size_t i = 0; i < rulesNumberKeys().size(); ++i)
        hours.push_back(rulesNumberField(rulesNumberKeys()[i].key, numberLabels[i], rulesNumberKeys()[i].bound));
    std::vector<kit::Chip *> dayChips;
    // Days are numbered 1 to 7 in the rules and in the object names, while dayChips counts from 0:
    // day 1 is dayChips[0].
    for (int day = 1; day <= 7; ++day) {
        auto *chip = new kit::Chip(kit::Chip::Kind::filter);
        chip->setObjectName(QStringLiteral("day:%1").arg(day));
        connect(chip, &kit::Chip::toggled, this, [this, day](bool on) {
            if (rules_)
                setDayChosen(*rules_, day, on);
        });
        chips_.push_back({chip, [day](const RulesMap &r) { return dayChosen(r, day); }});
        dayChips.push_back(chip);
    }
    auto *daysLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    hours.push_back(chipGroup(daysLabel, dayChips));

    auto *notifySend = new kit::ToggleSwitch;
    notifySend->setObjectName(QStringLiteral("notify_on_send"));
    auto *notifyBlock = new kit::ToggleSwitch;
    notifyBlock->setObjectName(QStringLiteral("notify_on_block"));
    auto *sendLabel = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    auto *blockLabel = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    // The key is captured as a pointer to a string literal, so it stays valid for the handler and
    // for the entry in switches_ after the loop ends.
    for (auto [toggle, key] : {std::pair{notifySend, "notify_on_send"}, std::pair{notifyBlock, "notify_on_block"}}) {
        connect(toggle, &QAbstractButton::toggled, this, [this, key = key](bool on) {
            if (rules_)
                setRulesFlag(*rules_, key, on);
        });
        switches_.push_back({toggle, key});
    }

    auto *save = kit::makeButton(kit::ButtonWeight::primary, kit::icons::save);
    save->setObjectName(QStringLiteral("saveAutomationRules"));
    // save_ is a guarded pointer: it turns null if the form is destroyed, and
    // saveAutomationRules() then does nothing.
    save_ = save;
    connect(save, &QPushButton::clicked, this, &AutomationRulesTab::saveAutomationRules);

    auto *targetingCard = new kit::SectionCard({.title = text::tx("Critères de ciblage", "Targeting criteria"),
                                                .child = flowOf(targeting)});
    targetingCard->setObjectName(QStringLiteral("targetingCriteria"));
    auto *hoursCard = new kit::SectionCard({.title = text::tx("Heures actives", "Active hours"), .child = flowOf(hours)});
    hoursCard->setObjectName(QStringLiteral("activeHours"));
    auto *content = new QWidget;
    Column{targetingCard,
           hoursCard,
           Gap::item,
           Row{notifySend, sendLabel, Stretch{}}.spacing(Gap::item),
           Row{notifyBlock, blockLabel, Stretch{}}.spacing(Gap::item),
           Gap::field,
           Align{save, Qt::AlignLeft},
           Stretch{}}
        .spacing(Gap::section)
        .padding({16, 16, 16, 16})
        .attachTo(content);
    // The chips, the labels beside the switches and the Save button get their words only here. The
    // callback captures the local pointers and both chip vectors by copy, since it is used after
    // build() has returned.
    text::onLanguageChanged(content, [=] {
        targetingCard->setTitle(text::tx("Critères de ciblage", "Targeting criteria"));
        hoursCard->setTitle(text::tx("Heures actives", "Active hours"));
        modesLabel->setText(text::tx("Mode de travail", "Work mode"));
        daysLabel->setText(text::tx("Jours actifs", "Active days"));
        const text::AppLocalizations l = text::current();
        // modeChips was filled in the order of workModeCodes(), so the same index gives the chip
        // and its code. The next loop adds 1 to turn a position into a day number.
        for (std::size_t i = 0; i < modeChips.size(); ++i)
            modeChips[i]->setLabel(workModeLabel(l, workModeCodes()[qsizetype(i)]));
        for (std::size_t i = 0; i < dayChips.size(); ++i)
            dayChips[i]->setLabel(dayLabel(l, int(i) + 1));
        sendLabel->setText(text::tx("Me notifier à chaque envoi", "Notify me of each send"));
        blockLabel->setText(text::tx("Me notifier quand un envoi est bloqué", "Notify me when a send is blocked"));
        notifySend->setAccessibleName(sendLabel->text());
        notifyBlock->setAccessibleName(blockLabel->text());
        save->setText(text::tx("Enregistrer", "Save"));
    });
    // Must follow the creation of the controls, because it goes through the three lists filled
    // above.
    fill();
    // New controls start out editable; if a save is running, this makes them read-only like those
    // they replace.
    setSaving(saving_);
    return kit::scrollArea(content);
}

// Reads each control's value from rules_ through the reader or key recorded beside it. Before the
// rules are loaded it does nothing.
void AutomationRulesTab::fill()
{
    if (!rules_)
        return;
    for (const Field &f : fields_)
        f.field->setSavedText(f.read(*rules_));
    for (const auto &[chip, chosen] : chips_) {
        // setChecked() emits toggled when the state changes. Blocking it keeps the handlers from
        // writing into rules_ the very values being read from it; the switches below need the
        // same.
        const QSignalBlocker blocker(chip);
        chip->setChecked(chosen(*rules_));
    }
    for (const auto &[toggle, key] : switches_) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(rulesFlag(*rules_, key));
    }
}

// Text fields become read-only rather than disabled, so their text can still be selected and
// copied; chips and switches have no such state and are disabled. The flag is kept for a build()
// that happens during a save.
void AutomationRulesTab::setSaving(bool saving)
{
    saving_ = saving;
    for (const Field &f : fields_)
        f.field->lineEdit()->setReadOnly(saving);
    for (const auto &[chip, chosen] : chips_)
        chip->setEnabled(!saving);
    for (const auto &[toggle, key] : switches_)
        toggle->setEnabled(!saving);
}

// Does nothing before the rules are loaded or once the button is gone. The tab and the container
// can both vanish while the request runs, so the callbacks hold guarded pointers and check them
// before use.
void AutomationRulesTab::saveAutomationRules()
{
    if (!rules_ || !save_)
        return;
    QPointer<AutomationRulesTab> self(this);
    QPointer<cells::Container> owner(&container_);
    kit::ScreenAction action{.what = QStringLiteral("save the automation rules"), .buttons = {save_.data()}};
    action.onBusyChanged = [self](bool running) {
        if (self)
            self->setSaving(running);
    };
    action.successText = [] { return text::tx("Règles enregistrées", "Rules saved"); };
    action.sends = kit::typedTexts({this});
    // The body is built here, when the action is started, so the request carries the rules as they
    // stood at that moment.
    kit::runScreenAction(this, container_, std::move(action), [self, owner, body = rulesSaveBody(*rules_)]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        // If this throws, the lines below are skipped: rules_ and the fields keep what the user
        // entered, ready for another try.
        RulesMap stored = co_await updateAutomationRules(engine::requireEngineClientForScreen(*owner), body);
        // Done even if the tab has been closed, because the stored rules have changed for the
        // other readers too. It cannot refill this form, whose view ignores later values; the
        // fill() below does that.
        if (owner)
            refreshAutomation(*owner);
        if (!self)
            co_return;
        // The rules as kept: an emptied number shows the number kept, a refused salary its absence.
        self->rules_ = copyRulesMap(stored);
        self->fill();
    });
}

} // namespace tsy::automation
