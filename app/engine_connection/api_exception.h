// The one error of every engine call: what went wrong, as the engine or the
// transport told it.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace tsy::engine {

class ApiException : public std::exception {
public:
    ApiException(QString code, std::optional<int> status = {}, std::optional<QString> detail = {},
                 boost::json::object extra = {});

    // Machine-readable code: the engine's "code", "http_<status>" or "engine_unreachable".
    const QString &code() const { return code_; }
    // The HTTP status; absent when no answer came.
    std::optional<int> status() const { return status_; }
    const std::optional<QString> &detail() const { return detail_; }
    // The fields of the error body other than the standard problem-details keys.
    const boost::json::object &extra() const { return extra_; }

    // extra "retry_after_seconds" as a whole number (a fraction is truncated); nothing when absent
    // or not a number.
    std::optional<long long> retryAfterSeconds() const;

    // "ApiException(<code>, <status or null>[, <detail>])".
    QString toString() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    std::optional<int> status_;
    std::optional<QString> detail_;
    boost::json::object extra_;
    std::string what_;
};

} // namespace tsy::engine
