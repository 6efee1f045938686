// The store of texts typed and not sent: what it keeps and forgets, and that texts of one
// account are never offered to another (the real sign-in against the engine double).
#include "kit/forms/unsent_texts.h"

#include "screen_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tsy;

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
};

QTEST_MAIN(TestUnsentTexts)
#include "tst_unsent_texts.moc"
