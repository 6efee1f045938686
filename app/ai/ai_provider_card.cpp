/*
 * Shows one AI provider as a row and turns each press on its controls into a call to the matching
 * function in Actions; the row changes no provider data itself. It keeps its own copy of the
 * record, so new values are shown by building a new card. The constructor creates the controls
 * without words, then applyTexts fills them in the current language, while a theme callback draws
 * the menu icons. All five functions must be set, since they are called without a test and an
 * empty std::function throws.
 */
#include "ai/ai_provider_card.h"

#include "kit/widgets/card.h"
#include "kit/format/labelled.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QMenu>

namespace tsy::ai {

namespace {

// The shape tells where the provider runs and the colour whether it is enabled. The colour is
// passed as a member of the scheme, not as a fixed value, so it names a role that each theme can
// fill.
kit::IconGlyph *providerGlyph(const AiProviderRecord &p)
{
    return new kit::IconGlyph(p.isLocal ? kit::icons::computer : kit::icons::cloudQueue, 22,
                              p.enabled ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant);
}

} // namespace

// The base row is initialised first and reads the record before it is moved into provider_. From
// there on the body must use provider_, as the parameter has been emptied.
AiProviderCard::AiProviderCard(AiProviderRecord provider, bool isFirst, bool isLast, Actions actions, QWidget *parent)
    : kit::ListRow({.leading = providerGlyph(provider), .title = provider.displayName, .padding = kit::Padding::tile}, parent),
      provider_(std::move(provider)), isFirst_(isFirst), isLast_(isLast), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("aiProviderCard"));
    kit::markCard(this);
    up_ = new kit::IconButton(kit::icons::arrowUpward, QString());
    up_->setObjectName(QStringLiteral("aiProviderUp"));
    down_ = new kit::IconButton(kit::icons::arrowDownward, QString());
    down_->setObjectName(QStringLiteral("aiProviderDown"));
    switch_ = new kit::ToggleSwitch;
    switch_->setObjectName(QStringLiteral("aiProviderEnabled"));
    switch_->setChecked(provider_.enabled);
    more_ = new kit::IconButton(kit::icons::moreVert, QString());
    more_->setObjectName(QStringLiteral("aiProviderMenu"));
    more_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more_);
    test_ = menu->addAction(QString());
    // The data strings identify the three entries independently of their texts, which change with
    // the language.
    test_->setData(QStringLiteral("test"));
    edit_ = menu->addAction(QString());
    edit_->setData(QStringLiteral("edit"));
    delete_ = menu->addAction(QString());
    delete_->setData(QStringLiteral("delete"));
    more_->setMenu(menu);
    // These icons are drawn in a concrete colour, so they have to be made again when the theme
    // changes.
    kit::onThemeChanged(more_, [this] {
        const kit::ColorScheme &scheme = kit::currentTheme().scheme;
        test_->setIcon(kit::glyphIcon(kit::icons::playArrow, 18, scheme.onSurfaceVariant));
        edit_->setIcon(kit::glyphIcon(kit::icons::edit, 18, scheme.onSurfaceVariant));
        delete_->setIcon(kit::glyphIcon(kit::icons::remove, 18, scheme.error));
    });
    // The list names QWidget * because the controls have different pointer types, from which a
    // plain braced list could not deduce one. Its order is the order in which they join the row.
    for (QWidget *control : std::initializer_list<QWidget *>{up_, down_, switch_, more_})
        addTrailing(control);
    setArrowsEnabled(true);

    connect(up_, &QAbstractButton::clicked, this, [this] { actions_.onMove(-1); });
    connect(down_, &QAbstractButton::clicked, this, [this] { actions_.onMove(+1); });
    // Qt has already flipped the switch when clicked arrives, so it is put back before the request
    // goes out. With the switch on, a press gives wanted = false: the switch returns to on and
    // onToggle(false) is called. setChecked does not emit clicked, so this cannot call itself
    // again.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool wanted) {
        switch_->setChecked(!wanted);
        actions_.onToggle(wanted);
    });
    connect(test_, &QAction::triggered, this, [this] { actions_.onTest(); });
    connect(edit_, &QAction::triggered, this, [this] { actions_.onEdit(); });
    connect(delete_, &QAction::triggered, this, [this] { actions_.onDelete(); });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// The position in the list limits what the caller may enable: the first row keeps its up arrow off
// and the last its down arrow. A sole provider is both, so neither arrow can be pressed.
void AiProviderCard::setArrowsEnabled(bool enabled)
{
    up_->setEnabled(enabled && !isFirst_);
    down_->setEnabled(enabled && !isLast_);
}

void AiProviderCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    // The subtitle contains translated words and is built again for each language; the title is
    // the provider's own name and stays as the constructor set it.
    setSubtitle(aiProviderSubtitle(l, provider_));
    const QString &name = provider_.displayName;
    // The tooltip is the bare action; the name says which provider, as every row has the same.
    up_->setName(l.pick("Monter « %1 » dans l'ordre de repli", "Move '%1' up the fallback order").arg(name));
    up_->setToolTip(text::plainToolTip(l.pick("Monter dans l'ordre de repli", "Move up the fallback order")));
    down_->setName(l.pick("Descendre « %1 » dans l'ordre de repli", "Move '%1' down the fallback order").arg(name));
    down_->setToolTip(text::plainToolTip(l.pick("Descendre dans l'ordre de repli", "Move down the fallback order")));
    switch_->setAccessibleName(l.pick("Activer ou désactiver : ", "Turn on or off: ") + name);
    more_->setName(l.pick("Actions de « %1 »", "Actions for '%1'").arg(name));
    more_->setToolTip(text::plainToolTip(l.pick("Plus d'actions", "More actions")));
    test_->setText(l.pick("Tester", "Test"));
    edit_->setText(l.pick("Modifier", "Edit"));
    delete_->setText(l.pick("Supprimer", "Delete"));
}

} // namespace tsy::ai
