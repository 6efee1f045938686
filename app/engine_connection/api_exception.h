// The one error type of every engine call: a machine code, the HTTP status when an
// answer came, the engine's explanation when it gave one, and the other fields of
// the error body in the order the engine sent them.
#pragma once

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <exception>
#include <optional>
#include <utility>

namespace tsy::engine {

class ApiException : public std::exception {
public:
    ApiException(QString code, std::optional<int> status = {}, std::optional<QString> detail = {},
                 boost::json::object extra = {});

    const QString &code() const { return code_; }
    std::optional<int> status() const { return status_; }
    const std::optional<QString> &detail() const { return detail_; }
    // The remaining fields of the error body, in the engine's order.
    const boost::json::object &extra() const { return extra_; }
    // The body's "errors" (each with "loc", "type", "msg"): which fields a refusal names.
    const boost::json::array &errors() const { return errors_; }
    void setErrors(boost::json::array errors) { errors_ = std::move(errors); }

    // extra "retry_after_seconds" as a whole number (a fraction is truncated); nothing when
    // it is absent or not a number.
    std::optional<long long> retryAfterSeconds() const;

    // "ApiException(<code>, <status or null>[, <detail>])": the detail only when there is one.
    QString toString() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString code_;
    std::optional<int> status_;
    std::optional<QString> detail_;
    boost::json::object extra_;
    boost::json::array errors_;
    QByteArray what_;
};

} // namespace tsy::engine
