// Drives the engine double's control paths over real loopback HTTP, as an outside test would.
#pragma once

#include "auth_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace tsy::testing {

inline QCoro::Task<> doubleControlTask(int port, QString token, QString action, QByteArray body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__control/%2").arg(port).arg(action)));
    request.setRawHeader("X-Engine-Token", token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        qWarning("control %s failed: %s", qPrintable(action), qPrintable(reply->errorString()));
}

// POST /__control/<action> with `body` to the double, waiting for its answer.
inline void doubleControl(enginedouble::EngineDouble &server, const QString &action, const char *body)
{
    run(doubleControlTask(server.port(), server.token(), action, QByteArray(body)));
}

// The double's next `count` answers to METHOD path (a route pattern) are this error, through the
// `fault` control; `extra` is a JSON object whose keys join the error body.
inline void failNext(enginedouble::EngineDouble &server, const QString &method, const QString &path, int status,
                     const QString &code, int count = 1, const char *extra = "{}")
{
    boost::json::object body{{"method", method.toStdString()}, {"path", path.toStdString()}, {"status", status},
                             {"code", code.toStdString()}, {"count", count}, {"extra", boost::json::parse(extra)}};
    const std::string text = boost::json::serialize(body);
    run(doubleControlTask(server.port(), server.token(), QStringLiteral("fault"), QByteArray::fromStdString(text)));
}

} // namespace tsy::testing
