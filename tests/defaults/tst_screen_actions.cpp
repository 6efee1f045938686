// On every screen, in French, each button pressed from the keyboard as a person would, its
// form filled and its dialogs accepted. A press that writes to the engine is an action:
// - after it, and after each failure below, the focus is on neither the sidebar nor the
//   page's tabs;
// - pressed again with the write answered 500, answered with a body that is not JSON, or
//   never answered (the brief limit shortened), it tells the failure with the catalogue's
//   text in French, never the engine's English words outside "Technical details", and
//   the texts typed into the page's kept fields are still there.
#include "screen_catalogue.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/errors/error_message.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/details_disclosure.h"
#include "kit/widgets/expandable_text.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

#include <set>

using namespace tsy;
using namespace tsy::testing;
using namespace std::chrono_literals;

namespace {

const QString kDetail = QStringLiteral("Internal failure in the storage layer");
const QByteArray kNotJson = "<html><body>Bad gateway</body></html>";

// Every dialog shown is accepted once it is up, as a person who agrees to everything would.
class AcceptDialogs : public QObject {
public:
    int answered = 0;
    AcceptDialogs()
    {
        QCoreApplication::instance()->installEventFilter(this);
        // A menu or drop-down list a press opened is closed, as Escape would, even from inside
        // a loop of its own.
        popups_.setInterval(300);
        QObject::connect(&popups_, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        popups_.start();
    }
    ~AcceptDialogs() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow() && !seen_.count(dialog)) {
            seen_.insert(dialog);
            ++answered;
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Accepted); });
        }
        return false;
    }

private:
    std::set<QObject *> seen_;
    QTimer popups_;
};

QString keyOf(QAbstractButton *button)
{
    return button->objectName().isEmpty() ? QStringLiteral("\"%1\"").arg(button->text()) : button->objectName();
}

bool insideAny(QWidget *w, QWidget *root, const std::function<bool(QWidget *)> &is)
{
    for (QWidget *up = w; up && up != root; up = up->parentWidget())
        if (is(up))
            return true;
    return false;
}

// The page's buttons worth pressing, once per name: a row's repeated button once, the ones
// that open and close a text or details left out, those that take something away last.
QStringList pressables(QWidget *page)
{
    QStringList first, last;
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || !b->isEnabled() || (b->text().isEmpty() && b->objectName().isEmpty()))
            continue;
        if (insideAny(b, page, [](QWidget *w) {
                return qobject_cast<QTabBar *>(w) || qobject_cast<kit::ExpandableText *>(w) || qobject_cast<kit::DetailsDisclosure *>(w);
            }))
            continue;
        const QString key = keyOf(b);
        if (first.contains(key) || last.contains(key))
            continue;
        static const QRegularExpression taking(QStringLiteral("delete|erase|remove|reset|restore|unlink|leave|revoke|stop|sign|lock|quit|discard|cancel"),
                                               QRegularExpression::CaseInsensitiveOption);
        (taking.match(key).hasMatch() ? last : first) << key;
    }
    return first + last;
}

QAbstractButton *findButton(QWidget *page, const QString &key)
{
    if (!page)
        return nullptr;
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (b->isVisible() && keyOf(b) == key)
            return b;
    return nullptr;
}

// Empty fields get what such a field takes, so that a form's action passes its checks.
void fillForm(QWidget *page)
{
    for (QLineEdit *line : page->findChildren<QLineEdit *>()) {
        if (!line->isVisible() || !line->isEnabled() || line->isReadOnly() || !line->text().isEmpty())
            continue;
        if (insideAny(line, page, [](QWidget *w) { return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w); }))
            continue;
        const QString name = line->objectName() + line->accessibleName();
        QString value = QStringLiteral("Texte saisi");
        if (line->echoMode() != QLineEdit::Normal)
            value = QStringLiteral("Secret-pass-123");
        else if (name.contains(QLatin1String("mail"), Qt::CaseInsensitive))
            value = QStringLiteral("ada@example.org");
        else if (name.contains(QLatin1String("url"), Qt::CaseInsensitive) || name.contains(QLatin1String("server"), Qt::CaseInsensitive))
            value = QStringLiteral("https://sync.example");
        line->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(line, value);
    }
    for (QPlainTextEdit *plain : page->findChildren<QPlainTextEdit *>())
        if (plain->isVisible() && plain->isEnabled() && !plain->isReadOnly() && plain->toPlainText().isEmpty()) {
            plain->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(plain, QStringLiteral("Texte saisi"));
        }
}

std::map<QString, QString> keptTexts(QWidget *page)
{
    std::map<QString, QString> texts;
    if (!page)
        return texts;
    for (QWidget *field : kit::keptTextFields(page)) {
        const QString key = field->property("tsyUnsentKey").toString();
        if (key.isEmpty() || !field->isVisible())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(field))
            texts[key] = line->text();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            texts[key] = plain->toPlainText();
    }
    return texts;
}

struct Write {
    QByteArray method;
    QString path;
};

// The write's path as a route pattern: each segment that names an item ("ws-1", "opp-001",
// "1") any segment, so that pressed again on the next row, the same write gets the fault.
QString patternOf(const QString &path)
{
    static const QRegularExpression word(QStringLiteral("^[a-z_\\-]+$"));
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        if (!segment.isEmpty() && !word.match(segment).hasMatch())
            segment = QStringLiteral("{item}");
    return segments.join(QLatin1Char('/'));
}

bool samePattern(const QString &pattern, const QString &path)
{
    const QStringList p = pattern.split(QLatin1Char('/')), s = path.split(QLatin1Char('/'));
    if (p.size() != s.size())
        return false;
    for (qsizetype i = 0; i < p.size(); ++i)
        if (p[i] != QLatin1String("{item}") && p[i] != s[i])
            return false;
    return true;
}

// The first request other than a read the double received from `from` on.
std::optional<Write> firstWrite(ScreenFixture &f, qsizetype from)
{
    const auto &all = f.server->requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].method != "GET" && all[i].path.startsWith(QLatin1String(enginedouble::kApiPrefix)))
            return Write{all[i].method, all[i].path};
    return std::nullopt;
}

// Every window's texts, the snackbars' included.
QStringList windowTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            texts << visibleTexts(top);
    return texts;
}

// A shown label with the engine's own words outside "Technical details".
bool engineWordsShown()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QLabel *label : top->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(kDetail)
                && !insideAny(label, nullptr, [](QWidget *w) { return qobject_cast<kit::DetailsDisclosure *>(w) != nullptr; }))
                return true;
    return false;
}

// Whether the button is on the page of the tab shown, not on what the tabs share.
bool onTabPage(ScreenFixture &f, const TabPath &path, QWidget *button)
{
    if (path.empty())
        return true;
    auto *tabs = f.router()->currentPage() ? screens_detail::shownTabbedPage(f.router()->currentPage(), path.back().page) : nullptr;
    return tabs && tabs->currentPage() && tabs->currentPage()->isAncestorOf(button);
}

enum class Failure { status500, notJson, never };

// The catalogue's texts that may tell this failure, in the active language.
QStringList catalogueTexts(Failure failure)
{
    const text::AppLocalizations l = text::current();
    const auto told = [&l](engine::ApiException e) { return kit::errorText(l, std::make_exception_ptr(std::move(e))); };
    switch (failure) {
    case Failure::status500:
        return {told(engine::apiExceptionFromAnswer(500, QByteArray("{\"code\":\"internal_error\",\"detail\":\"") + kDetail.toUtf8() + "\"}"))};
    case Failure::notJson:
        return {told(engine::apiExceptionFromAnswer(500, kNotJson))};
    case Failure::never:
        // A lengthy action (an export, a download) says it is still working instead.
        return {told(engine::ApiException(QStringLiteral("engine_timeout"))), told(engine::ApiException(QStringLiteral("provider_timeout"))),
                text::tx("Toujours en cours : cela peut prendre quelques minutes.", "Still working: this can take a few minutes.")};
    }
    return {};
}

const char *failureName(Failure failure)
{
    return failure == Failure::status500 ? "500" : failure == Failure::notJson ? "not JSON" : "no answer";
}

bool anyShown(const QStringList &wanted)
{
    // The catalogue's text, alone or in a line of the screen's ("Not saved: …").
    const QStringList texts = windowTexts();
    for (const QString &w : wanted)
        for (const QString &t : texts)
            if (t.contains(w))
                return true;
    return false;
}

} // namespace

class TestScreenActions : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { printScreenTable(); }

    void actionsKeepFocusAndTellFailures_data() { addScreenRows(); }
    void actionsKeepFocusAndTellFailures()
    {
        QFETCH(ScreenCase, screen);
        TSY_SKIP_UNREACHABLE(screen);
        AcceptDialogs accept;
        auto f = openScreen(screen, [](ScreenFixture &fixture) {
            fixture.container->overrideWithValue(kit::actionLimitsProvider, kit::ActionLimits{500ms});
        });
        text::Localization::instance().setLanguage(text::Language::French);
        settle(*f);
        const QString home = arrivedAt(screen);
        QStringList faults, actions;
        const auto page = [&] { return f->router()->currentPage(); };
        // A menu the press opened is closed again, as Escape would.
        const auto closeMenus = [] {
            for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i)
                QApplication::activePopupWidget()->close();
        };
        // Pressed from the keyboard; true when the press started an action, which holds its
        // button (disabled, or busy) while it runs.
        const auto press = [&](QAbstractButton *button) {
            QPointer<QAbstractButton> pressed(button);
            const int dialogs = accept.answered;
            const qsizetype from = f->server->requests().size();
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            bool acted = !pressed || !pressed->isEnabled() || kit::screenActionRunning(page())
                         || (qobject_cast<kit::BusyButton *>(pressed.data()) && qobject_cast<kit::BusyButton *>(pressed.data())->busy());
            settle(*f, 5000);
            closeMenus();
            // A dialog first (a confirmation, a form), then the write: an action too.
            return acted || (accept.answered > dialogs && firstWrite(*f, from).has_value());
        };
        // Back on the screen's location and on the tab explored, wherever the press led.
        TabPath tab;
        const auto back = [&] {
            if (f->router()->location() != home && !goAndSettle(*f, home))
                return false;
            return showTabs(*f, tab);
        };

        // The buttons of the tab shown: those on its page, or those around the tabs.
        const auto pressAll = [&](const TabPath &path, bool onItsPage) {
            tab = path;
            const QString where = path.empty() ? QString() : QLatin1Char('[') + tabPathName(path) + QStringLiteral("] ");
            fillForm(page());
            for (const QString &key : pressables(page())) {
                QAbstractButton *button = findButton(page(), key);
                if (!button || !button->isEnabled())
                    continue;
                if (onTabPage(*f, path, button) != onItsPage)
                    continue;
                fillForm(page());
                const qsizetype from = f->server->requests().size();
                const bool acted = press(button);
                const auto write = acted && f->router()->location() == home ? firstWrite(*f, from) : std::nullopt;
                if (acted) {
                    actions << where + key;
                    if (const QString misplaced = misplacedFocus(*f); !misplaced.isEmpty())
                        faults << where + QStringLiteral("%1: the focus on %2 after the action").arg(key, misplaced);
                }
                if (!back())
                    break;
                if (!write)
                    continue;

                for (Failure failure : {Failure::status500, Failure::notJson, Failure::never}) {
                    QAbstractButton *again = findButton(page(), key);
                    if (!again || !again->isEnabled())
                        break; // pressed once, the screen offers it no longer
                    fillForm(page());
                    const auto typed = keptTexts(page());
                    enginedouble::FaultPlay play;
                    if (failure == Failure::notJson)
                        play.rawBody = kNotJson;
                    play.never = failure == Failure::never;
                    enginedouble::Fault fault;
                    fault.code = QStringLiteral("internal_error");
                    fault.detail = kDetail;
                    const QString pattern = patternOf(write->path);
                    f->server->setFault(write->method, pattern, fault, play);
                    const qsizetype before = f->server->requests().size();
                    const QStringList told = catalogueTexts(failure);
                    QPointer<QAbstractButton> pressedAgain(again);
                    again->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(again, Qt::Key_Space);
                    const bool actedAgain = !pressedAgain || !pressedAgain->isEnabled() || kit::screenActionRunning(page());
                    const bool shown = actedAgain && waitUntil([&] { return anyShown(told); }, 5000);
                    const auto next = actedAgain ? firstWrite(*f, before) : std::nullopt;
                    const bool reached = next && next->method == write->method && samePattern(pattern, next->path);
                    closeMenus();
                    fault.count = 0;
                    f->server->setFault(write->method, pattern, fault);
                    if (!reached)
                        continue; // the press no longer writes there (a confirmation the screen skips now)
                    const QString name = where + QStringLiteral("%1, %2").arg(key, QLatin1String(failureName(failure)));
                    if (!shown)
                        faults << QStringLiteral("%1: the catalogue's text was not shown (%2)").arg(name, told.join(QStringLiteral(" / ")));
                    if (engineWordsShown())
                        faults << name + QStringLiteral(": the engine's own words shown");
                    settle(*f, 5000);
                    if (f->router()->location() == home) {
                        const auto now = keptTexts(page());
                        for (const auto &[field, text] : typed)
                            if (now.count(field) && now.at(field) != text)
                                faults << QStringLiteral("%1: %2 holds \"%3\", not \"%4\"").arg(name, field, now.at(field), text);
                    }
                    if (const QString misplaced = misplacedFocus(*f); !misplaced.isEmpty())
                        faults << QStringLiteral("%1: the focus on %2 after the failure").arg(name, misplaced);
                    if (!back())
                        break;
                }
                if (!back())
                    break;
            }
        };
        // Each tab's own buttons, then the ones the tabs share (the heading's) once, on the tab
        // shown on arrival.
        std::optional<TabPath> arrival;
        forEachTab(*f, screen, [&](const TabPath &path) {
            if (!arrival)
                arrival = path;
            pressAll(path, true);
        });
        if (arrival && !arrival->empty()) {
            tab = *arrival;
            if (back())
                pressAll(*arrival, false);
        }
        qInfo("%s: actions %s", qPrintable(screen.name), qPrintable(actions.join(QStringLiteral(", "))));
        TSY_EXPECT_KNOWN_FAULT("actions", screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestScreenActions)
#include "tst_screen_actions.moc"
