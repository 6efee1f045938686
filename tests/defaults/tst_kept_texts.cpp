// On every screen, each text input says whether what is typed into it is kept, and what is
// typed into a kept one and not sent is offered again once the page is left and opened again,
// and once the engine has restarted.
#include "screen_catalogue.h"

#include "kit/forms/unsent_texts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

QString keyOf(QWidget *field) { return field->property("tsyUnsentKey").toString(); }

// The kept fields shown on the page, by key.
std::map<QString, QWidget *> shownKeptFields(QWidget *page)
{
    std::map<QString, QWidget *> fields;
    for (QWidget *field : kit::keptTextFields(page))
        if (field->isVisible() && field->isEnabled() && !keyOf(field).isEmpty())
            fields.emplace(keyOf(field), field);
    return fields;
}

bool isTextInput(QWidget *w)
{
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QComboBox *>(up))
            return false; // the editor inside a spin box or a drop-down
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

// Whether the texts the fields were given are in them again; a line for each one that is not.
QStringList missingTexts(QWidget *page, const std::map<QString, QString> &typed)
{
    QStringList missing;
    const auto fields = page ? shownKeptFields(page) : std::map<QString, QWidget *>{};
    for (const auto &[key, text] : typed) {
        const auto it = fields.find(key);
        if (it == fields.end())
            missing << key + QStringLiteral(": no such field shown");
        else if (textOf(it->second) != text)
            missing << key + QStringLiteral(": \"") + textOf(it->second) + QLatin1Char('"');
    }
    return missing;
}

} // namespace

class TestKeptTexts : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { printScreenTable(); }

    void typedTextsAreOfferedAgain_data() { addScreenRows(); }
    void typedTextsAreOfferedAgain()
    {
        QFETCH(ScreenCase, screen);
        TSY_SKIP_UNREACHABLE(screen);
        auto f = openScreen(screen);
        QVERIFY(f->router()->currentPage());

        // On each tab, the inputs that say nothing of their text are named, for whoever adds
        // one, and the kept fields are typed into.
        std::map<QString, std::map<QString, QString>> typed; // by tab, by key
        std::vector<TabPath> typedOn;
        int n = 0;
        forEachTab(*f, screen, [&](const TabPath &path) {
            QWidget *page = f->router()->currentPage();
            QStringList silent;
            for (QWidget *input : page->findChildren<QWidget *>())
                if (input->isVisible() && isTextInput(input) && !input->property("tsyUnsent").isValid())
                    silent << input->objectName();
            if (!silent.isEmpty())
                qInfo("%s: inputs that say nothing of their text: %s", qPrintable(onTab(screen, path)), qPrintable(silent.join(QStringLiteral(", "))));
            for (const auto &[key, field] : shownKeptFields(page)) {
                field->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(field, QStringLiteral(" Kept %1").arg(++n));
                typed[tabPathName(path)][key] = textOf(field);
            }
            if (typed.count(tabPathName(path)) == 0)
                return;
            typedOn.push_back(path);
            qInfo("%s: %d kept fields", qPrintable(onTab(screen, path)), int(typed[tabPathName(path)].size()));
        });
        if (typed.empty())
            return; // nothing kept shows here, on any tab

        // Each tab's texts offered again on it.
        const auto missingOnTabs = [&] {
            QStringList missing;
            for (const TabPath &path : typedOn) {
                if (!showTabs(*f, path))
                    missing << onTab(screen, path) + QStringLiteral(": the tab could not be shown again");
                else
                    for (const QString &m : missingTexts(f->router()->currentPage(), typed[tabPathName(path)]))
                        missing << onTab(screen, path) + QStringLiteral(": ") + m;
            }
            return missing;
        };

        // Left, its page let go, and opened again.
        QVERIFY(goAndSettle(*f, elsewhere(screen)));
        f->router()->dropKeptPages();
        QVERIFY(goAndSettle(*f, arrivedAt(screen)));
        QStringList missing = missingOnTabs();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("after leaving: ") + missing.join(QStringLiteral("; "))));

        // After an engine restart.
        if (screen.start == Start::engineNotStarted)
            return;
        f->engineGone();
        if (screen.start == Start::signedIn)
            f->engineBackAndSignIn();
        else {
            f->publishReady();
            f->startSettled();
        }
        QVERIFY(goAndSettle(*f, arrivedAt(screen)));
        missing = missingOnTabs();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("after an engine restart: ") + missing.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestKeptTexts)
#include "tst_kept_texts.moc"
