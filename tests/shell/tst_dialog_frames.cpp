// The program's dialogs in the kit's frame: each opens as large as its form (within the
// screen) before it is mapped, shows a heading, names every button, takes the focus in its
// first field, and a confirmation that destroys or commits starts on Cancel.
#include "a11y_probe.h"
#include "client_fixture.h"
#include "testsupport.h"

#include "ai/ai_provider_editor.h"
#include "cv/new_cv_dialog.h"
#include "kit/a11y/focus_carry.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/theme.h"
#include "opportunities/compare_opportunities_dialog.h"
#include "organisations/organisation_dialogs.h"
#include "platform/text/text.h"
#include "profile/profile_catalogue.h"
#include "profile/record_form.h"
#include "workspaces/workspace_dialogs.h"
#include "workspaces/workspaces_api.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tsy;

namespace {

enum class Which { provider, newCv, record, workspace, organisation, compare, textEntry, tallForm };

// A form taller than any screen: it scrolls inside a dialog as high as the screen allows.
struct TallForm : kit::Dialog {
    TallForm()
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < 60; ++i) {
            auto *field = new QLineEdit(content);
            field->setAccessibleName(QStringLiteral("Field %1").arg(i));
            column->addWidget(field);
        }
        kit::buildDialogFrame(this, {.title = [] { return QStringLiteral("Tall"); }, .body = kit::scrollArea(content),
                                     .confirm = [] { return QStringLiteral("Save"); }});
    }
};

QDialog *make(Which which, cells::Container &container, QWidget *parent)
{
    switch (which) {
    case Which::provider:
        return new ai::AiProviderEditor(container, std::nullopt, parent);
    case Which::newCv:
        return new cv::NewCvDialog(parent);
    case Which::record:
        return new profile::RecordFormDialog(QStringLiteral("General information"), profile::generalInfoFields({}), {}, parent);
    case Which::workspace:
        return new workspaces::NewWorkspaceDialog({workspaces::WorkspaceTemplate{QStringLiteral("job"), QStringLiteral("Job"),
                                                                                 QStringLiteral("Emploi")}},
                                                  parent);
    case Which::organisation:
        return new organisations::OrganisationFormDialog(
            {.title = [] { return QStringLiteral("Create an organisation"); },
             .fieldLabel = [] { return QStringLiteral("Name"); },
             .confirmLabel = [] { return QStringLiteral("Create"); }},
            parent);
    case Which::compare:
        return new opportunities::CompareOpportunitiesDialog(container, {QStringLiteral("a"), QStringLiteral("b")}, parent);
    case Which::textEntry:
        return new kit::TextEntryDialog({.title = QStringLiteral("Rename")}, parent);
    case Which::tallForm: {
        auto *tall = new TallForm;
        tall->setParent(parent, tall->windowFlags());
        return tall;
    }
    }
    return nullptr;
}

// The part of `w` that shows in its dialog: cut by the dialog's edges and every scroll area's viewport.
QRect shownPart(QWidget *w, QDialog *dialog)
{
    QRect part(w->mapTo(dialog, QPoint(0, 0)), w->size());
    part &= dialog->rect();
    for (QWidget *p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            part &= QRect(area->viewport()->mapTo(dialog, QPoint(0, 0)), area->viewport()->size());
    return part;
}

// The size the dialog had when it was shown, before the window system mapped it.
struct SizeAtShow : QObject {
    QSize size;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && size.isEmpty())
            size = static_cast<QWidget *>(watched)->size();
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Which)

class TestDialogFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        kit::ThemeManager::instance().apply(false);
    }

    void dialogsOpenWhole_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("hasField");
        QTest::newRow("add a provider") << Which::provider << true;
        QTest::newRow("new CV") << Which::newCv << true;
        QTest::newRow("the profile's record form") << Which::record << true;
        QTest::newRow("new workspace") << Which::workspace << true;
        QTest::newRow("create an organisation") << Which::organisation << true;
        QTest::newRow("the comparison") << Which::compare << false;
        QTest::newRow("a text entry") << Which::textEntry << true;
        QTest::newRow("a form taller than the screen") << Which::tallForm << true;
    }
    void dialogsOpenWhole()
    {
        QFETCH(Which, which);
        QFETCH(bool, hasField);
        testing::EngineFixture f; // no engine ready: the comparison shows its error
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPointer<QDialog> dialog = make(which, *f.container, &window);
        SizeAtShow atShow;
        dialog->installEventFilter(&atShow);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();

        // Sized before it showed: what a window manager maps is what stays.
        QCOMPARE(atShow.size, dialog->size());
        const QRect available = dialog->screen()->availableGeometry();
        QVERIFY2(dialog->width() <= available.width() && dialog->height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
        const bool clamped = dialog->height() >= available.height() - 120;
        int fields = 0;
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            if (!kit::a11y::isInputField(w) || !w->isVisibleTo(dialog))
                continue;
            ++fields;
            // Whole, or (a form taller than the screen) at least as wide as it, to scroll down to.
            const QRect part = shownPart(w, dialog);
            if (clamped)
                QVERIFY2(part.width() == w->width() || part.isEmpty(), qPrintable(w->accessibleName()));
            else
                QVERIFY2(part.size() == w->size(),
                         qPrintable(QStringLiteral("%1: %2x%3 of %4x%5 shows in a dialog of %6x%7")
                                        .arg(w->accessibleName())
                                        .arg(part.width()).arg(part.height()).arg(w->width()).arg(w->height())
                                        .arg(dialog->width()).arg(dialog->height())));
        }
        QCOMPARE(fields > 0, hasField);
        // A heading, every button named, and the focus inside: in the first field of a form.
        QVERIFY(!testing::headings(dialog).isEmpty());
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->isVisibleTo(dialog))
                QVERIFY2(!button->text().isEmpty() || !button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        if (hasField)
            QCOMPARE(QApplication::focusWidget(), kit::firstDialogField(dialog));
        // Escape cancels.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(dialog ? dialog->result() : int(QDialog::Rejected), int(QDialog::Rejected));
        delete dialog;
    }

    // A confirmation that deletes or commits starts on Cancel, which Enter then presses; a plain
    // one on its confirm button; one that asks for a typed word in that word's field.
    void confirmationsStartWhereEnterIsSafe_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("cancelByDefault");
        QTest::addColumn<bool>("word");
        QTest::addColumn<QString>("focused"); // "cancel", "confirm" or "word"
        QTest::addColumn<int>("enterGives");
        QTest::newRow("delete") << true << false << false << "cancel" << int(QDialog::Rejected);
        QTest::newRow("the autonomous mode's disclaimer") << false << true << false << "cancel" << int(QDialog::Rejected);
        QTest::newRow("plain") << false << false << false << "confirm" << int(QDialog::Accepted);
        QTest::newRow("a typed word") << true << false << true << "word" << int(QDialog::Rejected);
    }
    void confirmationsStartWhereEnterIsSafe()
    {
        QFETCH(bool, destructive);
        QFETCH(bool, cancelByDefault);
        QFETCH(bool, word);
        QFETCH(QString, focused);
        QFETCH(int, enterGives);
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        kit::ConfirmOptions options{.destructive = destructive, .cancelByDefault = cancelByDefault};
        if (word)
            options.requiredWord = QStringLiteral("DELETE");
        auto *dialog = new kit::ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("It goes."), QStringLiteral("Delete"),
                                              options, &window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QWidget *expected = focused == QLatin1String("cancel")    ? static_cast<QWidget *>(dialog->cancelButton())
                            : focused == QLatin1String("confirm") ? static_cast<QWidget *>(dialog->confirmButton())
                                                                  : static_cast<QWidget *>(dialog->wordField());
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (word) {
            // Enter does nothing until the word matches.
            QVERIFY(dialog->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), enterGives);
        delete dialog;
    }
};

QTEST_MAIN(TestDialogFrames)
#include "tst_dialog_frames.moc"
