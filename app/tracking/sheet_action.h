// How the tracking sheet and its cards run a change: through the kit's action runner,
// then the saved opportunity and its application are fetched again (the sheet shows the
// engine's records, never an edit of its own); the message snackbar on success when one
// is given, the error snackbar on failure, both only while the sheet is shown.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tsy::tracking {

struct SheetAction {
    QString what = {};            // for the log: "move the application"
    QWidget *sheet = nullptr;     // where the snackbars go
    QWidget *part = nullptr;      // the card that runs it, one action at a time (the sheet when null)
    QString savedId = {};
    QString applicationId = {};   // empty: only the saved opportunity is fetched again
    std::vector<QAbstractButton *> buttons = {};
    std::function<QString()> message = {};
    std::vector<const cells::ProviderBase *> alsoInvalidate = {};
    std::function<void()> onSuccess = {};
    std::function<void()> onFailure = {}; // after a failure (or a refused start), while the part lives
    std::function<void()> always = {};    // in every outcome, while the part lives
    std::vector<kit::TypedText> sends = {}; // the typed texts it sends (kit::ScreenAction::sends)
};

// False, doing nothing, while the same part's previous action still runs (then `onFailure`
// and `always` run at once, so that the part shows the records again and busy signs the
// caller set are taken off).
bool runSheetAction(cells::Container &container, SheetAction action, kit::ScreenTask task);

// What the cards call after a change of their own: both records fetched again.
void refreshSheet(cells::Container &container, const QString &savedId, const QString &applicationId);

} // namespace tsy::tracking
