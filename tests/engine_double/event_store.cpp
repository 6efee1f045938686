/*
 * Tracks live WebSockets and broadcasts text to them. Admission is decided before a socket exists;
 * an adopted socket then stays in the shared list, which sending and closing walk, until its own
 * signals remove it.
 */
#include "event_store.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

EventSocketHub::EventSocketHub(QObject *parent) : QObject(parent) { clock_.start(); }

EventSocketHub::~EventSocketHub()
{
    // A socket may outlive the hub, so its signals must stop reaching the forget lambda, which
    // uses sockets_.
    for (const auto &socket : sockets_)
        if (socket)
            socket->disconnect(this);
}

bool EventSocketHub::admit()
{
    attempts_.append(clock_.elapsed());
    bool admitted = true;
    // With 2, two attempts are refused and the third admitted; -1 is never decremented, so refusal
    // lasts until reset.
    if (refuseLeft_ != 0) {
        admitted = false;
        if (refuseLeft_ > 0)
            --refuseLeft_;
    }
    Q_EMIT attempted();
    return admitted;
}

void EventSocketHub::adopt(QWebSocket *socket)
{
    sockets_.emplace_back(socket);
    auto forget = [this, socket] {
        const auto before = sockets_.size();
        std::erase_if(sockets_, [socket](const QPointer<QWebSocket> &s) { return s.isNull() || s.data() == socket; });
        // Both signals below may fire for one socket; the size check announces its removal once.
        if (sockets_.size() != before)
            Q_EMIT socketClosed();
    };
    connect(socket, &QWebSocket::disconnected, this, forget);
    connect(socket, &QObject::destroyed, this, forget);
    Q_EMIT socketOpened();
}

void EventSocketHub::push(const QString &type, const boost::json::object &data)
{
    boost::json::object message;
    message["type"] = type.toStdString();
    message["data"] = data;
    message["at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    sendRaw(QString::fromStdString(boost::json::serialize(message)));
}

void EventSocketHub::sendRaw(const QString &message)
{
    // Iterates a copy because a disconnect during the loop erases from sockets_.
    const auto sockets = sockets_;
    for (const auto &socket : sockets)
        if (socket)
            socket->sendTextMessage(message);
}

void EventSocketHub::dropAll()
{
    const auto sockets = sockets_;
    for (const auto &socket : sockets)
        if (socket)
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void EventSocketHub::refuseNext(int count) { refuseLeft_ = count; }

} // namespace tsy::enginedouble
