/*
 * Draws one journal entry as a card and sends the user's decision on an attempt to the engine. The
 * constructor lays out the whole card from its copy of the entry and adds buttons only if the
 * entry can be settled. A press on a resolution button calls resolveAttempt(), which keeps the
 * attempt's id in the shared settling set while the request runs. A card built for the same
 * attempt in that time finds the id there and starts with its buttons off. The set therefore
 * carries the state from one card to the next.
 */
#include "automation/journal_entry_card.h"

#include "automation/automation_actions.h"
#include "kit/actions/screen_action.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/rounded_frame.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tsy::automation {

// The coroutine takes copies of the id, the resolution and the shared pointer, so it needs neither
// the card nor the tab after the start. The settling pointer must not be null, as it is used
// without a test.
void resolveAttempt(QWidget *card, QWidget *host, cells::Container &container, QString id, QString resolution,
                    std::vector<QAbstractButton *> buttons, SettlingIds settling)
{
    QPointer<cells::Container> owner(&container);
    kit::ScreenAction action{.what = QStringLiteral("settle a journal attempt"), .buttons = std::move(buttons),
                             .snackbarHost = host, .invalidate = automationRefreshes()};
    action.successText = [] { return text::tx("Mis à jour", "Updated"); };
    kit::runScreenAction(card, container, std::move(action), [owner, id, resolution, settling]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        // Entered before the request is awaited, so that a card built during the wait already
        // finds the id.
        settling->insert(id);
        try {
            co_await resolveJournalAttempt(engine::requireEngineClientForScreen(*owner), id, resolution);
        } catch (...) {
            // The id must leave the set on failure too, or cards built later for this attempt
            // would start with dead buttons. Throwing again lets runScreenAction() see the failure
            // instead of a success.
            settling->remove(id);
            throw;
        }
        settling->remove(id);
    });
}

// Everything shown is fixed here from the entry and the current language. The class has no way to
// change the entry afterwards and registers no language callback, so new contents or another
// language need a new card.
JournalEntryCard::JournalEntryCard(cells::Container &container, JournalEntry entry, SettlingIds settling, QWidget *host,
                                   QWidget *parent)
    : QFrame(parent), container_(container), entry_(std::move(entry)), settling_(std::move(settling)), host_(host)
{
    setObjectName(QStringLiteral("journalEntry"));
    // Drawn by hand: a style sheet on each of thousands of cards costs a polish per card.
    kit::onThemeChanged(this, [this] { update(); });
    using namespace kit::layout;
    const text::AppLocalizations l = text::current();
    const bool actionable = entry_.actionable();
    // The glyph tells an attempt (send) from a change of status (sync); the colour tells whether
    // something is left to do. The warning colour comes through a function because it is not a
    // member of ColorScheme, unlike the quiet one.
    auto *icon = actionable
                     ? new kit::IconGlyph(entry_.isAttempt() ? kit::icons::send : kit::icons::sync, 20,
                                          [] { return kit::statusColorsOf().warning.foreground; })
                     : new kit::IconGlyph(entry_.isAttempt() ? kit::icons::send : kit::icons::sync, 20,
                                          &kit::ColorScheme::onSurfaceVariant);
    auto *title = kit::styledLabel(entry_.title, &kit::TextStyles::titleSmall);
    title->setObjectName(QStringLiteral("journalTitle"));
    // Limits the title to two lines and 2 pixels to spare, so a long one cannot stretch the card:
    // with a line spacing of 18 the limit is 38 pixels.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    auto *at = kit::styledLabel(kit::formatDateTime(l, entry_.at), &kit::TextStyles::bodySmall,
                                &kit::ColorScheme::onSurfaceVariant);
    auto *column = Column{Row{icon, Grow{title, 1}, at}.spacing(Gap::item)}.spacing(Gap::dense).padding({12, 12, 12, 12}).attachTo(this);

    // An attempt has a stage of its own; other entries are a move between two statuses, shown as
    // "from → to".
    const QString what = entry_.isAttempt() ? attemptStageText(l, entry_.stage)
                                            : journalStatusText(l, entry_.fromStatus) + QStringLiteral(" → ")
                                                  + journalStatusText(l, entry_.toStatus);
    auto *stage = kit::styledLabel(what, &kit::TextStyles::bodyMedium);
    stage->setObjectName(QStringLiteral("journalStage"));
    column->addWidget(stage);
    if (entry_.isAttempt() && entry_.recipient) {
        auto *recipient = kit::styledLabel(*entry_.recipient, &kit::TextStyles::bodyMedium);
        recipient->setObjectName(QStringLiteral("journalRecipient"));
        column->addWidget(recipient);
    }
    for (const QString &reason : entry_.reasons) {
        auto *line = kit::styledLabel(QStringLiteral("• ") + journalReasonText(l, reason), &kit::TextStyles::bodySmall);
        line->setObjectName(QStringLiteral("journalReason"));
        column->addWidget(line);
    }
    if (entry_.isAttempt() && entry_.stage == QLatin1String("smtp_accepted")) {
        auto *note = kit::styledLabel(l.pick("Le serveur d'envoi a accepté le message ; cela ne prouve pas qu'il a été lu "
                                             "ou reçu.",
                                             "The mail server accepted the message; this does not prove it was received "
                                             "or read."),
                                      &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        note->setObjectName(QStringLiteral("journalAcceptedNote"));
        column->addWidget(note);
    }
    // Without an id the attempt cannot be named to the engine: nothing to press.
    if (!entry_.settleable())
        return;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("journalActions"));
    auto *flow = new kit::FlowLayout(row, kit::Spacing::item, kit::Spacing::dense);
    flow->setContentsMargins(0, 0, 0, 0);
    // Added to the accessible names, since many cards carry buttons with the same words; a screen
    // reader then says which entry a button belongs to.
    const QString quoted = QStringLiteral(" '") + entry_.title + QStringLiteral("'");
    if (entry_.savedId) {
        auto *packet = kit::makeButton(kit::ButtonWeight::primary, kit::icons::folderOpen);
        packet->setObjectName(QStringLiteral("openPacket"));
        packet->setText(l.pick("Ouvrir le dossier", "Open the packet"));
        packet->setAccessibleName(packet->text() + quoted);
        // savedId is read at the press, not now. The button exists only if it is set, and entry_
        // does not change after construction.
        connect(packet, &QPushButton::clicked, this,
                [this] { kit::pushOver(container_, kit::locations::packet(*entry_.savedId)); });
        buttons_.push_back(packet);
        flow->addWidget(packet);
    }
    for (const Resolution &r : resolutions()) {
        const QString code = QString::fromLatin1(r.code);
        auto *button = kit::makeButton(code == QLatin1String("dismissed") ? kit::ButtonWeight::text : kit::ButtonWeight::secondary);
        button->setObjectName(QStringLiteral("resolve:") + code);
        button->setText(l.pick(r.french, r.english));
        button->setAccessibleName(button->text() + quoted);
        connect(button, &QPushButton::clicked, this, [this, code] {
            // Gathered at the press, when buttons_ is complete. A copy taken while connecting
            // would lack the buttons added later in this loop, and those would stay enabled during
            // the request.
            std::vector<QAbstractButton *> all(buttons_.begin(), buttons_.end());
            // The host is held by a guarded pointer; if it is gone, the card itself serves in its
            // place.
            resolveAttempt(this, host_ ? host_.data() : this, container_, entry_.id, code, all, settling_);
        });
        buttons_.push_back(button);
        flow->addWidget(button);
    }
    column->addSpacing(kit::Spacing::dense);
    column->addWidget(row);
    // Comes last because it acts on buttons_. If another card for this id has a request on its
    // way, this one starts disabled.
    setSettling(settling_ && settling_->contains(entry_.id));
}

// The colours are read at each painting, which is why the theme callback in the constructor needs
// only update().
void JournalEntryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const kit::ColorScheme &scheme = kit::currentTheme().scheme;
    kit::paintRoundedFrame(painter, rect(), 12, scheme.outlineVariant, scheme.surfaceContainerLowest);
}

void JournalEntryCard::setSettling(bool settling)
{
    for (auto *button : buttons_)
        button->setEnabled(!settling);
}

} // namespace tsy::automation
