// A double signed in over real loopback HTTP, for the double's own tests of the session paths.
#pragma once

#include "auth_store.h"
#include "engine_double.h"
#include "loopback_call.h"
#include "search_store.h"

#include <QNetworkAccessManager>

#include <boost/json.hpp>

namespace tsy::enginedouble {

// A body that is not a JSON object reads as an empty one, so a test can look up a key without
// first checking for a parse failure; status still tells what happened.
struct Reply {
    int status = 0;
    QByteArray body;
    boost::json::object object() const
    {
        boost::system::error_code ec;
        auto v = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), ec);
        return !ec && v.is_object() ? v.as_object() : boost::json::object{};
    }
};

// Missing, null and non-string values all come out as an empty string.
inline QString text(const boost::json::value &v) { return v.is_string() ? QString::fromStdString(std::string(v.get_string())) : QString(); }

class SignedInDouble {
public:
    SignedInDouble() : server(QStringLiteral("tok"))
    {
        // The server must listen and the profile must exist before the login call. If the login
        // fails, session stays empty.
        server.listen();
        server.data<AuthDouble>().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("pw-123456"));
        const Reply login = call("POST", QStringLiteral("/auth/login"), R"({"email":"ada@example.org","password":"pw-123456"})");
        session = text(login.object()["session_token"]);
    }

    Reply call(const QByteArray &verb, const QString &path, const QByteArray &body = {}, bool withSession = true,
               QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        // The login itself passes here with an empty session and so carries no Authorization
        // header; withSession set to false lets a test send the same request signed out.
        if (withSession && !session.isEmpty())
            headers.append({"Authorization", "Bearer " + session.toUtf8()});
        const LoopbackReply r = loopbackCall(manager, verb, server.baseUrl() + path, "tok", body, headers);
        return Reply{r.status, r.body};
    }
    // Gives the new run's id, or an empty string when the answer has none.
    QString startRun(const QByteArray &body = R"({"text":"tout","filters":{}})")
    {
        return text(call("POST", QStringLiteral("/search/runs"), body).object()["run_id"]);
    }
    SearchDouble &store() { return server.data<SearchDouble>(); }

    // Members are destroyed in reverse order, so the manager goes before the server it calls.
    EngineDouble server;
    QNetworkAccessManager manager;
    QString session;
};

} // namespace tsy::enginedouble
