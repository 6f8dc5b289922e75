#include <quarnel/kkSequenceBase.h>

#include <counted_probe.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using qbtest::as;
using qbtest::Probe;
using qbtest::raise_of;

using ProbeList = kkSequenceBase<Probe>;
using ProbeHandle = xrchandle<Probe>;

// A list class shaped as the generated ones: its own record, create, cast; it counts the calls
// that reach its Append, so that Add can be seen to go through the object's own operations.
class CountingList : public kkSequenceBase<Probe> {
public:
    static CountingList* create() { return new CountingList(); }
    static xrttiobject* getClassRtti() {
        static xrttisequence* record = [] {
            auto* made = new xrttisequence();
            made->initializeRttiSeq("Test::CountingList", 1, cipGetRtti_object(), 1, nullptr,
                                    nullptr);
            cipRttiAddToMap(made);
            return made;
        }();
        return record;
    }
    xrttiobject* giveRtti() override { return getClassRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (requested != nullptr && requested->isSameType(getClassRtti()))
            return this;
        return xobject::dyndowncast(requested);
    }
    void Append(xrchandle<Probe> value) override {
        ++appends;
        kkSequenceBase<Probe>::Append(value);
    }
    int appends = 0;
};

// The ids of the list's elements in order; -1 for a null handle.
std::vector<int> ids(ProbeList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        ProbeHandle h = list.Get(i);
        out.push_back(h.IsNull() ? -1 : h->id());
    }
    return out;
}

// A list of `n` new probes with ids 0 .. n-1, each held only by the list.
xrchandle<ProbeList> list_of(int n) {
    xrchandle<ProbeList> list(new ProbeList());
    for (int i = 0; i < n; ++i)
        list->Append(ProbeHandle(new Probe(i)));
    return list;
}

class ListTest : public ::testing::Test {
protected:
    // No probe outlives a test: the lists released everything they held.
    void TearDown() override { EXPECT_EQ(Probe::live(), 0); }
};

TEST_F(ListTest, NewListIsEmptyAndGetRaisesTheRangeErrorNamingListAndIndex) {
    xrchandle<ProbeList> list(new ProbeList());
    EXPECT_EQ(list->GetCount(), 0);
    auto raised = raise_of([&] { list->Get(0); });
    auto* invalid = as<cipXInvalidSeqIndex>(raised);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->GetIndex(), 0);
    EXPECT_EQ(invalid->GetSequence(), static_cast<xobject*>(list.GetPtr()));
    // The caught pointer carries one reference, which the catcher owns.
    EXPECT_EQ(raised->refCount(), 1);
}

TEST_F(ListTest, GetAtTheCountRaisesTheRangeErrorAndBelowItAnswersTheElement) {
    auto list = list_of(3);
    EXPECT_EQ(list->Get(2)->id(), 2);
    auto raised = raise_of([&] { list->Get(3); });
    auto* invalid = as<cipXInvalidSeqIndex>(raised);
    ASSERT_NE(invalid, nullptr);
}

TEST_F(ListTest, NegativeIndexOrCountRaisesTheNegativeErrorBeforeTouchingTheList) {
    auto source = list_of(1);
    struct Case {
        const char* what;
        std::function<void(ProbeList&)> call;
        int index;
    };
    const Case cases[] = {
        {"Get(-1)", [](ProbeList& l) { l.Get(-1); }, -1},
        {"Set(-1)", [](ProbeList& l) { l.Set(-1, ProbeHandle(new Probe(9))); }, -1},
        {"Insert(-2)", [](ProbeList& l) { l.Insert(-2, ProbeHandle(new Probe(9))); }, -2},
        {"InsertList(-3)", [&](ProbeList& l) { l.InsertList(-3, *source.GetPtr()); }, -3},
        {"Remove(-1, 0)", [](ProbeList& l) { l.Remove(-1, 0); }, -1},
        {"Remove(0, -1)", [](ProbeList& l) { l.Remove(0, -1); }, -1},
        {"Remove(-4, -5)", [](ProbeList& l) { l.Remove(-4, -5); }, -4},
    };
    for (const Case& c : cases) {
        auto list = list_of(2);
        auto raised = raise_of([&] { c.call(*list.GetPtr()); });
        auto* negative = as<cipXNegativeIndex>(raised);
        ASSERT_NE(negative, nullptr) << c.what;
        EXPECT_EQ(negative->GetIndex(), c.index) << c.what;
        EXPECT_EQ(raised->refCount(), 1) << c.what;
        EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, 1})) << c.what;
    }
}

TEST_F(ListTest, TheNegativeErrorIsCaughtAsItsOwnPointerType) {
    xrchandle<ProbeList> list(new ProbeList());
    int index = 0;
    try {
        list->Get(-7);
    } catch (cipXNegativeIndex* raised) {
        index = raised->GetIndex();
        xrcrelease(raised);
    }
    EXPECT_EQ(index, -7);
}

TEST_F(ListTest, AppendingOneHandleTwiceGivesTwoElementsAndTwoReferences) {
    ProbeHandle p(new Probe(5));
    {
        xrchandle<ProbeList> list(new ProbeList());
        list->Append(p);
        list->Add(p);
        EXPECT_EQ(list->GetCount(), 2);
        EXPECT_EQ(p->refCount(), 3);
        EXPECT_EQ(list->Get(0).GetPtr(), p.GetPtr());
        EXPECT_EQ(list->Get(1).GetPtr(), p.GetPtr());
    }
    EXPECT_EQ(p->refCount(), 1);
}

TEST_F(ListTest, InsertAtZeroPutsTheValueFirstAndKeepsTheOthersInOrder) {
    auto list = list_of(4);
    list->Insert(0, ProbeHandle(new Probe(9)));
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{9, 0, 1, 2, 3}));
    list->Insert(3, ProbeHandle(new Probe(8)));
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{9, 0, 1, 8, 2, 3}));
    list->Insert(6, ProbeHandle(new Probe(7)));
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{9, 0, 1, 8, 2, 3, 7}));
}

TEST_F(ListTest, InsertPastTheEndGrowsWithNullHandles) {
    auto list = list_of(1);
    list->Insert(3, ProbeHandle(new Probe(9)));
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, -1, -1, 9}));
}

TEST_F(ListTest, InsertListLeavesTheSourceAsItWasAndAddsOneReferencePerObject) {
    auto target = list_of(2);
    auto source = list_of(3);
    std::vector<ProbeHandle> objects;
    for (int i = 0; i < 3; ++i)
        objects.push_back(source->Get(i));
    for (auto& o : objects)
        EXPECT_EQ(o->refCount(), 2); // the source and `objects`
    target->InsertList(1, *source.GetPtr());
    EXPECT_EQ(ids(*target.GetPtr()), (std::vector<int>{0, 0, 1, 2, 1}));
    EXPECT_EQ(ids(*source.GetPtr()), (std::vector<int>{0, 1, 2}));
    for (auto& o : objects)
        EXPECT_EQ(o->refCount(), 3);
    source = xrchandle<ProbeList>();
    for (auto& o : objects)
        EXPECT_EQ(o->refCount(), 2);
}

TEST_F(ListTest, InsertListOfTheListItselfInsertsItsFormerElements) {
    auto list = list_of(2);
    for (int round = 0; round < 6; ++round) // grows past the first room several times
        list->InsertList(1, *list.GetPtr());
    EXPECT_EQ(list->GetCount(), 2 << 6);
    std::vector<int> got = ids(*list.GetPtr());
    // Each round inserts a copy of the list after its first element: the first half stays 0s.
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), 64);
    ProbeHandle first = list->Get(0);
    EXPECT_EQ(first->refCount(), 64 + 1);
}

TEST_F(ListTest, DestroyingTheListDestroysTheObjectsItAloneHeld) {
    {
        auto list = list_of(100);
        EXPECT_EQ(Probe::live(), 100);
    }
    EXPECT_EQ(Probe::live(), 0);
}

TEST_F(ListTest, CapacityReservesRoomOnlyWhenPositiveAndTheListStaysEmpty) {
    struct Case {
        int capacity;
        uint32_t room;
    };
    const Case cases[] = {{0, 0}, {-1, 0}, {INT_MIN, 0}, {5, 5 * sizeof(ProbeHandle)}};
    for (const Case& c : cases) {
        xrchandle<ProbeList> list(new ProbeList(c.capacity));
        EXPECT_EQ(list->GetCount(), 0) << c.capacity;
        EXPECT_EQ(list->GetSequence().GetRoom(), c.room) << c.capacity;
        EXPECT_EQ(list->GetSequence().GetBlock() == nullptr, c.room == 0) << c.capacity;
    }
}

TEST_F(ListTest, SetPastTheEndGrowsWithNullHandlesAndSetReleasesTheFormerElement) {
    xrchandle<ProbeList> list(new ProbeList());
    list->Set(3, ProbeHandle(new Probe(3)));
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{-1, -1, -1, 3}));
    list->Set(1, ProbeHandle(new Probe(1)));
    EXPECT_EQ(Probe::live(), 2);
    list->Set(3, ProbeHandle(new Probe(4)));
    EXPECT_EQ(Probe::live(), 2); // probe 3 went with its last reference
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{-1, 1, -1, 4}));
    list->Set(1, ProbeHandle());
    EXPECT_EQ(Probe::live(), 1);
}

TEST_F(ListTest, StoringFromTheLastIndexDownToZeroGivesTheElementsInOrder) {
    xrchandle<ProbeList> list(new ProbeList());
    for (int i = 39; i >= 0; --i)
        list->Set(i, ProbeHandle(new Probe(i)));
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[i] = i;
    EXPECT_EQ(ids(*list.GetPtr()), expected);
}

TEST_F(ListTest, SetAtAnIndexNoListCanReachRaisesTheRangeErrorAndChangesNothing) {
    auto list = list_of(2);
    auto raised = raise_of([&] { list->Set(INT_MAX, ProbeHandle(new Probe(9))); });
    auto* invalid = as<cipXInvalidSeqIndex>(raised);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->GetIndex(), INT_MAX);
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, 1}));
}

TEST_F(ListTest, RemoveReleasesTheRemovedObjectsAtOnceAndIgnoresThePartPastTheEnd) {
    auto list = list_of(6);
    list->Remove(1, 2);
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, 3, 4, 5}));
    EXPECT_EQ(Probe::live(), 4);
    list->Remove(2, 100);
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, 3}));
    EXPECT_EQ(Probe::live(), 2);
    list->Remove(5, 1);
    list->Remove(0, 0);
    EXPECT_EQ(ids(*list.GetPtr()), (std::vector<int>{0, 3}));
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(Probe::live(), 0);
}

TEST_F(ListTest, GrowingKeepsEveryReferenceCount) {
    ProbeHandle p(new Probe(1));
    xrchandle<ProbeList> list(new ProbeList());
    for (int i = 0; i < 1000; ++i)
        list->Append(p);
    EXPECT_EQ(p->refCount(), 1001);
    list->Remove(0, 500);
    EXPECT_EQ(p->refCount(), 501);
    list = xrchandle<ProbeList>();
    EXPECT_EQ(p->refCount(), 1);
}

TEST_F(ListTest, AddGoesThroughTheDerivedListsAppend) {
    xrchandle<CountingList> list(CountingList::create());
    list->Add(ProbeHandle(new Probe(1)));
    list->Append(ProbeHandle(new Probe(2)));
    EXPECT_EQ(list->appends, 2);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(list->isSameAs(CountingList::getClassRtti()));
    EXPECT_EQ(list->dyndowncast(cipGetRtti_object()), static_cast<xobject*>(list.GetPtr()));
}

TEST_F(ListTest, TheRangeErrorKeepsTheListAliveUntilItIsReleased) {
    qbtest::Raised raised;
    {
        auto list = list_of(1);
        raised = raise_of([&] { list->Get(4); });
    }
    auto* invalid = as<cipXInvalidSeqIndex>(raised);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(Probe::live(), 1);
    auto* list = dynamic_cast<ProbeList*>(invalid->GetSequence());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    raised.reset();
}

} // namespace
