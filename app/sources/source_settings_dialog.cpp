/*
 * Lets the user edit the scan interval and top-level categories of one source, working on copies
 * so that the record itself stays as it came. The combo box writes to interval_ and the chips to
 * selected_, which the caller reads afterwards. Chips come and go with the category reference list
 * while selected_ persists, and on saving it is expanded back to full codes against the record's
 * original categories.
 */
#include "sources/source_settings_dialog.h"

#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"
#include "search/search_api.h"
#include "search/search_criteria.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::sources {

// The later initializers read source_, not the moved-from parameter, so source_ must stay declared
// before interval_, selected_ and offered_ in the class.
SourceSettingsDialog::SourceSettingsDialog(cells::Container &container, SourceRecord source, QWidget *parent)
    : kit::Dialog(parent), source_(std::move(source)), interval_(source_.intervalMinutes),
      selected_(topLevelCategories(source_.categories)), offered_(offeredIntervals(source_.intervalMinutes))
{
    setObjectName(QStringLiteral("sourceSettingsDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);

    auto *title = kit::styledLabel(source_.name, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    title->setWordWrap(true);
    kit::markHeading(title);
    column->addWidget(title);

    auto *content = new QWidget(this);
    content->setFixedWidth(520);
    intervalLabel_ = kit::styledLabel({}, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurface, content);
    intervals_ = new QComboBox(content);
    intervals_->setObjectName(QStringLiteral("sourceInterval"));
    // Items are added without text, with the minutes as their data; applyTexts words them by the
    // same index into offered_.
    for (int i = 0; i < offered_.size(); ++i)
        intervals_->addItem(QString(), offered_[i]);
    // offeredIntervals puts the current interval in the list when it is not a standard one, so the
    // index is always found: 720 comes first, before 1440.
    intervals_->setCurrentIndex(int(offered_.indexOf(interval_)));
    intervalLabel_->setBuddy(intervals_);
    intervalHelp_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, content);
    intervalHelp_->setWordWrap(true);
    categoriesTitle_ = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, content);
    chipRow_ = new kit::FlowLayout(nullptr, kit::Spacing::dense, kit::Spacing::dense);
    using namespace kit::layout;
    Column{intervalLabel_, intervals_, intervalHelp_, Gap::field, categoriesTitle_, chipRow_}
        .spacing(Gap::dense)
        .attachTo(content);
    column->addWidget(content);

    const auto buttons = kit::dialogButtons(this);
    cancel_ = buttons.dismiss;
    save_ = buttons.confirm;
    column->addLayout(buttons.row);
    // activated fires only on a user's choice, so setting the index or the item texts from code
    // leaves interval_ alone.
    connect(intervals_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < offered_.size())
            interval_ = offered_[index];
    });

    // The chips are the top-level categories of the reference list as it is now: none
    // while it loads or failed. Codes without a chip stay chosen and are sent back.
    cells::watch(this, container, search::categoriesReferenceProvider, [this](const cells::AsyncValue<kit::MapList> &value) {
        // An empty list removes the chips but does not touch selected_, so the choices are ticked
        // again when the codes come back.
        showCategories(value.hasValue() && !value.isLoading() ? referenceTopLevelCodes(value.value()) : QStringList{});
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void SourceSettingsDialog::showCategories(const QStringList &codes)
{
    // With the same codes the existing chips stay, along with their state.
    if (codes == chipCodes_ && chips_.size() == codes.size())
        return;
    // chipCodes_ and chips_ must be refilled together and in the same order, because applyTexts
    // pairs them by index.
    chipCodes_ = codes;
    chipRow_->clear();
    chips_.clear();
    for (const QString &code : codes) {
        auto *chip = new kit::Chip(kit::Chip::Kind::filter, kit::categoryLabel(text::current(), code), this);
        chip->setObjectName(QStringLiteral("category:") + code);
        // Ticked before the connection is made, so restoring a choice does not run the handler.
        chip->setChecked(selected_.contains(code));
        // A code ticked again goes to the end: from A, B, unticking and reticking A gives B, A,
        // and the codes are sent in that order.
        connect(chip, &kit::Chip::toggled, this, [this, code](bool on) {
            if (on && !selected_.contains(code))
                selected_ << code;
            else if (!on)
                selected_.removeAll(code);
        });
        chipRow_->addWidget(chip);
        chips_ << chip;
    }
}

void SourceSettingsDialog::applyTexts()
{
    const text::AppLocalizations l = text::current();
    setWindowTitle(source_.name);
    intervalLabel_->setText(l.pick("Fréquence d'analyse", "Scan frequency"));
    // Only the texts change; the selected index and the minutes stored with each item stay.
    for (int i = 0; i < offered_.size(); ++i)
        intervals_->setItemText(i, sourceFrequencyText(l, offered_[i]));
    // Reads the label back, so it has to follow the line that sets the label in the new language.
    intervals_->setAccessibleName(intervalLabel_->text());
    intervalHelp_->setText(l.pick("Jamais plus d'une fois par heure ; les délais de politesse et robots.txt restent appliqués.",
                                  "Never more than once an hour; politeness delays and robots.txt still apply."));
    categoriesTitle_->setText(l.pick("Catégories couvertes", "Categories covered"));
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setLabel(kit::categoryLabel(l, chipCodes_.value(i)));
    cancel_->setText(l.pick("Annuler", "Cancel"));
    save_->setText(l.pick("Enregistrer", "Save"));
}

} // namespace tsy::sources
