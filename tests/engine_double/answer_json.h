// What the route sets and stores of the double share: texts as JSON, a request's JSON body, a text field
// of an object, the engine's refusals, and a store's answer as the response.
#pragma once

#include "engine_double.h"
#include "search_store.h"

#include <QDateTime>
#include <QString>

#include <boost/json.hpp>

#include <string>
#include <string_view>

namespace tsy::enginedouble {

// Now, as the engine writes its times.
inline QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// The text as UTF-8, for building JSON.
inline std::string utf8(const QString &text) { return text.toStdString(); }
inline boost::json::string jsonText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return boost::json::string(bytes.constData(), std::size_t(bytes.size()));
}

// The body as an object; empty when it is none.
inline boost::json::object bodyOf(const Request &r)
{
    const auto v = r.json();
    return v.is_object() ? v.as_object() : boost::json::object{};
}

// The text under `key`; empty when it is missing or not a text.
inline QString textAt(const boost::json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
}

// The engine's refusal: {"code", "detail"} with its status.
inline Response engineRefusal(int status, std::string_view code, std::string_view detail)
{
    return Response::json(boost::json::object{{"code", code}, {"detail", detail}}, status);
}

// A PATCH's answer: the item as it is now, or the engine's 404 for an unknown id.
inline Response patchedAnswer(const boost::json::object *item, std::string_view notFoundDetail)
{
    return item ? Response::json(*item) : engineRefusal(404, "not_found", notFoundDetail);
}

inline Response toResponse(const SearchAnswer &a)
{
    if (a.status == 204)
        return Response::noContent();
    if (a.bytes)
        return Response{a.status, *a.bytes, a.contentType, {}};
    return Response::json(a.json, a.status);
}

} // namespace tsy::enginedouble
