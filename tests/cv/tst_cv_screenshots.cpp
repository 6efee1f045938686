// Pictures of My CV, light and dark: the list, the editor's Edit tab, its quality tab and a
// comparison of two versions. With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) they
// go there, for the documentation; otherwise into a temporary folder.
#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"
#include "cv/cv_versions_tab.h"

#include "cv_store.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"

#include "screen_fixture.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::cv;
using tsy::testing::ScreenFixture;
using tsy::testing::savePicture;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {

// Fills several sections so the pictures show a realistic CV. Both documents in showList() use it,
// and differ in title, template and language.
bj::object sampleCv()
{
    return bj::object{
        {"summary", "Software engineer, ten years of C++ and Qt, desktop applications used by thousands."},
        {"goals", "Lead a small desktop team."},
        {"identity", bj::object{{"full_name", "Camille Martin"}, {"headline", "Software engineer"}, {"email", "camille@example.com"},
                                {"city", "Lyon"}, {"country", "France"}}},
        {"experience", bj::array{bj::object{{"title", "C++ developer"}, {"organization", "Atelier Nord"}, {"location", "Lyon"},
                                            {"start", "2019"}, {"current", true},
                                            {"bullets", bj::array{"Rendering engine", "Build times halved"}}}}},
        {"skills", bj::array{bj::object{{"name", "C++"}, {"group", "technical"}, {"level", "expert"}}}},
        {"interests", bj::array{"Climbing", "Chess"}}};
}

} // namespace

// Each row builds its own fixture through showList(), goes on into the editor if its picture needs
// it, and saves one widget under the row's name. Nothing carries over, because cleanup() drops the
// fixture after each row.
class TestCvScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    CvDocumentsScreen *screen() { return f->page<CvDocumentsScreen>(); }

    void showList(bool dark)
    {
        // Applied before the fixture builds its window, so the widgets are created under the theme
        // of the picture.
        kit::ThemeManager::instance().apply(dark);
        f = std::make_unique<ScreenFixture>();
        auto &cvs = f->server->data<enginedouble::CvDouble>();
        cvs.create(bj::object{{"title", "Software engineer"}, {"template", "it_dev"}, {"language", "en"}, {"data", sampleCv()}});
        cvs.create(bj::object{{"title", "Ingénieure logiciel"}, {"template", "ats_classic"}, {"language", "fr"}, {"data", sampleCv()}});
        // Changes the summary of the first document, which gives it a second version and the
        // comparison a difference to show.
        cvs.update(QStringLiteral("cv-1"), bj::object{{"data", bj::object{{"summary", "Ten years of C++ and Qt."}}}});
        f->signIn();
        QVERIFY(f->show(kit::locations::cvDocuments(), 1280));
        f->window->resize(1280, 860);
        // Both cards must be there before a picture is taken or the first one is opened.
        QVERIFY(waitUntil([&] { return screen() && screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")).size() == 2; }));
    }
    void openFirst()
    {
        screen()->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        QVERIFY(waitUntil([&] { return screen()->editor() && screen()->editor()->editContent(); }));
    }
    QWidget *showTab(int index)
    {
        // Gives the page only once its read has ended in data, and null on a timeout, so no
        // picture catches a tab still loading.
        screen()->editor()->tabs()->selectTab(index);
        QWidget *page = screen()->editor()->tabs()->currentPage();
        auto *view = page ? page->findChild<kit::AsyncView *>() : nullptr;
        return view && waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }) ? page : nullptr;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The window goes before the theme changes back, so nothing is restyled on the way out and
        // a dark row does not leave its theme to the next.
        f.reset();
        kit::ThemeManager::instance().apply(false);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        // Four views in two themes make eight rows. The row's name is also the picture's, for
        // example "cv-quality-dark".
        for (const char *what : {"list", "edit", "quality", "comparison"}) {
            QTest::newRow(qPrintable(QStringLiteral("cv-%1-light").arg(QLatin1String(what)))) << QString::fromLatin1(what) << false;
            QTest::newRow(qPrintable(QStringLiteral("cv-%1-dark").arg(QLatin1String(what)))) << QString::fromLatin1(what) << true;
        }
    }
    void pictures()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        showList(dark);
        QWidget *shot = f->window;
        // The "edit" row needs no more than openFirst(), as the editor's content is what that call
        // waits for.
        if (what != QLatin1String("list")) {
            openFirst();
            if (what == QLatin1String("quality")) {
                QVERIFY(showTab(2));
            } else if (what == QLatin1String("comparison")) {
                QWidget *versions = showTab(3);
                QVERIFY(versions);
                versions->findChild<QPushButton *>(QStringLiteral("cvCompare"))->click();
                CvCompareDialog *dialog = nullptr;
                // The dialog is assigned inside the condition, so the pointer is set once the wait
                // succeeds; being found is not enough, it must be visible too.
                QVERIFY(waitUntil([&] { return (dialog = f->window->findChild<CvCompareDialog *>()) && dialog->isVisible(); }));
                // Only the dialog is pictured here, not the window behind it.
                shot = dialog;
            }
        }
        // Keeps the event loop running for a moment so that pending layout and painting are done
        // before the picture is taken.
        QTest::qWait(150);
        QVERIFY(!savePicture(shot, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(TestCvScreenshots)
#include "tst_cv_screenshots.moc"
