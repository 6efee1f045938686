// One HTTP request to a double over loopback, waited for, for the double's own tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

#include <utility>

namespace tsy::enginedouble {

struct LoopbackReply {
    int status = 0; // 0: no answer within 5 s
    QByteArray body;
};

// `verb` to `url` with X-Engine-Token (unless empty), the extra headers and the body, JSON unless
// the headers name another Content-Type.
inline LoopbackReply loopbackCall(QNetworkAccessManager &manager, const QByteArray &verb, const QString &url,
                                  const QByteArray &token, const QByteArray &body = {},
                                  const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request{QUrl(url)};
    if (!token.isEmpty())
        request.setRawHeader("X-Engine-Token", token);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    LoopbackReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

} // namespace tsy::enginedouble
