// The item watcher (kkItemWatcher.h).
#include <zk/kkItemWatcher.h>

#include <zk/kkMonitorList.h>

#include <quarnel/KItem.h>

kkItemWatcher::~kkItemWatcher() {
    Forget();
}

kkMonitorList* kkItemWatcher::WatchedList() const {
    auto* monitored = dynamic_cast<kkMonitored*>(watched_);
    return monitored != nullptr ? &monitored->MonitorList() : nullptr;
}

void kkItemWatcher::Forget() {
    if (watched_ == nullptr)
        return;
    if (kkMonitorList* list = WatchedList())
        list->Remove(this);
    xobject* old = watched_;
    watched_ = nullptr;
    xrcrelease(old);
}

void kkItemWatcher::SetWatched(xobject* object) {
    // The new object is held before the old one goes, so that watching the same object again
    // cannot free it on the way.
    xrcattach(object);
    Forget();
    watched_ = object;
    if (kkMonitorList* list = WatchedList())
        list->Add(this);
}

void kkItemWatcher::NotifyChange(xrchandle<KItem> /*item*/, KObjState state) {
    if (auto* owner = dynamic_cast<KObj_i*>(owner_)) {
        owner->SetObjState(state);
        return;
    }
    Forget();
}
