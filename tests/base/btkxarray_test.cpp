#include <qb/btkxarray.h>
#include <qb/xany.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int sign(int x) {
    return (x > 0) - (x < 0);
}

TEST(KeyCompares, IntegersCompareByValueWithoutOverflow) {
    const int32_t cases[][2] = {{1, 2},
                                {2, 1},
                                {5, 5},
                                {-3, 3},
                                {INT32_MIN, 1},
                                {INT32_MAX, -1},
                                {INT32_MIN, INT32_MAX},
                                {INT32_MAX, INT32_MIN}};
    for (const auto& c : cases) {
        int expected = (c[0] > c[1]) - (c[0] < c[1]);
        EXPECT_EQ(sign(Cmp_integers(&c[0], &c[1])), expected) << c[0] << " " << c[1];
    }
}

TEST(KeyCompares, CTextsCompareAsStrcmpWithNullFirst) {
    const char* texts[] = {"", "a", "ab", "b", "B", "\xc3\xa9t\xc3\xa9", "z\x7f", "z\x80"};
    for (const char* a : texts)
        for (const char* b : texts)
            EXPECT_EQ(sign(Cmp_cStrings(&a, &b)), sign(std::strcmp(a, b))) << a << " / " << b;
    const char* none = nullptr;
    const char* empty = "";
    EXPECT_LT(Cmp_cStrings(&none, &empty), 0);
    EXPECT_GT(Cmp_cStrings(&empty, &none), 0);
    EXPECT_EQ(Cmp_cStrings(&none, &none), 0);
}

TEST(KeyCompares, BaseStringsCompareByTextWithTheNullStringFirst) {
    xstring alpha("alpha");
    xstring alpha2(std::string("alpha"));
    xstring beta("beta");
    xstring empty("");
    xstring null_string;
    xstring embedded("a\0b", 3);
    xstring shorter("a");
    struct Case {
        const xstring* a;
        const xstring* b;
        int expected;
    };
    const Case cases[] = {
        {&alpha, &alpha2, 0},       {&alpha, &beta, -1},       {&beta, &alpha, 1},
        {&null_string, &empty, -1}, {&empty, &null_string, 1}, {&null_string, nullptr, 0},
        {&shorter, &embedded, -1},  {&embedded, &shorter, 1},  {&empty, &shorter, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(Cmp_btkStrings(&c.a, &c.b)), c.expected)
            << (c.a ? c.a->c_str() : "(none)") << " / " << (c.b ? c.b->c_str() : "(none)");
}

// An array of int32 entries holding `values` in order.
struct IntArray : btkXArrayImpl {
    explicit IntArray(std::vector<int32_t> values = {}) : btkXArrayImpl(sizeof(int32_t)) {
        if (!values.empty())
            _Insert(0, values.data(), static_cast<unsigned>(values.size()));
    }
    std::vector<int32_t> values() const {
        const int32_t* p = static_cast<const int32_t*>(_Data());
        return std::vector<int32_t>(p, p + _Count());
    }
};

TEST(RawArray, LookupAnswersTheEntryOrTheInsertionIndex) {
    IntArray empty;
    unsigned index = 99;
    int32_t key = 7;
    EXPECT_FALSE(empty._Lookup(&key, Cmp_integers, index));
    EXPECT_EQ(index, 0u);

    IntArray a({10, 20, 30, 40});
    struct Case {
        int32_t key;
        bool found;
        unsigned index;
    };
    const Case cases[] = {{5, false, 0},         {10, true, 0},        {15, false, 1},
                          {30, true, 2},         {40, true, 3},        {45, false, 4},
                          {INT32_MIN, false, 0}, {INT32_MAX, false, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(a._Lookup(&c.key, Cmp_integers, index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
}

TEST(RawArray, InsertRemoveAndReplaceKeepTheOtherEntriesInPlace) {
    IntArray a({1, 2, 3});
    int32_t nine[] = {9, 8};
    EXPECT_TRUE(a._Insert(1, nine, 2));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{1, 9, 8, 2, 3}));
    EXPECT_TRUE(a._Insert(5, nine, 1));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{1, 9, 8, 2, 3, 9}));
    EXPECT_TRUE(a._Insert(0, nullptr, 1)); // zero-filled
    EXPECT_EQ(a.values(), (std::vector<int32_t>{0, 1, 9, 8, 2, 3, 9}));
    EXPECT_TRUE(a._Remove(2, 3));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{0, 1, 3, 9}));
    int32_t seven = 7;
    EXPECT_TRUE(a._Replace(3, &seven));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{0, 1, 3, 7}));
}

TEST(RawArray, OutOfRangeRequestsAreRefusedAndChangeNothing) {
    IntArray a({1, 2, 3});
    int32_t x = 5;
    EXPECT_FALSE(a._Insert(4, &x, 1));
    EXPECT_FALSE(a._Remove(2, 2));
    EXPECT_FALSE(a._Remove(4, 0));
    EXPECT_FALSE(a._Replace(3, &x));
    EXPECT_FALSE(a._Replace(0, nullptr));
    EXPECT_FALSE(a._Reallocate(2)); // below the count
    EXPECT_FALSE(a._Insert(0, &x, 0x7fffffffu));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{1, 2, 3}));
    btkXArrayImpl zero(0);
    EXPECT_FALSE(zero._Insert(0, &x, 1));
    EXPECT_EQ(zero._Count(), 0u);
}

TEST(RawArray, EntriesInsertedFromTheArrayItselfAreCopiedBeforeItGrows) {
    IntArray a({1, 2, 3, 4});
    ASSERT_EQ(a._MaxSize(), 4u); // full: the next insertion reallocates
    EXPECT_TRUE(a._Insert(1, a._Data(), 4));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{1, 1, 2, 3, 4, 2, 3, 4}));
}

TEST(RawArray, RoomGrowsAheadAndSetMaxSizeReservesWithoutEntries) {
    IntArray a;
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(a._Insert(a._Count(), &i, 1));
    EXPECT_EQ(a._Count(), 100u);
    EXPECT_GE(a._MaxSize(), 100u);
    EXPECT_TRUE(a._SetMaxSize(500));
    EXPECT_EQ(a._MaxSize(), 500u);
    EXPECT_EQ(a._Count(), 100u);
    EXPECT_TRUE(a._SetMaxSize(10)); // never below what is held
    EXPECT_EQ(a._MaxSize(), 500u);
    EXPECT_EQ(a.values()[99], 99);
    a._ClearAll();
    EXPECT_EQ(a._Count(), 0u);
    EXPECT_EQ(a._Data(), nullptr);
    EXPECT_TRUE(a._Insert(0, nullptr, 2));
    EXPECT_EQ(a.values(), (std::vector<int32_t>{0, 0}));
}

} // namespace
