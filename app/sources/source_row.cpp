#include "sources/source_row.h"

#include "kit/format/labelled.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "opportunities/badge_chip.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::sources {

namespace {

} // namespace

SourceRow::SourceRow(SourceRecord source, Actions actions, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("sourceRow"));
    const bool enabled = source_.enabled;
    const kit::Icon leading = source_.manualLink() ? kit::icons::link : enabled ? kit::icons::rssFeed : kit::icons::visibilityOff;
    icon_ = new kit::IconGlyph(leading, 24, enabled ? &kit::ColorScheme::primary : &kit::ColorScheme::outline, this);
    title_ = kit::styledLabel(source_.name, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, this);
    title_->setObjectName(QStringLiteral("sourceName"));
    subtitle_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    subtitle_->setObjectName(QStringLiteral("sourceSubtitle"));
    subtitle_->setWordWrap(true);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(kit::Spacing::dense);
    titleRow->addWidget(title_);
    if (source_.official) {
        badge_ = new opportunities::BadgeChip(QStringLiteral("verified"), true, this);
        titleRow->addWidget(badge_);
    }
    titleRow->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::Spacing::hairline);
    texts->addLayout(titleRow);
    texts->addWidget(subtitle_);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Padding::tile);
    row->setSpacing(kit::Spacing::field);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    if (source_.officialSearchUrl) {
        link_ = new kit::IconButton(kit::icons::openInNew, QString(), this);
        link_->setRole(&kit::ColorScheme::primary);
        link_->setObjectName(QStringLiteral("officialLink"));
        connect(link_, &QToolButton::clicked, this, [this] { actions_.onOfficialLink(); });
        row->addWidget(link_);
    }
    if (!source_.manualLink()) {
        settings_ = new kit::IconButton(kit::icons::tune, QString(), this);
        settings_->setObjectName(QStringLiteral("sourceSettings"));
        connect(settings_, &QToolButton::clicked, this, [this] { actions_.onSettings(); });
        row->addWidget(settings_);
        switch_ = new kit::ToggleSwitch(this);
        switch_->setObjectName(QStringLiteral("sourceEnabled"));
        switch_->setChecked(enabled);
        // The switch shows the engine's value: it moves once the list has been read again.
        connect(switch_, &QAbstractButton::clicked, this, [this](bool wanted) {
            switch_->setChecked(!wanted);
            actions_.onToggle(wanted);
        });
        row->addWidget(switch_);
    }
    if (source_.custom) {
        delete_ = new kit::IconButton(kit::icons::remove, QString(), this);
        delete_->setRole(&kit::ColorScheme::error);
        delete_->setObjectName(QStringLiteral("sourceDelete"));
        connect(delete_, &QToolButton::clicked, this, [this] { actions_.onDelete(); });
        row->addWidget(delete_);
    }

    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void SourceRow::applyTexts()
{
    const text::AppLocalizations l = text::current();
    text::setPlainText(subtitle_, sourceSubtitle(l, source_));
    const auto name = [](kit::IconButton *button, const QString &label) {
        if (button)
            button->setName(label);
    };
    name(link_, l.pick("Lien officiel", "Official link"));
    name(settings_, l.pick("Fréquence et catégories", "Frequency and categories"));
    name(delete_, l.pick("Supprimer", "Delete"));
    if (switch_)
        switch_->setAccessibleName(kit::labelled(l, {"Activer ou désactiver", "Turn on or off"}, source_.name));
    setAccessibleName(source_.name);
}

} // namespace tsy::sources
