// The Sync tab against the engine double's sync server: the online account panel's
// modes, what it sends and when its buttons can be pressed, the linked cards and their
// texts in both languages, and what is read again after an action, even once the tab is left.
#include "sync/online_account_panel.h"
#include "sync/sync_status_cards.h"
#include "sync/sync_tab.h"

#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/frames.h"
#include "settings/settings_screen.h"

#include "a11y_probe.h"
#include "double_control.h"
#include "sync_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace tsy;
using namespace tsy::sync;
using tsy::testing::SyncFixture;
using tsy::testing::bodyText;
using tsy::testing::catalogueText;
using tsy::testing::waitUntil;
namespace bj = boost::json;

class TestSyncTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SyncFixture> f;

    OnlineAccountPanel *panel() { return f->shown<OnlineAccountPanel>(); }
    void type(kit::TextField *field, const QString &text) { field->lineEdit()->setText(text); }
    void fillLink(const QString &server, const QString &email, const QString &password, const QString &totp = {})
    {
        type(panel()->serverField(), server);
        type(panel()->emailField(), email);
        type(panel()->passwordField(), password);
        type(panel()->totpField(), totp);
    }
    // The texts of the visible buttons of the panel's form, in order.
    QStringList visibleButtons()
    {
        QStringList texts;
        for (auto *b : panel()->formCard()->findChildren<QPushButton *>())
            if (b->isVisibleTo(panel()) && !b->text().isEmpty())
                texts << b->text();
        return texts;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<SyncFixture>(); }
    void cleanup() { f.reset(); }

    // Spaces around the address and the e-mail are not sent, the password goes as typed,
    // a two-factor field of spaces sends no code; then the status and the sign-in state
    // are read again, the message shows and the tab shows the linked device waiting for
    // its pairing: Sync now off, the code shown, no other card.
    void linkSendsWhatWasTypedAndShowsTheLinkedDevice()
    {
        f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral(" pw "));
        QVERIFY(f->openSyncTab());
        QVERIFY(panel());
        fillLink(QStringLiteral("  https://s.example "), QStringLiteral(" a@b.c "), QStringLiteral(" pw "), QStringLiteral("   "));
        const int statusReads = f->count("GET", QStringLiteral("/sync/status"));
        const int authReads = f->count("GET", QStringLiteral("/auth/status"));
        f->click(panel()->linkButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Device linked to the online account.")); }, SyncFixture::kPatience));
        const auto bodies = f->bodies("POST", QStringLiteral("/sync/account/link"));
        QCOMPARE(bodies.size(), std::size_t(1));
        QCOMPARE(bodyText(bodies.front()), QStringLiteral("{\"server_url\":\"https://s.example\",\"email\":\"a@b.c\",\"password\":\" pw \"}"));
        // The message waits for the sign-in state's read only; the status read beside it may reach the double later.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/sync/status")) > statusReads; }, SyncFixture::kPatience));
        QVERIFY(f->count("GET", QStringLiteral("/auth/status")) > authReads);

        QVERIFY(waitUntil([&] { return f->shown<SyncStatusCard>() != nullptr; }, SyncFixture::kPatience));
        auto *card = f->shown<SyncStatusCard>();
        QVERIFY(!card->syncNowButton()->isEnabled());
        auto *pairing = f->shown<PairingCard>();
        QVERIFY(pairing);
        QCOMPARE(pairing->codeLabel()->text(), f->sync().deviceCode);
        QCOMPARE(pairing->codeLabel()->accessibleName(), QStringLiteral("Pairing code: ") + f->sync().deviceCode);
        QVERIFY(!panel());
        QCOMPARE(f->tab()->findChildren<kit::SectionCard *>().size(), 2);
    }

    // What is typed in the account form outlives an engine restart (the signed-in frame and its
    // pages built again), offered again with the notice; the password and the two-factor code
    // are never kept. Once the device is linked, nothing of it is kept.
    void accountFormOutlivesAnEngineRestart()
    {
        f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"));
        QVERIFY(f->openSyncTab());
        const std::vector<std::pair<kit::TextField *, QString>> typed{{panel()->serverField(), QStringLiteral("https://s.example")},
                                                                       {panel()->emailField(), QStringLiteral("a@b.c")},
                                                                       {panel()->passwordField(), QStringLiteral("pw")},
                                                                       {panel()->totpField(), QStringLiteral("123456")}};
        for (const auto &[field, text] : typed) {
            field->lineEdit()->setFocus();
            QTest::keyClicks(field->lineEdit(), text);
        }
        auto texts = f->container->read(kit::unsentTextsProvider);
        QCOMPARE(texts->size(), std::size_t(2));
        f->engineGone();
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::startup(); }, SyncFixture::kPatience));
        f->engineBackAndSignIn();
        QVERIFY(f->show(kit::locations::settings(4)));
        QVERIFY(waitUntil([&] { return f->tab() && f->tab()->view()->shown() == kit::AsyncView::Shown::Data && panel(); },
                          SyncFixture::kPatience));
        for (kit::TextField *field : {panel()->serverField(), panel()->emailField()}) {
            auto *notice = field->findChild<kit::RestoredTextNotice *>();
            QVERIFY(notice);
            QVERIFY(notice->isVisible());
        }
        QCOMPARE(panel()->serverField()->text(), QStringLiteral("https://s.example"));
        QCOMPARE(panel()->emailField()->text(), QStringLiteral("a@b.c"));
        QVERIFY(panel()->passwordField()->text().isEmpty());
        QVERIFY(panel()->totpField()->text().isEmpty());
        const auto kept = kit::keptTextFields(panel());
        QCOMPARE(kept.size(), std::size_t(2));

        type(panel()->passwordField(), QStringLiteral("pw"));
        f->click(panel()->linkButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Device linked to the online account.")); }, SyncFixture::kPatience));
        QVERIFY(texts->empty());
    }

    // An action pressed from the keyboard leaves the focus on its button, or in its place
    // once the tab is built again: never the sidebar, the settings' tabs or Unlink.
    void theFocusStaysWhereTheActionStarted_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("focused"); // the object name of the control or its field; empty: anywhere in the tab
        QTest::newRow("sync now") << "sync now" << "syncNow";
        QTest::newRow("link") << "link" << QString();
        QTest::newRow("create the online account: the code's field") << "create" << "syncCodeField";
    }
    void theFocusStaysWhereTheActionStarted()
    {
        QFETCH(QString, action);
        QFETCH(QString, focused);
        if (action == QLatin1String("sync now"))
            f->linkDevice(true);
        else
            f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"));
        QVERIFY(f->openSyncTab());
        f->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->window));
        QPushButton *pressed = nullptr;
        if (action == QLatin1String("sync now")) {
            QVERIFY(waitUntil([&] { return f->shown<SyncStatusCard>() != nullptr; }, SyncFixture::kPatience));
            pressed = f->shown<SyncStatusCard>()->syncNowButton();
        } else if (action == QLatin1String("link")) {
            fillLink(QStringLiteral("https://s.example"), QStringLiteral("a@b.c"), QStringLiteral("pw"));
            pressed = panel()->linkButton();
        } else {
            f->click(panel()->toCreateButton());
            type(panel()->serverField(), QStringLiteral("https://s.example"));
            type(panel()->emailField(), QStringLiteral("new@b.c"));
            type(panel()->passwordField(), QStringLiteral("pass word"));
            pressed = panel()->registerButton();
        }
        QTRY_VERIFY(pressed->isEnabled());
        pressed->setFocus(Qt::TabFocusReason);
        const int reads = f->count("GET", QStringLiteral("/auth/status"));
        QTest::keyClick(pressed, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/auth/status")) > reads || (panel() && panel()->mode() == OnlineAccountPanel::Mode::verify); },
                          SyncFixture::kPatience));
        const auto where = [] {
            QWidget *w = QApplication::focusWidget();
            return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName() : QStringLiteral("none");
        };
        const auto onIt = [&] {
            QWidget *w = QApplication::focusWidget();
            if (!w || !f->tab()->isAncestorOf(w) || !w->isVisible())
                return false;
            for (QWidget *p = w; !focused.isEmpty() && p && p != f->tab(); p = p->parentWidget())
                if (p->objectName() == focused)
                    return true;
            return focused.isEmpty();
        };
        QTRY_VERIFY2(onIt(), qPrintable(where()));
        // Still there once the reads it started are in.
        QTest::qWait(150);
        QVERIFY2(onIt(), qPrintable(where()));
    }

    // The filled buttons wait for an address and an e-mail that are not blank.
    void readyNeedsAnAddressAndAnEmail_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("ready");
        QTest::newRow("both") << "https://s" << "a@b.c" << true;
        QTest::newRow("address of spaces") << "   " << "a@b.c" << false;
        QTest::newRow("e-mail of spaces") << "https://s" << "  " << false;
        QTest::newRow("nothing") << "" << "" << false;
    }
    void readyNeedsAnAddressAndAnEmail()
    {
        QFETCH(QString, server);
        QFETCH(QString, email);
        QFETCH(bool, ready);
        QVERIFY(f->openSyncTab());
        fillLink(server, email, QStringLiteral("x"));
        QCOMPARE(panel()->linkButton()->isEnabled(), ready);
        f->click(panel()->toCreateButton());
        QCOMPARE(panel()->registerButton()->isEnabled(), ready);
        f->click(panel()->backButton());
        f->click(panel()->forgotButton());
        QCOMPARE(panel()->sendCodeButton()->isEnabled(), ready);
        // Resetting never waits for the fields: only the engine judges the code.
        QVERIFY(panel()->resetButton()->isEnabled());
    }

    // While a call runs, only the text buttons can be pressed.
    void busyLeavesOnlyTheTextButtons()
    {
        QVERIFY(f->openSyncTab());
        f->server->setDelay("POST", QStringLiteral("/api/v1/sync/account/password-reset/request"), std::chrono::milliseconds(800));
        fillLink(QStringLiteral("https://s"), QStringLiteral("a@b.c"), {});
        f->click(panel()->forgotButton());
        f->click(panel()->sendCodeButton());
        QVERIFY(waitUntil([&] { return panel()->busy(); }, SyncFixture::kPatience));
        QVERIFY(!panel()->sendCodeButton()->isEnabled());
        QVERIFY(!panel()->resetButton()->isEnabled());
        QVERIFY(panel()->backButton()->isEnabled());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("If an account exists, a code was sent by e-mail.")); },
                          SyncFixture::kPatience));
        QVERIFY(!panel()->busy());
        QVERIFY(panel()->sendCodeButton()->isEnabled());
        QCOMPARE(panel()->mode(), OnlineAccountPanel::Mode::reset);
    }

    // Create → confirm mode with the e-mail hidden; confirming sends /verify then /link
    // with the creation's e-mail; a failing link shows the catalogue's text and stays in
    // confirm mode, and pressing again makes both calls again.
    void createConfirmAndLink()
    {
        QVERIFY(f->openSyncTab());
        f->click(panel()->toCreateButton());
        QCOMPARE(panel()->formCard()->titleLabel()->text(), QStringLiteral("Create an online account"));
        type(panel()->serverField(), QStringLiteral("https://s.example"));
        type(panel()->emailField(), QStringLiteral(" new@b.c "));
        type(panel()->passwordField(), QStringLiteral("pass word"));
        f->click(panel()->registerButton());
        QVERIFY(waitUntil([&] { return panel()->mode() == OnlineAccountPanel::Mode::verify; }, SyncFixture::kPatience));
        QVERIFY(!panel()->emailField()->isVisibleTo(panel()));
        QVERIFY(panel()->codeField()->isVisibleTo(panel()));
        QCOMPARE(visibleButtons(), (QStringList{"Resend the code", "Confirm and link this device"}));

        type(panel()->codeField(), f->sync().accounts[QStringLiteral("new@b.c")].emailCode);
        testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/sync/account/link"), 502,
                          QStringLiteral("sync_unreachable"));
        f->click(panel()->verifyButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(catalogueText("sync_unreachable"), kit::Snackbar::Kind::Error); },
                          SyncFixture::kPatience));
        QCOMPARE(f->count("POST", QStringLiteral("/sync/account/verify")), 1);
        QCOMPARE(f->count("POST", QStringLiteral("/sync/account/link")), 1);
        QCOMPARE(panel()->mode(), OnlineAccountPanel::Mode::verify);
        QVERIFY(waitUntil([&] { return !panel()->busy(); }, SyncFixture::kPatience));

        // The code was used: the engine now refuses it, and the panel says so and stays.
        f->click(panel()->verifyButton());
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/account/verify")) == 2; }, SyncFixture::kPatience));
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Invalid or expired code."), kit::Snackbar::Kind::Error); },
                          SyncFixture::kPatience));
        QCOMPARE(panel()->mode(), OnlineAccountPanel::Mode::verify);

        // With the server's verification kept, the next press links.
        f->sync().accounts[QStringLiteral("new@b.c")].emailCode = QStringLiteral("424242");
        type(panel()->codeField(), QStringLiteral(" 424242 "));
        f->click(panel()->verifyButton());
        QVERIFY(waitUntil([&] { return f->shown<SyncStatusCard>() != nullptr; }, SyncFixture::kPatience));
        const auto links = f->bodies("POST", QStringLiteral("/sync/account/link"));
        QCOMPARE(links.size(), std::size_t(2));
        QCOMPARE(bodyText(links.back()), QStringLiteral("{\"server_url\":\"https://s.example\",\"email\":\"new@b.c\",\"password\":\"pass word\"}"));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/sync/account/verify")).back()),
                 QStringLiteral("{\"server_url\":\"https://s.example\",\"code\":\"424242\"}"));
    }

    // A reset sends the code and the new password typed in the same field, then the
    // panel goes back to the sign-in mode.
    void resetReturnsToSignIn()
    {
        f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral("old"));
        f->sync().accounts[QStringLiteral("a@b.c")].resetCode = QStringLiteral("777777");
        QVERIFY(f->openSyncTab());
        fillLink(QStringLiteral("https://s.example"), QStringLiteral("a@b.c"), QStringLiteral(" new "));
        f->click(panel()->forgotButton());
        QCOMPARE(panel()->passwordField()->text(), QStringLiteral(" new "));
        QCOMPARE(panel()->passwordField()->label()->text(), QStringLiteral("New password"));
        type(panel()->codeField(), QStringLiteral("777777"));
        f->click(panel()->resetButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Password changed. Sign in again.")); }, SyncFixture::kPatience));
        QCOMPARE(panel()->mode(), OnlineAccountPanel::Mode::link);
        QCOMPARE(f->sync().accounts[QStringLiteral("a@b.c")].password, QStringLiteral(" new "));
        QCOMPARE(visibleButtons(), (QStringList{"Forgot password", "Create an online account", "Sign in and link this device"}));
    }

    // The status card's lines in both languages.
    void statusLines_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QString>("lastSync");
        const char *linked = "\"linked\":true,\"paired\":true,\"email\":\"a@b.c\",\"server_url\":\"https://s\"";
        QTest::newRow("missing, en") << QStringLiteral("{%1}").arg(linked) << "en" << "No pending change" << "Last sync: —";
        QTest::newRow("missing, fr") << QStringLiteral("{%1}").arg(linked) << "fr" << "Aucune modification en attente"
                                     << "Dernière synchronisation : —";
        QTest::newRow("0, en") << QStringLiteral("{%1,\"pending_changes\":0}").arg(linked) << "en" << "No pending change" << "Last sync: —";
        QTest::newRow("1, en") << QStringLiteral("{%1,\"pending_changes\":1}").arg(linked) << "en"
                               << "1 change waiting to be sent" << "Last sync: —";
        QTest::newRow("1, fr") << QStringLiteral("{%1,\"pending_changes\":1}").arg(linked) << "fr"
                               << "1 modification en attente d'envoi" << "Dernière synchronisation : —";
        QTest::newRow("7, en") << QStringLiteral("{%1,\"pending_changes\":7}").arg(linked) << "en"
                               << "7 changes waiting to be sent" << "Last sync: —";
        QTest::newRow("7, fr") << QStringLiteral("{%1,\"pending_changes\":7}").arg(linked) << "fr"
                               << "7 modifications en attente d'envoi" << "Dernière synchronisation : —";
    }
    void statusLines()
    {
        QFETCH(QString, status);
        QFETCH(QString, language);
        QFETCH(QString, pending);
        QFETCH(QString, lastSync);
        f->linkDevice(true);
        f->sync().statusAnswer = bj::parse(status.toStdString()).as_object();
        QVERIFY(f->openSyncTab());
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        auto *card = f->shown<SyncStatusCard>();
        QVERIFY(card);
        QCOMPARE(card->pendingLine()->text(), pending);
        QCOMPARE(card->lastSyncLine()->text(), lastSync);
        QCOMPARE(testing::shownText(card->serverLine()->text()),
                 (language == QLatin1String("fr") ? QStringLiteral("Adresse du serveur") : QStringLiteral("Server address"))
                     + QStringLiteral(" : https://s"));
        QVERIFY(card->syncNowButton()->isEnabled());
        QVERIFY(!f->shown<PairingCard>());
    }

    // The pairing code reaches a reader with its digits, in both languages; Copy puts it on
    // the clipboard and says so, and asks nothing of the engine.
    void pairingCodeReadAndCopied_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("copied");
        QTest::newRow("en") << "en" << "Pairing code: 4821 9034 1177" << "Copy" << "Pairing code copied";
        QTest::newRow("fr") << "fr" << "Code de couplage : 4821 9034 1177" << "Copier" << "Code de couplage copié";
    }
    void pairingCodeReadAndCopied()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, copy);
        QFETCH(QString, copied);
        f->linkDevice(false);
        QCOMPARE(f->sync().deviceCode, QStringLiteral("4821 9034 1177"));
        QVERIFY(f->openSyncTab());
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        auto *pairing = f->shown<PairingCard>();
        QVERIFY(pairing);
        const testing::A11yNode code = testing::a11yNode(pairing->codeLabel());
        QCOMPARE(code.name, name);
        QVERIFY(pairing->copyButton());
        QCOMPARE(pairing->copyButton()->text(), copy);
        QVERIFY(testing::unnamedFocusables(pairing).isEmpty());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const auto sent = f->server->requests().size();
        f->click(pairing->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4821 9034 1177"));
        QVERIFY(waitUntil([&] { return f->snackbarSays(copied); }, SyncFixture::kPatience));
        QCOMPARE(f->server->requests().size(), sent);
    }

    // A refused unlink shows the error and reads nothing again.
    void failedUnlinkReadsNothingAgain()
    {
        f->linkDevice(true);
        QVERIFY(f->openSyncTab());
        testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/sync/account/unlink"), 500,
                          QStringLiteral("internal_error"));
        const int statusReads = f->count("GET", QStringLiteral("/sync/status"));
        f->confirmNextWith(QString());
        f->click(f->shown<SyncStatusCard>()->unlinkButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SyncFixture::kPatience));
        QTest::qWait(100);
        QCOMPARE(f->count("GET", QStringLiteral("/sync/status")), statusReads);
        QVERIFY(f->shown<SyncStatusCard>());
        QVERIFY(f->sync().linked);
    }

    // Unlinking, confirmed, brings the panel back and the sign-in state says local again.
    void unlinkBringsThePanelBack()
    {
        f->linkDevice(true);
        f->engine().setOpenAccountMode(QStringLiteral("synced"));
        QVERIFY(f->openSyncTab());
        f->confirmNextWith(QString());
        f->click(f->shown<SyncStatusCard>()->unlinkButton());
        QVERIFY(waitUntil([&] { return panel() != nullptr; }, SyncFixture::kPatience));
        QVERIFY(!f->sync().linked);
        QCOMPARE(f->engine().openProfile()->accountMode, QStringLiteral("local"));
    }

    // Leaving the tab while the link is on its way: the status and the sign-in state are
    // still read again once it is done.
    void leavingDuringALinkStillReadsAgain()
    {
        f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"));
        QVERIFY(f->openSyncTab());
        f->server->setDelay("POST", QStringLiteral("/api/v1/sync/account/link"), std::chrono::milliseconds(500));
        fillLink(QStringLiteral("https://s.example"), QStringLiteral("a@b.c"), QStringLiteral("pw"));
        f->click(panel()->linkButton());
        QVERIFY(waitUntil([&] { return panel()->busy(); }, SyncFixture::kPatience));
        auto *settingsScreen = f->page<settings::SettingsScreen>();
        // With nothing kept, the tab's page goes as it is left (as once the kept-data delay is out).
        f->container->setKeepUnwatchedFor(std::chrono::milliseconds(0));
        settingsScreen->selectTab(1);
        QVERIFY(waitUntil([&] { return !f->tab(); }, SyncFixture::kPatience));
        const int statusReads = f->count("GET", QStringLiteral("/sync/status"));
        const int authReads = f->count("GET", QStringLiteral("/auth/status"));
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/sync/status")) > statusReads; }, SyncFixture::kPatience));
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/auth/status")) > authReads; }, SyncFixture::kPatience));
        QVERIFY(f->sync().linked);
    }
};

QTEST_MAIN(TestSyncTab)
#include "tst_sync_tab.moc"
