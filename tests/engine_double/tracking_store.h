// The tracking family of the double: saved opportunities, each followed as an application
// (status moves within one transition table, history, checklist, attached documents,
// events, recruiter contact, reminders), their notes and the user's tags.
//
// Saving (POST /saved) is served here: the item takes the opportunity from the search
// catalogue, and the search store marks it saved. The first use seeds three items from
// the catalogue: "saved-1" with a full application, "saved-2" archived (as the number 1),
// "saved-3" without an application. The logic is independent of the HTTP server;
// tracking_routes.cpp serves it and in-process tests drive it directly.
#pragma once

#include "search_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class TrackingDouble {
public:
    // The statuses an application may move to from `status`, in the table's order.
    static QStringList allowedTransitions(const QString &status);

    // Seeds the three items from the catalogue once (marking them saved there).
    void seedFrom(SearchDouble &search);

    // --- the API (paths below /api/v1); ids as they came in the path
    SearchAnswer save(SearchDouble &search, const boost::json::object &body);
    SearchAnswer savedItem(const QString &id) const;
    SearchAnswer patchSaved(const QString &id, const boost::json::object &body);
    SearchAnswer deleteSaved(SearchDouble &search, const QString &id);
    SearchAnswer putTags(const QString &id, const boost::json::object &body);
    SearchAnswer tags() const;
    SearchAnswer application(const QString &id) const;
    SearchAnswer moveStatus(const QString &applicationId, const boost::json::object &body);
    SearchAnswer addChecklistItem(const QString &savedId, const boost::json::object &body);
    SearchAnswer patchChecklistItem(const QString &savedId, const QString &itemId, const boost::json::object &body);
    SearchAnswer deleteChecklistItem(const QString &savedId, const QString &itemId);
    // The multipart body: the text field "label" and the file in "file".
    SearchAnswer attachDocument(const QString &savedId, const QByteArray &contentType, const QByteArray &body);
    SearchAnswer documentBytes(const QString &savedId, const QString &documentId) const;
    SearchAnswer deleteDocument(const QString &savedId, const QString &documentId);
    SearchAnswer putContact(const QString &applicationId, const boost::json::object &body);
    SearchAnswer addEvent(const QString &applicationId, const boost::json::object &body);
    SearchAnswer patchEvent(const QString &applicationId, const QString &eventId, const boost::json::object &body);
    SearchAnswer notes(const QString &savedId) const;
    SearchAnswer addNote(const QString &savedId, const boost::json::object &body);
    SearchAnswer deleteNote(const QString &savedId, const QString &noteId);

    // --- inspection and control (tests)
    // The saved item's record as GET /saved/{id} answers it; none when unknown.
    std::optional<boost::json::object> savedRecord(const QString &id) const;
    // The application's record as GET /applications/{id} answers it; none when unknown.
    std::optional<boost::json::object> applicationRecord(const QString &id) const;
    // Replaces keys of an application (checklist, documents, events, …) as they are; an
    // "allowed_transitions" set so is answered instead of the table's (moves still follow the table).
    void setApplicationKeys(const QString &applicationId, const boost::json::object &keys);
    // Replaces keys of a saved item as they are (a key set to null is removed).
    void setSavedKeys(const QString &savedId, const boost::json::object &keys);
    // Every saved item's id, in the order they were made.
    const std::vector<QString> &savedIdsInOrder() const { return order_; }
    // The saved item of an opportunity, if it is saved.
    std::optional<QString> savedIdOf(const QString &opportunityId) const;
    // The stored bytes of a document.
    std::optional<QByteArray> storedDocument(const QString &documentId) const;
    // The statuses of the transition table, in its order (the canonical status order).
    static QStringList tableStatuses();
    // Adds `count` saved items, each with an application, over opportunities of their own
    // (title, organisation, deadline, category, country); their ids in order.
    std::vector<QString> addGeneratedItems(int count);

    // --- kept across restarts (store_files.cpp): everything, the documents' bytes in base64;
    // restoring marks the saved opportunities saved in the search catalogue again
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot, SearchDouble &search);

    // --- for the drafts and packet stores
    // The saved item's application id; empty when it has none, none when the item is unknown.
    std::optional<QString> applicationIdOf(const QString &savedId) const;
    // Records a submission made by hand: {"status": "submitted", "submission_ref"?} moves the
    // application to "submitted" from any status, with the reference and the day, and a
    // history entry. 404 for an unknown application, 422 for another status.
    SearchAnswer recordSubmission(const QString &applicationId, const boost::json::object &body);

private:
    struct Saved {
        boost::json::object record;   // without "application"
        QString applicationId;        // empty: none
        boost::json::array notes;
    };
    struct Application {
        boost::json::object record;   // every key but allowed_transitions
    };
    Saved *findSaved(const QString &id);
    const Saved *findSaved(const QString &id) const;
    Application *applicationOf(const QString &savedId);
    QString newApplication(const QString &status);
    QString addSaved(const boost::json::object &opportunity, bool withApplication);

    bool seeded_ = false;
    std::map<QString, Saved> saved_;
    std::vector<QString> order_; // saved ids in the order they were made
    std::map<QString, Application> applications_;
    std::map<QString, QByteArray> documents_;
    int nextSaved_ = 1;
    int nextApplication_ = 1;
    int nextItem_ = 1;
    int nextDocument_ = 1;
    int nextEvent_ = 1;
    int nextNote_ = 1;
};

} // namespace tsy::enginedouble
