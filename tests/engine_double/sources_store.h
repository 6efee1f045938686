// The sources catalogue of the double: a seeded list with every access method, official,
// custom, disabled and failing sources, sub-category codes and one without a reliability;
// changes by PATCH, deletion of custom sources, and additions that answer a "preview".
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class SourcesDouble {
public:
    SourcesDouble();

    // GET /sources.
    boost::json::object list() const;
    // PATCH /sources/<id>: the body's keys replace the source's; the source as it is now, or null
    // for an unknown id.
    const boost::json::object *patch(const QString &id, const boost::json::object &body);
    // DELETE /sources/<id>: only a custom source goes; 404 for an unknown id, 409 for a built-in one.
    int remove(const QString &id);
    // POST /sources {"url", "name"?}: the new custom source's answer with its "preview"
    // (`previewCount` items, 0 leaves "preview" out), or nothing for a URL that is not an http or
    // https address with a host (a blank one, "ftp://…", "file:…", "example.org", "https://").
    std::optional<boost::json::object> add(const boost::json::object &body);

    // --- control and inspection
    void setPreviewCount(int count) { previewCount_ = count; }
    void setItems(std::vector<boost::json::object> items) { items_ = std::move(items); }
    const std::vector<boost::json::object> &items() const { return items_; }
    const boost::json::object *find(const QString &id) const;

private:
    std::vector<boost::json::object> items_;
    int previewCount_ = 3;
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
