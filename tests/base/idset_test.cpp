// Id sets and the searches and clean-ups over growable arrays. Expected contents come from
// std::set, std::sort and hand-written lists.
#include <qb/sort.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A growable array owned by the test, freed on every exit.
template <class T>
struct Xar {
    T* data = nullptr;
    Xar() = default;
    explicit Xar(const std::vector<T>& values, int32_t growth = 4) {
        data = static_cast<T*>(xar_alloc(0, sizeof(T), growth));
        if (!values.empty())
            xar_append(&data, static_cast<int32_t>(values.size()), values.data());
    }
    ~Xar() { xar_free(&data); }
    Xar(const Xar&) = delete;
    Xar& operator=(const Xar&) = delete;
    std::vector<T> values() const { return std::vector<T>(data, data + xar_count(&data)); }
};

std::string captured_report(void (*action)()) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// ---- Id sets

TEST(IdSet, InsertSearchRemoveAgreeWithStdSet) {
    Xar<int32_t> set; // absent: the first insert creates it
    std::set<int32_t> oracle;
    std::mt19937 gen(3);
    std::uniform_int_distribution<int32_t> pick(-40, 40);
    for (int i = 0; i < 300; ++i) {
        const int32_t id = pick(gen);
        const bool is_new = oracle.insert(id).second;
        ASSERT_EQ(id_insert(&set.data, id), is_new ? QB_ID_DONE : QB_ID_NOT_NEW) << id;
    }
    for (int32_t id : {INT32_MIN, INT32_MAX, 0}) {
        const bool is_new = oracle.insert(id).second;
        ASSERT_EQ(id_insert(&set.data, id), is_new ? QB_ID_DONE : QB_ID_NOT_NEW) << id;
    }
    ASSERT_EQ(set.values(), std::vector<int32_t>(oracle.begin(), oracle.end()));

    for (int32_t id = -45; id <= 45; ++id) {
        const auto it = oracle.find(id);
        const int32_t expected =
            it == oracle.end() ? -1 : static_cast<int32_t>(std::distance(oracle.begin(), it));
        EXPECT_EQ(id_search(&set.data, id), expected) << id;
        EXPECT_EQ(int_in_list(&set.data, id) != 0, it != oracle.end()) << id;
    }

    for (int32_t id = -45; id <= 45; id += 2) {
        const bool present = oracle.erase(id) != 0;
        EXPECT_EQ(id_remove(&set.data, id), present ? QB_ID_DONE : QB_ID_NOT_NEW) << id;
    }
    EXPECT_EQ(set.values(), std::vector<int32_t>(oracle.begin(), oracle.end()));
}

TEST(IdSet, AbsentSetIsEmptyAndRemovingFromItChangesNothing) {
    Xar<int32_t> set;
    EXPECT_EQ(id_search(&set.data, 1), -1);
    EXPECT_EQ(int_in_list(&set.data, 1), 0);
    EXPECT_EQ(id_remove(&set.data, 1), QB_ID_NOT_NEW);
    EXPECT_EQ(set.data, nullptr);
    ASSERT_EQ(id_insert(&set.data, 7), QB_ID_DONE);
    EXPECT_EQ(set.values(), std::vector<int32_t>{7});
    EXPECT_EQ(id_remove(&set.data, 7), QB_ID_DONE);
    EXPECT_EQ(xar_count(&set.data), 0);
}

TEST(IdSet, NullHolderAndWrongElementSizeFailWithAReport) {
    EXPECT_EQ(id_insert(nullptr, 1), QB_ID_FAILED);
    EXPECT_EQ(id_remove(nullptr, 1), QB_ID_FAILED);
    EXPECT_EQ(id_search(nullptr, 1), -1);
    EXPECT_EQ(int_in_list(nullptr, 1), 0);

    Xar<double> wrong({1.0, 2.0});
    EXPECT_EQ(id_insert(&wrong.data, 1), QB_ID_FAILED);
    EXPECT_EQ(id_remove(&wrong.data, 1), QB_ID_FAILED);
    EXPECT_EQ(wrong.values(), (std::vector<double>{1.0, 2.0}));

    std::string report = captured_report([] { id_insert(nullptr, 3); });
    EXPECT_NE(report.find("id_insert"), std::string::npos) << report;
}

// ---- Pointer arrays

TEST(PointerXar, IsInArrayIsOneBasedAndFindIsZeroBased) {
    int a = 0, b = 0, c = 0, absent = 0;
    Xar<void*> array({&a, &b, &c, &b});
    EXPECT_EQ(is_in_array(&array.data, &a), 1);
    EXPECT_EQ(is_in_array(&array.data, &b), 2);
    EXPECT_EQ(is_in_array(&array.data, &c), 3);
    EXPECT_EQ(is_in_array(&array.data, &absent), 0);
    EXPECT_EQ(find_ptr_in_array(&array.data, &a), 0);
    EXPECT_EQ(find_ptr_in_array(&array.data, &c), 2);
    EXPECT_EQ(find_ptr_in_array(&array.data, &absent), -1);

    Xar<void*> none;
    EXPECT_EQ(is_in_array(&none.data, &a), 0);
    EXPECT_EQ(find_ptr_in_array(&none.data, &a), -1);
    EXPECT_EQ(is_in_array(nullptr, &a), 0);
    EXPECT_EQ(find_ptr_in_array(nullptr, &a), -1);
    Xar<int32_t> ints({1, 2});
    EXPECT_EQ(find_ptr_in_array(&ints.data, &a), -1);
}

TEST(PointerXar, UniquifyWithoutComparatorGivesAddressOrderOnce) {
    int cells[5] = {};
    std::vector<void*> input = {&cells[3], &cells[0], &cells[3], &cells[4],
                                &cells[0], &cells[1], &cells[3]};
    Xar<void*> array(input);
    EXPECT_EQ(uniquify_pointer_array(&array.data, nullptr), 4);
    EXPECT_EQ(array.values(), (std::vector<void*>{&cells[0], &cells[1], &cells[3], &cells[4]}));
}

struct Rec {
    int32_t key;
};

int rec_key_cmp(const void* a, const void* b) {
    return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
}

// A comparator that ranks distinct records equal must not make uniquify lose them: each of them
// is a record the caller still has to release.
TEST(PointerXar, UniquifyKeepsDistinctRecordsThatCompareEqual) {
    Rec r[4] = {{2}, {1}, {2}, {1}};
    Xar<void*> array({&r[0], &r[1], &r[2], &r[0], &r[3], &r[2], &r[1]});
    EXPECT_EQ(uniquify_pointer_array(&array.data, rec_key_cmp), 4);
    // Key order; records of one key in input order.
    EXPECT_EQ(array.values(), (std::vector<void*>{&r[1], &r[3], &r[0], &r[2]}));
    EXPECT_EQ(xar_count(&array.data), 4);
}

TEST(PointerXar, UniquifyEdges) {
    Xar<void*> none;
    EXPECT_EQ(uniquify_pointer_array(&none.data, nullptr), 0);
    EXPECT_EQ(uniquify_pointer_array(nullptr, nullptr), -1);
    int x = 0;
    Xar<void*> one({&x});
    EXPECT_EQ(uniquify_pointer_array(&one.data, nullptr), 1);
    Xar<void*> same({&x, &x, &x});
    EXPECT_EQ(uniquify_pointer_array(&same.data, nullptr), 1);
    EXPECT_EQ(same.values(), std::vector<void*>{&x});
    Xar<int32_t> wrong({1, 1}); // 4-byte elements are not pointers
    EXPECT_EQ(uniquify_pointer_array(&wrong.data, nullptr), -1);
    EXPECT_EQ(xar_count(&wrong.data), 2);
}

TEST(IntXar, UniquifyIntArraySortsAndDropsRepeats) {
    std::mt19937 gen(9);
    std::vector<int32_t> input(200);
    for (int32_t& v : input)
        v = static_cast<int32_t>(gen() % 37) - 18;
    input.push_back(INT32_MIN);
    input.push_back(INT32_MAX);
    const std::set<int32_t> oracle(input.begin(), input.end());
    Xar<int32_t> array(input);
    EXPECT_EQ(uniquify_int_array(&array.data), static_cast<int32_t>(oracle.size()));
    EXPECT_EQ(array.values(), std::vector<int32_t>(oracle.begin(), oracle.end()));
    EXPECT_EQ(uniquify_int_array(nullptr), -1);
}

TEST(PointerXar, CompressDropsNullsKeepingOrder) {
    int a = 0, b = 0, c = 0;
    struct Case {
        std::vector<void*> input, expected;
    } cases[] = {
        {{nullptr, &a, nullptr, nullptr, &b, &c, nullptr}, {&a, &b, &c}},
        {{&c, &b, &a}, {&c, &b, &a}},
        {{nullptr, nullptr}, {}},
        {{}, {}},
    };
    for (const Case& k : cases) {
        Xar<void*> array(k.input);
        EXPECT_EQ(compress_pointer_array(&array.data), static_cast<int32_t>(k.expected.size()));
        EXPECT_EQ(array.values(), k.expected);
    }
    Xar<void*> none;
    EXPECT_EQ(compress_pointer_array(&none.data), 0);
    EXPECT_EQ(compress_pointer_array(nullptr), -1);
}

TEST(DoubleXar, SameDoubleXarrayNeedsEqualCountsAndValuesWithinTolerance) {
    Xar<double> a({0.0, 0.5, 1.0});
    Xar<double> near({1e-10, 0.5, 1.0 - 1e-10});
    Xar<double> far({0.0, 0.5, 1.001});
    Xar<double> shorter({0.0, 0.5});
    Xar<double> empty(std::vector<double>{});
    Xar<double> absent, absent2;
    EXPECT_NE(same_double_xarray(&a.data, &near.data, 1e-9), 0);
    EXPECT_EQ(same_double_xarray(&a.data, &far.data, 1e-9), 0);
    EXPECT_NE(same_double_xarray(&a.data, &far.data, 1e-2), 0);
    EXPECT_EQ(same_double_xarray(&a.data, &shorter.data, 1.0), 0);
    EXPECT_NE(same_double_xarray(&absent.data, &absent2.data, 0.0), 0);
    EXPECT_NE(same_double_xarray(&absent.data, &empty.data, 0.0), 0);
    EXPECT_EQ(same_double_xarray(&absent.data, &a.data, 1.0), 0);
    Xar<int32_t> ints({0, 0, 1});
    EXPECT_EQ(same_double_xarray(&a.data, &ints.data, 1.0), 0);
}

} // namespace
