/*
 * Shows the online account's storage and two-factor state and runs the changes to them. Values of
 * onlineAccountProvider arrive in show, which keeps the last account in account_ and sets the
 * switch, the storage line and the error panel from it. The actions work the other way round: a
 * click opens a dialog, the answer goes to the engine through runSyncAction, and setTotp
 * invalidates the provider so that show hears of the result. Each dialog is a wait during which
 * the card may be destroyed, so the coroutines hold a QPointer and test it after each one.
 */
#include "sync/account_security_card.h"

#include "engine_connection/engine_client.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/setting_row.h"
#include "sync/sync_action.h"
#include "sync/sync_dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tsy::sync {

namespace {

// A function and not a constant, so that each use takes the language of that moment.
QString totpTitle() { return text::tx("Double authentification (TOTP)", "Two-factor authentication (TOTP)"); }
QString deleteText() { return text::tx("Supprimer le compte en ligne", "Delete the online account"); }

// Turns two-factor codes on or off; whatever the engine answered, the account is read again,
// so that the switch shows what the engine now holds.
QCoro::Task<> setTotp(std::shared_ptr<engine::EngineClient> client, cells::Container *container, bool on, QString code)
{
    // Holds the error so that the provider is invalidated on both paths; an error can mean that
    // the request took effect but its answer was lost. Rethrown at the end, it still reaches the
    // action that called.
    std::exception_ptr failure;
    try {
        if (on)
            co_await enableTotp(client, code);
        else
            co_await disableTotp(client, code);
    } catch (...) {
        failure = std::current_exception();
    }
    container->invalidate(onlineAccountProvider);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

AccountSecurityCard::AccountSecurityCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("AccountSecurityCard"));
    storage_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    storage_->setObjectName(QStringLiteral("syncStorage"));
    switch_ = new kit::ToggleSwitch(totpTitle());
    switch_->setObjectName(QStringLiteral("totpSwitch"));
    auto *totpRow = new settings::SettingRow({.trailing = switch_});
    delete_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::deleteForever);
    delete_->setObjectName(QStringLiteral("deleteOnlineAccount"));
    kit::themedStyleSheet(delete_, [](const kit::Theme &theme) {
        return QStringLiteral("QPushButton { color: %1; }").arg(theme.scheme.error.name());
    });
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    // Keeps a place between the storage line and the switch for the error panel, which show adds
    // and removes.
    auto *errorHolder = new QWidget;
    errorBox_ = new QVBoxLayout(errorHolder);
    errorBox_->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    Column{storage_, errorHolder, totpRow, divider, Align{delete_, Qt::AlignLeft}}.spacing(Gap::item).attachTo(body);
    card_ = new kit::SectionCard({.title = QStringLiteral(" "), .child = body});
    Column{card_}.attachTo(this);

    // The switch only asks; it moves when the account read again says what the engine holds.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
        // A checkable button has already flipped when clicked arrives, so it is put back first.
        // With codes off, a click gives checked = true, the switch returns to off and turnOn
        // starts. A cancelled dialog then has nothing to undo. The blocker keeps this reversal
        // from being signalled as a toggle.
        const QSignalBlocker block(switch_);
        switch_->setChecked(!checked);
        if (checked)
            turnOn();
        else
            turnOff();
    });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteAccount(); });
    cells::watch(this, container_, onlineAccountProvider, [this](const cells::AsyncValue<OnlineAccount> &value) { show(value); });
    // The storage line mixes words with formatted sizes, so it is composed again from account_
    // instead of waiting for another read.
    text::onLanguageChanged(this, [this, totpRow] {
        card_->setTitle(text::tx("Sécurité du compte en ligne", "Online account security"));
        totpRow->setTitle(totpTitle());
        totpRow->setText(text::tx("Un code de votre application d'authentification sera demandé à chaque connexion d'un appareil.",
                                  "A code from your authenticator app is asked whenever a device signs in."));
        delete_->setText(deleteText());
        if (account_)
            storage_->setText(text::tx("Espace utilisé : ", "Storage used: ") + kit::formatByteSize(text::current(), account_->bytesUsed)
                              + text::tx(" sur ", " of ") + kit::formatByteSize(text::current(), account_->quotaBytes));
    });
}

// Called for each state of the provider. Any earlier error panel goes first, so at most one is
// present.
void AccountSecurityCard::show(const cells::AsyncValue<OnlineAccount> &value)
{
    delete error_;
    error_ = nullptr;
    // Data replaces the account and a finished read without data clears it. A reload without data
    // matches neither branch, so the last known storage and switch position stay visible
    // meanwhile.
    if (value.hasData())
        account_ = value.value();
    else if (!value.isLoading())
        account_.reset();
    // Until the account is read the switch cannot say whether codes are on: it waits, off
    // and disabled; a failed read says so with Retry rather than showing codes as off.
    switch_->setEnabled(account_.has_value() && !value.isLoading());
    {
        // Setting the switch from a read is not a user's choice, so its toggle signal is held
        // back.
        const QSignalBlocker block(switch_);
        switch_->setChecked(account_ && account_->totpEnabled);
    }
    storage_->setVisible(account_.has_value());
    if (account_)
        storage_->setText(text::tx("Espace utilisé : ", "Storage used: ") + kit::formatByteSize(text::current(), account_->bytesUsed)
                          + text::tx(" sur ", " of ") + kit::formatByteSize(text::current(), account_->quotaBytes));
    // Tested apart from the data: a value that carries both an old account and an error shows the
    // account with the error panel under the storage line. While a retry is loading, no error is
    // shown.
    if (value.hasError() && !value.isLoading()) {
        cells::Container *container = &container_;
        // Retry just invalidates the provider; the outcome comes back through show like any other
        // value.
        error_ = new kit::ErrorState(value.error(), [container] { container->invalidate(onlineAccountProvider); });
        errorBox_->addWidget(error_);
    }
}

// Works in two requests with a dialog between them: the engine makes a secret, the user adds it to
// an app and types the code, and setTotp sends that code. Leaving the dialog ends it before the
// second request.
void AccountSecurityCard::turnOn()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("turn two-factor codes on"), [self, container]() -> QCoro::Task<> {
        // Lives in the coroutine's frame, outside the try block, because the dialog is given a
        // pointer to it and needs it until the answer comes.
        std::optional<TotpSetup> setup;
        try {
            // Inside the try block so that having no engine client is reported in the same
            // snackbar as a failed request.
            auto client = engine::requireEngineClientForScreen(*container);
            setup = co_await createTotpSetup(client);
        } catch (...) {
            if (self)
                kit::showErrorSnackbar(self, std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
        SyncCodeDialog::Options options{.title = totpTitle(),
                   .text = text::tx("Ajoutez ce secret dans votre application d'authentification, puis saisissez le code qu'elle affiche.",
                                    "Add this secret to your authenticator app, then type the code it shows."),
                   .field = SyncCodeDialog::Field::totpCode,
                   .fieldLabel = text::tx("Code à 6 chiffres", "6-digit code"),
                   .confirmLabel = text::tx("Activer", "Turn on"),
                   .maxWidth = 480,
                   .totp = &*setup};
        const auto code = co_await askSyncCode(self, std::move(options));
        if (!code || !self)
            co_return;
        // Spaces copied along with the code are dropped: " 123456 " is sent as "123456".
        const QString trimmed = code->trimmed();
        runSyncAction(self, *container,
                      {.what = QStringLiteral("turn two-factor codes on"),
                       .message = [] { return text::tx("Double authentification activée.", "Two-factor authentication on."); }},
                      [trimmed, container](auto client) { return setTotp(client, container, true, trimmed); });
    });
}

// Asks for proof before the request and leaves the switch alone; setTotp has the account read
// again, and that moves it.
void AccountSecurityCard::turnOff()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("turn two-factor codes off"), [self, container]() -> QCoro::Task<> {
        const QString title = totpTitle(), label = text::tx("Code à 6 chiffres", "6-digit code");
        const auto code = co_await askCodeOrPassword(self, title, label, true);
        if (!code || !self)
            co_return;
        // Unlike in turnOn the answer is not trimmed: it can be a password, where a space at
        // either end counts.
        const QString typed = *code;
        runSyncAction(self, *container, {.what = QStringLiteral("turn two-factor codes off")},
                      [typed, container](auto client) { return setTotp(client, container, false, typed); });
    });
}

void AccountSecurityCard::deleteAccount()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("delete the online account"), [self, container]() -> QCoro::Task<> {
        const QString title = deleteText(),
                      message = text::tx("Toutes vos données sont effacées du serveur. Les données de cet ordinateur sont conservées.",
                                         "All your data is erased from the server. The data on this computer is kept.");
        // The dialog is both the warning and the confirmation: no answer means no request.
        const auto password = co_await askCodeOrPassword(self, title, message);
        if (!password || !self)
            co_return;
        const QString typed = *password;
        // Success is announced by a function, so its text is chosen when the message is needed and
        // not when the request starts.
        runSyncAction(self, *container,
                      {.what = QStringLiteral("delete the online account"),
                       .message = [] {
                           return text::tx("Compte en ligne supprimé. Cet appareil est revenu en mode local.",
                                           "Online account deleted. This device is back to local mode.");
                       }},
                      [typed](auto client) { return deleteOnlineAccount(client, typed); });
    });
}

} // namespace tsy::sync
