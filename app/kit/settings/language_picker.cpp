#include "kit/settings/language_picker.h"

#include "platform/text/text.h"
#include "kit/pageparts/icons.h"
#include "kit/settings/settings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tsy::kit {

LanguagePicker::LanguagePicker(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconGlyph(Icon{0xe894}, 18); // "language"
    icon->setAccessibleName(QString());
    label_ = new QLabel;
    french_ = new QPushButton(QStringLiteral("Français"));
    english_ = new QPushButton(QStringLiteral("English"));
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (auto *b : {french_, english_}) {
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("segment"));
        group->addButton(b);
    }
    row->addWidget(icon);
    row->addWidget(label_);
    row->addSpacing(8);
    row->addWidget(french_);
    row->addWidget(english_);
    row->addStretch();

    text::onLanguageChanged(this, [this] { label_->setText(text::tx("Langue", "Language")); });
    cells::watch(this, container_, effectiveLocaleProvider, [this](const QString &code) {
        french_->setChecked(code != QStringLiteral("en"));
        english_->setChecked(code == QStringLiteral("en"));
    });
    connect(french_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("fr")); });
    connect(english_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("en")); });
}

void LanguagePicker::choose(const QString &code)
{
    if (container_.read(effectiveLocaleProvider) == code)
        return;
    container_.notifier(settingsProvider)->setLocale(code);
}

} // namespace tsy::kit
