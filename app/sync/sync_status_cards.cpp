/*
 * Shows a linked device's sync state and offers the actions on it: sync, unlink and, before
 * pairing, check the pairing. The first card keeps the status it was built with and the second
 * keeps only the pairing code, so neither follows later changes by itself. Their buttons hand a
 * client call to runSyncAction; unlinking first waits for a confirmation, during which the card
 * may disappear. Titles, captions and formatted values are written in the language callbacks,
 * while the code itself is set once because it reads the same in both languages.
 */
#include "sync/sync_status_cards.h"

#include "kit/dialogs/dialogs.h"
#include "kit/format/count_text.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/widgets/buttons.h"
#include "kit/format/labelled.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "sync/sync_action.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tsy::sync {

QString pendingChangesText(std::int64_t count)
{
    // Each pair is French then English. Only the last pair holds %1, since the wordings for none
    // and for one already say the number.
    return kit::countText(count, {"Aucune modification en attente", "No pending change"},
                          {"1 modification en attente d'envoi", "1 change waiting to be sent"},
                          {"%1 modifications en attente d'envoi", "%1 changes waiting to be sent"});
}

namespace {

// Shared by the button and the confirmation it opens, so the two cannot drift apart in wording.
QString unlinkText() { return text::tx("Délier cet appareil", "Unlink this device"); }

} // namespace

SyncStatusCard::SyncStatusCard(cells::Container &container, SyncStatus status, QWidget *parent)
    : QWidget(parent), container_(container), status_(std::move(status))
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("SyncStatusCard"));
    syncNow_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::sync);
    syncNow_->setObjectName(QStringLiteral("syncNow"));
    // Set once from the status given to the constructor. Nothing in this card enables the button
    // later, so a device that becomes paired needs a new card.
    syncNow_->setEnabled(status_.paired);
    server_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    lastSync_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    pending_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    unlink_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::link);
    unlink_->setObjectName(QStringLiteral("syncUnlink"));
    auto *body = new QWidget;
    Column{server_, lastSync_, pending_, Gap::dense, Align{unlink_, Qt::AlignLeft}}.spacing(Gap::item).attachTo(body);
    // The blank title is a placeholder until the language callback below sets the real one.
    card_ = new kit::SectionCard({.title = QStringLiteral(" "), .child = body, .trailing = syncNow_});
    Column{card_}.attachTo(this);

    connect(syncNow_, &QPushButton::clicked, this, [this] {
        // The message is a function rather than a ready text, so the language is read when it is
        // called and not at the click.
        runSyncAction(this, container_,
                      {.what = QStringLiteral("sync now"), .buttons = {syncNow_},
                       .message = [] { return text::tx("Synchronisation terminée.", "Sync complete."); }},
                      [](auto client) { return runSyncNow(client); });
    });
    connect(unlink_, &QPushButton::clicked, this, [this] { unlinkDevice(); });

    // The labels and buttons above are made without text and get it only here. A new text added to
    // this card belongs in this callback, or it will keep its old language after a switch.
    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        card_->setTitle(text::tx("Synchronisation chiffrée", "Encrypted sync"));
        card_->setSubtitle(text::tx("Mode actuel : synchronisé, chiffré de bout en bout (",
                             "Current mode: synced, end-to-end encrypted (")
                    + status_.email + QLatin1Char(')'));
        syncNow_->setText(text::tx("Synchroniser", "Sync now"));
        // A QLabel guesses by default whether its text is rich text. The address comes from the
        // status, so it goes through setPlainText instead of setText.
        text::setPlainText(server_, text::tx("Adresse du serveur", "Server address") + QStringLiteral(" : ") + kit::isolate(status_.serverUrl));
        lastSync_->setText(text::tx("Dernière synchronisation : ", "Last sync: ") + kit::formatDateTime(l, status_.lastPullAt));
        pending_->setText(pendingChangesText(status_.pendingChanges));
        unlink_->setText(unlinkText());
    });
}

void SyncStatusCard::unlinkDevice()
{
    // The coroutine takes a guarded pointer and the container's address instead of this, because
    // the card can be destroyed while the confirmation is open. The container must outlive that
    // wait.
    QPointer<SyncStatusCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("unlink this device"), [self, container]() -> QCoro::Task<> {
        // Built before the co_await: g++ 12 mishandles temporaries inside it.
        const QString title = unlinkText(),
                      message = text::tx("La synchronisation s'arrête sur cet appareil. Ses données restent disponibles en local.",
                                         "Sync stops on this device. Its data stays available locally.");
        const bool confirmed = co_await kit::confirmAction(self, title, message, title);
        // A refusal and a vanished card both end here with nothing sent. The test on self has to
        // come before self->unlink_ is read below.
        if (!confirmed || !self)
            co_return;
        runSyncAction(self, *container, {.what = QStringLiteral("unlink this device"), .buttons = {self->unlink_}},
                      [](auto client) { return sync::unlinkDevice(client); });
    });
}

PairingCard::PairingCard(cells::Container &container, SyncStatus status, QWidget *parent)
    : QWidget(parent), codeText_(status.deviceCode)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("PairingCard"));
    // The digits do not depend on the language, so the label is filled here and left out of the
    // callback below.
    code_ = kit::styledLabel(status.deviceCode, &kit::TextStyles::displaySmall);
    code_->setObjectName(QStringLiteral("pairingCode"));
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // font() gives a copy, so the weight and the two pixels between characters take effect only
    // through the setFont call that follows.
    QFont font = code_->font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code_->setFont(font);
    copy_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::contentCopy);
    copy_->setObjectName(QStringLiteral("copyPairingCode"));
    // With no code in the status there is nothing to copy, and a click would replace the user's
    // clipboard with an empty text.
    copy_->setEnabled(!codeText_.isEmpty());
    check_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::verifiedUser);
    check_->setObjectName(QStringLiteral("checkPairing"));
    auto *body = new QWidget;
    Column{Row{code_, Gap::field, copy_, Stretch{}}, Align{check_, Qt::AlignLeft}}.spacing(Gap::field).attachTo(body);
    card_ = new kit::SectionCard({.title = QStringLiteral(" "), .child = body});
    Column{card_}.attachTo(this);
    // This class has no container member, so the handler captures the address; the container must
    // live as long as the card.
    cells::Container *c = &container;
    connect(check_, &QPushButton::clicked, this, [this, c] {
        // Checking the pairing is an ordinary sync: it makes the same runSyncNow call as the
        // status card's button, which stays disabled until the device is paired.
        runSyncAction(this, *c, {.what = QStringLiteral("check the pairing"), .buttons = {check_}},
                      [](auto client) { return runSyncNow(client); });
    });
    // The code is typed on another device: copied, it can travel by a message to oneself.
    connect(copy_, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(codeText_);
        kit::showMessageSnackbar(this, text::tx("Code de couplage copié", "Pairing code copied"));
    });
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Couplage en attente", "Pairing pending"));
        card_->setSubtitle(text::tx("Sur un appareil déjà couplé, ouvrez Paramètres > Synchronisation > Appareils, choisissez "
                             "cet appareil et saisissez ce code.",
                             "On a paired device, open Settings > Sync > Devices, pick this device and type this code."));
        // A name that replaced the label's text would hide the digits from readers: they get both.
        code_->setAccessibleName(kit::labelled({"Code de couplage", "Pairing code"}, codeText_));
        // The visible text is short because the code stands beside it; the accessible name says
        // what is copied, for readers that meet the button alone.
        copy_->setText(text::tx("Copier", "Copy"));
        copy_->setAccessibleName(text::tx("Copier le code de couplage", "Copy the pairing code"));
        check_->setText(text::tx("Vérifier le couplage", "Check pairing"));
    });
}

} // namespace tsy::sync
