// The key compare of keyed arrays and the look-ups in pointer arrays.
#include <zk/kkArrayHelpers.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

struct keyed_entry {
    int32_t key;
    int32_t value;
};

TEST(CompareKeys, DifferenceOfTheFirstWords) {
    struct {
        int32_t a, b;
        int want;
    } cases[] = {{5, 3, 2},
                 {3, 5, -2},
                 {7, 7, 0},
                 {-4, 6, -10},
                 {INT32_MIN, 1, INT_MIN},
                 {INT32_MAX, -1, INT_MAX},
                 {INT32_MIN, INT32_MAX, INT_MIN}};
    for (auto c : cases) {
        keyed_entry a{c.a, 99};
        keyed_entry b{c.b, -99};
        EXPECT_EQ(kkCompareKeys(&a, &b), c.want) << c.a << " " << c.b;
    }
}

// An array of pointer entries filled from a list.
btkXArrayImpl* pointer_array(const std::vector<const void*>& entries) {
    auto* array = new btkXArrayImpl(sizeof(void*));
    for (const void* p : entries)
        array->_Insert(array->_Count(), &p, 1);
    return array;
}

std::vector<const void*> contents(const btkXArrayImpl& array) {
    std::vector<const void*> out;
    for (unsigned i = 0; i < array._Count(); ++i)
        out.push_back(*static_cast<const void* const*>(array._At(i)));
    return out;
}

TEST(PointerArrays, CompactingRemovesEveryNullEntryInOrder) {
    int a = 0, b = 0, c = 0;
    std::unique_ptr<btkXArrayImpl> array(
        pointer_array({nullptr, &a, nullptr, nullptr, &b, &c, nullptr}));
    kkCompactPointerArray(*array);
    EXPECT_EQ(contents(*array), (std::vector<const void*>{&a, &b, &c}));
    std::unique_ptr<btkXArrayImpl> empty(pointer_array({nullptr, nullptr}));
    kkCompactPointerArray(*empty);
    EXPECT_EQ(empty->_Count(), 0u);
}

TEST(PointerArrays, IndexAndContains) {
    int a = 0, b = 0, c = 0;
    std::unique_ptr<btkXArrayImpl> array(pointer_array({&a, &b, &a}));
    EXPECT_EQ(kkIndexOfObject(*array, &a), 0);
    EXPECT_EQ(kkIndexOfObject(*array, &b), 1);
    EXPECT_EQ(kkIndexOfObject(*array, &c), -1);
    EXPECT_TRUE(kkPointerArrayContains(*array, &b));
    EXPECT_FALSE(kkPointerArrayContains(*array, &c));
    EXPECT_FALSE(kkPointerArrayContains(*array, nullptr));
    // Entries of another width hold no pointers.
    btkXArrayImpl keyed(sizeof(keyed_entry));
    keyed_entry e{1, 2};
    keyed._Insert(0, &e, 1);
    EXPECT_EQ(kkIndexOfObject(keyed, &e), -1);
}

} // namespace
