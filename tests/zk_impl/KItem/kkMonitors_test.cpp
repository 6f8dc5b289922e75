// The monitor list of an implementation object and the item watcher that stands in it.
#include <zk/kkItemWatcher.h>
#include <zk/kkMonitorList.h>

#include <quarnel/KItem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A client monitor that writes down what it is told; optionally it takes itself out of a list
// when told, as a watcher that stops watching does.
class Recorder : public KCCommon_i, public virtual KCItemMonitor {
public:
    explicit Recorder(std::vector<std::string>* log, const char* name,
                      kkMonitorList* leave = nullptr)
        : log_(log), name_(name), leave_(leave) {}
    unsigned char isDeletable() override { return 0; }
    void NotifyChange(xrchandle<KItem>, KObjState state) override {
        log_->push_back(name_ + std::to_string(static_cast<int>(state)));
        if (leave_ != nullptr)
            leave_->Remove(this);
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
    kkMonitorList* leave_;
};

// An object with a state and a monitor list, that tells its monitors of every new state.
class Watched : public KObj_i, public kkMonitored {
public:
    Watched() : KObj_i(static_cast<KObjState>(0)) {}
    kkMonitorList& MonitorList() override { return monitors_; }
    void SetObjState(KObjState state) override {
        SetObjStateInternal(state);
        monitors_.Visit(
            [](KCItemMonitor* m, void* s) {
                m->NotifyChange(xrchandle<KItem>(), *static_cast<KObjState*>(s));
                return true;
            },
            &state);
    }

    kkMonitorList monitors_;
};

// An owner with a state, embedding a watcher: it takes the watched object's states.
class Owner : public KObj_i {
public:
    Owner() : KObj_i(static_cast<KObjState>(0)), watcher(this) {}
    kkItemWatcher watcher;
};

bool visit_all(KCItemMonitor*, void* user) {
    ++*static_cast<int*>(user);
    return true;
}

TEST(MonitorList, RemovingEmptiesASlotAndAddingDropsTheEmptyOnes) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b"), c(&log, "c");
    kkMonitorList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Add(nullptr);
    EXPECT_EQ(list.Slots(), 3);
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(list.Remove(&b)); // gone already
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_EQ(list.Slots(), 3); // two empty slots kept
    EXPECT_FALSE(list.Holds(&a));
    int visited = 0;
    EXPECT_TRUE(list.Visit(&visit_all, &visited));
    EXPECT_EQ(visited, 1);
    list.Add(&a); // both empty slots go first
    EXPECT_EQ(list.Slots(), 2);
    EXPECT_TRUE(list.Holds(&c));
    EXPECT_TRUE(list.Holds(&a));
    EXPECT_TRUE(list.Visit(nullptr, nullptr));
}

TEST(MonitorList, AVisitStopsWhenTheVisitorSaysSo) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    kkMonitorList list;
    list.Add(&a);
    list.Add(&b);
    int visited = 0;
    EXPECT_FALSE(list.Visit(
        [](KCItemMonitor*, void* user) {
            ++*static_cast<int*>(user);
            return false;
        },
        &visited));
    EXPECT_EQ(visited, 1);
}

TEST(MonitorList, AMonitorThatLeavesWhileToldDoesNotHideTheNext) {
    std::vector<std::string> log;
    Watched item;
    Recorder a(&log, "a", &item.monitors_), b(&log, "b"), c(&log, "c", &item.monitors_);
    item.monitors_.Add(&a);
    item.monitors_.Add(&b);
    item.monitors_.Add(&c);
    item.SetObjState(static_cast<KObjState>(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1"}));
    EXPECT_FALSE(item.monitors_.Holds(&a));
    EXPECT_TRUE(item.monitors_.Holds(&b));
    EXPECT_FALSE(item.monitors_.Holds(&c));
    // The next state reaches only the one that stayed.
    item.SetObjState(static_cast<KObjState>(2));
    EXPECT_EQ(log.back(), "b2");
    EXPECT_EQ(log.size(), 4u);
}

TEST(ItemWatcher, AWatcherHoldsOneReferenceAndStandsInTheWatchedList) {
    xrchandle<KObj> first(new Watched);
    xrchandle<KObj> second(new Watched);
    auto* w1 = dynamic_cast<Watched*>(first.GetPtr());
    auto* w2 = dynamic_cast<Watched*>(second.GetPtr());
    ASSERT_NE(w1, nullptr);
    {
        kkItemWatcher watcher;
        EXPECT_EQ(watcher.GetWatched(), nullptr);
        EXPECT_FALSE(watcher.IsPassive());
        watcher.SetWatched(w1);
        EXPECT_EQ(w1->refCount(), 2);
        EXPECT_TRUE(w1->monitors_.Holds(&watcher));
        // Watching the same object again changes nothing.
        watcher.SetWatched(w1);
        EXPECT_EQ(w1->refCount(), 2);
        EXPECT_TRUE(w1->monitors_.Holds(&watcher));
        // Another object: the first is left and released.
        watcher.SetWatched(w2);
        EXPECT_EQ(w1->refCount(), 1);
        EXPECT_FALSE(w1->monitors_.Holds(&watcher));
        EXPECT_EQ(w2->refCount(), 2);
        EXPECT_TRUE(w2->monitors_.Holds(&watcher));
    }
    // The watcher's end leaves the list and releases.
    EXPECT_EQ(w2->refCount(), 1);
    EXPECT_FALSE(w2->monitors_.Holds(nullptr));
    int visited = 0;
    w2->monitors_.Visit(&visit_all, &visited);
    EXPECT_EQ(visited, 0);
}

TEST(ItemWatcher, AnOwnerWithAStateTakesTheWatchedObjectsStates) {
    xrchandle<KObj> item(new Watched);
    auto* watched = dynamic_cast<Watched*>(item.GetPtr());
    Owner owner;
    owner.watcher.SetWatched(watched);
    for (int state : {1, 0, 2}) {
        watched->SetObjState(static_cast<KObjState>(state));
        EXPECT_EQ(static_cast<int>(owner.GetObjState()), state);
    }
    // Still watching: the owner follows and does not let go.
    EXPECT_EQ(owner.watcher.GetWatched(), watched);
    EXPECT_EQ(watched->refCount(), 2);
}

TEST(ItemWatcher, AnyOtherOwnerStopsWatchingAtTheFirstReport) {
    xrchandle<KObj> item(new Watched);
    auto* watched = dynamic_cast<Watched*>(item.GetPtr());
    std::vector<std::string> log;
    Recorder after(&log, "r");
    kkItemWatcher watcher; // no owner
    watcher.SetWatched(watched);
    watched->monitors_.Add(&after);
    watched->SetObjState(static_cast<KObjState>(1));
    EXPECT_EQ(watcher.GetWatched(), nullptr);
    EXPECT_EQ(watched->refCount(), 1);
    EXPECT_FALSE(watched->monitors_.Holds(&watcher));
    // The monitor after the watcher was told all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"r1"}));
    // Reports to a watcher of nothing, and watching nothing, are harmless.
    watcher.NotifyChange(xrchandle<KItem>(), static_cast<KObjState>(2));
    watcher.SetWatched(nullptr);
    EXPECT_EQ(watcher.GetWatched(), nullptr);
}

TEST(ItemWatcher, AnObjectWithoutAListIsHeldButTellsNothing) {
    xrchandle<KObj> plain(new Owner); // an object with a state but no monitor list
    {
        kkItemWatcher watcher;
        watcher.SetWatched(plain.GetPtr());
        EXPECT_EQ(watcher.GetWatched(), plain.GetPtr());
        EXPECT_EQ(plain->refCount(), 2);
    }
    EXPECT_EQ(plain->refCount(), 1);
}

} // namespace
