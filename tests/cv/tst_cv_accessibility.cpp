// My CV & Documents and the CV editor as a screen reader and a keyboard meet them: named,
// with the focus where the user arrives and a heading per section, every control reached by
// Tab, and each of the editor's tabs, reached by the arrows, named and headed.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"
#include "cv_store.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/widgets/icon_button.h"
#include "shell/frame/app_frame.h"

#include <QTabBar>
#include <QTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { cvDocuments, cvEditor };

// The list of CVs with one CV, or that CV open in the editor; the widget whose tree a reader
// walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.server->data<enginedouble::CvDouble>().create(
        boost::json::object{{"title", "Dev CV"}, {"language", "en"}, {"data", boost::json::object{{"summary", "Qt."}}}});
    f.signInAndShow(kit::locations::cvDocuments());
    if (!activate(f.window))
        return nullptr;
    const auto card = [&] { auto *s = f.page<cv::CvDocumentsScreen>(); return s ? s->findChild<QWidget *>(QStringLiteral("CvDocumentCard")) : nullptr; };
    if (!waitUntil([&] { return card() != nullptr; }, 10000))
        return nullptr;
    if (stop == Stop::cvEditor) {
        card()->findChildren<kit::IconButton *>().at(0)->click();
        if (!waitUntil([&] { auto *e = f.page<cv::CvDocumentsScreen>()->editor(); return e && e->editContent(); }, 10000))
            return nullptr;
    }
    // The offscreen platform lets the window go inactive while the cards come in.
    if (!activate(f.window))
        return nullptr;
    return f.window;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestCvAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("my CVs") << Stop::cvDocuments << "My CV & Documents" << "Import a CV";
        QTest::newRow("CV editor") << Stop::cvEditor << "Dev CV" << "CV title";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Tab reaches every control of the page, one after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("my CVs") << Stop::cvDocuments;
        QTest::newRow("CV editor") << Stop::cvEditor;
    }
    void tabReachesEveryControl() { tabReachesEveryControlCase(reach); }

    // Each visible section title of the editor is a heading, so that a reader moving by
    // headings finds every part of the page.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("CV editor") << Stop::cvEditor << QStringList{"Dev CV", "Template", "Personal Info", "Professional summary",
                                                                    "Experience", "References", "Interests"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // Each tab of the CV editor, reached from its tab bar by the arrow keys: nothing that
    // takes the focus is nameless, and its sections are headed.
    void cvEditorTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("preview") << 1 << QStringList{};
        QTest::newRow("quality") << 2 << QStringList{"Indicators", "Points to check"};
        QTest::newRow("versions") << 3 << QStringList{"Stored versions"};
        QTest::newRow("tailor") << 4 << QStringList{};
    }
    void cvEditorTabs()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, expected);
        FrameFixture f;
        QWidget *root = reach(Stop::cvEditor, f);
        QVERIFY(root);
        cv::CvEditor *editor = f.page<cv::CvDocumentsScreen>()->editor();
        QTabBar *bar = editor->tabs()->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(editor->tabs()->currentTab(), tab);
        QWidget *page = editor->tabs()->currentPage();
        QVERIFY(waitUntil([&] {
            auto *view = page->findChild<kit::AsyncView *>();
            return view && view->shown() == kit::AsyncView::Shown::Data;
        }));
        const QStringList unnamed = unnamedFocusables(root);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        const QStringList found = headings(root);
        for (const QString &title : expected)
            QVERIFY2(found.contains(title), qPrintable(title + QStringLiteral(" not in: ") + found.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestCvAccessibility)
#include "tst_cv_accessibility.moc"
