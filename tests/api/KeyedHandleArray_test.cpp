#include <qb/xany.h>
#include <quarnel/KeyedHandleArray.h>

#include <counted_probe.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qbtest::Probe;

// Every disposer call, in order: the key (read as int32) and the value word's int.
struct Disposed {
    int32_t key;
    int value;
};
std::vector<Disposed> disposed;

void record_disposal(void* key, void* value) {
    int32_t k;
    int v;
    std::memcpy(&k, key, sizeof k);
    std::memcpy(&v, value, sizeof v);
    disposed.push_back({k, v});
}

// Frees a key text that the array owns.
void free_key_text(void* key, void*) {
    char* text;
    std::memcpy(&text, key, sizeof text);
    delete[] text;
}

char* copy_text(const char* text) {
    char* made = new char[std::strlen(text) + 1];
    std::strcpy(made, text);
    return made;
}

std::vector<int32_t> keys(const KeyedHandleArray& a) {
    std::vector<int32_t> out;
    for (unsigned i = 0; i < a.Count(); ++i)
        out.push_back(*static_cast<int32_t*>(a.KeyAt(i)));
    return out;
}

std::vector<int> values(const KeyedHandleArray& a) {
    std::vector<int> out;
    for (unsigned i = 0; i < a.Count(); ++i)
        out.push_back(*static_cast<int*>(a.ValueAt(i)));
    return out;
}

class KeyedArrayTest : public ::testing::Test {
protected:
    void SetUp() override { disposed.clear(); }
    void TearDown() override { EXPECT_EQ(Probe::live(), 0); }
};

TEST_F(KeyedArrayTest, KeysInAnyOrderEndAscending) {
    const std::vector<std::vector<int32_t>> orders = {
        {5, 4, 3, 2, 1}, {5, 1, 3}, {-2, 7, INT32_MIN, 0, INT32_MAX}};
    for (const auto& order : orders) {
        KeyedHandleArray a(Cmp_integers, nullptr);
        for (int32_t k : order)
            EXPECT_TRUE(a.Set(&k, static_cast<int>(k / 2)));
        std::vector<int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(keys(a), sorted);
        for (unsigned i = 0; i < a.Count(); ++i)
            EXPECT_EQ(values(a)[i], static_cast<int>(sorted[i] / 2));
    }
}

TEST_F(KeyedArrayTest, SetOfAPresentKeyReplacesTheValueAndKeepsCountAndOrder) {
    KeyedHandleArray a(Cmp_integers, record_disposal);
    for (int32_t k : {3, 1, 2})
        a.Set(&k, 100 + k);
    int32_t two = 2;
    a.Set(&two, 7);
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_EQ(keys(a), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(values(a), (std::vector<int>{101, 7, 103}));
    EXPECT_TRUE(disposed.empty()); // the former value is not disposed
}

TEST_F(KeyedArrayTest, FindValueAnswersPresentKeysAndLeavesTheOutValueForAbsentOnes) {
    KeyedHandleArray a(Cmp_integers, nullptr);
    int32_t k = 4;
    a.Set(&k, 44);
    int out = -1;
    int32_t absent = 5;
    EXPECT_FALSE(a.FindValue(&absent, out));
    EXPECT_EQ(out, -1);
    EXPECT_FALSE(a.Contains(&absent));
    EXPECT_TRUE(a.FindValue(&k, out));
    EXPECT_EQ(out, 44);
    EXPECT_TRUE(a.Contains(&k));
}

TEST_F(KeyedArrayTest, RemoveDisposesOnlyAPresentEntry) {
    KeyedHandleArray a(Cmp_integers, record_disposal);
    for (int32_t k : {1, 2, 3})
        a.Set(&k, 10 * k);
    int32_t absent = 9;
    EXPECT_FALSE(a.Remove(&absent));
    EXPECT_TRUE(disposed.empty());
    EXPECT_EQ(a.Count(), 3u);
    int32_t two = 2;
    EXPECT_TRUE(a.Remove(&two));
    ASSERT_EQ(disposed.size(), 1u);
    EXPECT_EQ(disposed[0].key, 2);
    EXPECT_EQ(disposed[0].value, 20);
    EXPECT_EQ(keys(a), (std::vector<int32_t>{1, 3}));
}

TEST_F(KeyedArrayTest, ClearAllDisposesEveryEntryInOrderAndWithoutDisposerJustEmpties) {
    KeyedHandleArray with(Cmp_integers, record_disposal);
    KeyedHandleArray without(Cmp_integers, nullptr);
    for (int32_t k : {30, 10, 20}) {
        with.Set(&k, k + 1);
        without.Set(&k, k + 1);
    }
    with.ClearAll();
    ASSERT_EQ(disposed.size(), 3u);
    EXPECT_EQ(disposed[0].key, 10);
    EXPECT_EQ(disposed[1].key, 20);
    EXPECT_EQ(disposed[2].key, 30);
    EXPECT_EQ(disposed[2].value, 31);
    EXPECT_EQ(with.Count(), 0u);
    disposed.clear();
    without.ClearAll();
    EXPECT_EQ(without.Count(), 0u);
    EXPECT_TRUE(disposed.empty());
}

TEST_F(KeyedArrayTest, DestroyingAnArrayWithEntriesCallsNoDisposer) {
    {
        KeyedHandleArray a(Cmp_integers, record_disposal);
        for (int32_t k : {1, 2})
            a.Set(&k, k);
    }
    EXPECT_TRUE(disposed.empty());
}

TEST_F(KeyedArrayTest, HandleValuesAreStoredAsBarePointersAndFindAttaches) {
    KeyedHandleArray a(Cmp_integers, nullptr);
    xrchandle<Probe> p(new Probe(1));
    int32_t k = 8;
    // The owner keeps one reference per stored object by its own calls.
    a.Set(&k, p);
    EXPECT_EQ(p->refCount(), 1);
    xrcattach(p.GetPtr());

    xrchandle<Probe> found;
    EXPECT_TRUE(a.Find(&k, found));
    EXPECT_EQ(found.GetPtr(), p.GetPtr());
    EXPECT_EQ(p->refCount(), 3);

    xrchandle<Probe> kept(new Probe(2));
    int32_t absent = 9;
    EXPECT_FALSE(a.Find(&absent, kept));
    EXPECT_EQ(kept->id(), 2);

    // Taking the entry out: get it, release the array's reference, remove.
    xrchandle<Probe> out;
    ASSERT_TRUE(a.Find(&k, out));
    xrcrelease(out.GetPtr());
    EXPECT_TRUE(a.Remove(&k));
    EXPECT_EQ(p->refCount(), 3); // p, found, out
}

TEST_F(KeyedArrayTest, TextKeysOwnedByTheArrayAreFreedThroughTheEntryNotTheCallersCopy) {
    KeyedHandleArray a(Cmp_cStrings, free_key_text);
    for (const char* name : {"gamma", "alpha", "beta"}) {
        char* owned = copy_text(name);
        a.Set(&owned, static_cast<int>(std::strlen(name)));
    }
    EXPECT_STREQ(*static_cast<char**>(a.KeyAt(0)), "alpha");
    EXPECT_STREQ(*static_cast<char**>(a.KeyAt(2)), "gamma");
    // The caller's key is its own text on the stack: the disposer must free the array's copy.
    char lookup[] = "beta";
    const char* key = lookup;
    int length = 0;
    EXPECT_TRUE(a.FindValue(&key, length));
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(a.Remove(&key));
    EXPECT_STREQ(lookup, "beta");
    EXPECT_EQ(a.Count(), 2u);
    a.ClearAll(); // frees the remaining copies (the sanitizer checks for leaks)
    EXPECT_EQ(a.Count(), 0u);
}

TEST_F(KeyedArrayTest, BaseStringKeysOrderByText) {
    KeyedHandleArray a(Cmp_btkStrings, nullptr);
    xstring names[] = {xstring("pear"), xstring("apple"), xstring("fig")};
    for (int i = 0; i < 3; ++i) {
        const xstring* key = &names[i];
        a.Set(&key, i);
    }
    std::vector<int> order = values(a);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    xstring probe("fig");
    const xstring* key = &probe;
    int found = -1;
    EXPECT_TRUE(a.FindValue(&key, found));
    EXPECT_EQ(found, 2);
}

} // namespace
