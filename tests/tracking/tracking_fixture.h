// The tracking tests' set-up: the screen fixture signed in, this version's what's-new
// dialog counted as seen, the double's tracking store (seeded), the last body a path received,
// and the sheet of one saved opportunity shown through the router.
#pragma once

#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/frames.h"
#include "kit/navigation/locations.h"
#include "shell/frame/app_frame.h"
#include "tracking/text_prompt_dialog.h"
#include "tracking/tracking_sheet.h"
#include "tracking/tracking_sheet_view.h"

#include "screen_fixture.h"
#include "search_store.h"
#include "tracking_store.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

namespace tsy::testing {

struct TrackingFixture : ScreenFixture {
    TrackingFixture()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        signIn();
    }

    enginedouble::SearchDouble &search() { return server->data<enginedouble::SearchDouble>(); }
    enginedouble::TrackingDouble &tracking()
    {
        auto &t = server->data<enginedouble::TrackingDouble>();
        t.seedFrom(search());
        return t;
    }

    // Every request whose path (below /api/v1) starts with `prefix`.
    int countUnder(const QString &prefix)
    {
        int n = 0;
        for (const auto &r : server->requests())
            n += r.path.startsWith(QLatin1String(enginedouble::kApiPrefix) + prefix) ? 1 : 0;
        return n;
    }
    // The last body of `method` `path`, serialized; empty when none came.
    QString lastBody(const QByteArray &method, const QString &path)
    {
        const auto all = bodies(method, path);
        return all.empty() ? QString() : QString::fromStdString(boost::json::serialize(all.back()));
    }

    // Shows "/saved/<id>" and waits for the loaded sheet.
    tracking::TrackingSheetView *showSheet(const QString &savedId, int width = 1280)
    {
        tracking();
        if (!show(*kit::locations::savedItem(savedId), width))
            return nullptr;
        waitUntil([&] { return sheetView() != nullptr; }, 10000);
        return sheetView();
    }
    tracking::TrackingSheetView *sheetView()
    {
        auto *sheet = page<tracking::TrackingSheet>();
        return sheet ? sheet->view() : nullptr;
    }
    // Waits until the sheet shows a newer application record than `before` (GET counted).
    bool waitForRefetch(const QString &path, int before)
    {
        return waitUntil([&] { return count("GET", path) > before; }, 10000);
    }

    QString snackbar()
    {
        auto *bar = window ? kit::Snackbar::shownIn(window) : nullptr;
        return bar ? bar->text() : QString();
    }
    bool snackbarIsError()
    {
        auto *bar = window ? kit::Snackbar::shownIn(window) : nullptr;
        return bar && bar->kind() == kit::Snackbar::Kind::Error;
    }

    // The next text prompt gets `text` and Save, or is cancelled with nothing.
    void answerNextPrompt(std::optional<QString> text)
    {
        answerNextDialog([text](QDialog *dialog) {
            auto *prompt = qobject_cast<tracking::TextPromptDialog *>(dialog);
            if (!prompt || !text) {
                dialog->reject();
                return;
            }
            prompt->field()->setPlainText(*text);
            prompt->saveButton()->click();
        });
    }
    // What the next text prompt was opened with (set when it shows).
    std::shared_ptr<QString> captureNextPrompt(std::optional<QString> answer)
    {
        auto seen = std::make_shared<QString>();
        answerNextDialog([seen, answer](QDialog *dialog) {
            auto *prompt = qobject_cast<tracking::TextPromptDialog *>(dialog);
            if (!prompt) {
                dialog->reject();
                return;
            }
            *seen = prompt->field()->toPlainText();
            if (!answer)
                return prompt->reject();
            prompt->field()->setPlainText(*answer);
            prompt->saveButton()->click();
        });
        return seen;
    }
};

} // namespace tsy::testing
