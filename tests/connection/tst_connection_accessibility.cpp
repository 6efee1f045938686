// The connection indicator as a screen reader and a keyboard meet it: a button named by its
// state in both languages, and its dialog opened by Return with the focus on Close.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "connection/connectivity_chip.h"
#include "shell/frame/app_frame.h"
#include "platform/text/text.h"

#include <QDialog>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { connectionDialog };

// The connection dialog, opened by Return on the frame's chip.
QWidget *reach(Stop, FrameFixture &f)
{
    f.signInAndShow();
    if (!activate(f.window))
        return nullptr;
    auto *frame = f.frame();
    frame->connectionChip()->setFocus();
    QTest::keyClick(frame->connectionChip(), Qt::Key_Return);
    return shownTopLevel<QDialog>();
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestConnectionAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // The dialog: nothing that takes the focus is nameless, the focus is where the user
    // arrives, and it says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("connection dialog") << Stop::connectionDialog << "Connection status" << "Close";
    }
    void roadScreens() { roadScreenCase(reach); }

    // The connection chip is a button named by its state, with French typography.
    void connectionChipIsANamedButton_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("en") << false << "Connection status: ";
        QTest::newRow("fr") << true << "État de la connexion : ";
    }
    void connectionChipIsANamedButton()
    {
        QFETCH(bool, french);
        QFETCH(QString, prefix);
        FrameFixture f;
        f.signInAndShow();
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        const auto node = a11yNode(f.frame()->connectionChip());
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(node.role, QAccessible::Button);
        QVERIFY2(node.name.startsWith(prefix) && node.name.size() > prefix.size(), qPrintable(node.name));
    }
};

QTEST_MAIN(TestConnectionAccessibility)
#include "tst_connection_accessibility.moc"
