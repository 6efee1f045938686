/*
 * Tests how a small line-based Markdown dialect becomes typed blocks, how a read-only view turns
 * those blocks into a text document, and how a tabbed page loads such documents. The parser is
 * compared with literal block lists, the view is inspected through its QTextDocument and the
 * clipboard, and the page is driven through a container, once with a replaced asset root. The
 * language is shared state, so the page tests set it before they build the page.
 */
#include "platform/text/text.h"
#include "kit/legal/legal.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"

#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTemporaryDir>
#include <QTest>

using namespace tsy;
using namespace tsy::kit;
using K = MarkdownBlock::Kind;

// Lets a list of blocks be the type of a test data column, stored by the _data function and read
// back by QFETCH.
Q_DECLARE_METATYPE(QList<tsy::kit::MarkdownBlock>)

class TestLegal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ThemeManager::instance().apply(false); }
    // Runs after each test function and each data row, so a language set by one cannot reach the
    // next.
    void cleanup() { text::Localization::instance().setLanguage(text::Language::French); }

    void markdownLines_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QList<MarkdownBlock>>("blocks");
        QTest::newRow("heading") << "# Title" << QList<MarkdownBlock>{{K::Heading, "Title"}};
        QTest::newRow("subheading") << "## Part" << QList<MarkdownBlock>{{K::Subheading, "Part"}};
        // Only one or two hashes make a heading; with three, the marker stays in the paragraph's
        // text.
        QTest::newRow("deeper heading is literal") << "### x" << QList<MarkdownBlock>{{K::Paragraph, "### x"}};
        // The space after the hash is part of the marker.
        QTest::newRow("hash word is literal") << "#word" << QList<MarkdownBlock>{{K::Paragraph, "#word"}};
        QTest::newRow("bullet") << "- one" << QList<MarkdownBlock>{{K::Bullet, "one"}};
        // A marker counts only at the very start of the line, and the leading spaces are kept.
        QTest::newRow("indented dash is a paragraph") << "  - one" << QList<MarkdownBlock>{{K::Paragraph, "  - one"}};
        QTest::newRow("emphasis is literal") << "**bold** _x_ `c`" << QList<MarkdownBlock>{{K::Paragraph, "**bold** _x_ `c`"}};
        QTest::newRow("trailing blanks go") << "text \t" << QList<MarkdownBlock>{{K::Paragraph, "text"}};
        // The two line feeds enclose an empty line, which becomes a block of its own with no text.
        QTest::newRow("blank line is a gap") << "a\n\nb"
                                             << QList<MarkdownBlock>{{K::Paragraph, "a"}, {K::Gap, {}}, {K::Paragraph, "b"}};
    }
    void markdownLines()
    {
        QFETCH(QString, document);
        QFETCH(QList<MarkdownBlock>, blocks);
        QCOMPARE(parseMarkdown(document), blocks);
    }

    void crlfRendersLikeLf()
    {
        const QString lf = QStringLiteral("# T\n\n## S\n- a\npara");
        QString crlf = lf;
        // A carriage return left behind would end up in the block texts and keep the empty line
        // from being empty.
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QCOMPARE(parseMarkdown(crlf), parseMarkdown(lf));
        QCOMPARE(MarkdownView(crlf).blocks(), MarkdownView(lf).blocks());
    }

    // One view holds the whole document: headings, one list, paragraphs, all plain text,
    // selected and copied together from the keyboard.
    void theWholeDocumentSelectsAndCopies()
    {
        const QString paragraph = QStringLiteral("Intro <b>not bold</b> &amp; <a href=\"x\">link</a>");
        MarkdownView view(QStringLiteral("# Terms\n\n") + paragraph + QStringLiteral("\n## Data\n- local\n- yours\nLast line"));
        view.resize(600, 400);
        view.show();
        QVERIFY(view.isReadOnly());
        QVERIFY(view.textInteractionFlags() & Qt::TextSelectableByKeyboard);

        const QTextDocument *doc = view.document();
        // The source has seven lines; the blank one makes no text block and shows only as a
        // margin, which leaves six.
        QCOMPARE(doc->blockCount(), 6);
        QTextBlock b = doc->firstBlock();
        QCOMPARE(b.text(), QStringLiteral("Terms"));
        QCOMPARE(b.blockFormat().headingLevel(), 1);
        const int headingHeight = QFontMetrics(b.charFormat().font()).height();
        b = b.next();
        QCOMPARE(b.text(), paragraph); // never read as markup
        QVERIFY(!b.textList());
        QVERIFY(!b.charFormat().isAnchor());
        const int bodyHeight = QFontMetrics(b.charFormat().font()).height();
        QVERIFY(b.blockFormat().topMargin() > 0); // the blank line before it
        QVERIFY(headingHeight > bodyHeight);
        b = b.next();
        QCOMPARE(b.text(), QStringLiteral("Data"));
        QCOMPARE(b.blockFormat().headingLevel(), 2);
        b = b.next();
        QCOMPARE(b.text(), QStringLiteral("local"));
        QTextList *list = b.textList();
        QVERIFY(list);
        QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
        b = b.next();
        QCOMPARE(b.text(), QStringLiteral("yours"));
        // The same list object, so consecutive bullets extend one list instead of starting one
        // each.
        QCOMPARE(b.textList(), list);
        b = b.next();
        QCOMPARE(b.text(), QStringLiteral("Last line"));
        QVERIFY(!b.textList());
        QCOMPARE(b.blockFormat().headingLevel(), 0);

        view.setFocus();
        // Emptied first, so that text left from before cannot satisfy the checks below.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("Terms")), qPrintable(copied));
        QVERIFY(copied.contains(paragraph));
        QVERIFY(copied.contains(QStringLiteral("yours")));
        QVERIFY(copied.endsWith(QStringLiteral("Last line")));
    }

    void tabsShowTheDocumentsOfTheLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << true;
        QTest::newRow("fr") << false;
    }
    void tabsShowTheDocumentsOfTheLanguage()
    {
        QFETCH(bool, english);
        text::Localization::instance().setLanguage(english ? text::Language::English : text::Language::French);
        cells::Container container;
        TermsPrivacyPage page(container);
        page.show();
        QCOMPARE(page.tabs()->count(), 2);
        QCOMPARE(page.tabs()->currentIndex(), 0);
        QCOMPARE(page.tabs()->tabText(0), english ? QStringLiteral("Terms of use") : QStringLiteral("Conditions d'utilisation"));
        auto *terms = qobject_cast<AssetDocumentView *>(page.tabs()->widget(0));
        // Runs the event loop until the view appears, since the content may arrive after show()
        // returns.
        QTRY_VERIFY(terms->content()->findChild<MarkdownView *>());
        const auto blocks = terms->content()->findChild<MarkdownView *>()->blocks();
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(blocks.first(), (MarkdownBlock{K::Heading, english ? "Terms of use" : "Conditions d'utilisation"}));
    }

    void missingAssetShowsTheErrorPanelAndTheOtherTabWorks()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        // Declared before the container and the page, so the directory is removed only after both
        // are destroyed.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("assets/legal"));
        // Only the privacy document is written, so the terms tab has no file to load.
        QFile privacy(dir.filePath(QStringLiteral("assets/legal/privacy_en.md")));
        QVERIFY(privacy.open(QIODevice::WriteOnly));
        privacy.write("# Privacy\r\n- local\r\n");
        // Closing flushes the text to disk before the page reads it.
        privacy.close();
        cells::Container container;
        // Must precede the page, which is built from this container.
        container.overrideWithValue(assetRootProvider, dir.path());
        TermsPrivacyPage page(container);
        page.show();
        auto *terms = qobject_cast<AssetDocumentView *>(page.tabs()->widget(0));
        QTRY_VERIFY(qobject_cast<ErrorState *>(terms->content()));
        auto *error = qobject_cast<ErrorState *>(terms->content());
        QVERIFY(!error->retryButton());
        QVERIFY(error->message().startsWith(QStringLiteral("Something unexpected went wrong.")));
        page.tabs()->setCurrentIndex(1);
        auto *privacyView = qobject_cast<AssetDocumentView *>(page.tabs()->widget(1));
        QTRY_VERIFY(privacyView->content()->findChild<MarkdownView *>());
        // Block 0 is the heading and block 1 the bullet; its text is exactly "local", without the
        // carriage return from the file.
        QCOMPARE(privacyView->content()->findChild<MarkdownView *>()->blocks().at(1), (MarkdownBlock{K::Bullet, "local"}));
    }
};

// Supplies main() and the application object widgets need; the include after it brings in the
// meta-object code, as the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLegal)
#include "tst_legal.moc"
