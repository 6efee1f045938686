// The sync tests' set-up: the settings fixture signed in, the double's sync server, and
// the Sync tab opened with what it shows found by kind.
#pragma once

#include "engine_connection/api_exception.h"
#include "kit/errors/error_message.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "sync/sync_tab.h"

#include "settings_fixture.h"
#include "sync_store.h"
#include "testsupport.h"

namespace tsy::testing {

// The error catalogue's text for an engine refusal with this code.
inline QString catalogueText(const char *code)
{
    return kit::errorText(text::current(), std::make_exception_ptr(engine::ApiException(QString::fromLatin1(code), 400)));
}

// A request body as the double received it, as compact JSON text.
inline QString bodyText(const boost::json::value &body) { return QString::fromStdString(boost::json::serialize(body)); }

struct SyncFixture : SettingsFixture {
    enginedouble::SyncDouble &sync() { return server->data<enginedouble::SyncDouble>(); }
    sync::SyncTab *tab() { return page<sync::SyncTab>(); }
    // An account on the server, its address confirmed.
    void addSyncAccount(const QString &email, const QString &password)
    {
        enginedouble::SyncDouble::Account account;
        account.password = password;
        account.verified = true;
        sync().accounts[email] = account;
    }
    // This device linked to `email` (an account made when needed), paired or not.
    void linkDevice(bool paired, const QString &email = QStringLiteral("a@b.c"))
    {
        if (!sync().accounts.count(email))
            addSyncAccount(email, QStringLiteral("pw"));
        sync().linked = true;
        sync().paired = paired;
        sync().email = email;
        sync().serverUrl = QStringLiteral("https://sync.example");
    }
    // Signed in, on the Sync tab, its status shown.
    bool openSyncTab()
    {
        signIn();
        if (!show(kit::locations::settings(4)) || !tab())
            return false;
        return waitUntil([&] { return tab()->view()->shown() == kit::AsyncView::Shown::Data; }, kPatience);
    }
    template <class T>
    T *shown()
    {
        return tab() ? tab()->findChild<T *>() : nullptr;
    }
};

} // namespace tsy::testing
