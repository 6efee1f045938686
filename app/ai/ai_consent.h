// The consent question asked before data go to an online AI provider, and the wrapper
// every AI action runs through: a refusal for lack of consent asks the user, records the
// consent and runs the action again.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "ai/ai_api.h"
#include "engine_connection/api_exception.h"
#include "platform/cells/cells.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tsy::ai {

// The row text of a purpose; codes other than the two named ones get the generic row.
QString consentPurposeText(const text::AppLocalizations &l, const QString &purpose);

// Closes accepted on "Allow", rejected on "Continue without AI", Escape or closing.
// "Continue without AI" is the default button and has the focus first: Enter declines.
class AiConsentDialog : public kit::Dialog {
    Q_OBJECT
public:
    AiConsentDialog(AiConsentDetails details, QWidget *parent);
    QLabel *titleLabel() const { return title_; }
    QLabel *introLabel() const { return intro_; }
    // One label per purpose, in the order received.
    const QList<QLabel *> &purposeLabels() const { return purposes_; }
    QPushButton *allowButton() const { return allow_; }
    QPushButton *declineButton() const { return decline_; }

private:
    AiConsentDetails details_;
    QLabel *title_;
    QLabel *intro_;
    QLabel *never_;
    QLabel *withdraw_;
    QList<QLabel *> purposes_;
    QPushButton *allow_;
    QPushButton *decline_;
};

// True only when the user allowed and the consent was recorded (aiProvidersProvider is then
// fetched again). No provider id or no purpose: false without asking. A failed recording
// propagates. The container outlives every screen; `context` is the asking screen.
QCoro::Task<bool> askAiConsent(QWidget *context, cells::Container *container, AiConsentDetails details);

inline constexpr int kAiConsentAttempts = 3;

// Runs `action`; a refusal for lack of consent asks (askAiConsent) and runs it again, at
// most three runs in all. Declined: the fallback's result, or nothing without one. Every
// other failure is rethrown unchanged, and so is a refusal once `context` has gone (nobody
// is there to ask). Refused a third time and allowed a third time: that refusal is rethrown,
// since the user did not decline and quietly doing without AI would hide an engine fault.
template <class T>
QCoro::Task<std::optional<T>> runWithAiConsent(QWidget *context, cells::Container *container,
                                               std::function<QCoro::Task<T>()> action,
                                               std::function<QCoro::Task<T>()> fallback = {})
{
    QPointer<QWidget> screen = context;
    for (int attempt = 1;; ++attempt) {
        std::optional<engine::ApiException> refusal;
        try {
            T result = co_await action();
            co_return std::optional<T>(std::move(result));
        } catch (const engine::ApiException &error) {
            if (error.code() != QLatin1String("ai_consent_required") || !screen)
                throw;
            refusal = error;
        }
        const bool granted = co_await askAiConsent(screen.data(), container, readAiConsentDetails(refusal->extra()));
        if (!granted) {
            if (!fallback)
                co_return std::nullopt;
            T result = co_await fallback();
            co_return std::optional<T>(std::move(result));
        }
        // A fourth run would ask a fourth time: the engine keeps refusing what was allowed.
        if (attempt >= kAiConsentAttempts || !screen)
            throw *refusal;
    }
}

} // namespace tsy::ai
