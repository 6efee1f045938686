// The engine's event WebSocket (/api/v1/events) in the double: it keeps the open
// sockets and lets a test push events, send malformed messages, drop the sockets,
// or refuse new ones for a while.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <boost/json.hpp>

#include <vector>

namespace tsy::enginedouble {

class EventSocketHub : public QObject {
    Q_OBJECT
public:
    explicit EventSocketHub(QObject *parent = nullptr);
    ~EventSocketHub() override;

    // Called for every upgrade request that carried the right token. Answers false
    // while sockets are refused.
    bool admit();
    // Follows an upgraded socket (the server owns it) until it closes.
    void adopt(QWebSocket *socket);

    // {"type": type, "data": data, "at": now} to every open socket.
    void push(const QString &type, const boost::json::object &data = {});
    // One text message exactly as given, to every open socket.
    void sendRaw(const QString &message);
    // Closes every open socket.
    void dropAll();
    // Refuses the next `count` upgrade attempts (-1: until refuseNone()).
    void refuseNext(int count);
    void refuseNone() { refuseLeft_ = 0; }

    int openCount() const { return int(sockets_.size()); }
    // Every upgrade attempt with the right token, admitted or refused, in ms since the hub started.
    const QList<qint64> &attemptTimes() const { return attempts_; }
    int attempts() const { return int(attempts_.size()); }

Q_SIGNALS:
    void attempted();
    void socketOpened();
    void socketClosed();

private:
    std::vector<QPointer<QWebSocket>> sockets_;
    QList<qint64> attempts_;
    QElapsedTimer clock_;
    int refuseLeft_ = 0;
};

} // namespace tsy::enginedouble

namespace tsy::enginedouble {
class EngineDouble;
// The hub of a double (created by the event routes).
EventSocketHub &eventHub(EngineDouble &d);
} // namespace tsy::enginedouble
