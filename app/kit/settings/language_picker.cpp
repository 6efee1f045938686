/*
 * Offers French and English as two exclusive buttons whose checks follow the effective locale. A
 * click goes through choose to the settings notifier, and the watch on effectiveLocaleProvider
 * sets the checks from the code it receives.
 */
#include "kit/settings/language_picker.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"
#include "kit/theme/icons.h"
#include "kit/settings/settings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace tsy::kit {

LanguagePicker::LanguagePicker(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconGlyph(icons::language, 18);
    // A group of two options, named by its label, rather than two check boxes.
    a11y::setKind(this, a11y::Kind::radioGroup);
    label_ = new QLabel;
    french_ = new QPushButton(QStringLiteral("Français"));
    english_ = new QPushButton(QStringLiteral("English"));
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (auto *b : {french_, english_}) {
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("segment"));
        a11y::setKind(b, a11y::Kind::radio);
        // Key presses go to the button with the focus, not to the picker, so the filter sits on
        // both.
        b->installEventFilter(this);
        group->addButton(b);
    }
    row->addWidget(icon);
    row->addWidget(label_);
    row->addSpacing(8);
    row->addWidget(french_);
    row->addWidget(english_);
    row->addStretch();

    text::onLanguageChanged(this, [this] {
        label_->setText(text::tx("Langue", "Language"));
        setAccessibleName(label_->text());
    });
    cells::watch(this, container_, effectiveLocaleProvider, [this](const QString &code) {
        // Any code but "en" checks French, so one option is always checked. An exclusive group
        // refuses to uncheck its checked button: going from "fr" to "en", this call changes
        // nothing and the next one clears French.
        french_->setChecked(code != QStringLiteral("en"));
        english_->setChecked(code == QStringLiteral("en"));
    });
    // setChecked does not emit clicked, as it would toggled, so the watch above cannot set off
    // choose.
    connect(french_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("fr")); });
    connect(english_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("en")); });
}

bool LanguagePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Arrows only move between the options: a language changes every text on the
    // screen, so it changes on Space or Enter, not on the way past.
    if (event->type() == QEvent::KeyPress && (watched == french_ || watched == english_)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            (watched == french_ ? english_ : french_)->setFocus(Qt::TabFocusReason);
            // Stops the key here: the button's own arrow handling in an exclusive group would also
            // click the neighbour it moves to, and so change the language.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LanguagePicker::choose(const QString &code)
{
    // Clicking the language already in effect writes nothing to the settings.
    if (container_.read(effectiveLocaleProvider) == code)
        return;
    container_.notifier(settingsProvider)->setLocale(code);
}

} // namespace tsy::kit
