// On every screen, each engine text the screen shows made hostile: a right-to-left override
// before it, markup after it, and 100,000 characters behind that. Every text holding the
// override keeps it inside an isolate, so it reorders nothing after it; markup is shown as
// the characters it is; a label holds a few lines of it at most, and a long text meant to be
// read whole is clamped with its "Show more"; and the window still answers.
//
// Which texts are the engine's is learnt from a first visit: the answers' texts that the
// screen showed, as they are or inside a line of its own (ids, codes and dates left out).
#include "json_walk.h"
#include "screen_catalogue.h"

#include "kit/widgets/expandable_text.h"
#include "platform/text/text.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <set>

using namespace tsy;
using namespace tsy::testing;

namespace json = boost::json;

namespace {

const QChar kOverride(0x202E);
const QString kMarkup = QStringLiteral("<b>x</b>");
constexpr int kLongText = 100000;

// A text of the engine's own words, not an id, a code, an address or a date.
bool looksLikeWords(const QString &t)
{
    static const QRegularExpression code(QStringLiteral("^[a-z0-9_.:/@#?=&%+\\-]*$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    return t.size() >= 4 && !code.match(t).hasMatch() && !date.match(t).hasMatch();
}

QString hostile(const QString &t)
{
    return kOverride + t + QLatin1Char(' ') + kMarkup + QLatin1Char(' ') + QString(kLongText, QLatin1Char('w'));
}

// The answers' texts the visit learnt are the engine's words.
void recordTexts(enginedouble::EngineDouble &server, std::shared_ptr<std::set<QString>> texts)
{
    server.setAnswerRewrite([texts](const enginedouble::Request &request, enginedouble::Response answer) {
        if (request.method != "GET" || !answer.contentType.startsWith("application/json"))
            return answer;
        boost::system::error_code error;
        json::value body = json::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), error);
        if (!error)
            forEachText(body, [&](json::string &t) {
                if (looksLikeWords(qtext(t)))
                    texts->insert(qtext(t));
            });
        return answer;
    });
}

void makeHostile(enginedouble::EngineDouble &server, std::set<QString> shown, std::shared_ptr<int> changed)
{
    server.setAnswerRewrite([shown, changed](const enginedouble::Request &request, enginedouble::Response answer) {
        if (request.method != "GET" || !answer.contentType.startsWith("application/json"))
            return answer;
        boost::system::error_code error;
        json::value body = json::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), error);
        if (error)
            return answer;
        forEachText(body, [&](json::string &t) {
            const QString text = qtext(t);
            if (shown.count(text)) {
                t = hostile(text).toStdString();
                ++*changed;
            }
        });
        return enginedouble::Response::json(body, answer.status);
    });
}

// Each override inside an isolate that closes after it.
bool overridesIsolated(const QString &t)
{
    int depth = 0;
    std::vector<int> pendingAt; // depths at which an override waits for its isolate's close
    for (QChar c : t) {
        const ushort u = c.unicode();
        if (u == 0x2066 || u == 0x2067 || u == 0x2068)
            ++depth;
        else if (u == 0x2069 && depth > 0) {
            std::erase_if(pendingAt, [depth](int d) { return d >= depth; });
            --depth;
        } else if (c == kOverride) {
            if (depth == 0)
                return false;
            pendingAt.push_back(depth);
        }
    }
    return pendingAt.empty();
}

// A widget that shows one text alone lets an override in it reorder that text only; the
// override reorders what is not its own once something of the widget's comes before or after
// the hostile text (its run of "w" last, or the ellipsis that cuts it).
bool overrideReordersOthers(const QString &t)
{
    if (!t.contains(kOverride) || overridesIsolated(t))
        return false;
    QString rest = t.trimmed();
    while (rest.endsWith(QChar(0x2026)))
        rest.chop(1);
    return !rest.startsWith(kOverride) || !rest.endsWith(QLatin1Char('w'));
}

struct Finding {
    QStringList faults;
    QString tab; // the tab the widgets are on, when the screen has tabs
    // The widget, the named parts it is in, and what its text begins with (marks spelled).
    void add(QWidget *w, const QString &what, const QString &shown = {})
    {
        QStringList path;
        for (QWidget *up = w; up && path.size() < 4; up = up->parentWidget())
            if (up == w || !up->objectName().isEmpty())
                path << QString::fromLatin1(up->metaObject()->className()) + QLatin1Char('#') + up->objectName();
        QString start = shown.left(60);
        for (ushort mark : {0x202E, 0x2066, 0x2067, 0x2068, 0x2069})
            start.replace(QChar(mark), QStringLiteral("<U+%1>").arg(mark, 4, 16, QLatin1Char('0')).toUpper());
        faults << (tab.isEmpty() ? QString() : QLatin1Char('[') + tab + QStringLiteral("] "))
                      + QStringLiteral("%1: %2 (\"%3\")").arg(path.join(QStringLiteral(" in ")), what, start);
    }
};

// Holds some of a hostile text.
bool isHostile(const QString &t) { return t.contains(kOverride) || t.contains(kMarkup) || t.contains(QString(40, QLatin1Char('w'))); }

void checkLabel(QLabel *label, Finding &found)
{
    const QString t = label->text();
    if (!isHostile(t))
        return;
    if (t.contains(kOverride) && !overridesIsolated(t))
        found.add(label, QStringLiteral("an override outside an isolate"), t);
    if (t.contains(kMarkup) && label->textFormat() != Qt::PlainText
        && (label->textFormat() == Qt::RichText || Qt::mightBeRichText(t)))
        found.add(label, QStringLiteral("markup read as rich text"), t);
    if (t.size() > 2 * text::kLabelMaxChars + 16)
        found.add(label, QStringLiteral("%1 characters").arg(t.size()), t);
    if (t.count(QLatin1Char('\n')) >= text::kLabelMaxLines)
        found.add(label, QStringLiteral("%1 lines").arg(t.count(QLatin1Char('\n')) + 1));
}

} // namespace

class TestHostileTexts : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { printScreenTable(); }

    void hostileTextsAreIsolatedClampedAndPlain_data() { addScreenRows(); }
    void hostileTextsAreIsolatedClampedAndPlain()
    {
        QFETCH(ScreenCase, screen);
        TSY_SKIP_UNREACHABLE(screen);
        std::set<QString> shown;
        {
            auto texts = std::make_shared<std::set<QString>>();
            auto clean = openScreen(screen, [texts](ScreenFixture &fixture) { recordTexts(*fixture.server, texts); });
            forEachTab(*clean, screen, [&](const TabPath &) {
                const QStringList visible = visibleTexts(clean->window);
                for (const QString &t : *texts)
                    for (const QString &v : visible)
                        if (v.contains(t)) {
                            shown.insert(t);
                            break;
                        }
            });
        }
        if (shown.empty())
            return; // the screen shows no text of the engine's
        auto changed = std::make_shared<int>(0);
        auto f = openScreen(screen, [&](ScreenFixture &fixture) { makeHostile(*fixture.server, shown, changed); });
        QCOMPARE(f->router()->location(), arrivedAt(screen));

        Finding found;
        int hostileShown = 0;
        forEachTab(*f, screen, [&](const TabPath &path) {
            // The window answers: an event posted now is handled (a generous bound; the time
            // itself is the benches').
            found.tab = path.empty() ? QString() : tabPathName(path);
            bool answered = false;
            QTimer::singleShot(0, f->window, [&answered] { answered = true; });
            if (!waitUntil([&answered] { return answered; }, 10000))
                found.faults << onTab(screen, path) + QStringLiteral(": the window does not answer");

            for (QWidget *w : f->window->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                if (auto *label = qobject_cast<QLabel *>(w)) {
                    hostileShown += isHostile(label->text()) ? 1 : 0;
                    checkLabel(label, found);
                } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                    if (overrideReordersOthers(button->text()))
                        found.add(button, QStringLiteral("an override outside an isolate"), button->text());
                    if (isHostile(button->text()) && button->text().size() > 2 * text::kLabelMaxChars)
                        found.add(button, QStringLiteral("%1 characters").arg(button->text().size()), button->text());
                } else if (auto *clamped = qobject_cast<kit::ClampedText *>(w)) {
                    hostileShown += isHostile(clamped->text()) ? 1 : 0;
                    if (overrideReordersOthers(clamped->text()))
                        found.add(clamped, QStringLiteral("an override outside an isolate"), clamped->text());
                    if (clamped->height() > 12 * clamped->fontMetrics().lineSpacing())
                        found.add(clamped, QStringLiteral("%1 px tall").arg(clamped->height()));
                } else if (auto *expandable = qobject_cast<kit::ExpandableText *>(w)) {
                    if (expandable->text().size() > kLongText
                        && (!expandable->toggle()->isVisible() || expandable->toggle()->text() != text::tx("Afficher plus", "Show more")))
                        found.add(expandable, QStringLiteral("a long text without its \"Show more\""));
                } else if (auto *box = qobject_cast<QComboBox *>(w)) {
                    for (int i = 0; i < box->count(); ++i) {
                        if (overrideReordersOthers(box->itemText(i)))
                            found.add(box, QStringLiteral("entry %1: an override outside an isolate").arg(i));
                        // An entry is one line of a list: a long one makes the list as wide as
                        // the screen and costs its shaping at every opening.
                        if (isHostile(box->itemText(i)) && box->itemText(i).size() > 2 * text::kLabelMaxChars)
                            found.add(box, QStringLiteral("entry %1: %2 characters").arg(i).arg(box->itemText(i).size()));
                    }
                }
            }
        });
        QVERIFY(*changed > 0);
        qInfo("%s: %d engine texts made hostile, %d shown", qPrintable(screen.name), int(shown.size()), hostileShown);
        QVERIFY2(found.faults.isEmpty(), qPrintable(found.faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestHostileTexts)
#include "tst_hostile_texts.moc"
