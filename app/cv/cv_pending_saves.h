// The saves of CVs whose editor went before the engine took its last edits: the engine
// restarting under it (which takes its page away) or the page left while its save failed.
// Kept in memory for the run of the program, each is sent again when the engine is ready
// again, before its document is read again (so an editor opened on it starts from those
// edits, never from an older copy) and before the program quits, which asks the user first
// while one is left (kit::LastWrites).
#pragma once

#include "cv/cv_api.h"
#include "platform/cells/cells.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace tsy::cv {

// The PUTs of one editor, one at a time. The body its editor leaves behind holds it too, so
// it waits for the one on its way and an older body never lands after a newer one.
class CvSaveLine : public QObject {
    Q_OBJECT
public:
    bool busy = false;
    void finish()
    {
        busy = false;
        Q_EMIT idle();
    }
Q_SIGNALS:
    void idle();
};

class CvPendingSaves : public QObject {
    Q_OBJECT
public:
    explicit CvPendingSaves(cells::Container &container) : container_(container) {}

    // Keeps `body` for the document (in place of an older one) and sends it after the PUT on
    // `line`'s way. A failure of this first send is told in `host`'s window, if it is still
    // there; the body stays until a send succeeds.
    void keep(QString id, boost::json::object body, std::shared_ptr<CvSaveLine> line, QPointer<QObject> host = {});
    bool has(const QString &id) const { return pending_.count(id) != 0; }
    bool empty() const { return pending_.empty(); }
    // Sends what is kept for the document now, if anything; a failure is rethrown and the
    // body stays kept.
    QCoro::Task<> sendNow(QString id);
    // Sends every kept body, one after the other; failures keep theirs.
    QCoro::Task<> sendAll();
    // The user quit without them.
    void dropAll() { pending_.clear(); }

private:
    struct Pending {
        boost::json::object body;
        std::shared_ptr<CvSaveLine> line;
        quint64 stamp = 0;
    };
    cells::Container &container_;
    std::map<QString, Pending> pending_;
    quint64 stamp_ = 0;
};

// Kept for the run; it follows the supervisor's state.
extern const cells::Provider<std::shared_ptr<CvPendingSaves>> cvPendingSavesProvider;

} // namespace tsy::cv
