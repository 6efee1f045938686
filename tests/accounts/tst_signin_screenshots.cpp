// Pictures of the sign-in pages, and the layout faults a picture shows: a field cut by
// its neighbours, a link not lined up with the sentence it belongs to, a field without
// its icon. With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) the pictures go
// there, for the documentation; otherwise into a temporary folder.
#include "screen_fixture.h"

#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "kit/forms/form_field.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

// The part of `w` that its parents leave visible, in its own coordinates.
QRect unclipped(QWidget *w)
{
    QRect visible = w->rect();
    for (QWidget *child = w, *parent = w->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        const QPoint offset = w->mapTo(parent, QPoint(0, 0));
        visible &= parent->rect().translated(-offset);
    }
    return visible;
}

} // namespace

class TestSigninScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void registration_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::newRow("signin-register") << false << true;
        QTest::newRow("signin-register-dark") << true << false;
    }
    void registration()
    {
        QFETCH(bool, dark);
        QFETCH(bool, french);
        kit::ThemeManager::instance().apply(dark);
        ScreenFixture f;
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        QVERIFY(f.show(QStringLiteral("/register"), 1180));
        f.window->resize(1180, 820);
        auto *r = f.page<accounts::RegisterScreen>();
        QVERIFY(r);
        QTest::keyClicks(r->nameField()->lineEdit(), ScreenFixture::kName);
        QTest::keyClicks(r->emailField()->lineEdit(), ScreenFixture::kEmail);
        QTest::qWait(100);

        // Every field is shown whole, with its leading icon.
        const std::vector<kit::TextField *> fields{r->nameField(), r->emailField(), r->passwordField(), r->confirmField()};
        const std::vector<char16_t> icons{kit::icons::person.codepoint, kit::icons::mail.codepoint, kit::icons::lock.codepoint,
                                          kit::icons::lock.codepoint};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            QLineEdit *edit = fields[i]->lineEdit();
            QCOMPARE(unclipped(edit), edit->rect());
            QVERIFY(edit->height() >= 40);
            QVERIFY(fields[i]->leadingIcon());
            QCOMPARE(fields[i]->leadingIcon()->icon().codepoint, icons[i]);
            QVERIFY(edit->rect().contains(fields[i]->leadingIcon()->geometry()));
            // The typed text starts after the icon.
            QVERIFY(edit->textMargins().left() >= fields[i]->leadingIcon()->geometry().right());
        }

        // "Read the terms" starts where the check box's sentence starts.
        QCheckBox *box = r->termsBox();
        QPushButton *link = r->readTermsButton();
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const int sentenceX = box->mapTo(r, box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).topLeft()).x();
        const int linkTextX =
            link->mapTo(r, QPoint((link->width() - link->fontMetrics().horizontalAdvance(link->text())) / 2, 0)).x();
        QVERIFY2(std::abs(sentenceX - linkTextX) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(sentenceX).arg(linkTextX)));

        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

    void login_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("signin-login") << false;
        QTest::newRow("signin-login-dark") << true;
    }
    void login()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        ScreenFixture f;
        QVERIFY(f.show(QStringLiteral("/login"), 1180));
        f.window->resize(1180, 820);
        auto *l = f.page<accounts::LoginScreen>();
        QVERIFY(l);
        QTest::qWait(100);
        for (auto *edit : l->findChildren<QLineEdit *>()) {
            if (edit->isVisibleTo(l))
                QCOMPARE(unclipped(edit), edit->rect());
        }
        for (auto *field : l->findChildren<kit::TextField *>()) {
            if (field->isVisibleTo(l))
                QVERIFY(field->leadingIcon());
        }
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(TestSigninScreenshots)
#include "tst_signin_screenshots.moc"
