#include "engine_connection/api_exception.h"

namespace tsy::engine {

ApiException::ApiException(QString code, std::optional<int> status, std::optional<QString> detail,
                           boost::json::object extra)
    : code_(std::move(code)), status_(status), detail_(std::move(detail)), extra_(std::move(extra))
{
    what_ = toString().toUtf8();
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
