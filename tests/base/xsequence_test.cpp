#include <qb/xsequence.h>

#include <counted_probe.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qbtest::as;
using qbtest::raise_of;

// An element that counts how many of it are built and not yet destroyed, so that a test can see
// that the storage builds every slot of its room exactly once and drops each one.
struct Tracked {
    static inline int live = 0;
    int32_t value;
    Tracked() : value(0) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked& other) = default;
    ~Tracked() { --live; }
};

constexpr xseqcontrol list_control{0, 256};

std::vector<int32_t> values_of(const xbasesequence& s) {
    const Tracked* t = static_cast<const Tracked*>(s.GetBlock());
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < s.GetLength() / sizeof(Tracked); ++i)
        out.push_back(t[i].value);
    return out;
}

std::vector<Tracked> tracked(std::initializer_list<int32_t> values) {
    std::vector<Tracked> out;
    for (int32_t v : values) {
        out.emplace_back();
        out.back().value = v;
    }
    return out;
}

constexpr uint32_t S = sizeof(Tracked);

TEST(SequenceStorage, EverySlotOfTheRoomIsBuiltOnceAndDroppedByBaseFree) {
    {
        xbasesequence s(list_control, &xseqelements<Tracked>::table);
        auto src = tracked({1, 2, 3});
        int outside = Tracked::live;
        ASSERT_EQ(s.BaseInsert(0, 3 * S, src.data()), XSEQ_OK);
        EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 2, 3}));
        // The control (0, 256) takes room in whole steps of 256 bytes.
        EXPECT_EQ(s.GetRoom(), 256u);
        EXPECT_EQ(Tracked::live - outside, static_cast<int>(s.GetRoom() / S));
        ASSERT_EQ(s.BaseCopy(100 * S, S, src.data()), XSEQ_OK);
        EXPECT_EQ(s.GetLength(), 101 * S);
        EXPECT_EQ(Tracked::live - outside, static_cast<int>(s.GetRoom() / S));
        s.BaseFree();
        EXPECT_EQ(Tracked::live, outside);
        EXPECT_EQ(s.GetBlock(), nullptr);
        EXPECT_EQ(s.GetLength(), 0u);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(SequenceStorage, GrowthFollowsTheControlRecord) {
    struct Case {
        xseqcontrol control;
        std::vector<uint32_t> rooms; // room after each of five one-element appends
    };
    const Case cases[] = {
        {{0, 256}, {256, 256, 256, 256, 256}},
        {{0, 1}, {S, 2 * S, 4 * S, 4 * S, 8 * S}},
        {{1, 1}, {S, 2 * S, 3 * S, 4 * S, 5 * S}},
        {{1, 0}, {S, 2 * S, 3 * S, 4 * S, 5 * S}},
        {{1, 3 * S}, {3 * S, 3 * S, 3 * S, 6 * S, 6 * S}},
    };
    for (const Case& c : cases) {
        xbasesequence s(c.control, &xseqelements<Tracked>::table);
        Tracked t;
        for (size_t i = 0; i < c.rooms.size(); ++i) {
            ASSERT_EQ(s.BaseInsert(s.GetLength(), S, &t), XSEQ_OK);
            EXPECT_EQ(s.GetRoom(), c.rooms[i]) << int(c.control.flag) << "/" << c.control.step;
        }
    }
}

TEST(SequenceStorage, InsertAndCopyPastTheEndFillTheGapWithEmptyElements) {
    xbasesequence s(list_control, &xseqelements<Tracked>::table);
    auto src = tracked({7, 8});
    ASSERT_EQ(s.BaseInsert(2 * S, 2 * S, src.data()), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{0, 0, 7, 8}));
    ASSERT_EQ(s.BaseCopy(5 * S, S, src.data()), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{0, 0, 7, 8, 0, 7}));
}

TEST(SequenceStorage, RemoveLeavesEmptyElementsBehindAndClampsAtTheEnd) {
    xbasesequence s(list_control, &xseqelements<Tracked>::table);
    auto src = tracked({1, 2, 3, 4, 5});
    ASSERT_EQ(s.BaseInsert(0, 5 * S, src.data()), XSEQ_OK);
    ASSERT_EQ(s.BaseRemove(1 * S, 2 * S), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 4, 5}));
    const Tracked* t = static_cast<const Tracked*>(s.GetBlock());
    EXPECT_EQ(t[3].value, 0); // the vacated slots are empty again
    EXPECT_EQ(t[4].value, 0);
    ASSERT_EQ(s.BaseRemove(2 * S, 1000 * S), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 4}));
    ASSERT_EQ(s.BaseRemove(9 * S, S), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 4}));
}

TEST(SequenceStorage, ASourceInsideTheSequenceIsReadBeforeItMoves) {
    // Exact growth: every insertion reallocates, so a source pointer into the old block would
    // dangle without the copy aside.
    xbasesequence s(xseqcontrol{1, 1}, &xseqelements<Tracked>::table);
    auto src = tracked({1, 2, 3});
    ASSERT_EQ(s.BaseInsert(0, 3 * S, src.data()), XSEQ_OK);
    const char* block = static_cast<const char*>(s.GetBlock());
    ASSERT_EQ(s.BaseInsert(1 * S, 2 * S, block + S), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 2, 3, 2, 3}));
    block = static_cast<const char*>(s.GetBlock());
    ASSERT_EQ(s.BaseCopy(4 * S, 2 * S, block), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1, 2, 3, 2, 1, 2}));
    // No growth: an overlapping copy inside the block behaves as a memory move.
    block = static_cast<const char*>(s.GetBlock());
    ASSERT_EQ(s.BaseCopy(0, 4 * S, block + 2 * S), XSEQ_OK);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{3, 2, 1, 2, 1, 2}));
}

TEST(SequenceStorage, MoveOfOverlappingRangesMatchesMemmove) {
    struct Case {
        int to, from, n;
    };
    const Case cases[] = {{0, 3, 6}, {3, 0, 6}, {1, 2, 7}, {2, 1, 7}, {4, 4, 5}, {0, 9, 1}};
    for (const Case& c : cases) {
        int32_t expected[10];
        Tracked moved[10];
        for (int i = 0; i < 10; ++i)
            expected[i] = moved[i].value = 100 + i;
        std::memmove(expected + c.to, expected + c.from, c.n * sizeof(int32_t));
        xseqelements<Tracked>::move(moved + c.to, moved + c.from, c.n * S);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(moved[i].value, expected[i]) << c.to << " " << c.from << " " << i;
    }
}

TEST(SequenceStorage, FailuresAnswerAStatusAndLeaveTheSequenceAsItWas) {
    xbasesequence s(list_control, &xseqelements<Tracked>::table);
    auto src = tracked({1});
    ASSERT_EQ(s.BaseInsert(0, S, src.data()), XSEQ_OK);
    EXPECT_EQ(s.BaseInsert(0, S, nullptr), XSEQ_BAD_ARGUMENT);
    EXPECT_EQ(s.BaseCopy(0, S, nullptr), XSEQ_BAD_ARGUMENT);
    EXPECT_EQ(s.BaseCopy(XSEQ_MAX_BYTES, S, src.data()), XSEQ_TOO_BIG);
    EXPECT_EQ(s.BaseInsert(XSEQ_MAX_BYTES - 2, S, src.data()), XSEQ_TOO_BIG);
    EXPECT_EQ(s.BaseAllocate(XSEQ_MAX_BYTES + 1u), XSEQ_TOO_BIG);
    EXPECT_EQ(values_of(s), (std::vector<int32_t>{1}));
    // Nothing to write is no failure, whatever the source.
    EXPECT_EQ(s.BaseInsert(0, 0, nullptr), XSEQ_OK);
    EXPECT_EQ(s.BaseCopy(50, 0, nullptr), XSEQ_OK);
}

// Element operations whose reallocation always runs out of memory.
void* no_memory(const xbasesequence&, uint32_t) {
    return nullptr;
}

TEST(SequenceStorage, AFailedReallocationAnswersNoMemoryAndLeavesTheSequenceEmpty) {
    auto src = tracked({4, 5});
    xseqelemops failing = xseqelements<Tracked>::table;
    failing.reallocate = &no_memory;
    xbasesequence t(xseqcontrol{1, 1}, &failing);
    EXPECT_EQ(t.BaseInsert(0, S, src.data()), XSEQ_NO_MEMORY);
    EXPECT_EQ(t.GetBlock(), nullptr);
    EXPECT_EQ(t.GetLength(), 0u);
    EXPECT_EQ(t.BaseCopy(0, S, src.data()), XSEQ_NO_MEMORY);
    EXPECT_EQ(t.BaseAllocate(8), XSEQ_NO_MEMORY);
}

// ----- value sequences -----

// Runs in a process of its own (each test does): nothing has asked for these records before.
TEST(ValueSequences, RecordsAreEnteredWhenTheLibraryLoads) {
    for (const char* name :
         {"intseq", "realseq", "stringseq", "KBase::XNegativeIndex", "KBase::XInvalidSeqIndex"})
        EXPECT_NE(cipFindRtti(name), nullptr) << name;
}

// A plain model of a value sequence: the same operations on a std::vector, written from their
// definitions (growth past the end with zeros, removal clamped at the end).
struct Model {
    std::vector<int32_t> v;
    void set(int i, int32_t x) {
        if (i >= static_cast<int>(v.size()))
            v.resize(i + 1, 0);
        v[i] = x;
    }
    void insert(int i, int32_t x) {
        if (i > static_cast<int>(v.size()))
            v.resize(i, 0);
        v.insert(v.begin() + i, x);
    }
    void insert_list(int i, std::vector<int32_t> other) {
        if (i > static_cast<int>(v.size()))
            v.resize(i, 0);
        v.insert(v.begin() + i, other.begin(), other.end());
    }
    void remove(int i, int n) {
        int size = static_cast<int>(v.size());
        if (i >= size)
            return;
        v.erase(v.begin() + i, v.begin() + std::min(size, i + n));
    }
};

std::vector<int32_t> contents(xintsequence& s) {
    std::vector<int32_t> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.push_back(s.Get(i));
    return out;
}

TEST(ValueSequences, IntSequenceFollowsThePlainModelThroughMixedOperations) {
    xrchandle<xintsequence> seq(xintsequence::create());
    xrchandle<xintsequence> other(xintsequence::create());
    other->Append(-1);
    other->Append(-2);
    Model model;
    uint32_t state = 12345;
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % n);
    };
    for (int step = 0; step < 400; ++step) {
        int size = seq->GetCount();
        int i = next(size + 4);
        int32_t x = next(1000);
        switch (next(6)) {
        case 0:
            seq->Set(i, x);
            model.set(i, x);
            break;
        case 1:
            seq->Insert(i, x);
            model.insert(i, x);
            break;
        case 2:
            seq->Add(x);
            model.v.push_back(x);
            break;
        case 3:
            seq->InsertList(i, *other.GetPtr());
            model.insert_list(i, {-1, -2});
            break;
        case 4: {
            int n = next(4);
            seq->Remove(i, n);
            model.remove(i, n);
            break;
        }
        default:
            if (next(20) == 0) {
                seq->Clear();
                model.v.clear();
            }
        }
        ASSERT_EQ(contents(*seq.GetPtr()), model.v) << "step " << step;
    }
    EXPECT_EQ(contents(*other.GetPtr()), (std::vector<int32_t>{-1, -2}));
}

TEST(ValueSequences, IndexErrorsAreTheBaseLibrarysExceptions) {
    xrchandle<xrealsequence> seq(xrealsequence::create());
    seq->Append(0.5);
    auto negative = raise_of([&] { seq->Get(-1); });
    ASSERT_NE(as<cipXNegativeIndex>(negative), nullptr);
    EXPECT_EQ(as<cipXNegativeIndex>(negative)->GetIndex(), -1);
    EXPECT_EQ(as<cipXInvalidSeqIndex>(negative), nullptr);
    auto past = raise_of([&] { seq->Get(1); });
    ASSERT_NE(as<cipXInvalidSeqIndex>(past), nullptr);
    EXPECT_EQ(as<cipXInvalidSeqIndex>(past)->GetIndex(), 1);
    EXPECT_EQ(as<cipXInvalidSeqIndex>(past)->GetSequence(), static_cast<xobject*>(seq.GetPtr()));
    EXPECT_EQ(past->refCount(), 1);
    auto count = raise_of([&] { seq->Remove(0, -3); });
    ASSERT_NE(as<cipXNegativeIndex>(count), nullptr);
    EXPECT_EQ(as<cipXNegativeIndex>(count)->GetIndex(), -3);
    EXPECT_EQ(seq->GetCount(), 1);
}

TEST(ValueSequences, RealSequenceStoredFromTheLastIndexDownEndsInOrder) {
    xrchandle<xrealsequence> seq(xrealsequence::create());
    for (int i = 9; i >= 0; --i)
        seq->Set(i, i * 0.25);
    ASSERT_EQ(seq->GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(seq->Get(i), i * 0.25);
}

TEST(ValueSequences, StringSequenceKeepsTextAndFillsGapsWithTheNullString) {
    xrchandle<xstringsequence> seq(xstringsequence::create());
    seq->Append("alpha");
    seq->Set(3, "delta");
    seq->Insert(1, "");
    ASSERT_EQ(seq->GetCount(), 5);
    EXPECT_EQ(std::string(seq->Get(0).c_str()), "alpha");
    EXPECT_FALSE(seq->Get(1).isNull());
    EXPECT_TRUE(seq->Get(1).isEmpty());
    EXPECT_TRUE(seq->Get(2).isNull());
    EXPECT_TRUE(seq->Get(3).isNull());
    EXPECT_EQ(std::string(seq->Get(4).c_str()), "delta");
    seq->InsertList(0, *seq.GetPtr());
    EXPECT_EQ(seq->GetCount(), 10);
    EXPECT_EQ(std::string(seq->Get(5).c_str()), "alpha");
}

TEST(ValueSequences, CreateGivesAnEmptySequenceWithoutAReference) {
    xintsequence* made = xintsequence::create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->refCount(), 0);
    EXPECT_EQ(made->GetCount(), 0);
    xrchandle<xintsequence> held(made);
    EXPECT_EQ(made->refCount(), 1);
}

TEST(ValueSequences, RecordsCarryTheRegisteredNamesAndTheElementTypes) {
    struct Case {
        xrttiobject* record;
        const char* name;
        xrtti* element;
    };
    const Case cases[] = {
        {xintsequence::getClassRtti(), "intseq", cipGetRtti_int()},
        {xrealsequence::getClassRtti(), "realseq", cipGetRtti_real()},
        {xstringsequence::getClassRtti(), "stringseq", cipGetRtti_string()},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.record, nullptr);
        EXPECT_STREQ(c.record->getName(), c.name);
        EXPECT_EQ(cipFindRtti(c.name), c.record);
        xrttisequence* seq = xrttisequence::softcast(c.record);
        ASSERT_NE(seq, nullptr) << c.name;
        EXPECT_EQ(seq->getElementType(), c.element);
    }
    xrchandle<xintsequence> ints(xintsequence::create());
    EXPECT_STREQ(ints->getCipTypeName(), "intseq");
}

TEST(ValueSequences, RecordCallbacksReadCountAndElementsWithReservedValues) {
    xrchandle<xintsequence> ints(xintsequence::create());
    ints->Append(42);
    ints->Append(INT32_MIN);
    xrchandle<xrealsequence> reals(xrealsequence::create());
    reals->Append(1e126);
    reals->Append(9e125);
    reals->Append(2.5);
    xrchandle<xstringsequence> texts(xstringsequence::create());
    texts->Set(1, "x");

    xrttisequence* ri = xrttisequence::softcast(xintsequence::getClassRtti());
    EXPECT_EQ(ri->getCount(ints.GetPtr()), 2);
    EXPECT_EQ(ri->getElement(ints.GetPtr(), 0).getInt(), 42);
    EXPECT_TRUE(ri->getElement(ints.GetPtr(), 1).isNull());

    xrttisequence* rr = xrttisequence::softcast(xrealsequence::getClassRtti());
    EXPECT_EQ(rr->getCount(reals.GetPtr()), 3);
    EXPECT_TRUE(rr->getElement(reals.GetPtr(), 0).isNull());
    EXPECT_TRUE(rr->getElement(reals.GetPtr(), 1).isUnset());
    EXPECT_EQ(rr->getElement(reals.GetPtr(), 2).getReal(), 2.5);

    xrttisequence* rs = xrttisequence::softcast(xstringsequence::getClassRtti());
    EXPECT_TRUE(rs->getElement(texts.GetPtr(), 0).isNull());
    EXPECT_STREQ(rs->getElement(texts.GetPtr(), 1).getString().c_str(), "x");

    // The element callback makes no range test of its own: the sequence's Get raises.
    auto raised = raise_of([&] { rr->getElement(reals.GetPtr(), 3); });
    EXPECT_NE(as<cipXInvalidSeqIndex>(raised), nullptr);
}

TEST(ValueSequences, CastAnswersTheSequenceNullOrTheTypeMismatch) {
    xrchandle<xintsequence> ints(xintsequence::create());
    xrchandle<xrealsequence> reals(xrealsequence::create());
    xobject* root = ints.GetPtr();
    EXPECT_EQ(xintsequence::cast(root), ints.GetPtr());
    EXPECT_EQ(xintsequence::cast(nullptr), nullptr);
    EXPECT_EQ(root->dyndowncast(cipGetRtti_object()), static_cast<void*>(root));
    EXPECT_EQ(root->dyndowncast(xrealsequence::getClassRtti()), nullptr);
    auto raised = raise_of([&] { xintsequence::cast(reals.GetPtr()); });
    auto* mismatch = as<cipXTypeMismatch>(raised);
    ASSERT_NE(mismatch, nullptr);
    EXPECT_STREQ(mismatch->GetTypeName(), "intseq");
    EXPECT_EQ(mismatch->GetObject().getObject(), static_cast<xobject*>(reals.GetPtr()));
}

TEST(IndexExceptions, RecordsNameThemAndDeriveFromTheRoot) {
    xrttiobject* negative = cipXNegativeIndex::getClassRtti();
    xrttiobject* invalid = cipXInvalidSeqIndex::getClassRtti();
    EXPECT_STREQ(negative->getName(), "KBase::XNegativeIndex");
    EXPECT_STREQ(invalid->getName(), "KBase::XInvalidSeqIndex");
    EXPECT_TRUE(negative->isKindOf(cipGetRtti_object()));
    EXPECT_FALSE(negative->isKindOf(invalid));
    auto raised = raise_of([] { ciphThrowNegativeIndex(-9); });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->isSameAs(negative));
    EXPECT_EQ(raised->refCount(), 1);
    int caught = 0;
    try {
        ciphThrowInvalidSeqIndex(nullptr, 12);
    } catch (cipXInvalidSeqIndex* e) {
        caught = e->GetIndex();
        EXPECT_EQ(e->GetSequence(), nullptr);
        xrcrelease(e);
    }
    EXPECT_EQ(caught, 12);
}

} // namespace
