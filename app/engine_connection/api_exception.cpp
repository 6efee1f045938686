/*
 * Stores the parts of a failed engine call, renders them as text and reads the retry delay from
 * the extra fields.
 */
#include "engine_connection/api_exception.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tsy::engine {

ApiException::ApiException(QString code, std::optional<int> status, std::optional<QString> detail,
                           boost::json::object extra)
    : code_(std::move(code)), status_(status), detail_(std::move(detail)), extra_(std::move(extra))
{
    // The text is kept as bytes in a member because what() returns a bare pointer into it. Errors
    // set later do not change it.
    what_ = toString().toUtf8();
}

std::optional<long long> ApiException::retryAfterSeconds() const
{
    const auto *value = extra_.if_contains("retry_after_seconds");
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64()) {
        const auto u = value->get_uint64();
        // A value too large for long long is capped at the maximum instead of wrapping to a
        // negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::numeric_limits<long long>::max();
        return static_cast<long long>(u);
    }
    if (value->is_double()) {
        const double d = std::trunc(value->get_double());
        // The bound lies just under the long long maximum of about 9.22e18, so the cast below
        // stays in range. NaN, infinities and larger values give nothing, while 2.9 gives 2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

QString ApiException::toString() const
{
    QString text = QStringLiteral("ApiException(") + code_ + QStringLiteral(", ")
        + (status_ ? QString::number(*status_) : QStringLiteral("null"));
    if (detail_)
        text += QStringLiteral(", ") + *detail_;
    text += QLatin1Char(')');
    return text;
}

} // namespace tsy::engine
