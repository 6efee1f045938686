/*
 * Turns one source record into a list row whose controls depend on that record. The constructor
 * decides once which controls exist and leaves the pointers of the others null; applyTexts then
 * words those that exist, in the current language. Clicks leave through the Actions callbacks, and
 * the row never alters its record, so another state needs another row.
 */
#include "sources/source_row.h"

#include "kit/format/labelled.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "opportunities/badge_chip.h"
#include "platform/text/text.h"

#include <QToolButton>

#include <memory>

namespace tsy::sources {

namespace {

// The manual link is tested first, so such a source keeps the link icon even when it is disabled;
// only the colour, chosen separately, then shows its state.
kit::Icon leadingIcon(const SourceRecord &source)
{
    return source.manualLink() ? kit::icons::link : source.enabled ? kit::icons::rssFeed : kit::icons::visibilityOff;
}
} // namespace

// The base class is initialized before the members, so its arguments can still read `source`;
// after the move into source_, the body must use source_ instead. The callbacks are called
// unchecked, so each control shown needs its own: an empty std::function throws when called.
SourceRow::SourceRow(SourceRecord source, Actions actions, QWidget *parent)
    : kit::ListRow({.leading = new kit::IconGlyph(leadingIcon(source), 24,
                                                  source.enabled ? &kit::ColorScheme::primary : &kit::ColorScheme::outline),
                    .title = source.name,
                    .padding = kit::Padding::tile,
                    .titleAside = source.official ? new opportunities::BadgeChip(QStringLiteral("verified"), true) : nullptr},
                   parent),
      source_(std::move(source)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("sourceRow"));
    const bool enabled = source_.enabled;
    // The cast holds because the leading widget given to the base above is an IconGlyph.
    icon_ = static_cast<kit::IconGlyph *>(leading());
    titleLabel()->setObjectName(QStringLiteral("sourceName"));
    subtitleLabel()->setObjectName(QStringLiteral("sourceSubtitle"));
    // The badge was created inside the base's arguments, so it is looked up among the children;
    // the result is null when the source is not official.
    badge_ = findChild<opportunities::BadgeChip *>();
    if (source_.officialSearchUrl) {
        link_ = new kit::IconButton(kit::icons::openInNew, QString(), this);
        link_->setRole(&kit::ColorScheme::primary);
        link_->setObjectName(QStringLiteral("officialLink"));
        connect(link_, &QToolButton::clicked, this, [this] { actions_.onOfficialLink(); });
        addTrailing(link_);
    }
    if (!source_.manualLink()) {
        settings_ = new kit::IconButton(kit::icons::tune, QString(), this);
        settings_->setObjectName(QStringLiteral("sourceSettings"));
        connect(settings_, &QToolButton::clicked, this, [this] { actions_.onSettings(); });
        addTrailing(settings_);
        switch_ = new kit::ToggleSwitch(this);
        switch_->setObjectName(QStringLiteral("sourceEnabled"));
        switch_->setChecked(enabled);
        // The switch shows the engine's value: it moves once the list has been read again.
        connect(switch_, &QAbstractButton::clicked, this, [this](bool wanted) {
            // The button has already flipped itself when clicked arrives, so this puts it back.
            // Turning on a disabled source gives wanted = true: the switch returns to off and
            // onToggle(true) goes out. setChecked does not emit clicked, so the handler is not
            // entered again.
            switch_->setChecked(!wanted);
            actions_.onToggle(wanted);
        });
        addTrailing(switch_);
    }
    if (source_.custom) {
        delete_ = new kit::IconButton(kit::icons::remove, QString(), this);
        delete_->setRole(&kit::ColorScheme::error);
        delete_->setObjectName(QStringLiteral("sourceDelete"));
        connect(delete_, &QToolButton::clicked, this, [this] { actions_.onDelete(); });
        addTrailing(delete_);
    } else if (switch_) {
        // The place a custom source's Delete takes, kept empty, so that every row's switch and
        // settings stand in one column.
        auto *place = new kit::IconButton(kit::icons::remove, QString(), this);
        QSizePolicy keep = place->sizePolicy();
        // A layout gives no room to a hidden widget unless its size policy retains the size.
        keep.setRetainSizeWhenHidden(true);
        place->setSizePolicy(keep);
        place->hide();
        addTrailing(place);
    }

    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void SourceRow::applyTexts()
{
    const text::AppLocalizations l = text::current();
    setSubtitle(sourceSubtitle(l, source_));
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
