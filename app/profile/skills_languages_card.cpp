/*
 * Shows the profile's skills as chips and its languages as rows with a level, and turns each click
 * into a change of the whole list. refill() rebuilds both parts from profile_, and showLanguages()
 * also runs alone when the reference languages arrive. The handlers do not edit profile_ or the
 * widgets: they give change() a function that takes the Profile it is handed, derives the new list
 * and passes it to updateSkills or updateLanguages. Those functions capture names and codes by
 * value, so they do not depend on the row that started them.
 */
#include "profile/skills_languages_card.h"

#include "engine_connection/engine_client.h"

#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "platform/text/text.h"
#include "profile/entry_box.h"
#include "profile/skill_input.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::profile {

namespace {

// A code missing from the reference is shown as it is: until the reference has been read, "de"
// appears as "de", and the next showLanguages() puts the name in its place.
QString languageName(const std::vector<RefLanguage> &reference, const QString &code)
{
    const bool english = uiLanguageCode(text::current()) == QLatin1String("en");
    for (const RefLanguage &r : reference)
        if (r.code == code)
            return english ? r.nameEn : r.nameFr;
    return code;
}

std::vector<RefLanguage> referenceLanguages(cells::Container &container)
{
    const auto value = container.read(refLanguagesProvider);
    // Without data the list is simply empty, so the card can be drawn before the reference is
    // there; it then shows codes for names and has nothing to offer in the add menu.
    return value.hasData() ? value.value() : std::vector<RefLanguage>{};
}

} // namespace

Choices languageLevelChoices()
{
    // The six levels are their own labels, while "native" is a code whose label is translated at
    // the time of the call. The list is therefore built again on each showLanguages() and not
    // kept.
    Choices out;
    for (const char *level : {"A1", "A2", "B1", "B2", "C1", "C2"})
        out.push_back({QString::fromLatin1(level), QString::fromLatin1(level)});
    out.push_back({QStringLiteral("native"), text::tx("Langue maternelle", "Native language")});
    return out;
}

SkillsLanguagesCard::SkillsLanguagesCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("skillsLanguagesCard"), parent)
{
    // Relies on ProfileCard giving body_ a QVBoxLayout; the cast does not check it, so another
    // layout there needs a change here.
    auto *body = static_cast<QVBoxLayout *>(body_->layout());
    skillsHeading_ = subheading();
    skills_ = new EntryBox(QStringLiteral("skills"), EntryBox::Flow::wrapping, kit::Spacing::dense, body_);
    // Made once here and not in showSkills(), so replacing the chips does not replace the field
    // the user may be typing in.
    input_ = new SkillInput(container_, [this](QString name, std::vector<kit::TypedText> sends) {
        // A refused skill comes back into the field, unless something else was typed meanwhile.
        change([name](std::shared_ptr<engine::EngineClient> client, Profile current) { return updateSkills(client, current.skills, name); },
               sends, [this, name] {
                   if (input_->field()->text().isEmpty())
                       input_->field()->setText(name);
               });
    });
    skills_->addTail(input_);
    languagesHeading_ = subheading();
    languages_ = new EntryBox(QStringLiteral("languages"), EntryBox::Flow::column, kit::Spacing::dense, body_);
    // A new language starts at B1, and its row then lets the user pick another level. If the code
    // is already in the list, the list is sent as it stands, without a second entry.
    addLanguage_ = new kit::AddFromMenuButton(QString(), {}, {}, [this](const QString &code) {
        change([code](std::shared_ptr<engine::EngineClient> client, Profile current) {
            auto languages = current.languages;
            // Offered only while not stored: a change just made may have stored it since.
            if (std::none_of(languages.begin(), languages.end(), [&code](const auto &l) { return l.languageCode == code; }))
                languages.push_back({code, QStringLiteral("B1")});
            return updateLanguages(client, languages);
        });
    }, body_);
    addLanguage_->setObjectName(QStringLiteral("addLanguage"));
    // The gaps differ, small under a heading and larger between the two parts, so each is added by
    // hand and the layout's own spacing must be zero to not add to them.
    body->setSpacing(0);
    body->addWidget(skillsHeading_);
    body->addSpacing(kit::Spacing::item);
    body->addWidget(skills_);
    body->addSpacing(kit::Spacing::section);
    body->addWidget(languagesHeading_);
    body->addSpacing(kit::Spacing::item);
    body->addWidget(languages_);
    body->addSpacing(kit::Spacing::dense);
    body->addWidget(addLanguage_, 0, Qt::AlignLeft);

    // Names of languages arrive later than the profile at first.
    cells::watch(this, container_, refLanguagesProvider, [this](const auto &) { showLanguages(); }, false);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Compétences et langues", "Skills and languages"));
        skillsHeading_->setText(text::tx("Compétences", "Skills"));
        languagesHeading_->setText(text::tx("Langues", "Languages"));
        addLanguage_->setText(text::tx("Ajouter une langue", "Add a language"));
        // Tooltips, accessible names, level labels and language names are set while the entries
        // are built, so a new language means building them all again.
        refill();
    });
}

void SkillsLanguagesCard::refill()
{
    showSkills();
    showLanguages();
}

QList<kit::Chip *> SkillsLanguagesCard::skillChips() const
{
    QList<kit::Chip *> out;
    // Each entry made by showSkills() holds one chip beside its delete button, so the search by
    // type finds exactly that chip.
    for (QWidget *entry : skills_->entries())
        out << entry->findChild<kit::Chip *>();
    return out;
}

QList<QWidget *> SkillsLanguagesCard::languageRows() const { return {languages_->entries().begin(), languages_->entries().end()}; }

void SkillsLanguagesCard::showSkills()
{
    std::vector<QWidget *> entries;
    for (const Skill &skill : profile_.skills) {
        // A copy, because the click handlers below run long after this loop, when profile_ may
        // hold other skills.
        const QString name = skill.name;
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("skill:") + name);
        auto *chip = new kit::Chip(kit::Chip::Kind::action, name, entry);
        if (skill.isPrimary)
            chip->setLeadingIcon(kit::icons::star);
        chip->setToolTip(text::tx("Marquer comme compétence principale", "Mark as primary skill"));
        // The star is only visible, so the primary state is also put into words for screen
        // readers; other skills get an empty description.
        chip->setAccessibleDescription(skill.isPrimary ? text::tx("Compétence principale", "Primary skill") : QString());
        auto *remove = new kit::IconButton(kit::icons::close, text::tx("Supprimer", "Delete"), entry);
        remove->setObjectName(QStringLiteral("deleteSkill"));
        // The buttons all share the tooltip "Delete", so the accessible name adds which skill each
        // one removes.
        remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(name));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(chip);
        row->addWidget(remove);
        // Every skill of that name changes: the engine may hold the same name twice.
        connect(chip, &QAbstractButton::clicked, this, [this, name] {
            change([name](std::shared_ptr<engine::EngineClient> client, Profile current) {
                // Works on the list handed in at that moment, not on the one the chip was drawn
                // from. The loop flips only the skills of this name and clears no other, so it
                // allows several primary skills at once.
                auto skills = normaliseSkills(current.skills);
                for (Skill &s : skills)
                    if (s.name == name)
                        s.isPrimary = !s.isPrimary;
                return updateSkills(client, skills);
            });
        });
        connect(remove, &QAbstractButton::clicked, this, [this, name] {
            change([name](std::shared_ptr<engine::EngineClient> client, Profile current) {
                // Filters by name and not by position, so it still removes the right skill if the
                // list has changed since the chip was drawn; a name that is already gone leaves
                // the list as it was.
                std::vector<Skill> kept;
                for (const Skill &s : current.skills)
                    if (s.name != name)
                        kept.push_back(s);
                return updateSkills(client, kept);
            });
        });
        entries.push_back(entry);
    }
    skills_->setEntries(std::move(entries));
}

void SkillsLanguagesCard::showLanguages()
{
    const std::vector<RefLanguage> reference = referenceLanguages(container_);
    const Choices levels = languageLevelChoices();
    std::vector<QWidget *> entries;
    // Collects the codes the profile already has, including those the reference lacks, for the add
    // button at the end.
    QStringList stored;
    for (const SpokenLanguage &language : profile_.languages) {
        const QString code = language.languageCode;
        stored << code;
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("language:") + code);
        auto *name = text::plainLabel(languageName(reference, code), entry);
        name->setObjectName(QStringLiteral("languageName"));
        name->setFixedWidth(160);
        auto *level = new QComboBox(entry);
        level->setObjectName(QStringLiteral("level"));
        for (const auto &[c, label] : levels)
            level->addItem(label, c);
        // A stored level outside the table is not found, and the resulting -1 leaves the box blank
        // instead of showing a level the profile does not hold.
        level->setCurrentIndex(level->findData(language.cefrLevel));
        level->setAccessibleName(text::tx("Niveau en %1", "Level in %1").arg(name->text()));
        auto *remove = new kit::IconButton(kit::icons::close, text::tx("Supprimer", "Delete"), entry);
        remove->setObjectName(QStringLiteral("deleteLanguage"));
        remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(name->text()));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kit::Spacing::item);
        row->addWidget(name);
        row->addWidget(level);
        row->addWidget(remove);
        row->addStretch(1);
        // activated comes only from the user's pick, so the setCurrentIndex above sends no change.
        // The chosen code is read from the box at once, since the rows may be rebuilt before the
        // change is worked out.
        connect(level, &QComboBox::activated, this, [this, code, level](int index) {
            const QString chosen = level->itemData(index).toString();
            change([code, chosen](std::shared_ptr<engine::EngineClient> client, Profile current) {
                auto languages = current.languages;
                // If the language has been removed in the meantime, nothing matches and the choice
                // of level does not bring it back.
                for (SpokenLanguage &l : languages)
                    if (l.languageCode == code)
                        l.cefrLevel = chosen;
                return updateLanguages(client, languages);
            });
        });
        connect(remove, &QAbstractButton::clicked, this, [this, code] {
            change([code](std::shared_ptr<engine::EngineClient> client, Profile current) {
                std::vector<SpokenLanguage> kept;
                for (const SpokenLanguage &l : current.languages)
                    if (l.languageCode != code)
                        kept.push_back(l);
                return updateLanguages(client, kept);
            });
        });
        entries.push_back(entry);
    }
    languages_->setEntries(std::move(entries));
    kit::AddFromMenuButton::Options options;
    const bool english = uiLanguageCode(text::current()) == QLatin1String("en");
    // The menu is filled from the whole reference in the current UI language; the codes gathered
    // in stored then tell the button which of them the profile already has.
    for (const RefLanguage &r : reference)
        options.push_back({r.code, english ? r.nameEn : r.nameFr});
    addLanguage_->setOptions(options);
    addLanguage_->setChosen(stored);
}

} // namespace tsy::profile
