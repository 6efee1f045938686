// On every screen, the first item of each list the engine sends (every list of two objects
// or more in every answer the screen reads) made unreadable: the other items stay on the
// screen, no part of it is replaced by an error it did not show before, and an item that
// showed its texts becomes a row that says it could not be read.
//
// TSY_SPOIL=nan in the environment: the item's first number is sent as the text "NaN";
// otherwise the item is the text "not an item", of another type than its list's.
#include "json_walk.h"
#include "screen_catalogue.h"
#include "shown_widgets.h"

#include "kit/pageparts/states.h"

#include <QtTest>

#include <algorithm>
#include <set>

using namespace tsy;
using namespace tsy::testing;

namespace json = boost::json;

namespace {

const bool kNaN = qEnvironmentVariable("TSY_SPOIL") == QLatin1String("nan");

// The texts of the answers the screen read: those of the items spoilt, and the rest.
struct Spoilt {
    std::set<QString> lost;
    std::set<QString> kept;
    // The texts of each object the answers hold: one that shares a text with an item spoilt
    // (a country's name found by the code of a count spoilt) may go with it.
    std::vector<std::vector<QString>> objects;
    int lists = 0;

    std::set<QString> related() const
    {
        std::set<QString> out;
        for (const auto &texts : objects) {
            const bool touches = std::any_of(texts.begin(), texts.end(), [this](const QString &t) { return t.size() > 1 && lost.count(t); });
            if (touches)
                out.insert(texts.begin(), texts.end());
        }
        return out;
    }
};

void collectObjects(const json::value &value, std::vector<std::vector<QString>> &out)
{
    if (const auto *object = value.if_object()) {
        std::vector<QString> texts;
        for (const auto &entry : *object) {
            if (entry.value().is_string())
                texts.push_back(qtext(entry.value().get_string()));
            else
                collectObjects(entry.value(), out);
        }
        out.push_back(std::move(texts));
    } else if (const auto *array = value.if_array()) {
        for (const auto &element : *array)
            collectObjects(element, out);
    }
}

bool spoilItem(json::value &item)
{
    if (kNaN) {
        for (auto &entry : item.as_object())
            if (entry.value().is_number()) {
                entry.value() = "NaN";
                return true;
            }
        return false; // no number to spoil so
    }
    item = "not an item";
    return true;
}

// The GET answers' lists of two objects or more lose their first item.
void spoilAnswers(enginedouble::EngineDouble &server, std::shared_ptr<Spoilt> log)
{
    server.setAnswerRewrite([log](const enginedouble::Request &request, enginedouble::Response answer) {
        if (request.method != "GET" || answer.status != 200 || !answer.contentType.startsWith("application/json"))
            return answer;
        boost::system::error_code error;
        json::value body = json::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), error);
        if (error)
            return answer;
        std::set<QString> lost;
        forEachObjectList(body, [&](json::array &list) {
            if (list.size() < 2 || !list[0].is_object())
                return;
            json::value first = list[0];
            if (!spoilItem(list[0]))
                return;
            ++log->lists;
            forEachText(first, [&](json::string &t) { lost.insert(qtext(t)); });
        });
        std::set<QString> all;
        forEachText(body, [&](json::string &t) { all.insert(qtext(t)); });
        for (const QString &t : all)
            if (!lost.count(t))
                log->kept.insert(t);
        log->lost.insert(lost.begin(), lost.end());
        collectObjects(body, log->objects);
        return enginedouble::Response::json(body, answer.status);
    });
}

int errorStates(QWidget *root, QStringList *where = nullptr)
{
    int n = 0;
    for (auto *state : root->findChildren<kit::ErrorState *>()) {
        if (!state->isVisible())
            continue;
        ++n;
        if (where)
            for (QWidget *up = state->parentWidget(); up; up = up->parentWidget())
                if (!up->objectName().isEmpty()) {
                    *where << QString::fromLatin1(up->metaObject()->className()) + QLatin1Char('#') + up->objectName();
                    break;
                }
    }
    return n;
}

} // namespace

class TestUnreadableRows : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { printScreenTable(); }

    void oneUnreadableItemALeavesTheOthers_data() { addScreenRows(); }
    void oneUnreadableItemALeavesTheOthers()
    {
        QFETCH(ScreenCase, screen);
        TSY_SKIP_UNREACHABLE(screen);
        // What each tab shows with the answers whole.
        std::map<QString, std::set<QString>> shownBefore;
        std::map<QString, int> errorsBefore;
        {
            auto clean = openScreen(screen);
            forEachTab(*clean, screen, [&](const TabPath &path) {
                const QStringList texts = visibleTexts(clean->window);
                shownBefore[tabPathName(path)] = std::set<QString>(texts.begin(), texts.end());
                errorsBefore[tabPathName(path)] = errorStates(clean->window);
            });
        }

        auto log = std::make_shared<Spoilt>();
        auto f = openScreen(screen, [log](ScreenFixture &fixture) { spoilAnswers(*fixture.server, log); });
        QCOMPARE(f->router()->location(), arrivedAt(screen));
        QStringList errors, gone, noRow;
        forEachTab(*f, screen, [&](const TabPath &path) {
            if (log->lists == 0)
                return; // no list of two items and more read yet
            const QString tab = tabPathName(path);
            const std::set<QString> &before = shownBefore[tab];
            QStringList where;
            if (const int n = errorStates(f->window, &where); n > errorsBefore[tab])
                errors << QStringLiteral("%1: %2 error panels (in %4), %3 before")
                              .arg(onTab(screen, path)).arg(n).arg(errorsBefore[tab]).arg(where.join(QStringLiteral(", ")));

            const QStringList after = visibleTexts(f->window);
            const std::set<QString> shownAfter(after.begin(), after.end());
            QStringList lost;
            const std::set<QString> related = log->related();
            for (const QString &t : log->kept)
                if (t.size() > 2 && before.count(t) && !shownAfter.count(t) && !related.count(t))
                    lost << t;
            if (!lost.isEmpty())
                gone << onTab(screen, path) + QStringLiteral(": ") + lost.join(QStringLiteral(" | "));

            bool lostWasShown = false;
            for (const QString &t : log->lost)
                lostWasShown = lostWasShown || (t.size() > 2 && before.count(t) && !log->kept.count(t));
            if (lostWasShown && !kNaN && unreadableRows() < 1)
                noRow << onTab(screen, path);
        });
        if (log->lists == 0)
            return; // no list of two items and more here
        if (!kNaN)
            TSY_EXPECT_KNOWN_FAULT("rows.errors", screen);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        if (kNaN)
            TSY_EXPECT_KNOWN_FAULT("rows.shown.nan", screen);
        else
            TSY_EXPECT_KNOWN_FAULT("rows.shown.shape", screen);
        QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("no longer shown: ") + gone.join(QLatin1Char('\n'))));
        QVERIFY2(noRow.isEmpty(), qPrintable(QStringLiteral("an item that showed its texts left no row saying it could not be read: ")
                                             + noRow.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestUnreadableRows)
#include "tst_unreadable_rows.moc"
