/*
 * Checks the text helpers: how a text is picked between French and English and set again on a
 * switch, and how strings are decoded, shortened and shown without markup. The language is held by
 * one Localization instance shared by the whole process, so init() puts it back to French before
 * each test and each data row. Tests that switch to English therefore leave nothing behind, and
 * expected texts are French unless a test switches. The small form below stands for a real screen:
 * it registers one callback with itself as the owner, and the tests read its widgets after a
 * switch or a deletion.
 */
#include "platform/text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace tsy::text;

namespace {

class SignInForm : public QWidget {
public:
    SignInForm()
    {
        auto *layout = new QVBoxLayout(this);
        title = new QLabel;
        email = new QLineEdit;
        layout->addWidget(title);
        layout->addWidget(email);
        // The callback also runs during this call, so both widgets must exist before it. It sets
        // the title and the placeholder but never the field's own text, which is why typed input
        // survives a switch.
        onLanguageChanged(this, [this] {
            title->setText(tx("Connexion", "Sign in"));
            email->setPlaceholderText(tx("Adresse e-mail", "E-mail address"));
        });
    }
    QLabel *title;
    QLineEdit *email;
};

} // namespace

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Localization::instance().setLanguage(Language::French); }

    void switchingLanguageReappliesTextsAndKeepsInput()
    {
        SignInForm form;
        QCOMPARE(form.title->text(), QStringLiteral("Connexion"));
        QTest::keyClicks(form.email, QStringLiteral("ana@example.org"));
        Localization::instance().setLanguage(Language::English);
        QCOMPARE(form.title->text(), QStringLiteral("Sign in"));
        QCOMPARE(form.email->placeholderText(), QStringLiteral("E-mail address"));
        QCOMPARE(form.email->text(), QStringLiteral("ana@example.org"));
    }

    void aDeletedFormIsForgotten()
    {
        int applied = 0;
        auto *owner = new QObject;
        onLanguageChanged(owner, [&applied] { ++applied; });
        QCOMPARE(applied, 1); // at once, in the language of the moment
        auto *form = new SignInForm;
        delete form;
        delete owner;
        Localization::instance().setLanguage(Language::English); // must not touch the deleted form
        QCOMPARE(applied, 1); // the owner's texts are not applied again once it is gone
        // A form built after the switch starts in English: registering applies the language of the
        // moment, with no further switch needed.
        SignInForm live;
        QCOMPARE(live.title->text(), QStringLiteral("Sign in"));
    }

    void languageFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << "en" << true;
        QTest::newRow("EN") << "EN" << true;
        QTest::newRow("fr") << "fr" << false;
        QTest::newRow("de counts as French") << "de" << false;
        QTest::newRow("empty") << "" << false;
    }
    void languageFromCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, english);
        // The full name is needed: inside this class, the plain name would find the test slot and
        // not the function under test.
        QCOMPARE(tsy::text::languageFromCode(code) == Language::English, english);
    }

    void engineTextsStayPlain()
    {
        auto *label = plainLabel(QStringLiteral("<b>not bold</b>"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        delete label;
    }

    void tooltipsShowMarkupAsTyped()
    {
        QTextDocument doc;
        // Reading the tooltip back through a rich text document shows what a user would see: the
        // tags must come out as typed characters, not as bold text.
        doc.setHtml(plainToolTip(QStringLiteral("<b>Ada</b> & co")));
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>Ada</b> & co"));
        QCOMPARE(plainToolTip(QString()), QString());
        // Readers take the tooltip as the description: a plain text reaches them without markup.
        QCOMPARE(plainToolTip(QStringLiteral("More actions")), QStringLiteral("More actions"));
        QCOMPARE(plainToolTip(QStringLiteral("Ada & co")), QStringLiteral("Ada & co"));
    }

    void utf8TextKeepsALeadingByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The literal is split before "abc" because a hex escape takes every hex digit that
        // follows, and a, b and c are hex digits.
        QTest::newRow("mark then text") << QByteArray("\xEF\xBB\xBF" "abc") << QStringLiteral("\uFEFFabc");
        QTest::newRow("two marks then dots") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "..") << QStringLiteral("\uFEFF\uFEFF..");
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("\uFEFF");
        QTest::newRow("accents") << QByteArray("\xC3\xA9t\xC3\xA9") << QStringLiteral("été");
    }
    void utf8TextKeepsALeadingByteOrderMark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fromUtf8Text(std::string_view(bytes.constData(), std::size_t(bytes.size()))), text);
    }

    void oneLineCutsAndJoins_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("line");
        QTest::newRow("short stays") << QStringLiteral("Ada") << 5 << QStringLiteral("Ada");
        QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        // The limit counts the characters kept, and the ellipsis comes on top: six characters with
        // a limit of 5 give five plus the mark.
        QTest::newRow("cut and marked") << QStringLiteral("abcdef") << 5 << QStringLiteral("abcde…");
        // Each break character becomes one blank, so "\r\n" leaves two between b and c, while "\n"
        // and U+2028 leave one each.
        QTest::newRow("breaks become blanks") << QStringLiteral("a\nb\r\nc\u2028d") << 20 << QStringLiteral("a b  c d");
        // The cut would split the emoji's surrogate pair: it goes whole or not at all.
        QTest::newRow("no half pair") << QStringLiteral("abcd\U0001F600") << 5 << QStringLiteral("abcd…");
        QTest::newRow("leading mark kept") << QStringLiteral("\uFEFFabc") << 10 << QStringLiteral("\uFEFFabc");
    }
    void oneLineCutsAndJoins()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, line);
        QCOMPARE(oneLine(text, max), line);
    }

    void oneLineOfMegabytesIsCutToItsDefault()
    {
        const QString huge(10 * 1024 * 1024, QLatin1Char('n'));
        const QString line = oneLine(huge);
        // One more than the limit, for the ellipsis checked next.
        QCOMPARE(line.size(), kOneLineMaxChars + 1);
        QVERIFY(line.endsWith(QChar(0x2026)));
    }

    void accentedPairs()
    {
        QCOMPARE(tx("Paramètres", "Settings"), QStringLiteral("Paramètres"));
    }
};

QTEST_MAIN(TestText)
#include "tst_text.moc"
