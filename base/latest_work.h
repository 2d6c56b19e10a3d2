#pragma once
// Work done off the GUI thread for the latest request only (a picture to show, a face to place
// by). What it sends comes back by a queued signal to a guard object that lives exactly as long
// as its work is the wanted one: a newer start, a cancel or the owner's end deletes it, and
// whatever the old work still sends goes nowhere. The work notices the change at its next look
// at its stop token and stops.
#include <QObject>

#include <functional>
#include <stop_token>

class QThreadPool;

// Sends a work's results from its thread. The work owns it; the queued connection to the
// work's guard is what carries each call over, and it ends with the guard.
class WorkMessenger : public QObject {
    Q_OBJECT
public:
    // `call` runs on the GUI thread if the work is still the wanted one then.
    void send(const std::function<void()>& call) { emit sent(call); }

signals:
    void sent(const std::function<void()>& call);
};

class LatestWork {
public:
    // The guards are `owner`'s children.
    explicit LatestWork(QObject& owner) : owner(owner) {}
    ~LatestWork() { cancel(); }
    LatestWork(const LatestWork&) = delete;
    LatestWork& operator=(const LatestWork&) = delete;

    // Drops the work under way and starts `work` on `pool` in its place. The work gets copies
    // only: it runs on another thread. Its token stops once the work is no longer the wanted
    // one, or the window is closing; the decodes and searches it runs take it.
    void start(QThreadPool& pool, std::function<void(WorkMessenger& messenger, std::stop_token superseded)> work);
    // Drops the work under way.
    void cancel();
    // The wanted work has sent its last: its guard goes once the call under way is done.
    void finish();
    // From start() until finish() (or the work was dropped).
    bool busy() const { return guard != nullptr; }

private:
    QObject& owner;
    // The work under way: stopped by a newer start, a cancel or the owner's end.
    std::stop_source under;
    QObject* guard = nullptr; // the wanted work's receiver; null when none is under way
};
