// The watcher an implementation object embeds to learn when another object changes: it holds one
// reference to the watched object and stands in that object's monitor list.
#pragma once
#include <qb/kimpl.h>
#include <quarnel/KCItemMonitor.h>

class kkMonitorList;

class kkItemWatcher : public KCCommon_i, public virtual KCItemMonitor {
public:
    // A watcher of nothing, embedded in `owner` (null for none). An owner with a state (a KObj)
    // takes every state the watched object reports as its own; any other owner only wants to
    // know the object while it is unchanged, so a report ends the watching.
    explicit kkItemWatcher(xobject* owner = nullptr) noexcept : owner_(owner) {}
    // Leaves the watched object's monitor list and releases it.
    ~kkItemWatcher() override;

    kkItemWatcher(const kkItemWatcher&) = delete;
    kkItemWatcher& operator=(const kkItemWatcher&) = delete;

    // Leaves the monitor list of the object watched so far and releases it, then takes one
    // reference to `object` (null: watch nothing) and joins its monitor list. An object that
    // keeps no monitor list (no kkMonitored) is held but tells nothing.
    void SetWatched(xobject* object);
    xobject* GetWatched() const noexcept { return watched_; }

    // KCItemMonitor: the watched object's new state.
    void NotifyChange(xrchandle<KItem> item, KObjState state) override;

    // Embedded in its owner, the watcher is never destroyed by a release.
    unsigned char isDeletable() override { return 0; }

    // The query that follows NotifyChange in a monitor's operations: false.
    virtual bool IsPassive() const noexcept { return false; }

private:
    // The watched object's monitor list, null when it keeps none.
    kkMonitorList* WatchedList() const;
    void Forget();

    xobject* owner_;
    xobject* watched_ = nullptr; // one reference held
};
