#include "sources/source_row.h"

#include "kit/format/labelled.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/toggle_switch.h"
#include "opportunities/badge_chip.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tsy::sources {

namespace {
namespace glyphs {
constexpr kit::Icon link{0xe157};        // link
constexpr kit::Icon feed{0xe0e5};        // rss_feed
constexpr kit::Icon feedOff{0xe8f5};     // visibility_off
constexpr kit::Icon openLink{0xe89e};    // open_in_new
constexpr kit::Icon tune{0xe429};        // tune
constexpr kit::Icon remove{0xe872};      // delete
} // namespace glyphs

QToolButton *iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}
} // namespace

SourceRow::SourceRow(SourceRecord source, Actions actions, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("sourceRow"));
    const bool enabled = source_.enabled;
    const kit::Icon leading = source_.manualLink() ? glyphs::link : enabled ? glyphs::feed : glyphs::feedOff;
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
        link_ = iconButton(this);
        link_->setObjectName(QStringLiteral("officialLink"));
        connect(link_, &QToolButton::clicked, this, [this] { actions_.onOfficialLink(); });
        row->addWidget(link_);
    }
    if (!source_.manualLink()) {
        settings_ = iconButton(this);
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
        delete_ = iconButton(this);
        delete_->setObjectName(QStringLiteral("sourceDelete"));
        connect(delete_, &QToolButton::clicked, this, [this] { actions_.onDelete(); });
        row->addWidget(delete_);
    } else if (switch_) {
        // The place a custom source's Delete takes, so that every row's switch and settings
        // stand in one column.
        const std::unique_ptr<QToolButton> probe(iconButton(nullptr));
        row->addSpacing(row->spacing() + probe->sizeHint().width());
    }

    kit::onThemeChanged(this, [this] {
        const QColor primary = kit::currentTheme().scheme.primary;
        const QColor muted = kit::currentTheme().scheme.onSurfaceVariant;
        if (link_)
            link_->setIcon(kit::glyphIcon(glyphs::openLink, 20, primary));
        if (settings_)
            settings_->setIcon(kit::glyphIcon(glyphs::tune, 20, muted));
        if (delete_)
            delete_->setIcon(kit::glyphIcon(glyphs::remove, 20, kit::currentTheme().scheme.error));
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void SourceRow::applyTexts()
{
    const text::AppLocalizations l = text::current();
    text::setPlainText(subtitle_, sourceSubtitle(l, source_));
    const auto name = [](QToolButton *button, const QString &label) {
        if (!button)
            return;
        button->setToolTip(label);
        button->setAccessibleName(label);
    };
    name(link_, l.pick("Lien officiel", "Official link"));
    name(settings_, l.pick("Fréquence et catégories", "Frequency and categories"));
    name(delete_, l.pick("Supprimer", "Delete"));
    if (switch_)
        switch_->setAccessibleName(kit::labelled(l, {"Activer ou désactiver", "Turn on or off"}, source_.name));
    setAccessibleName(source_.name);
}

} // namespace tsy::sources
