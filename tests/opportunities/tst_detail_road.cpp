// The road of an opportunity through the real widgets in the signed-in frame, against the
// double: the search screen's results, a card, its detail, Save, More actions, Translate with
// the consent, Close, Dismiss and back on the results. Also the pictures of the detail and its
// dialogs in both themes (TSY_SCREENSHOT_DIR, under Xvfb for real fonts, writes them for the
// documentation).
#include "../search/search_fixture.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/theme/theme.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/compare_opportunities_dialog.h"
#include "opportunities/detail_columns.h"
#include "opportunities/opportunity_card.h"
#include "opportunities/opportunity_detail_screen.h"
#include "opportunities/opportunity_detail_view.h"
#include "opportunities/translation_dialog.h"
#include "opportunities/workspace_picker_dialog.h"
#include "search/search_results_panel.h"
#include "search/search_screen.h"
#include "shell/frame/app_frame.h"

#include "ai_store.h"
#include "opportunity_store.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::opportunities;
using tsy::testing::SearchFixture;
using tsy::testing::waitUntil;

namespace {

// The provider's id comes from SearchDouble because it has to be the one that serves the double's
// AI. It is seeded without a look at what is there, so this is called once for a fixture.
void enableAi(SearchFixture &f)
{
    auto &ai = f.server->data<enginedouble::AiStore>();
    ai.setEnabled(true);
    ai.seedProvider(boost::json::object{{"id", enginedouble::SearchDouble::kInterpretingProvider},
                                        {"name", enginedouble::SearchDouble::kInterpretingProviderName},
                                        {"kind", "remote"},
                                        {"enabled", true}});
}

// Null while another page is shown or the record is still being read, which makes it fit for
// polling. Callers ask again at each step and keep no pointer, because the view can be replaced
// when the record changes.
OpportunityDetailView *detailView(SearchFixture &f)
{
    auto *screen = f.page<OpportunityDetailScreen>();
    return screen ? screen->detailView() : nullptr;
}

// Gives the text of a message or an error alike, and an empty string when nothing is shown.
QString snackbarText(SearchFixture &f)
{
    auto *s = kit::Snackbar::shownIn(f.window);
    return s ? s->text() : QString();
}

// Pops the "More actions" menu with the mouse and picks `label` in it with the keyboard.
bool chooseFromMenu(OpportunityDetailView *view, const QString &label)
{
    // Real input is used here, so the button, the popup and its keyboard handling are tested too,
    // not just the action.
    QTest::mouseClick(view->moreButton(), Qt::LeftButton);
    QMenu *menu = view->moreMenu();
    if (!waitUntil([&] { return menu->isVisible(); }))
        return false;
    for (QAction *a : menu->actions()) {
        if (a->text() == label) {
            // Return triggers the active action, so the wanted one is made active first.
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

} // namespace

// wholeRoad walks one opportunity from the results to the detail and back in a single window, each
// step relying on the one before. The picture tests only check that a picture was saved; they
// compare it with nothing.
class TestDetailRoad : public QObject {
    Q_OBJECT

private slots:

    void wholeRoad()
    {
        SearchFixture f;
        // Keeps each snackbar up long enough for the polling to find it.
        kit::Snackbar::setDuration(std::chrono::seconds(30));
        enableAi(f);
        // The new run is already completed, so the results can appear without the test moving it
        // forward.
        f.store().setNewRunStatus(QStringLiteral("completed"));
        QVERIFY(f.show(kit::locations::search(), 1280));
        QVERIFY(qobject_cast<shell::AppFrame *>(f.router()->shellFrame()));
        auto *screen = f.page<search::SearchScreen>();
        QVERIFY(screen);
        f.startRun();
        OpportunityCard *card = nullptr;
        QVERIFY(waitUntil([&] {
            // The row has no widget, or not yet a visible card, until the results arrive, so the
            // card is fetched again at each try.
            card = qobject_cast<OpportunityCard *>(screen->resultsPanel()->cardList()->rowWidget(0));
            return card && card->isVisible();
        }, 10000));
        const QString id = card->opportunity().id.value_or(QString());
        // A click without a point lands in the middle of a widget; this one is placed near the top
        // of the card.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(200, 20));
        QVERIFY(waitUntil([&] { return f.location() == QStringLiteral("/opportunities/") + id; }));
        QVERIFY(waitUntil([&] { return detailView(f) != nullptr; }, 10000));
        // The card is still read here and after the translation, which relies on the search page
        // staying alive below the detail.
        QCOMPARE(detailView(f)->scaffold()->titleLabel()->text(), card->opportunity().title);

        // Save.
        QTest::mouseClick(detailView(f)->saveButton(), Qt::LeftButton);
        // The tracking button shows that the page now holds the saved record. The view is asked
        // for afresh, as saving may have replaced it.
        QVERIFY(waitUntil([&] { return detailView(f) && detailView(f)->trackingButton(); }, 10000));
        QVERIFY(waitUntil([&] { return snackbarText(f) == QLatin1String("Opportunity saved"); }));

        // Translate, allowing the AI provider first; the dialog closes with Close.
        QString translated;
        // The two answers are used in order: the first accepts the consent, the second reads the
        // translation and closes it.
        f.answerNextDialog(QDialog::Accepted);
        f.answerNextDialog([&](QDialog *dialog) {
            auto *t = qobject_cast<TranslationDialog *>(dialog);
            if (!t)
                return dialog->reject();
            translated = t->titleLabel()->text();
            QTest::mouseClick(t->closeButton(), Qt::LeftButton);
        });
        QVERIFY(waitUntil([&] { return chooseFromMenu(detailView(f), QStringLiteral("Translate")); }));
        // The title alone is set before Close is clicked; waiting for the queue to empty as well
        // confirms that both dialogs came.
        QVERIFY(waitUntil([&] { return !translated.isEmpty() && f.dialogs.pending() == 0; }, 10000));
        QVERIFY(translated.endsWith(card->opportunity().title));

        // Dismiss: the feedback, then back on the results.
        QVERIFY(chooseFromMenu(detailView(f), QStringLiteral("Dismiss")));
        QVERIFY(waitUntil([&] { return f.location() == kit::locations::search(); }, 10000));
        QCOMPARE(f.server->data<enginedouble::OpportunityDouble>().feedbackOf(id), std::optional<QString>(QStringLiteral("dismissed")));
        // Being at the right location is not enough: the earlier results must still be shown with
        // their first row, not an empty search form.
        QVERIFY(waitUntil([&] {
            auto *back = f.page<search::SearchScreen>();
            return back && back->resultsPanel()->isVisible() && back->resultsPanel()->cardList()->rowWidget(0);
        }));
    }

    // The two widths stand on either side of the change in layout: 1400 gives two columns and 900
    // gives one. Each layout is taken in both themes, and the last two rows show records of high
    // risk.
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("light two columns") << false << 1400 << "opp-001" << "detail-light-two-columns";
        QTest::newRow("dark two columns") << true << 1400 << "opp-001" << "detail-dark-two-columns";
        QTest::newRow("light one column") << false << 900 << "opp-001" << "detail-light-one-column";
        QTest::newRow("dark one column") << true << 900 << "opp-001" << "detail-dark-one-column";
        QTest::newRow("light warning signs") << false << 1400 << enginedouble::OpportunityDouble::kHighRiskId << "detail-light-warning-signs";
        QTest::newRow("dark warning signs") << true << 1400 << enginedouble::OpportunityDouble::kHighRiskOneId << "detail-dark-warning-signs";
    }
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, id);
        QFETCH(QString, name);
        SearchFixture f;
        // The theme belongs to the whole process, so each row sets its own, light included, and
        // does so before the page is drawn.
        kit::ThemeManager::instance().apply(dark);
        QVERIFY(f.show(QStringLiteral("/opportunities/") + id, width));
        // The height is raised so that more of the page fits in the picture.
        f.window->resize(width, 1500);
        QVERIFY(waitUntil([&] { return detailView(f) != nullptr; }, 10000));
        // Waits until the layout has followed the width, so the picture does not catch the page
        // between two states.
        QVERIFY(waitUntil([&] { return detailView(f)->columns()->isTwoColumns() == (width > 1000); }));
        // A short pause lets what is still loading or being laid out settle.
        QTest::qWait(300);
        // savePicture gives an empty result when nothing could be written.
        QVERIFY(!testing::savePicture(f.window, name).isEmpty());
    }

    void dialogPictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogPictures()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SearchFixture f;
        kit::ThemeManager::instance().apply(dark);
        f.openWindow();
        // The dialogs have the window as their parent but live on the stack. Being declared after
        // the fixture they are destroyed first, so the window does not delete them a second time.
        CompareOpportunitiesDialog compare(*f.container, {QStringLiteral("opp-001"), QStringLiteral("opp-005"), QStringLiteral("opp-009")},
                                           f.window);
        compare.resize(1100, 700);
        // show() returns at once, which leaves the test free to wait and take the picture.
        compare.show();
        QVERIFY(waitUntil([&] { return compare.shown() == CompareOpportunitiesDialog::Shown::table; }));
        QTest::qWait(200);
        QVERIFY(!testing::savePicture(&compare, QStringLiteral("compare-") + theme).isEmpty());
        compare.hide();

        // This dialog and the picker get their content directly, so neither has a loading state to
        // wait for.
        TranslationDialog translation({QStringLiteral("translated"), QStringLiteral("Python developer"),
                                       {QStringLiteral("Open to young graduates."), QStringLiteral("Apply on the official portal.")},
                                       QStringLiteral("The full listing, translated into English. Send your application through "
                                                      "the official portal before the deadline.")},
                                      f.window);
        translation.show();
        QTest::qWait(200);
        QVERIFY(!testing::savePicture(&translation, QStringLiteral("translation-") + theme).isEmpty());
        translation.hide();

        WorkspacePickerDialog picker({{QStringLiteral("ws-1"), QStringLiteral("Candidatures 2027")},
                                      {QStringLiteral("ws-2"), QStringLiteral("Bourses à suivre")}},
                                     f.window);
        picker.show();
        QTest::qWait(200);
        QVERIFY(!testing::savePicture(&picker, QStringLiteral("workspace-picker-") + theme).isEmpty());
    }
};

QTEST_MAIN(TestDetailRoad)
#include "tst_detail_road.moc"
