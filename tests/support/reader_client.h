// A client of the accessibility layer as a screen reader is one, in the test's own process: it
// holds the ids of the objects it has seen, asks each of them again on the next turns of the event
// loop as a reader asks over the bus (name, role, state, parent, children, relations, text, place),
// and walks the whole tree from the application every few turns. Qt's bridge answers a reader
// exactly so, through the ids of its cache; a client never holds a pointer.
//
//   testing::ReaderClient reader;     // starts asking; stops when it goes
//   ... drive the screens ...
//   QVERIFY(reader.walks() > 0);
//
// An object the program freed but whose interface Qt still hands out is then read, as a reader
// would read it: the process dies there (at once under MALLOC_PERTURB_ or a sanitizer), naming the
// object's last known place in the log.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QTimer>

#include <vector>

namespace tsy::testing {

class ReaderClient : public QObject {
public:
    explicit ReaderClient(int intervalMs = 1);
    ~ReaderClient() override;

    int walks() const { return walks_; }
    int asked() const { return asked_; }
    int gone() const { return gone_; } // ids that no longer resolved when asked again

    // One round now: the held ids asked again, then the whole tree walked.
    void round();

private:
    void ask(QAccessible::Id id, int depth);
    void walk();

    QTimer timer_;
    std::vector<QAccessible::Id> held_;
    std::vector<QAccessible::Id> next_;
    int walks_ = 0;
    int asked_ = 0;
    int gone_ = 0;
};

} // namespace tsy::testing
