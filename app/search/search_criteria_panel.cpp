/*
 * Shows the search filters as editable fields and reports each edit as a new set of filters. The
 * state is filters_: a field's callback derives changed filters from it and passes them to
 * notifyChanged, while setFilters stores a new set and has refresh redraw the fields. refresh also
 * runs when the language changes and when the category or country names arrive, so it has to work
 * before those names are there. ChipListField is the building block for lists and single removable
 * values; show rebuilds its chips on each call.
 */
#include "search/search_criteria_panel.h"
#include "search/search_api.h"

#include "kit/widgets/buttons.h"
#include "kit/widgets/icon_button.h"
#include "search/keyword_chips_editor.h"
#include "search/search_criteria.h"

#include "kit/a11y/accessibility.h"
#include "kit/format/action_text.h"
#include "kit/dialogs/pickers.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/segmented_choice.h"
#include "opportunities/opportunity_labels.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::search {

namespace json = boost::json;

namespace {

// Unlike an empty string, nullopt lets the caller tell a missing or non-text value from a text
// that is empty; refresh skips a country without a code on that basis.
std::optional<QString> textAt(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && v->is_string() ? std::optional<QString>(text::fromUtf8Text(v->get_string())) : std::nullopt;
}

} // namespace

// --- ChipListField

ChipListField::ChipListField(std::function<void(const QString &)> onRemove, std::function<void(const QString &)> onAdd,
                             QWidget *parent)
    : QWidget(parent), onRemove_(std::move(onRemove)), onAdd_(std::move(onAdd)),
      flow_(new kit::FlowLayout(this, kit::Spacing::item, kit::Spacing::item))
{
    flow_->setContentsMargins(0, 0, 0, 0);
    // With an empty onAdd the field has no menu button and its chips can just be removed, as for
    // education, experience and amount.
    if (onAdd_) {
        // Picking rebuilds the menu (the chosen code leaves it): the edit runs once the
        // menu's own signal is over, not while its action is being handled.
        add_ = new kit::AddFromMenuButton(
            QString(), {}, {},
            [this](const QString &code) {
                // The code is copied into the queued call, which outlives the menu's signal.
                // Having the field as context makes Qt drop the call if the field is destroyed
                // first.
                QMetaObject::invokeMethod(this, [this, code] { onAdd_(code); }, Qt::QueuedConnection);
            },
            this);
        text::onLanguageChanged(add_, [this] { add_->setText(text::tx("Ajouter", "Add")); });
    }
}

// Gives the chips in layout order. The cast yields null for the Add button, which shares the
// layout, so it is left out.
QList<kit::Chip *> ChipListField::chips() const
{
    QList<kit::Chip *> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (auto *chip = qobject_cast<kit::Chip *>(flow_->itemAt(i)->widget()))
            out << chip;
    return out;
}

void ChipListField::show(const Entries &chips, const Entries &options)
{
    // A chip may be the one whose remove button is being handled: it goes later.
    const int held = chipWithFocus(this->chips());
    // Deleting a layout item does not delete its widget, so the two are handled apart. The Add
    // button is taken out of the layout too, but is kept for reuse and put back after the new
    // chips.
    while (QLayoutItem *item = flow_->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != add_) {
            // deleteLater waits for the event loop; without hiding, the old chip would stay
            // visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QStringList chosen;
    for (const auto &[code, label] : chips) {
        chosen << code;
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, label, this);
        // The callback owns a copy of the code, because the entries passed to show may be gone by
        // the time the chip is removed.
        connect(chip, &kit::Chip::removeRequested, this, [this, code = code] { onRemove_(code); });
        flow_->addWidget(chip);
    }
    if (add_) {
        add_->setOptions(options);
        add_->setChosen(chosen);
        // Added after the loop so that the button follows the last chip.
        flow_->addWidget(add_);
        // Nothing left to offer (or the reference list not there yet): no menu to open.
        bool anyLeft = false;
        // Options fr and en with fr chosen leave en, so the button is enabled; with both chosen,
        // or with no options, it is disabled.
        for (const auto &option : options)
            anyLeft = anyLeft || !chosen.contains(option.first);
        add_->setEnabled(anyLeft);
    }
    // Has to come last: chips() now finds the new chips, whereas held was taken from the old ones
    // before the layout was emptied.
    giveChipFocus(this->chips(), held, add_);
}

// --- the panel

SearchCriteriaPanel::SearchCriteriaPanel(cells::Container &container, SearchFilters filters,
                                         std::function<void(SearchFilters)> onChanged, QWidget *parent)
    : QFrame(parent), container_(container), filters_(std::move(filters)), onChanged_(std::move(onChanged))
{
    // List criteria: removing takes out the first occurrence, adding appends.
    // The four Add buttons read the same: each one's name says what it adds.
    auto listField = [this](std::string_view key, const char *addFr, const char *addEn) {
        const bool withAdd = addFr != nullptr;
        // The callbacks live as long as the field, while a string_view owns nothing, so each keeps
        // its own string.
        const std::string k(key);
        auto remove = [this, k](const QString &code) {
            // filters_ is read when the chip is removed, not when the panel is built, so the edit
            // starts from the latest filters and leaves the other criteria as they are.
            notifyChanged(filters_.withTexts(k, withoutFirst(filters_.texts(k), code)));
        };
        std::function<void(const QString &)> add;
        if (withAdd)
            add = [this, k](const QString &code) {
                // With fr in the list, picking en passes on fr, en. Nothing here checks for
                // duplicates; the menu leaves out the codes already chosen.
                notifyChanged(filters_.withTexts(k, filters_.texts(k) << code));
            };
        auto *field = new ChipListField(remove, add, this);
        // A field made without an add callback has no button to name. The two texts are kept as
        // bare pointers, so they have to be literals or otherwise outlive the button.
        if (auto *button = field->addButton())
            text::onLanguageChanged(button, [button, addFr, addEn] { button->setAccessibleName(text::tx(addFr, addEn)); });
        return field;
    };
    categories_ = listField("categories", "Ajouter une catégorie", "Add a category");
    countries_ = listField("countries", "Ajouter un pays", "Add a country");
    contracts_ = listField("contract_types", "Ajouter un type de contrat", "Add a contract type");
    languages_ = listField("languages", "Ajouter une langue", "Add a language");
    keywords_ = new KeywordChipsEditor(filters_.texts("keywords"),
                                       [this](QStringList v) { notifyChanged(filters_.withTexts("keywords", v)); });
    exclude_ = new KeywordChipsEditor(
        filters_.texts("exclude_keywords"),
        [this](QStringList v) { notifyChanged(filters_.withTexts("exclude_keywords", v)); },
        std::make_pair("Mot à écarter", "Word to leave out"));
    // A single value needs no code to say what is removed, so the callback ignores its argument
    // and sets the criterion to null. The same holds for the two fields below.
    education_ = new ChipListField([this](const QString &) { notifyChanged(filters_.withNull("education")); }, {}, this);
    experience_ = new ChipListField(
        [this](const QString &) { notifyChanged(filters_.withNull("experience_max_years")); }, {}, this);
    amount_ = new ChipListField(
        [this](const QString &) {
            // Amount and currency go in one edit: a currency left behind would have no amount to
            // belong to, and two notifications would expose that half-cleared state.
            notifyChanged(filters_.withNull("amount_min").withNull("amount_currency"));
        },
        {}, this);

    workMode_ = new kit::SegmentedChoice(kit::SegmentedChoice::Mode::emptiable, this);
    connect(workMode_, &kit::SegmentedChoice::valueChanged, this, [this] {
        const auto value = workMode_->value();
        notifyChanged(filters_.withText("work_mode", value));
    });

    auto *deadlineBox = new QWidget(this);
    deadline_ = kit::makeButton(kit::ButtonWeight::text, deadlineBox);
    deadlineClear_ = new kit::IconButton(kit::icons::close, QString(), deadlineBox);
    auto *deadlineRow = new QHBoxLayout(deadlineBox);
    deadlineRow->setContentsMargins(0, 0, 0, 0);
    deadlineRow->setSpacing(kit::Spacing::dense);
    deadlineRow->addWidget(deadline_);
    deadlineRow->addWidget(deadlineClear_);
    deadlineRow->addStretch(1);
    connect(deadline_, &QPushButton::clicked, this, [this] { pickDeadline(); });
    // Clearing writes null, which refresh reads as no deadline: the button then says "Any date"
    // and this one is hidden.
    connect(deadlineClear_, &QToolButton::clicked, this, [this] { notifyChanged(filters_.withNull("deadline_before")); });

    includeExpired_ = new QCheckBox(this);
    // QCheckBox emits toggled for changes made by code as well as by the user, which is why
    // refresh blocks the signals while it sets the box.
    connect(includeExpired_, &QCheckBox::toggled, this, [this](bool on) { notifyChanged(filters_.withFlag("include_expired", on)); });

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    column->addWidget(row("Catégories", "Categories", categories_));
    column->addWidget(row("Pays", "Countries", countries_));
    column->addWidget(row("Mots-clés", "Keywords", keywords_));
    column->addWidget(row("Mots à exclure", "Exclude words", exclude_));
    column->addWidget(row("Type de contrat", "Contract type", contracts_));
    column->addWidget(row("Langue de l’offre", "Language of the offer", languages_));
    // The whole row is kept, here and for experience and amount, so that refresh can hide the
    // label together with the field when the criterion has no value.
    column->addWidget(educationRow_ = row("Votre niveau d’études", "Your education level", education_));
    column->addWidget(experienceRow_ = row("Votre expérience", "Your experience", experience_));
    column->addWidget(row("Mode de travail", "Work mode", workMode_));
    column->addWidget(row("Date limite avant le", "Deadline before", deadlineBox));
    column->addWidget(row("Inclure les expirées", "Include expired", includeExpired_));
    column->addWidget(amountRow_ = row("Montant minimal", "Minimum amount", amount_));

    // Made with its title, so that the card has its header; the texts follow the language below.
    card_ = new kit::SectionCard({.title = text::tx("Critères de recherche", "Search criteria"), .child = body}, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);

    // Sets the texts that depend on the language, then calls refresh, since chip labels, menu
    // entries and the deadline are written in the current language too.
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Critères de recherche", "Search criteria"));
        card_->setSubtitle(text::tx("Voici comment Tessaryn a compris votre demande. Corrigez librement avant de "
                                    "lancer la recherche.",
                                    "This is how Tessaryn understood your request. Correct it freely before "
                                    "starting the search."));
        QStringList labels;
        for (const QString &code : workModeCodes())
            labels << workModeLabel(text::current(), code);
        // The options are put in when the control is still empty; later passes change just the
        // labels. Codes and labels pair by position, so both have to follow the order of
        // workModeCodes().
        if (workMode_->count() == 0) {
            QList<kit::SegmentedChoice::Option> options;
            for (int i = 0; i < workModeCodes().size(); ++i)
                options.append({workModeCodes().at(i), labels.at(i)});
            workMode_->setOptions(options);
        } else {
            workMode_->setLabels(labels);
        }
        workMode_->setAccessibleName(text::tx("Mode de travail", "Work mode"));
        deadlineClear_->setName(text::tx("Supprimer", "Delete"));
        includeExpired_->setText(text::tx("Inclure les expirées", "Include expired"));
        // Comes after the options are in place, because refresh selects the current work mode
        // among them.
        refresh();
    });
    // The names of categories and countries arrive later than the panel: shown once they do.
    cells::watch(this, container_, categoriesReferenceProvider, [this](const auto &) { refresh(); }, false);
    cells::watch(this, container_, kit::countriesProvider, [this](const auto &) { refresh(); }, false);
}

// Wraps a field with a label that follows the language. The handler keeps the two pointers and not
// copies of the texts, so callers have to pass strings that outlive the row, such as literals.
QWidget *SearchCriteriaPanel::row(const char *fr, const char *en, QWidget *field)
{
    auto *labelled = new kit::LabelledRow(text::tx(fr, en), field, this);
    text::onLanguageChanged(labelled, [labelled, fr, en] { labelled->label()->setText(text::tx(fr, en)); });
    return labelled;
}

// The new filters are stored before the redraw because refresh takes its values from filters_.
// This method does not itself call notifyChanged: the caller already has these filters.
void SearchCriteriaPanel::setFilters(SearchFilters filters)
{
    filters_ = std::move(filters);
    refresh();
}

// Redraws each field from filters_, the current language and whatever reference data has arrived.
// It can run repeatedly, as it replaces what the fields show and adds nothing to it.
void SearchCriteriaPanel::refresh()
{
    const text::AppLocalizations l = text::current();
    const auto categoriesValue = container_.read(categoriesReferenceProvider);
    // Until the reference arrives the list is empty: chips get the fallback label of their code,
    // and the Add button is disabled for want of options.
    const std::vector<CategoryEntry> categories =
        categoriesValue.hasData() ? flattenCategories(categoriesValue.value()) : std::vector<CategoryEntry>{};
    const auto countriesValue = container_.read(kit::countriesProvider);

    // Both lists are reused from field to field and have to be cleared before each refill, or the
    // categories would turn up among the countries.
    ChipListField::Entries chips, options;
    for (const QString &code : filters_.texts("categories"))
        chips.append({code, categoryChipLabel(l, categories, code)});
    // Menu entries read "&" as a shortcut mark: the engine's names go in as they are written.
    for (const auto &entry : categories)
        options.append({entry.code, kit::actionText(entry.name(l))});
    categories_->show(chips, options);

    chips.clear();
    options.clear();
    for (const QString &code : filters_.texts("countries"))
        chips.append({code, kit::countryName(countriesValue, l, code)});
    // Chips come from the filters and are shown in any case; the menu needs the reference list and
    // stays empty without it.
    if (countriesValue.hasData())
        for (const auto &element : countriesValue.value().array())
            if (element.is_object()) {
                const auto code = textAt(element.get_object(), "code");
                // An entry without a text code is skipped, as picking it would give no value to
                // store in the filters.
                if (code)
                    options.append({*code, kit::actionText(kit::countryName(countriesValue, l, *code))});
            }
    countries_->show(chips, options);

    keywords_->setValues(filters_.texts("keywords"));
    exclude_->setValues(filters_.texts("exclude_keywords"));

    chips.clear();
    options.clear();
    // Chips follow the filters and not the fixed vocabulary, so a code outside contractTypeCodes()
    // still gets a chip and can be removed.
    for (const QString &code : filters_.texts("contract_types"))
        chips.append({code, opportunities::contractTypeLabel(l, code)});
    for (const QString &code : contractTypeCodes())
        options.append({code, opportunities::contractTypeLabel(l, code)});
    contracts_->show(chips, options);

    chips.clear();
    options.clear();
    // The label is the code in capitals, "fr" shown as "FR"; the filters keep the code as it was.
    for (const QString &code : filters_.texts("languages"))
        chips.append({code, code.toUpper()});
    for (const QString &code : offerLanguageCodes())
        options.append({code, code.toUpper()});
    languages_->show(chips, options);

    // The field gets at most one chip, and an empty list clears a chip left from the previous
    // filters even though the row is hidden.
    const auto education = filters_.text("education");
    educationRow_->setVisible(education.has_value());
    education_->show(education ? ChipListField::Entries{{*education, opportunities::educationLevelLabel(l, *education)}}
                                : ChipListField::Entries{},
                      {});
    const auto experience = filters_.number("experience_max_years");
    experienceRow_->setVisible(experience.has_value());
    // The chip's code is left empty because the removal callback ignores it. A value of 3 gives
    // the single chip "Up to 3 years".
    experience_->show(experience ? ChipListField::Entries{{QString(), experienceChipText(l, *experience)}}
                                 : ChipListField::Entries{},
                      {});
    const auto amount = filters_.number("amount_min");
    amountRow_->setVisible(amount.has_value());
    // The currency is passed as an optional of its own, so an amount without one still gets its
    // chip.
    amount_->show(amount ? ChipListField::Entries{{QString(), amountChipText(l, amount, filters_.text("amount_currency"))}}
                         : ChipListField::Entries{},
                  {});

    workMode_->setValue(filters_.text("work_mode"));

    const auto deadline = filters_.text("deadline_before");
    // The stored text is formatted for display only; filters_ keeps the "yyyy-MM-dd" form that
    // pickDeadline writes.
    deadline_->setText(deadline ? kit::formatDate(l, deadline) : l.pick("Toute date", "Any date"));
    deadlineClear_->setVisible(deadline.has_value());

    // Without the blocker, setting a different state would emit toggled and report a redraw as an
    // edit by the user. It lasts until the end of the method.
    const QSignalBlocker block(includeExpired_);
    includeExpired_->setChecked(filters_.flag("include_expired"));
    // Chips are made again on every change and would join the end of the Tab chain.
    kit::a11y::orderTabsAsLaidOut(card_);
}

// Opens the date picker without blocking the panel and passes on the chosen date once the picker
// has closed.
void SearchCriteriaPanel::pickDeadline()
{
    async::spawn(QStringLiteral("pick a deadline"), [this]() -> QCoro::Task<> {
        // The panel can be destroyed while the picker is open. The guarded pointer is made before
        // the wait and becomes null in that case.
        QPointer<SearchCriteriaPanel> self(this);
        // Worked out at each click, so a panel left open past midnight offers the new day as the
        // first date.
        const DateRange range = deadlineRange(QDate::currentDate());
        auto picked = kit::pickDate(this, {.first = range.first, .last = range.last});
        const std::optional<QDate> chosen = co_await std::move(picked);
        // The panel has to be checked before any member is touched. No chosen date means the
        // picker gave none, and the current deadline stays.
        if (!self || !chosen)
            co_return;
        // filters_ is read after the wait, so criteria changed while the picker was open are kept.
        // 5 March 2027 is stored as "2027-03-05".
        notifyChanged(filters_.withText("deadline_before", deadlineValue(*chosen)));
    });
}

} // namespace tsy::search
