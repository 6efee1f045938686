// The store of texts typed and not sent: what it keeps and forgets, and that texts of one
// account are never offered to another (the real sign-in against the engine double). The
// kit's fields keep what is typed into them: under the key of their page, card or dialog,
// item and name; offered again with a notice when built again; never a password or a field
// that says so; no longer once the action that sends them succeeded.
#include "kit/forms/unsent_texts.h"

#include "kit/actions/screen_action.h"
#include "kit/forms/form_field.h"

#include "screen_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

using namespace tsy;

namespace {

const QString kScreen = QStringLiteral("/things/:id");

// A page of the route "/things/:id" for `item`, shown, with what `fill` puts in its column.
std::unique_ptr<QWidget> showPage(cells::Container &container, const QString &item, const std::function<void(QWidget *, QVBoxLayout *)> &fill)
{
    auto page = std::make_unique<QWidget>();
    kit::setUnsentScope(page.get(), container, kScreen, item);
    auto *column = new QVBoxLayout(page.get());
    fill(page.get(), column);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        qWarning("the page was not shown");
    return page;
}

kit::TextField *named(kit::TextField *field, const QString &name)
{
    field->setObjectName(name);
    return field;
}

std::function<QString()> label(const char *text)
{
    return [text] { return QString::fromLatin1(text); };
}

} // namespace

class TestUnsentTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A script of steps on one store → what is kept for ("note", "1") at the end.
    void store_data()
    {
        QTest::addColumn<QStringList>("steps"); // keep:<text>, sent:<text>, forget, owner:<id>
        QTest::addColumn<QString>("kept");      // "-": nothing
        QTest::newRow("kept") << QStringList{"keep:Call Ada"} << "Call Ada";
        QTest::newRow("blanks only are nothing") << QStringList{"keep:Call Ada", "keep:   "} << "-";
        QTest::newRow("sent forgets") << QStringList{"keep:Call Ada ", "sent:Call Ada"} << "-";
        QTest::newRow("typed on since the send: stays")
            << QStringList{"keep:Call Ada", "keep:Call Ada today", "sent:Call Ada"} << "Call Ada today";
        QTest::newRow("forgotten") << QStringList{"keep:Call Ada", "forget"} << "-";
        QTest::newRow("same account again keeps") << QStringList{"owner:a", "keep:Call Ada", "owner:a"} << "Call Ada";
        QTest::newRow("another account forgets") << QStringList{"owner:a", "keep:Call Ada", "owner:b"} << "-";
        QTest::newRow("the first owner keeps what came before")
            << QStringList{"keep:Call Ada", "owner:a"} << "Call Ada";
    }
    void store()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, kept);
        kit::UnsentTexts texts;
        texts.keep(QStringLiteral("note"), QStringLiteral("2"), QStringLiteral("other item"));
        for (const QString &step : steps) {
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("keep:")))
                texts.keep(QStringLiteral("note"), QStringLiteral("1"), arg);
            else if (step.startsWith(QLatin1String("sent:")))
                texts.sent(QStringLiteral("note"), QStringLiteral("1"), arg);
            else if (step == QLatin1String("forget"))
                texts.forget(QStringLiteral("note"), QStringLiteral("1"));
            else if (step.startsWith(QLatin1String("owner:")))
                texts.setOwner(arg);
        }
        const auto found = texts.find(QStringLiteral("note"), QStringLiteral("1"));
        QCOMPARE(found.value_or(QStringLiteral("-")), kept);
        // Another item and another kind are apart.
        QVERIFY(!texts.find(QStringLiteral("draft"), QStringLiteral("1")));
        if (!steps.contains(QStringLiteral("owner:b")))
            QCOMPARE(texts.find(QStringLiteral("note"), QStringLiteral("2")).value_or(QString()), QStringLiteral("other item"));
    }

    // A field follows the store: a text equal to the saved one is nothing unsent, and a kept
    // text is put back only when it differs from it.
    void fieldsFollowTheStore()
    {
        auto texts = std::make_shared<kit::UnsentTexts>();
        QString saved = QStringLiteral("Dear team,");
        const kit::UnsentKey key{.kind = QStringLiteral("draft"), .item = [] { return QStringLiteral("d1"); },
                                 .saved = [&saved] { return saved; }};
        QPlainTextEdit edit;
        QLineEdit line;
        kit::keepTypedText(&edit, texts, key);
        edit.setPlainText(QStringLiteral("Dear team, I apply."));
        QCOMPARE(texts->find(QStringLiteral("draft"), QStringLiteral("d1")).value_or(QString()), QStringLiteral("Dear team, I apply."));
        QPlainTextEdit again;
        QVERIFY(kit::restoreTypedText(&again, *texts, key));
        QCOMPARE(again.toPlainText(), QStringLiteral("Dear team, I apply."));
        QVERIFY(kit::restoreTypedText(&line, *texts, key));
        QCOMPARE(line.text(), QStringLiteral("Dear team, I apply."));
        saved = QStringLiteral("Dear team, I apply.");
        QPlainTextEdit savedSince;
        QVERIFY(!kit::restoreTypedText(&savedSince, *texts, key));
        edit.setPlainText(QStringLiteral("Dear team, I apply.  "));
        QVERIFY(!texts->find(QStringLiteral("draft"), QStringLiteral("d1")));
    }

    // Signing in: the same account finds its texts again, another account never sees them.
    void belongToTheAccountThatTyped()
    {
        testing::ScreenFixture f;
        f.signIn();
        auto texts = f.container->read(kit::unsentTextsProvider);
        texts->keep(QStringLiteral("tracking.note"), QStringLiteral("saved-1"), QStringLiteral("Call Ada"));
        testing::run(f.auth()->logOut());
        testing::run(f.auth()->logIn(testing::ScreenFixture::kEmail, testing::ScreenFixture::kPassword));
        QVERIFY(texts->find(QStringLiteral("tracking.note"), QStringLiteral("saved-1")));
        testing::run(f.auth()->logOut());
        f.engine().addProfile(QStringLiteral("grace@example.org"), QStringLiteral("Grace"), QStringLiteral("another-password"));
        testing::run(f.auth()->logIn(QStringLiteral("grace@example.org"), QStringLiteral("another-password")));
        QVERIFY(accounts::isSignedIn(f.state()));
        QVERIFY(!texts->find(QStringLiteral("tracking.note"), QStringLiteral("saved-1")));
    }

    // The key: the route, the named parts on the way (a card, a dialog), the item (the
    // route's, a part's own, or the field's) and the field's name (given, the frame's or the input's).
    void keyOfAField_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("key");
        QTest::newRow("frame named") << "frame" << "/things/:id#title t1";
        QTest::newRow("input named") << "input" << "/things/:id#body t1";
        QTest::newRow("name and item given") << "given" << "/things/:id#subject x";
        QTest::newRow("in a card of its own item") << "card" << "/things/:id#contactCard#title c9";
        QTest::newRow("in a dialog over the page") << "dialog" << "/things/:id#AskDialog#title t1";
    }
    void keyOfAField()
    {
        QFETCH(QString, shape);
        QFETCH(QString, key);
        testing::ScreenFixture f;
        QWidget *input = nullptr;
        QPointer<QDialog> dialog; // the page's child
        auto page = showPage(*f.container, QStringLiteral("t1"), [&](QWidget *p, QVBoxLayout *column) {
            if (shape == QLatin1String("frame")) {
                auto *field = named(new kit::TextField(label("Title")), QStringLiteral("title"));
                column->addWidget(field);
                input = field->lineEdit();
            } else if (shape == QLatin1String("input")) {
                auto *field = new kit::MultiLineField(label("Body"), 2, 4);
                field->edit()->setObjectName(QStringLiteral("body"));
                column->addWidget(field);
                input = field->edit();
            } else if (shape == QLatin1String("given")) {
                auto *field = named(new kit::TextField(label("Subject"), {.name = QStringLiteral("subject"), .item = QStringLiteral("x")}),
                                    QStringLiteral("other"));
                column->addWidget(field);
                input = field->lineEdit();
            } else if (shape == QLatin1String("card")) {
                auto *card = new QWidget;
                card->setObjectName(QStringLiteral("contactCard"));
                kit::setUnsentItem(card, QStringLiteral("c9"));
                auto *field = named(new kit::TextField(label("Title")), QStringLiteral("title"));
                (new QVBoxLayout(card))->addWidget(field);
                column->addWidget(card);
                input = field->lineEdit();
            } else {
                dialog = new QDialog(p);
                dialog->setObjectName(QStringLiteral("AskDialog"));
                auto *field = named(new kit::TextField(label("Title")), QStringLiteral("title"));
                (new QVBoxLayout(dialog.data()))->addWidget(field);
                input = field->lineEdit();
            }
        });
        if (dialog) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        }
        QCOMPARE(input->property("tsyUnsent").toString(), QStringLiteral("kept"));
        QCOMPARE(input->property("tsyUnsentKey").toString(), key);
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("Typed"));
        auto texts = f.container->read(kit::unsentTextsProvider);
        QCOMPARE(texts->find(key.section(QLatin1Char(' '), 0, 0), key.section(QLatin1Char(' '), 1)).value_or(QString()),
                 QStringLiteral("Typed"));
        QCOMPARE(texts->size(), std::size_t(1));
        const auto kept = kit::keptTextFields(dialog ? static_cast<QWidget *>(dialog.data()) : page.get());
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept.front(), input);
    }

    // Built again, a field of the same key shows what was typed over what its item holds,
    // with the notice; another item's field is left alone. Discard puts back what the item
    // holds and forgets; what the item holds arriving later leaves a typed text in place.
    void typedTextComesBackWithItsNotice()
    {
        testing::ScreenFixture f;
        auto texts = f.container->read(kit::unsentTextsProvider);
        kit::TextField *title = nullptr;
        kit::MultiLineField *body = nullptr;
        const auto fill = [&](QWidget *, QVBoxLayout *column) {
            title = named(new kit::TextField(label("Title")), QStringLiteral("title"));
            title->lineEdit()->setText(QStringLiteral("Stored"));
            body = new kit::MultiLineField(label("Body"), 2, 4);
            body->setObjectName(QStringLiteral("body"));
            column->addWidget(title);
            column->addWidget(body);
        };
        auto page = showPage(*f.container, QStringLiteral("t1"), fill);
        QVERIFY(!page->findChild<kit::RestoredTextNotice *>());
        title->lineEdit()->setFocus();
        QTest::keyClicks(title->lineEdit(), QStringLiteral(" and typed"));
        body->edit()->setFocus();
        QTest::keyClicks(body->edit(), QStringLiteral("Line one"));
        page.reset();
        QCOMPARE(texts->size(), std::size_t(2));

        auto other = showPage(*f.container, QStringLiteral("t2"), fill);
        QCOMPARE(title->text(), QStringLiteral("Stored"));
        QVERIFY(body->text().isEmpty());
        QVERIFY(!other->findChild<kit::RestoredTextNotice *>());
        other.reset();

        page = showPage(*f.container, QStringLiteral("t1"), fill);
        QCOMPARE(title->text(), QStringLiteral("Stored and typed"));
        QCOMPARE(body->text(), QStringLiteral("Line one"));
        auto *notice = title->findChild<kit::RestoredTextNotice *>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The text you had not sent yet was restored."));
        QVERIFY(body->findChild<kit::RestoredTextNotice *>()->isVisible());

        notice->discardButton()->click();
        QCOMPARE(title->text(), QStringLiteral("Stored"));
        QVERIFY(notice->isHidden());
        QVERIFY(!texts->find(kScreen + QStringLiteral("#title"), QStringLiteral("t1")));

        // The item's text read again: the typed body stays, the title follows it.
        body->setSavedText(QStringLiteral("Read again"));
        QCOMPARE(body->text(), QStringLiteral("Line one"));
        title->setSavedText(QStringLiteral("Renamed"));
        QCOMPARE(title->text(), QStringLiteral("Renamed"));
        QVERIFY(!texts->find(kScreen + QStringLiteral("#title"), QStringLiteral("t1")));
    }

    // Passwords, and the fields that say so (codes), keep nothing: typed into, the store
    // stays empty, and a test over the page finds them marked.
    void secretsAreNeverKept()
    {
        testing::ScreenFixture f;
        kit::PasswordField *password = nullptr;
        kit::TextField *code = nullptr;
        kit::MultiLineField *phrase = nullptr;
        QLineEdit *proxy = nullptr;
        auto page = showPage(*f.container, QStringLiteral("t1"), [&](QWidget *, QVBoxLayout *column) {
            password = new kit::PasswordField(label("Password"));
            password->setObjectName(QStringLiteral("password"));
            code = named(new kit::TextField(label("Code"), kit::notKept), QStringLiteral("code"));
            phrase = new kit::MultiLineField(label("Phrase"), 2, 3, kit::notKept);
            phrase->setObjectName(QStringLiteral("phrase"));
            proxy = new QLineEdit;
            kit::keepUnsentText(proxy);
            kit::neverKeepText(proxy);
            for (QWidget *w : std::initializer_list<QWidget *>{password, code, phrase, proxy})
                column->addWidget(w);
        });
        for (QWidget *input : std::initializer_list<QWidget *>{password->lineEdit(), code->lineEdit(), phrase->edit(), proxy}) {
            input->setFocus();
            QTest::keyClicks(input, QStringLiteral("s3cret"));
            QCOMPARE(input->property("tsyUnsent").toString(), QStringLiteral("never"));
        }
        QVERIFY(f.container->read(kit::unsentTextsProvider)->empty());
        QVERIFY(kit::keptTextFields(page.get()).empty());
        QVERIFY(kit::typedTexts({page.get()}).empty());
    }

    // The texts an action sends are no longer kept once it succeeded, even with the page
    // gone; a failure keeps them, and so does typing on while it runs.
    void sentTextsGoOnSuccessOnly_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("pageGone");
        QTest::addColumn<QString>("kept"); // "-": nothing
        QTest::newRow("success") << "success" << false << "-";
        QTest::newRow("success, page gone meanwhile") << "success" << true << "-";
        QTest::newRow("failure") << "failure" << false << "Call Ada";
        QTest::newRow("failure, page gone meanwhile") << "failure" << true << "Call Ada";
        QTest::newRow("typed on while sending") << "typed on" << false << "Call Ada today";
    }
    void sentTextsGoOnSuccessOnly()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, pageGone);
        QFETCH(QString, kept);
        testing::ScreenFixture f;
        auto texts = f.container->read(kit::unsentTextsProvider);
        kit::TextField *note = nullptr;
        auto page = showPage(*f.container, QStringLiteral("t1"), [&](QWidget *, QVBoxLayout *column) {
            note = named(new kit::TextField(label("Note")), QStringLiteral("note"));
            column->addWidget(note);
        });
        note->lineEdit()->setFocus();
        QTest::keyClicks(note->lineEdit(), QStringLiteral("Call Ada"));
        auto release = std::make_shared<bool>(false);
        auto ended = std::make_shared<bool>(false);
        QPointer<QLineEdit> input = note->lineEdit();
        kit::runScreenAction(page.get(), *f.container, {.what = QStringLiteral("add a note"), .sends = kit::typedTexts({note})},
                             [release, ended, outcome, input]() -> QCoro::Task<> {
                                 if (outcome == QLatin1String("typed on") && input)
                                     QTest::keyClicks(input, QStringLiteral(" today"));
                                 // Until the test lets it answer.
                                 while (!*release)
                                     co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                                 // The runner goes on from here at once, in this turn.
                                 *ended = true;
                                 if (outcome == QLatin1String("failure"))
                                     throw std::runtime_error("refused");
                             });
        QCOMPARE(texts->find(kScreen + QStringLiteral("#note"), QStringLiteral("t1")).value_or(QStringLiteral("-")),
                 outcome == QLatin1String("typed on") ? QStringLiteral("Call Ada today") : QStringLiteral("Call Ada"));
        if (pageGone)
            page.reset();
        *release = true;
        QVERIFY(testing::waitUntil([&] { return *ended; }));
        QCOMPARE(texts->find(kScreen + QStringLiteral("#note"), QStringLiteral("t1")).value_or(QStringLiteral("-")), kept);
    }
};

QTEST_MAIN(TestUnsentTexts)
#include "tst_unsent_texts.moc"
