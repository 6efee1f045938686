// What the failure tables of the screens share: one engine call made to fail once through
// the double's `fault` control over loopback, and what the person then sees.
//
//   failOnce(*f.server, "POST", "/cv/documents/{id}/tailor", Fault::busy);
//   QVERIFY(waitUntil([&] { return snackbarSays(f.window, expectedText(Fault::busy)); }));
//
// Every fault carries the engine's own English words as its detail, so a screen that shows
// them where the catalogue's text belongs is caught (the tables run in French).
#pragma once

#include "kit/pageparts/error_slot.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "platform/text/text.h"

#include "double_control.h"
#include "engine_double.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMetaType>
#include <QTest>
#include <QWidget>

namespace tsy::testing {

// The faults the tables play; each has its text in the error catalogue (or the generic one).
enum class Fault {
    internal, // 500 "internal_error": no text of its own, the generic one
    busy,     // 503 "engine_busy"
    conflict, // 409 "conflict"
    notFound, // 404 "not_found"
};

// The columns of a table of failed calls: the call (its method, and its pattern below
// /api/v1 as the double's routes name it), the fault it gets, and the screen's step that makes it.
template <class Step>
void failedCallColumns()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Step>("step");
}

// The engine's words every fault carries: never what the screen should say.
inline const QString kEngineWords = QStringLiteral("Traceback: engine said no");

inline int statusOf(Fault fault)
{
    switch (fault) {
    case Fault::internal: return 500;
    case Fault::busy: return 503;
    case Fault::conflict: return 409;
    case Fault::notFound: return 404;
    }
    return 500;
}

inline const char *codeOf(Fault fault)
{
    switch (fault) {
    case Fault::internal: return "internal_error";
    case Fault::busy: return "engine_busy";
    case Fault::conflict: return "conflict";
    case Fault::notFound: return "not_found";
    }
    return "internal_error";
}

// The catalogue's French text for the fault, written out here so that a change of the
// catalogue's lookup is caught too.
inline QString expectedText(Fault fault)
{
    switch (fault) {
    case Fault::internal:
        return QStringLiteral("Une erreur inattendue est survenue. Réessayez ; si le problème persiste, exportez les "
                              "journaux depuis Paramètres \u203A Maintenance.");
    case Fault::busy: return QStringLiteral("Le moteur local est occupé. Réessayez dans un instant.");
    case Fault::conflict: return QStringLiteral("Cette action n\u2019est pas possible dans l\u2019état actuel.");
    case Fault::notFound: return QStringLiteral("Élément introuvable.");
    }
    return {};
}

// The next answer to METHOD pattern (below /api/v1, a route pattern) is the fault, once.
inline void failOnce(enginedouble::EngineDouble &server, const QString &method, const QString &pattern, Fault fault)
{
    boost::json::object body{{"method", method.toStdString()},
                             {"path", std::string(enginedouble::kApiPrefix) + pattern.toStdString()},
                             {"status", statusOf(fault)},
                             {"code", codeOf(fault)},
                             {"detail", kEngineWords.toStdString()},
                             {"count", 1}};
    run(doubleControlTask(server.port(), server.token(), QStringLiteral("fault"),
                          QByteArray::fromStdString(boost::json::serialize(body))));
}

// The fault left unused by a row that failed before its call: removed.
inline void clearFault(enginedouble::EngineDouble &server, const QString &method, const QString &pattern)
{
    boost::json::object body{{"method", method.toStdString()},
                             {"path", std::string(enginedouble::kApiPrefix) + pattern.toStdString()},
                             {"count", 0}};
    run(doubleControlTask(server.port(), server.token(), QStringLiteral("fault"),
                          QByteArray::fromStdString(boost::json::serialize(body))));
}

// The snackbar of the window says exactly `text`, as an error.
inline bool snackbarSays(QWidget *window, const QString &text)
{
    auto *bar = kit::Snackbar::shownIn(window);
    return bar && bar->kind() == kit::Snackbar::Kind::Error && bar->text() == text;
}

// The text of the window's snackbar, or "" without one.
inline QString snackbarText(QWidget *window)
{
    auto *bar = kit::Snackbar::shownIn(window);
    return bar ? bar->text() : QString();
}

// A shown error panel inside `in` (the read's error state), or null.
inline kit::ErrorState *shownErrorState(QWidget *in)
{
    if (!in)
        return nullptr;
    const auto states = in->findChildren<kit::ErrorState *>();
    for (kit::ErrorState *state : states)
        if (state->isVisibleTo(in->window()))
            return state;
    return nullptr;
}

// The read failed as it should show: the error panel with the catalogue's text and Retry.
inline bool showsReadError(QWidget *in, Fault fault)
{
    kit::ErrorState *state = shownErrorState(in);
    return state && state->message() == expectedText(fault) && state->retryButton()
           && state->retryButton()->isVisibleTo(in->window());
}

// A write's failure told near its action: the error snackbar, or a shown error slot of the
// window, saying the catalogue's text.
inline bool showsWriteError(QWidget *window, Fault fault)
{
    if (snackbarSays(window, expectedText(fault)))
        return true;
    const auto slots_ = window->findChildren<kit::ErrorSlot *>();
    for (kit::ErrorSlot *slot : slots_)
        if (slot->isVisibleTo(window) && slot->error() == expectedText(fault))
            return true;
    return false;
}

// Waits until `window` says the write's failure as showsWriteError checks it.
inline bool toldWriteError(QWidget *window, Fault fault, int timeoutMs = 15000)
{
    return waitUntil([&] { return showsWriteError(window, fault); }, timeoutMs);
}

// What the window tells of a failure, for a row's message when it is not what it should be.
inline QByteArray toldText(QWidget *window)
{
    QStringList told{QStringLiteral("snackbar: ") + snackbarText(window)};
    const auto slots_ = window->findChildren<kit::ErrorSlot *>();
    for (kit::ErrorSlot *slot : slots_)
        if (slot->isVisibleTo(window) && !slot->error().isEmpty())
            told << QStringLiteral("slot: ") + slot->error();
    const auto states = window->findChildren<kit::ErrorState *>();
    for (kit::ErrorState *state : states)
        if (state->isVisibleTo(window))
            told << QStringLiteral("panel: ") + state->message();
    return told.join(QStringLiteral(" | ")).toUtf8();
}

// A shown label inside `in` whose text is `text`.
inline QLabel *shownLabel(QWidget *in, const QString &text)
{
    if (!in)
        return nullptr;
    const auto labels = in->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->isVisibleTo(in->window()) && label->text() == text)
            return label;
    return nullptr;
}

// No shown label nor snackbar inside `window` says the engine's words as its text.
inline bool engineWordsShownRaw(QWidget *window)
{
    if (snackbarText(window).contains(kEngineWords))
        return true;
    const auto labels = window->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        // The "technical details" disclosure may keep them, folded, for whoever reports the fault.
        if (!label->isVisibleTo(window) || !label->text().contains(kEngineWords))
            continue;
        return true;
    }
    return false;
}

} // namespace tsy::testing

Q_DECLARE_METATYPE(tsy::testing::Fault)
