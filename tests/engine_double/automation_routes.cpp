// Autonomous mode and the sending account over an AutomationDouble kept per double. Every
// path needs the open session. POST /automation/run-now answers once its evaluation is
// done, after runDurationMs.
//
// Controls (POST /__control/<action>, JSON body):
//   automation/smtp-test     {"allow": bool}  whether the stored account's test passes
//   automation/run-duration  {"ms": n}        how long run-now takes
//   automation/seed-cvs      {}               two CVs in the CV store when it has none
//   automation/rules         {…}              the open profile's rules changed as PUT /automation/rules does
#include "answer_json.h"
#include "automation_store.h"
#include "cv_store.h"
#include "engine_double.h"
#include "session_route.h"

#include <QTimer>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// Success and refusal take the same way out: the store picks status and body together, so a 422
// from putRules or a 409 from enable reaches the client unchanged.
Response answerOf(const AutomationAnswer &a) { return Response::json(a.json, a.status); }

// The handlers run long after this setup function has returned, so those that need the double
// capture the pointer double_ by value. Handlers wrapped in session(...) are handed the
// AutomationDouble directly.
const RouteSet automationRoutes{"automation", [](EngineDouble &d) {
    auto *double_ = &d;
    auto session = sessionOf<AutomationDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    const QString automation = api + QStringLiteral("/automation");
    d.route("GET", automation + QStringLiteral("/status"), session([](AutomationDouble &a, const Request &) {
        return Response::json(a.status());
    }));
    d.route("GET", automation + QStringLiteral("/rules"), session([](AutomationDouble &a, const Request &) {
        return Response::json(a.rules());
    }));
    // The body is passed on as parsed, so putRules itself sees a body that is not an object and
    // answers 422 for it.
    d.route("PUT", automation + QStringLiteral("/rules"), session([](AutomationDouble &a, const Request &r) {
        return answerOf(a.putRules(r.json()));
    }));
    // Only the exact text "true" filters. "1", "True" or a missing parameter gives the whole
    // journal.
    d.route("GET", automation + QStringLiteral("/journal"), session([](AutomationDouble &a, const Request &r) {
        return Response::json(a.journal(r.query.queryItemValue(QStringLiteral("actions_only")) == QLatin1String("true")));
    }));
    d.route("POST", automation + QStringLiteral("/attempts/{id}/resolve"), session([](AutomationDouble &a, const Request &r) {
        return answerOf(a.resolve(r.param(QStringLiteral("id")), bodyOf(r)));
    }));
    d.route("POST", automation + QStringLiteral("/enable"), session([](AutomationDouble &a, const Request &) {
        return answerOf(a.enable());
    }));
    // Disabling leaves the pause flag as it was; it is the next successful enable that clears it.
    d.route("POST", automation + QStringLiteral("/disable"), session([](AutomationDouble &a, const Request &) {
        a.disable();
        return Response::json(json::object{{"enabled", false}});
    }));
    d.route("POST", automation + QStringLiteral("/pause"), session([](AutomationDouble &a, const Request &r) {
        return answerOf(a.pause(bodyOf(r)));
    }));
    d.route("POST", automation + QStringLiteral("/validate-profile"), session([](AutomationDouble &a, const Request &) {
        a.validateProfile();
        return Response::json(json::object{{"profile_validated", true}});
    }));
    // The flags are read back after the call, not assumed: normally enabled false and paused true,
    // but with stopIgnored set the reply shows the state the mode was already in.
    d.route("POST", automation + QStringLiteral("/emergency-stop"), session([](AutomationDouble &a, const Request &) {
        a.emergencyStop();
        return Response::json(json::object{{"enabled", a.enabled()}, {"paused", a.paused()}});
    }));
    // The reply is sent from a timer, so this route checks the session itself, once, when the
    // request arrives. Path and method must stay equal to the entry in kNetworkCalls
    // (connectivity_routes.cpp), whose guard refuses the call while offline.
    d.routeLater("POST", automation + QStringLiteral("/run-now"), [double_](const Request &r, Responder responder) {
        if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization"))) {
            responder.send(Response::json(refusal->json, refusal->status));
            return;
        }
        auto &a = double_->data<AutomationDouble>();
        // The duration is read here, so a later run-duration control affects only later requests;
        // a negative value counts as 0. With double_ as context object, the timer does not fire
        // once the double is destroyed.
        QTimer::singleShot(std::max(0, a.runDurationMs), double_, [double_, responder] {
            auto &store = double_->data<AutomationDouble>();
            // Evaluating only now keeps the journal and last_run unchanged during the wait. The 2
            // in the reply is fixed and matches the two entries evaluate adds, so change them
            // together.
            store.evaluate();
            responder.send(Response::json(json::object{{"evaluated", 2}}));
        });
    });
    d.route("GET", api + QStringLiteral("/smtp"), session([](AutomationDouble &a, const Request &) {
        return Response::json(a.smtp());
    }));
    d.route("PUT", api + QStringLiteral("/smtp"), session([](AutomationDouble &a, const Request &r) {
        return answerOf(a.putSmtp(r.json()));
    }));
    d.route("POST", api + QStringLiteral("/smtp/test"), session([](AutomationDouble &a, const Request &) {
        return answerOf(a.testSmtp());
    }));
    d.route("DELETE", api + QStringLiteral("/smtp"), session([](AutomationDouble &a, const Request &) {
        a.deleteSmtp();
        return Response::noContent();
    }));

    // Anything but a boolean true, a missing key included, makes the test fail again.
    d.control(QStringLiteral("automation/smtp-test"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        double_->data<AutomationDouble>().smtpTestAllowed = body.contains("allow") && body.at("allow").is_bool() && body.at("allow").get_bool();
        return Response::noContent();
    });
    // A missing or non-integer "ms", such as 1.5, keeps the current duration.
    d.control(QStringLiteral("automation/run-duration"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        if (const auto *ms = body.if_contains("ms"); ms && ms->is_int64())
            double_->data<AutomationDouble>().runDurationMs = int(ms->get_int64());
        return Response::noContent();
    });
    d.control(QStringLiteral("automation/rules"), [double_](const Request &r) {
        return answerOf(double_->data<AutomationDouble>().putRules(r.json()));
    });
    // Seeding only an empty store lets the control be repeated without adding duplicates.
    d.control(QStringLiteral("automation/seed-cvs"), [double_](const Request &) {
        auto &cvs = double_->data<CvDouble>();
        if (cvs.documents().empty()) {
            cvs.create(json::object{{"title", "CV Développeuse C++"}, {"source", "profile"}});
            cvs.create(json::object{{"title", "CV Data"}, {"source", "blank"}});
        }
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
