// The monitors of an implementation object: client KCItemMonitor objects and the library's own
// watchers (kkItemWatcher), told when the object's state changes.
#pragma once
#include <quarnel/KCItemMonitor.h>

#include <vector>

// A list of monitor pointers. It holds no references: a monitor takes itself out before it goes.
// Removing a monitor only empties its slot, so that a monitor may take itself out while the list
// is being visited without the visit losing its place; adding first drops the empty slots.
class kkMonitorList {
public:
    // The visitor of Visit: the monitor and the caller's word; false stops the visit.
    using Visitor = bool (*)(KCItemMonitor* monitor, void* user);

    kkMonitorList() = default;
    virtual ~kkMonitorList() = default;
    kkMonitorList(const kkMonitorList&) = delete;
    kkMonitorList& operator=(const kkMonitorList&) = delete;

    // Empties the slot of `monitor`; false when the list does not hold it (or it is null).
    virtual bool Remove(KCItemMonitor* monitor);
    // Drops the empty slots, then appends `monitor`; a null monitor is not added.
    virtual void Add(KCItemMonitor* monitor);
    // Calls `visitor` with each monitor of a non-empty slot, in order, and `user`; false when a
    // call stopped the visit, true otherwise (also for a null visitor, which visits nothing).
    virtual bool Visit(Visitor visitor, void* user);

    // The number of slots, empty ones included, and whether `monitor` is held.
    int Slots() const { return static_cast<int>(slots_.size()); }
    bool Holds(const KCItemMonitor* monitor) const;

private:
    std::vector<KCItemMonitor*> slots_;
};

// An object that keeps a monitor list: what a watcher registers with. Implementation objects
// that others may watch answer their own list.
class kkMonitored {
public:
    virtual ~kkMonitored() = default;
    virtual kkMonitorList& MonitorList() = 0;
};
