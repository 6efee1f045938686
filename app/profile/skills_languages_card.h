// Skills and spoken languages, edited in place: every change sends the whole list again,
// built from the profile as last read, and the card shows the lists read back.
#pragma once

#include "profile/profile_cards.h"

#include <QList>

class QComboBox;
class QLabel;

namespace tsy::kit {
class AddFromMenuButton;
class Chip;
}

namespace tsy::profile {

class EntryBox;
class SkillInput;

// The seven levels of a spoken language, code and label in the current language, in order.
Choices languageLevelChoices();

class SkillsLanguagesCard : public ProfileCard {
    Q_OBJECT
public:
    SkillsLanguagesCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);

    SkillInput *skillInput() const { return input_; }
    // One chip per stored skill, in stored order; its delete button is the chip's `deleteSkill` sibling.
    QList<kit::Chip *> skillChips() const;
    // The rows of the stored languages, in stored order: a name, a `level` drop-down and a `deleteLanguage` button.
    QList<QWidget *> languageRows() const;
    kit::AddFromMenuButton *addLanguageButton() const { return addLanguage_; }

protected:
    void refill() override;

private:
    void showSkills();
    void showLanguages();

    QLabel *skillsHeading_;
    QLabel *languagesHeading_;
    EntryBox *skills_;
    SkillInput *input_;
    EntryBox *languages_;
    kit::AddFromMenuButton *addLanguage_;
};

} // namespace tsy::profile
