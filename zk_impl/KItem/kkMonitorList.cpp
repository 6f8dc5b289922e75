// The monitor list of an implementation object (kkMonitorList.h).
#include <zk/kkMonitorList.h>

#include <algorithm>

bool kkMonitorList::Remove(KCItemMonitor* monitor) {
    if (monitor == nullptr)
        return false;
    for (KCItemMonitor*& slot : slots_) {
        if (slot == monitor) {
            slot = nullptr;
            return true;
        }
    }
    return false;
}

void kkMonitorList::Add(KCItemMonitor* monitor) {
    slots_.erase(std::remove(slots_.begin(), slots_.end(), nullptr), slots_.end());
    if (monitor != nullptr)
        slots_.push_back(monitor);
}

bool kkMonitorList::Visit(Visitor visitor, void* user) {
    if (visitor == nullptr)
        return true;
    // By index, and the count read again at every step: a monitor may take itself (or another)
    // out, or add one, while it is told.
    for (size_t i = 0; i < slots_.size(); ++i) {
        KCItemMonitor* monitor = slots_[i];
        if (monitor != nullptr && !visitor(monitor, user))
            return false;
    }
    return true;
}

bool kkMonitorList::Holds(const KCItemMonitor* monitor) const {
    return monitor != nullptr && std::find(slots_.begin(), slots_.end(), monitor) != slots_.end();
}
