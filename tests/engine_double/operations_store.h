// The engine's background operations in the double: GET, POST and DELETE /operations,
// kept in memory.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <optional>

namespace tsy::enginedouble {

class OperationsStore {
public:
    // {"items": [...]} in creation order.
    boost::json::object list() const;
    // POST body {"kind": …, other keys → payload}. An equal pending operation (same kind
    // and payload) is not queued twice: {"id": …, "deduplicated": true}.
    // Nothing when the body has no text "kind".
    std::optional<boost::json::object> create(const boost::json::object &body);
    // Removes the operation; false when there is none with that id.
    bool cancel(const QString &id);

    // For tests: puts an entry as it is (an "id" is added to an object that has none).
    void seed(boost::json::value entry);
    void clear() { items_.clear(); }
    // When set, DELETE answers this status with {"code": failCode} instead of cancelling.
    void failCancelsWith(int status, QString code)
    {
        cancelFailure_ = std::make_pair(status, std::move(code));
    }
    void acceptCancels() { cancelFailure_.reset(); }
    const std::optional<std::pair<int, QString>> &cancelFailure() const { return cancelFailure_; }

private:
    boost::json::array items_;
    int nextId_ = 1;
    std::optional<std::pair<int, QString>> cancelFailure_;
};

} // namespace tsy::enginedouble
