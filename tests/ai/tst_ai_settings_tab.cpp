// The AI tab of the settings against the engine double over loopback HTTP: the provider rows
// as the engine describes them, the fallback order (one order on its way at a time), the
// provider per task, the editor (what it sends, what it keeps when refused, the key that goes
// nowhere but the request) and the connection test with its models.
#include "ai/ai_provider_card.h"
#include "ai/ai_provider_editor.h"
#include "ai/ai_provider_test_dialog.h"
#include "ai/ai_usage_card.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/logging/logging.h"
#include "settings/ai_settings_tab.h"

#include "ai_store.h"
#include "double_control.h"
#include "page_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tsy;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Tests seed the engine double through ai() and call open(), which signs in, shows the tab and
// leaves its pointer in tab. card() and openDialog() use that pointer without a check, so it has
// to be set first: by open(), or by hand as providersReadFails() does when no provider rows are
// expected yet.
struct TabFixture : testing::PageFixture {
    enginedouble::AiStore &ai() { return server->data<enginedouble::AiStore>(); }
    settings::AiSettingsTab *tab = nullptr;

    // Signs in and opens the AI tab with the providers given, in that order.
    bool open(const std::vector<bj::object> &providers = {})
    {
        // Seeding comes before the sign-in, so the tab's first read already finds the providers.
        // Their order here is the fallback order that tests rely on when they ask for card(0) or
        // card(1).
        for (const auto &p : providers)
            ai().seedProvider(p);
        signIn();
        if (!show(kit::locations::settings(3)))
            return false;
        tab = page<settings::AiSettingsTab>();
        // The tab fills itself from answers that arrive later, so finding the page is not enough.
        // With no providers the card count is 0 == 0 and proves nothing about the read, which is
        // why the master switch must exist as well.
        return tab && testing::waitUntil([&] { return int(tab->providerCards().size()) == int(providers.size()) && tab->masterSwitch(); });
    }
    // value() yields a null pointer for an index past the end, where at() would assert. The tests
    // ask for a card again after a request instead of holding on to the old pointer.
    ai::AiProviderCard *card(int i) { return tab->providerCards().value(i); }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(window); }
    template <class D>
    D *openDialog()
    {
        D *dialog = nullptr;
        // Polls for a visible D below the tab. Hidden ones are passed over, so an editor that was
        // closed but not yet destroyed is not mistaken for the one just opened. On a timeout the
        // result stays null, and therefore callers verify it before use.
        testing::waitUntil([&] {
            for (auto *d : tab->findChildren<D *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        });
        return dialog;
    }
};

// A complete online provider with its key stored and switched on, so a test changes just the
// member it is about: unchangedEdit() adds a base_url to the object before seeding it.
bj::object provider(const char *id, const char *name, const char *model = "m")
{
    return {{"id", id}, {"kind", "mistral"}, {"display_name", name}, {"model", model}, {"is_local", false},
            {"key_required", true}, {"has_key", true}, {"enabled", true}};
}

} // namespace

// A slot ending in _data fills a table, and Qt Test runs the slot of the same name once per row.
// The fixture is a local of the test body, so seeded providers, armed failures and request counts
// do not carry over from one row to the next.
class TestAiSettingsTab : public QObject {
    Q_OBJECT

private slots:
    void subtitles_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("subtitle");
        // last_test_ok is the number 1 here, not the JSON value true, and the subtitle expected
        // for it is "test failed". The record also requires a key it does not have, which adds
        // "key missing" between the place and the test result.
        QTest::newRow("online, key missing, test ok as 1, consents")
            << QByteArray(R"({"id":"p","kind":"mistral","display_name":"Le Chat","model":"m","is_local":false,"key_required":true,
                             "has_key":false,"enabled":true,"last_test_at":"2026-12-01T10:00:00Z","last_test_ok":1,
                             "consents":["profile_to_ai"]})")
            << "Mistral AI · m · online service · key missing · test failed · consent given";
        // Same consents as the row above, but the provider is local, so the subtitle ends after
        // the place and says nothing about consent. Without key_required there is no word about a
        // key either.
        QTest::newRow("local with consents")
            << QByteArray(R"({"id":"p","kind":"ollama","display_name":"Here","model":"llama","is_local":true,
                             "consents":["profile_to_ai"]})")
            << "Ollama (on this computer) · llama · on this computer";
        // A missing model leaves its part empty but keeps its place, hence the two separators in a
        // row.
        QTest::newRow("no model")
            << QByteArray(R"({"id":"p","kind":"mistral","display_name":"Le Chat","is_local":false})")
            << "Mistral AI ·  · online service";
    }
    void subtitles()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, subtitle);
        TabFixture f;
        // The record is seeded as parsed, so members left out of a row really are absent from what
        // the tab reads and are not filled in by provider().
        QVERIFY(f.open({bj::parse(record.toStdString()).as_object()}));
        QCOMPARE(testing::shownText(f.card(0)->subtitle()), subtitle);
        // One provider: both arrows off, and no choice per task.
        QVERIFY(!f.card(0)->upButton()->isEnabled());
        QVERIFY(!f.card(0)->downButton()->isEnabled());
        QVERIFY(f.tab->routingCard()->isHidden());
    }

    // The whole order is sent; while it is on its way every arrow is off and a second press
    // sends nothing, so it cannot move a provider of the list being replaced.
    void reorderOneAtATime()
    {
        TabFixture f;
        QVERIFY(f.open({provider("a", "A"), provider("b", "B")}));
        // The delay holds the answer back for 600 ms, long enough for the checks below to run
        // while the order is still on its way. Delays and failures are set with the full path,
        // while count() and bodies() take it without /api/v1.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/ai/providers/order"), 600ms);
        // Moving the second card up turns a, b into b, a, which is the list of ids expected in the
        // body below.
        QTest::mouseClick(f.card(1)->upButton(), Qt::LeftButton);
        QVERIFY(f.tab->reordering());
        for (auto *card : f.tab->providerCards()) {
            QVERIFY(!card->upButton()->isEnabled());
            QVERIFY(!card->downButton()->isEnabled());
        }
        // The move is called directly because Qt ignores a click on a disabled button: a click
        // would test the button's state, not the tab's own guard against a second order.
        f.tab->moveAiProvider(0, 1); // as a second press would
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/ai/providers/order")), 1);
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/providers/order")).at(0)), R"({"ids":["b","a"]})");
        QTRY_VERIFY(!f.tab->reordering());
        // The new order shows in the cards once the answer is in, so this waits too. After it b is
        // first, with its up arrow off and its down arrow on, and a below it can go up again.
        QTRY_COMPARE(f.card(0)->provider().id, QStringLiteral("b"));
        QVERIFY(!f.card(0)->upButton()->isEnabled());
        QVERIFY(f.card(0)->downButton()->isEnabled());
        QVERIFY(f.card(1)->upButton()->isEnabled());
        // Counted a second time after the first order is finished: a second move that had been
        // queued instead of dropped could have been sent by now.
        QCOMPARE(f.count("PUT", QStringLiteral("/ai/providers/order")), 1);
    }

    // A refused order gives the arrows back at once, the list as it was.
    void refusedReorder()
    {
        TabFixture f;
        QVERIFY(f.open({provider("a", "A"), provider("b", "B")}));
        // Armed before the click, so the one order sent by it meets the 500. The failure is for
        // the next matching request, not for those after it.
        testing::failNext(*f.server, QStringLiteral("PUT"), QStringLiteral("/api/v1/ai/providers/order"), 500,
                          QStringLiteral("internal_error"));
        QTest::mouseClick(f.card(0)->downButton(), Qt::LeftButton);
        // The snackbar marks the moment the refusal was handled. The checks after it do not wait,
        // which is how the test demands that the arrows are back by then and not some time later.
        QTRY_VERIFY(f.snackbar() && f.snackbar()->kind() == kit::Snackbar::Kind::Error);
        QVERIFY(!f.tab->reordering());
        QCOMPARE(f.card(0)->provider().id, QStringLiteral("a"));
        QVERIFY(f.card(0)->downButton()->isEnabled());
    }

    // Index 0 is the automatic entry, 1 is provider a and 2 is provider b. In the first row the
    // task is routed to b, so the box shows 2, and choosing 0 sends null. In the last row "gone"
    // matches no provider, so the box shows -1, Qt's index for no selection. The choice differs
    // from the index shown in each row, so it is a real change.
    void routing_data()
    {
        QTest::addColumn<QString>("routed");   // the engine's choice for "translation"; empty: none
        QTest::addColumn<int>("shownIndex");  // what the drop-down shows first
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("body");
        QTest::newRow("automatic sends null") << "b" << 2 << 0 << R"({"provider_id":null})";
        QTest::newRow("a provider by its id") << "" << 0 << 1 << R"({"provider_id":"a"})";
        QTest::newRow("an unknown routed id selects nothing") << "gone" << -1 << 2 << R"({"provider_id":"b"})";
    }
    void routing()
    {
        QFETCH(QString, routed);
        QFETCH(int, shownIndex);
        QFETCH(int, choice);
        QFETCH(QString, body);
        TabFixture f;
        // The routing is stored before the tab opens, so the first read brings it. An empty value
        // leaves the task without a routing of its own, which the box shows as the automatic
        // entry.
        if (!routed.isEmpty())
            f.ai().setRouting(QStringLiteral("translation"), routed);
        QVERIFY(f.open({provider("a", "A"), provider("b", "B")}));
        QVERIFY(f.tab->routingCard()->isVisible());
        QComboBox *box = f.tab->routingBox(QStringLiteral("translation"));
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("Automatic (fallback order)"));
        QCOMPARE(box->currentIndex(), shownIndex);
        box->setCurrentIndex(choice);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. Emitting it by hand stands for that choice; without it no request would be
        // expected.
        emit box->activated(choice);
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/ai/routing/translation")), 1);
        QCOMPARE(QString::fromStdString(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/routing/translation")).at(0))), body);
        // The box is looked up again and not taken from the pointer above, so the check holds even
        // if the tab has built a new one after the change.
        QTRY_COMPARE(f.tab->routingBox(QStringLiteral("translation"))->currentIndex(), choice);
    }

    // A reader hears each drop-down by the task it routes, and its choice as its value: not
    // five times "Automatic (fallback order)".
    void routingDropDownsAreNamedByTheirTask()
    {
        TabFixture f;
        f.ai().setRouting(QStringLiteral("translation"), QStringLiteral("b"));
        QVERIFY(f.open({provider("a", "A"), provider("b", "B")}));
        QStringList names, values;
        // Names and values are collected in the order of aiTasks(), and the two lists below depend
        // on it: translation is the third task, so the "B" routed above is the third value.
        for (const QString &task : ai::aiTasks()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(f.tab->routingBox(task));
            QVERIFY(node);
            QCOMPARE(node->role(), QAccessible::ComboBox);
            names << node->text(QAccessible::Name);
            values << node->text(QAccessible::Value);
        }
        QCOMPARE(names, (QStringList{"Search interpretation", "Announcement analysis", "Translation", "CV parsing",
                                     "Document drafting"}));
        QCOMPARE(values, (QStringList{"Automatic (fallback order)", "Automatic (fallback order)", "B",
                                      "Automatic (fallback order)", "Automatic (fallback order)"}));
        // The list stays the drop-down's one child, which a press opens.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(f.tab->routingBox(QStringLiteral("translation")));
        QCOMPARE(box->childCount(), 1);
        // Opens the list through the accessibility action, the way a screen reader would, and not
        // with a mouse press. The popup is closed again at the end so that it is not left open
        // while the fixture is taken down.
        box->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(f.tab->routingBox(QStringLiteral("translation"))->view()->isVisible());
        f.tab->routingBox(QStringLiteral("translation"))->hidePopup();
    }

    // A new groq provider with no name, a padded model and no key: exactly what was typed.
    void addProvider()
    {
        TabFixture f;
        QVERIFY(f.open());
        QVERIFY(f.tab->noProviderLabel()->isVisible());
        QCOMPARE(f.tab->noProviderLabel()->text(), QStringLiteral("No provider configured."));
        f.tab->addButton()->click();
        // A QPointer turns null when its dialog is destroyed, so the test can go on asking about
        // the editor after a save has closed it.
        QPointer<ai::AiProviderEditor> editor = f.openDialog<ai::AiProviderEditor>();
        QVERIFY(editor);
        QComboBox *kinds = editor->kindBox();
        // The kind is found by its id, stored as item data, so the test does not depend on the
        // order or the wording of the entries.
        const int groq = kinds->findData(QStringLiteral("groq"));
        kinds->setCurrentIndex(groq);
        emit kinds->activated(groq);
        // The name field stays empty and shows the kind's name as its placeholder. The body below
        // carries "Groq" as display_name, so an empty name is sent as that placeholder text.
        QCOMPARE(editor->nameField()->lineEdit()->placeholderText(), QStringLiteral("Groq"));
        QTest::keyClicks(editor->modelField()->lineEdit(), QStringLiteral("  llama "));
        editor->saveButton()->click();
        QTRY_COMPARE(f.count("POST", QStringLiteral("/ai/providers")), 1);
        // "  llama " was typed and "llama" is sent, so the blanks around the model are cut off.
        // The body has no api_key member at all, which is different from sending an empty one.
        QCOMPARE(bj::serialize(f.bodies("POST", QStringLiteral("/ai/providers")).at(0)),
                 R"({"kind":"groq","display_name":"Groq","model":"llama"})");
        // Both outcomes count as closed: the editor destroyed, or still there but hidden. The
        // limit of 15 seconds is longer than the 5 seconds QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), 15000);
        QTRY_VERIFY(f.snackbar() && f.snackbar()->text() == QStringLiteral("Provider added. Use \"Test\" to check the connection."));
        QTRY_COMPARE(f.tab->providerCards().size(), 1);
    }

    // An edit left as it was, with the key field empty: the name, the model and the address only.
    void unchangedEdit()
    {
        TabFixture f;
        bj::object p = provider("a", "Mine", "m");
        p["base_url"] = "https://llm.example/v1";
        QVERIFY(f.open({p}));
        f.card(0)->editAction()->trigger();
        QPointer<ai::AiProviderEditor> editor = f.openDialog<ai::AiProviderEditor>();
        QVERIFY(editor);
        // An existing provider keeps its kind: the editor has no kind box for it, and the body
        // below has no kind either.
        QVERIFY(!editor->kindBox());
        QVERIFY(editor->keyField()->text().isEmpty());
        editor->saveButton()->click();
        QTRY_COMPARE(f.count("PATCH", QStringLiteral("/ai/providers/a")), 1);
        // The key field was empty although the provider has a key, and the body leaves api_key
        // out, so saving an unrelated edit does not touch the stored key. The two adjacent string
        // literals are joined by the compiler, so the address compared is the one seeded above.
        QCOMPARE(bj::serialize(f.bodies("PATCH", QStringLiteral("/ai/providers/a")).at(0)),
                 "{\"display_name\":\"Mine\",\"model\":\"m\",\"base_url\":\"https:/" "/llm.example/v1\"}");
        QTRY_VERIFY(f.snackbar() && f.snackbar()->text() == QStringLiteral("Changes saved"));
    }

    // The editor follows the kind chosen: the address's label, the key field, the note; a key
    // typed before choosing a kind on this computer is not sent.
    void editorFollowsTheKind_data()
    {
        // keyShown is used twice in the test: for whether the key field is visible and for whether
        // the note starts with "Online service".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("keyShown");
        QTest::addColumn<QString>("body");
        QTest::newRow("online") << "mistral" << "Service address (optional)" << true
                                << R"({"kind":"mistral","display_name":"Mistral AI","model":"m","api_key":"sk"})";
        // These raw strings need the delimiter j because the display name ends in a bracket
        // followed by a quote, the very sequence that would end a plain R"( literal too early.
        QTest::newRow("custom address") << "openai_compatible" << "Service address" << true
                                        << R"j({"kind":"openai_compatible","display_name":"OpenAI-compatible (custom address)","model":"m","api_key":"sk"})j";
        QTest::newRow("on this computer: no key") << "ollama" << "Service address (optional)" << false
                                                  << R"j({"kind":"ollama","display_name":"Ollama (on this computer)","model":"m"})j";
    }
    void editorFollowsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(bool, keyShown);
        QFETCH(QString, body);
        // The editor is built directly on the fixture's container, without navigating to the tab,
        // so what is seen here is the editor's own behaviour.
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The host is declared before the editor and so destroyed after it. In the opposite order
        // the host, as parent, would try to delete an editor that lives on the stack.
        QWidget host;
        host.show();
        // nullopt instead of a provider means a new one is being added, so the kind box exists,
        // and it starts on mistral.
        ai::AiProviderEditor editor(*f.container, std::nullopt, &host);
        editor.show();
        QCOMPARE(editor.kind(), QStringLiteral("mistral"));
        // The key is typed while mistral is still chosen and is not touched again. The online rows
        // expect it in the body after the change of kind, the ollama row expects it gone, although
        // the same text was entered.
        editor.keyField()->lineEdit()->setText(QStringLiteral("sk"));
        const int index = editor.kindBox()->findData(kind);
        editor.kindBox()->setCurrentIndex(index);
        emit editor.kindBox()->activated(index);
        QCOMPARE(editor.addressField()->label()->text(), address);
        QCOMPARE(editor.keyField()->isVisible(), keyShown);
        QCOMPARE(editor.noteLabel()->text().startsWith(QStringLiteral("Online service")), keyShown);
        editor.modelField()->lineEdit()->setText(QStringLiteral("m"));
        editor.saveButton()->click();
        QTRY_COMPARE(f.count("POST", QStringLiteral("/ai/providers")), 1);
        QCOMPARE(QString::fromStdString(bj::serialize(f.bodies("POST", QStringLiteral("/ai/providers")).at(0))), body);
        QTRY_VERIFY(!editor.isVisible());
        // The editor is a local object and still exists after closing, so its field can be read:
        // after a successful save the key is no longer held there.
        QVERIFY(editor.keyField()->text().isEmpty());
    }

    // Save with the Model field empty says so under the field, puts the focus there and sends
    // nothing; once a model is typed the message goes and the provider is sent.
    void emptyModelSaysItIsRequired()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.tab->addButton()->click();
        QPointer<ai::AiProviderEditor> editor = f.openDialog<ai::AiProviderEditor>();
        QVERIFY(editor);
        editor->saveButton()->click();
        // Compared right after the click with no waiting, because the check for an empty model
        // needs no answer from the engine. The focus below is waited for, since it depends on the
        // window system making the window active.
        QCOMPARE(editor->modelField()->errorText(), QStringLiteral("Required"));
        QVERIFY(editor->modelField()->errorLabel()->isVisibleTo(editor));
        QTRY_VERIFY(editor->modelField()->lineEdit()->hasFocus());
        QVERIFY(editor->isVisible());
        QCOMPARE(f.count("POST", QStringLiteral("/ai/providers")), 0);
        QTest::keyClicks(editor->modelField()->lineEdit(), QStringLiteral("mistral-small"));
        editor->saveButton()->click();
        QTRY_COMPARE(f.count("POST", QStringLiteral("/ai/providers")), 1);
        // By now the save may have closed and destroyed the editor. That is as good a result as an
        // editor still there with its message cleared, so either passes.
        QVERIFY(!editor || editor->modelField()->errorText().isEmpty());
    }

    // A blank model sends nothing; a refusal keeps the editor open with all that was typed.
    void refusedSaveKeepsTheEditor()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.tab->addButton()->click();
        QPointer<ai::AiProviderEditor> editor = f.openDialog<ai::AiProviderEditor>();
        QVERIFY(editor);
        QTest::keyClicks(editor->modelField()->lineEdit(), QStringLiteral("   "));
        editor->saveButton()->click();
        // Nothing marks the moment at which a request was not sent, so the test gives a wrong one
        // 50 ms to arrive before it counts.
        QTest::qWait(50);
        QCOMPARE(f.count("POST", QStringLiteral("/ai/providers")), 0);
        QVERIFY(editor->isVisible());
        // Armed after the blank save. Had the blank model been sent, the request would have shown
        // in the count above and not used up this failure.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/ai/providers"), 422,
                          QStringLiteral("validation_error"));
        editor->modelField()->lineEdit()->setText(QStringLiteral("mistral-small"));
        editor->keyField()->lineEdit()->setText(QStringLiteral("sk-typed"));
        editor->saveButton()->click();
        QTRY_VERIFY(!editor->errorSlot()->error().isEmpty());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->modelField()->text(), QStringLiteral("mistral-small"));
        QCOMPARE(editor->keyField()->text(), QStringLiteral("sk-typed"));
        QVERIFY(editor->saveButton()->isEnabled());
        // The one read counted is the one made when the tab opened. A refused save changes nothing
        // on the engine, so the list is not fetched again.
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/providers")), 1); // nothing read again
    }

    // The key goes in the request body and nowhere else: no log record, no file of the data
    // folder, no field of the editor opened again.
    void keyGoesNowhereElse()
    {
        const QString key = QStringLiteral("sk-test-7f3a");
        // The capture lives outside the inner block, so it also receives what is logged while the
        // fixture and its window are torn down. The records are searched after that block has
        // ended.
        testing::LogCapture logs;
        {
            TabFixture f;
            QVERIFY(f.open());
            f.tab->addButton()->click();
            QPointer<ai::AiProviderEditor> editor = f.openDialog<ai::AiProviderEditor>();
            QVERIFY(editor);
            editor->modelField()->lineEdit()->setText(QStringLiteral("mistral-small"));
            QTest::keyClicks(editor->keyField()->lineEdit(), key);
            // Refused first: the failure is logged and shown, the key in neither.
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/ai/providers"), 422,
                              QStringLiteral("validation_error"));
            editor->saveButton()->click();
            QTRY_VERIFY(!editor->errorSlot()->error().isEmpty());
            QVERIFY(!editor->errorSlot()->error().contains(key));
            // Saved again without retyping anything: the failure was armed for one request, and
            // the editor kept the model and the key, so this second request succeeds.
            editor->saveButton()->click();
            QTRY_COMPARE(f.tab->providerCards().size(), 1);
            // Index 1 is the second request, index 0 the refused one. This check gives the others
            // their meaning: a key that had never been entered or sent would be missing from the
            // logs and files as well.
            QVERIFY(QString::fromUtf8(f.received("POST", QStringLiteral("/ai/providers")).at(1).body).contains(key));
            QVERIFY(!f.card(0)->subtitle().contains(QStringLiteral("key missing")));
            f.card(0)->editAction()->trigger();
            QPointer<ai::AiProviderEditor> again = f.openDialog<ai::AiProviderEditor>();
            // The pointer must be to a new dialog. If the first editor were found again, the empty
            // key field would say nothing about what an editor opened later is given.
            QVERIFY(again && again != editor);
            QVERIFY(again->keyField()->text().isEmpty());
            for (auto *field : again->findChildren<QLineEdit *>())
                QVERIFY(!field->text().contains(key));
            again->reject();
            // Hidden files and subfolders are searched too, so that a settings file or a database
            // in a folder of its own is not missed. The count of files read must be above 0,
            // because a loop over an empty folder would pass without checking anything.
            QDirIterator files(f.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            int read = 0;
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains(key.toUtf8()), qPrintable(file.fileName()));
                ++read;
            }
            QVERIFY(read > 0);
        }
        QVERIFY(!logs.records().empty());
        // The whole formatted record is searched and not just its message, so a key that ended up
        // in another part of a record would be found as well.
        for (const log::Record &record : logs.records())
            QVERIFY2(!log::formatRecord(record).contains(key), qPrintable(record.message));
    }

    // A connection test that lists other models: the warning, the count, and a chip that
    // becomes the provider's model; the current model's chip changes nothing.
    void testListsModels_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("patches");
        // patches is the number of changes expected: picking "a" replaces the model m, picking "m"
        // leaves the provider as it is and must send nothing.
        QTest::newRow("another model") << "a" << 1;
        QTest::newRow("the current one") << "m" << 0;
    }
    void testListsModels()
    {
        QFETCH(QString, pick);
        QFETCH(int, patches);
        TabFixture f;
        // model_listed is false although "m" is among the models. The warning therefore follows
        // the engine's flag and not a search of the list, and one answer serves both rows, since
        // each can find its chip.
        f.ai().setTestAnswer(QStringLiteral("p"), bj::object{{"ok", true}, {"model_listed", false}, {"models", bj::array{"a", "m"}}});
        QVERIFY(f.open({provider("p", "P", "m")}));
        f.card(0)->testAction()->trigger();
        QPointer<ai::AiProviderTestDialog> dialog = f.openDialog<ai::AiProviderTestDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Connection successful"));
        QCOMPARE(dialog->warningLabel()->text(), QStringLiteral("The model \"m\" is not in the list: pick one below."));
        QCOMPARE(dialog->countLabel()->text(), QStringLiteral("2 models available"));
        QCOMPARE(dialog->modelChips().size(), 2);
        // The chips come in the order of the answer's models, so "a" is at 0 and "m" at 1.
        kit::Chip *chip = dialog->modelChips().at(pick == QLatin1String("a") ? 0 : 1);
        chip->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // The action keeps running past the closing of the dialog, since the change of model is
        // part of it. Counting before it has ended could miss a change still on its way, which
        // matters most in the row that expects 0.
        QTRY_VERIFY(!kit::screenActionRunning(f.tab));
        QCOMPARE(f.count("PATCH", QStringLiteral("/ai/providers/p")), patches);
        if (patches)
            QCOMPARE(bj::serialize(f.bodies("PATCH", QStringLiteral("/ai/providers/p")).at(0)), R"({"model":"a"})");
        // The row shows the test as the engine recorded it.
        QTRY_VERIFY(f.card(0)->subtitle().contains(QStringLiteral("tested on")));
    }

    void testFails_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the call itself fails
        QTest::addColumn<QString>("content");
        // Two kinds of failure are told apart. Here the call succeeds and its answer reports that
        // the provider failed, which opens the dialog; in the other row the call itself is refused
        // and there is no result to show.
        QTest::newRow("provider error code") << QByteArray(R"({"ok":false,"error":"quota_exceeded"})")
                                             << "Provider error (quota_exceeded).";
        QTest::newRow("failed call: a snackbar, no dialog") << QByteArray() << "";
    }
    void testFails()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, content);
        TabFixture f;
        if (!answer.isEmpty())
            f.ai().setTestAnswer(QStringLiteral("p"), bj::parse(answer.toStdString()).as_object());
        QVERIFY(f.open({provider("p", "P")}));
        if (answer.isEmpty())
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/ai/providers/{id}/test"), 500,
                              QStringLiteral("internal_error"));
        f.card(0)->testAction()->trigger();
        if (answer.isEmpty()) {
            QTRY_VERIFY(f.snackbar() && f.snackbar()->kind() == kit::Snackbar::Kind::Error);
            // Searches for dialogs in any state, hidden ones included, so this also rules out one
            // that was built and never shown.
            QVERIFY(f.tab->findChildren<ai::AiProviderTestDialog *>().isEmpty());
            return;
        }
        QPointer<ai::AiProviderTestDialog> dialog = f.openDialog<ai::AiProviderTestDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("test failed"));
        QCOMPARE(dialog->errorLabel()->text(), content);
        dialog->closeButton()->click();
        QTRY_VERIFY(!kit::screenActionRunning(f.tab));
        QCOMPARE(f.count("PATCH", QStringLiteral("/ai/providers/p")), 0);
    }

    // The switches move once the engine took the change; the usage names the tab's providers.
    // AI starts switched off, as the tab's notice says.
    void switchesAndUsage()
    {
        TabFixture f;
        // The usage record holds the provider's id and no name. The "Mine" expected in the table
        // at the end can therefore come only from the tab's providers.
        f.ai().seedUsage(bj::object{{"day", "2026-12-16"}, {"provider_id", "a"}, {"calls", 3}});
        QVERIFY(f.open({provider("a", "Mine")}));
        QVERIFY(!f.tab->masterSwitch()->isChecked());
        QTest::mouseClick(f.tab->masterSwitch(), Qt::LeftButton);
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/ai/settings")), 1);
        // The body holds the one member that changed. The provider's switch below does the same
        // with its own PATCH, so the name and the model are not sent along with it.
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/settings")).at(0)), R"({"enabled":true})");
        QTRY_VERIFY(f.tab->masterSwitch()->isChecked());
        QTest::mouseClick(f.card(0)->enabledSwitch(), Qt::LeftButton);
        QTRY_COMPARE(f.count("PATCH", QStringLiteral("/ai/providers/a")), 1);
        QCOMPARE(bj::serialize(f.bodies("PATCH", QStringLiteral("/ai/providers/a")).at(0)), R"({"enabled":false})");
        QTRY_VERIFY(!f.card(0)->enabledSwitch()->isChecked());
        // The card's header: its heading and its refresh.
        QCOMPARE(f.tab->usageCard()->title(), QStringLiteral("Usage"));
        QVERIFY(f.tab->usageCard()->refreshButton()->isVisibleTo(f.tab));
        QTableWidget *usage = f.tab->usageCard()->table();
        QTRY_COMPARE(usage->rowCount(), 1);
        QCOMPARE(usage->item(0, 1)->text(), QStringLiteral("Mine"));
    }

    // A failed first read of the providers is the error with Retry, not "No provider
    // configured."; a failed read after one came keeps the rows and says so.
    void providersReadFails()
    {
        // open() cannot be used here: it waits for as many cards as were seeded, and after a
        // failed read there are none. The test does the same steps by hand and arms the failure
        // before signing in, so that the very first read meets it.
        TabFixture f;
        f.ai().seedProvider(provider("a", "A"));
        f.ai().seedProvider(provider("b", "B"));
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/ai/providers"), 500,
                          QStringLiteral("internal_error"));
        f.signIn();
        QVERIFY(f.show(kit::locations::settings(3)));
        f.tab = f.page<settings::AiSettingsTab>();
        QVERIFY(f.tab);
        kit::ErrorState *error = nullptr;
        // QTRY_VERIFY evaluates its expression again on each try, so the assignment inside it
        // looks for the error anew until one exists and is visible. The retry below uses the
        // pointer found last.
        QTRY_VERIFY((error = f.tab->findChild<kit::ErrorState *>()) && error->isVisible());
        QVERIFY(f.tab->noProviderLabel()->isHidden());
        QVERIFY(f.tab->routingCard()->isHidden());
        error->retryButton()->click();
        QTRY_COMPARE(f.tab->providerCards().size(), 2);
        QVERIFY(f.tab->routingCard()->isVisible());
        QVERIFY(!f.tab->findChild<kit::ErrorState *>() || !f.tab->findChild<kit::ErrorState *>()->isVisible());
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/ai/providers"), 500,
                          QStringLiteral("internal_error"));
        // The switch is just a way to have the list read again: the change itself is accepted, and
        // the read that follows it meets the failure. The two rows must still be there afterwards.
        QTest::mouseClick(f.card(0)->enabledSwitch(), Qt::LeftButton);
        QTRY_VERIFY(f.snackbar() && f.snackbar()->kind() == kit::Snackbar::Kind::Error);
        QCOMPARE(f.tab->providerCards().size(), 2);
    }

    void deleteProvider()
    {
        TabFixture f;
        QVERIFY(f.open({provider("a/b", "Slashed")}));
        // Registered before the action is triggered, so that it is in place when the dialog opens.
        // A QVERIFY inside the lambda returns from the lambda alone; the confirmation would then
        // not be given and the wait for 0 cards would run out.
        f.answerNextDialog([](QDialog *d) {
            auto *confirm = qobject_cast<kit::ConfirmDialog *>(d);
            QVERIFY(confirm);
            confirm->confirmButton()->click();
        });
        f.card(0)->deleteAction()->trigger();
        QTRY_COMPARE(f.tab->providerCards().size(), 0);
        // The id is one segment of the path.
        QCOMPARE(f.received("DELETE", QStringLiteral("/ai/providers/a/b")).size(), 1);
        // The request is found by its decoded path, in which the id's slash looks like any other.
        // Only the raw path shows that "a/b" was sent as a%2Fb; unescaped, it would have named two
        // segments.
        QCOMPARE(f.received("DELETE", QStringLiteral("/ai/providers/a/b")).at(0).rawPath,
                 QStringLiteral("/api/v1/ai/providers/a%2Fb"));
    }
};

// A class with Q_OBJECT that is declared in a .cpp file needs the code moc generates for it
// included in the same file, after the class. Without that include the program would not link.
QTEST_MAIN(TestAiSettingsTab)
#include "tst_ai_settings_tab.moc"
