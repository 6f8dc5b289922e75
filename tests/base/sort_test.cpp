// Sorting and searching of plain arrays. Expected orders come from the C++ library
// (std::stable_sort, std::lower_bound) or are written out by hand.
#include <qb/sort.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A record as large as the kernel's trim points, so that element moves of odd sizes are covered.
struct Rec72 {
    int32_t key;
    int32_t seq; // input position, to check stability
    double payload[7];
    char pad[8];
};
static_assert(sizeof(Rec72) == 72);

// A three-byte element: the sort must not assume alignment or word sizes.
struct Rec3 {
    unsigned char key, seq, tag;
};

int rec72_cmp(const void* a, const void* b) {
    return static_cast<const Rec72*>(a)->key - static_cast<const Rec72*>(b)->key;
}
int rec3_cmp(const void* a, const void* b) {
    return static_cast<const Rec3*>(a)->key - static_cast<const Rec3*>(b)->key;
}

std::vector<Rec72> random_recs(int n, int distinct_keys, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> key(0, distinct_keys - 1);
    std::vector<Rec72> recs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Rec72& r = recs[static_cast<size_t>(i)];
        std::memset(&r, 0, sizeof r);
        r.key = key(gen);
        r.seq = i;
        for (int k = 0; k < 7; ++k)
            r.payload[k] = r.key * 10.0 + i + k * 0.125;
        std::memset(r.pad, i & 0x7f, sizeof r.pad);
    }
    return recs;
}

std::string captured_report(void (*action)()) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// ---- Sorting

TEST(SortObjects, MatchesStableSortForManySizesAndDuplicateKeys) {
    for (int n : {0, 1, 2, 15, 16, 17, 33, 100, 1000}) {
        for (int distinct : {1, 3, 1000}) {
            std::vector<Rec72> recs = random_recs(n, distinct, static_cast<unsigned>(n * 7 + 1));
            std::vector<Rec72> expected = recs;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Rec72& a, const Rec72& b) { return a.key < b.key; });
            ASSERT_EQ(sort_objects(recs.data(), n, sizeof(Rec72), rec72_cmp), QB_SORT_OK);
            // Whole records compared byte for byte: keys, input order among equals, payload.
            ASSERT_TRUE(n == 0 ||
                        std::memcmp(recs.data(), expected.data(), recs.size() * sizeof(Rec72)) == 0)
                << "n=" << n << " distinct=" << distinct;
        }
    }
}

TEST(SortObjects, OddElementSizeKeepsInputOrderOfEquals) {
    std::vector<Rec3> recs;
    for (int i = 0; i < 40; ++i)
        recs.push_back({static_cast<unsigned char>((i * 7) % 5), static_cast<unsigned char>(i),
                        static_cast<unsigned char>(0xA0 + i)});
    std::vector<Rec3> expected = recs;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Rec3& a, const Rec3& b) { return a.key < b.key; });
    ASSERT_EQ(sort_objects(recs.data(), 40, sizeof(Rec3), rec3_cmp), QB_SORT_OK);
    ASSERT_EQ(std::memcmp(recs.data(), expected.data(), recs.size() * sizeof(Rec3)), 0);
}

// Kernel comparators that never answer 0 ("1 when the first angle is greater, else -1") must
// still leave equal values in their input order.
int angle_cmp_never_equal(const void* a, const void* b) {
    return *static_cast<const double*>(a) > *static_cast<const double*>(b) ? 1 : -1;
}

TEST(SortObjects, ComparatorAnsweringMinusOneBothWaysKeepsInputOrder) {
    struct Angle {
        double a1;
        int32_t slot;
    };
    std::vector<Angle> t = {{0.5, 0}, {0.1, 1}, {0.5, 2}, {0.1, 3}, {0.3, 4}, {0.5, 5}};
    ASSERT_EQ(sort_objects(t.data(), 6, sizeof(Angle), angle_cmp_never_equal), QB_SORT_OK);
    const int32_t expected_slots[] = {1, 3, 4, 0, 2, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t[static_cast<size_t>(i)].slot, expected_slots[i]) << i;
}

// Equal within a tolerance is not transitive; the sort must stay inside the array and lose
// nothing, whatever order it settles on.
int tolerant_cmp(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return std::fabs(x - y) < 0.25 ? 0 : (x < y ? -1 : 1);
}

TEST(SortObjects, NonTransitiveComparatorLosesNothing) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> value(0.0, 3.0);
    std::vector<double> v(500);
    for (double& x : v)
        x = value(gen);
    std::vector<double> before = v;
    ASSERT_EQ(sort_objects(v.data(), 500, sizeof(double), tolerant_cmp), QB_SORT_OK);
    std::sort(before.begin(), before.end());
    std::vector<double> after = v;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

struct ByField {
    int field; // which of the two keys decides
    int calls;
};

int two_key_cmp_with_data(const void* a, const void* b, void* data) {
    auto* how = static_cast<ByField*>(data);
    ++how->calls;
    const auto* x = static_cast<const int32_t*>(a);
    const auto* y = static_cast<const int32_t*>(b);
    return x[how->field] - y[how->field];
}

TEST(SortObjectsWithData, DataReachesEveryComparison) {
    // Pairs (k0, k1); sorted by k1 through the data record.
    std::vector<int32_t> pairs = {1, 30, 2, 10, 3, 20, 4, 10};
    ByField how{1, 0};
    ASSERT_EQ(
        sort_objects_with_data(pairs.data(), 4, 2 * sizeof(int32_t), two_key_cmp_with_data, &how),
        QB_SORT_OK);
    EXPECT_EQ(pairs, (std::vector<int32_t>{2, 10, 4, 10, 3, 20, 1, 30}));
    EXPECT_GT(how.calls, 0);
}

struct Item {
    int32_t id;
};

int item_ptr_cmp(const void* a, const void* b) {
    return static_cast<const Item*>(a)->id - static_cast<const Item*>(b)->id;
}

TEST(SortPointers, ComparatorGetsTheRecordsAndOrderIsStable) {
    std::vector<Item> items = {{5}, {2}, {5}, {1}, {2}, {9}, {0}, {5}};
    std::vector<void*> ptrs;
    for (Item& it : items)
        ptrs.push_back(&it);
    std::vector<void*> expected = ptrs;
    std::stable_sort(expected.begin(), expected.end(), [](void* a, void* b) {
        return static_cast<Item*>(a)->id < static_cast<Item*>(b)->id;
    });
    ASSERT_EQ(sort_pointers(ptrs.data(), static_cast<int32_t>(ptrs.size()), item_ptr_cmp),
              QB_SORT_OK);
    EXPECT_EQ(ptrs, expected);
}

TEST(SortPointers, LargeArrayMatchesStableSort) {
    std::vector<Item> items(3000);
    std::mt19937 gen(11);
    for (Item& it : items)
        it.id = static_cast<int32_t>(gen() % 50);
    std::vector<void*> ptrs;
    for (Item& it : items)
        ptrs.push_back(&it);
    std::vector<void*> expected = ptrs;
    std::stable_sort(expected.begin(), expected.end(), [](void* a, void* b) {
        return static_cast<Item*>(a)->id < static_cast<Item*>(b)->id;
    });
    ASSERT_EQ(sort_pointers(ptrs.data(), 3000, item_ptr_cmp), QB_SORT_OK);
    EXPECT_EQ(ptrs, expected);
}

// Orders item pointers by the distance of their id from a point the data record holds, and
// counts the calls.
struct Around {
    int32_t centre;
    int calls;
};

int item_distance_cmp(const void* a, const void* b, void* data) {
    auto* around = static_cast<Around*>(data);
    ++around->calls;
    int32_t da = std::abs(static_cast<const Item*>(a)->id - around->centre);
    int32_t db = std::abs(static_cast<const Item*>(b)->id - around->centre);
    return da - db;
}

TEST(SortWithData, PointersOrderedThroughTheDataRecordStably) {
    std::vector<Item> items = {{7}, {3}, {5}, {4}, {6}, {5}, {10}, {0}};
    std::vector<void*> ptrs;
    for (Item& it : items)
        ptrs.push_back(&it);
    // Around 5: 5, 5 (input order), then 4 and 6 (distance 1, input order), 7 and 3 in input
    // order (7 first), then 10 and 0 (distance 5, input order).
    const std::vector<void*> expected = {&items[2], &items[5], &items[3], &items[4],
                                         &items[0], &items[1], &items[6], &items[7]};
    Around around{5, 0};
    ASSERT_EQ(sort_with_data(ptrs.data(), 8, item_distance_cmp, &around), QB_SORT_OK);
    EXPECT_EQ(ptrs, expected);
    EXPECT_GT(around.calls, 0);
    // Another centre through the same comparator: the data decides.
    Around far{10, 0};
    ASSERT_EQ(sort_with_data(ptrs.data(), 8, item_distance_cmp, &far), QB_SORT_OK);
    EXPECT_EQ(ptrs.front(), &items[6]);
    EXPECT_EQ(ptrs.back(), &items[7]);
}

TEST(SortWithData, BadArgumentsAreReportedAndLeaveTheArrayAlone) {
    Item a{2}, b{1};
    void* ptrs[2] = {&a, &b};
    Around around{0, 0};
    EXPECT_EQ(sort_with_data(ptrs, 2, nullptr, &around), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_with_data(nullptr, 2, item_distance_cmp, &around), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_with_data(ptrs, -1, item_distance_cmp, &around), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(ptrs[0], &a);
    EXPECT_EQ(around.calls, 0);
    EXPECT_EQ(sort_with_data(nullptr, 0, item_distance_cmp, &around), QB_SORT_OK);
    std::string report =
        captured_report([] { sort_with_data(nullptr, 3, item_distance_cmp, nullptr); });
    EXPECT_NE(report.find("sort_with_data"), std::string::npos) << report;
}

// A kernel trap unwinds through the sort as an exception: the caller's array must come back
// whole and the sort's scratch must not leak.
struct Trap {};
int trapping_calls = 0;
int item_ptr_cmp_trapping(const void* a, const void* b) {
    if (++trapping_calls == 40)
        throw Trap{};
    return item_ptr_cmp(a, b);
}

TEST(Sorts, ComparatorExceptionLeavesTheArrayWhole) {
    std::vector<Item> items(100);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].id = static_cast<int32_t>((i * 37) % 100);
    std::vector<void*> ptrs;
    for (Item& it : items)
        ptrs.push_back(&it);
    const std::vector<void*> before = ptrs;
    trapping_calls = 0;
    EXPECT_THROW(sort_pointers(ptrs.data(), 100, item_ptr_cmp_trapping), Trap);
    EXPECT_EQ(ptrs, before);

    const std::vector<Item> items_before = items;
    trapping_calls = 0;
    EXPECT_THROW(sort_objects(items.data(), 100, sizeof(Item), item_ptr_cmp_trapping), Trap);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, items_before[i].id) << i;
}

TEST(SortDouble, AscendingWithNegativesInfinitiesAndNaNLast) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {3.5, nan, -1.0, inf, 0.0, -inf, 2.0, nan, -1.0};
    ASSERT_EQ(sort_double(v.data(), static_cast<int32_t>(v.size())), QB_SORT_OK);
    const std::vector<double> numbers = {-inf, -1.0, -1.0, 0.0, 2.0, 3.5, inf};
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(v[i], numbers[i]) << i;
    EXPECT_TRUE(std::isnan(v[7]));
    EXPECT_TRUE(std::isnan(v[8]));
}

TEST(Sorts, BadArgumentsAreReportedAndLeaveTheArrayAlone) {
    int32_t values[3] = {3, 1, 2};
    void* ptrs[2] = {&values[1], &values[0]};
    EXPECT_EQ(sort_objects(nullptr, 3, 4, rec3_cmp), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_objects(values, -1, 4, rec3_cmp), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_objects(values, 3, 0, rec3_cmp), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_objects(values, 3, 4, nullptr), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_objects_with_data(values, 3, 4, nullptr, nullptr), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_pointers(ptrs, 2, nullptr), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_pointers(nullptr, 2, item_ptr_cmp), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(sort_double(nullptr, 1), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(ptrs[0], &values[1]);
    // Nothing to sort is not an error.
    EXPECT_EQ(sort_objects(nullptr, 0, 4, rec3_cmp), QB_SORT_OK);
    EXPECT_EQ(sort_double(nullptr, 0), QB_SORT_OK);

    std::string report = captured_report([] { sort_objects(nullptr, 2, 8, rec72_cmp); });
    EXPECT_NE(report.find("sort_objects"), std::string::npos) << report;
}

TEST(CompareDoubles, ThreeWayAnswers) {
    struct Case {
        double x, y;
        int expected;
    } cases[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1},       {1.0, 1.0, 0},
                 {-0.0, 0.0, 0}, {-1e300, 1e300, -1}, {std::nan(""), 1.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(compare_doubles(c.x, c.y), c.expected) << c.x << " " << c.y;
}

TEST(SwapObjects, ExchangesBlocksOfAnySize) {
    for (int32_t size : {1, 7, 256, 300, 1000}) {
        std::vector<unsigned char> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i) {
            a[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
            b[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i);
        }
        const auto a0 = a, b0 = b;
        ASSERT_EQ(swap_objects(a.data(), b.data(), size), QB_SORT_OK);
        EXPECT_EQ(a, b0) << size;
        EXPECT_EQ(b, a0) << size;
    }
}

TEST(SwapObjects, SameBlockIsANoOpAndOverlapIsRefused) {
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_objects(bytes, bytes, 8), QB_SORT_OK);
    EXPECT_EQ(swap_objects(bytes, bytes + 2, 4), QB_SORT_BAD_ARGUMENT);
    EXPECT_EQ(swap_objects(bytes, nullptr, 4), QB_SORT_BAD_ARGUMENT);
    const unsigned char untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(bytes, untouched, 8), 0);
    // Adjacent blocks do not overlap.
    EXPECT_EQ(swap_objects(bytes, bytes + 4, 4), QB_SORT_OK);
    const unsigned char swapped[8] = {5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(bytes, swapped, 8), 0);
}

// ---- Searching

int key_vs_item(const void* key, const void* item) {
    return *static_cast<const int32_t*>(key) - static_cast<const Item*>(item)->id;
}

TEST(BinarySearch, PointerArrayFoundFirstOfEqualsOrInsertionPosition) {
    std::vector<Item> items = {{2}, {4}, {4}, {4}, {7}, {9}};
    std::vector<void*> ptrs;
    for (Item& it : items)
        ptrs.push_back(&it);
    struct Case {
        int32_t key;
        int found;
        int32_t position;
    } cases[] = {{2, 1, 0}, {4, 1, 1}, {9, 1, 5}, {1, 0, 0}, {3, 0, 1}, {5, 0, 4}, {10, 0, 6}};
    for (const Case& c : cases) {
        int32_t position = -7;
        EXPECT_EQ(binary_search_low(&c.key, ptrs.data(), 6, key_vs_item, &position) != 0,
                  c.found != 0)
            << c.key;
        EXPECT_EQ(position, c.position) << c.key;
        EXPECT_EQ(binary_search(&c.key, ptrs.data(), 6, key_vs_item), c.found ? c.position : -1)
            << c.key;
    }
    const int32_t key = 4;
    int32_t position = -7;
    EXPECT_EQ(binary_search_low(&key, nullptr, 0, key_vs_item, &position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(binary_search(&key, ptrs.data(), 0, key_vs_item), -1);
    EXPECT_EQ(binary_search(&key, ptrs.data(), 6, nullptr), -1);
    EXPECT_EQ(binary_search_low(&key, ptrs.data(), -1, key_vs_item, &position), 0);
}

int key_vs_int(const void* key, const void* element) {
    const int32_t k = *static_cast<const int32_t*>(key);
    const int32_t e = *static_cast<const int32_t*>(element);
    return k < e ? -1 : (k > e ? 1 : 0);
}

TEST(BinarySrchArray, AgreesWithLowerBoundOnObjectArrays) {
    const std::vector<int32_t> sorted = {-5, -5, 0, 3, 3, 3, 8, 12, 12, 40};
    for (int32_t key = -7; key <= 42; ++key) {
        const auto lb = std::lower_bound(sorted.begin(), sorted.end(), key);
        const int32_t expected_position = static_cast<int32_t>(lb - sorted.begin());
        const bool expected_found = lb != sorted.end() && *lb == key;

        int32_t position = -1;
        const int found =
            binary_srch_array_low(&key, sorted.data(), 10, sizeof(int32_t), key_vs_int, &position);
        EXPECT_EQ(found != 0, expected_found) << key;
        EXPECT_EQ(position, expected_position) << key;

        position = -1;
        void* element =
            binary_srch_array(&key, sorted.data(), 10, sizeof(int32_t), key_vs_int, &position);
        EXPECT_EQ(element, expected_found ? (void*)&sorted[size_t(expected_position)] : nullptr)
            << key;
        EXPECT_EQ(position, expected_position) << key;
    }
    const int32_t key = 3;
    EXPECT_EQ(binary_srch_array(&key, sorted.data(), 10, sizeof(int32_t), key_vs_int, nullptr),
              &sorted[3]);
    EXPECT_EQ(binary_srch_array(&key, sorted.data(), 10, 0, key_vs_int, nullptr), nullptr);
    EXPECT_EQ(binary_srch_array_low(&key, nullptr, 10, 4, key_vs_int, nullptr), 0);
}

// A table searched with a tolerance comparator, as parameter tables are.
int key_vs_double_tol(const void* key, const void* element) {
    const double k = *static_cast<const double*>(key), e = *static_cast<const double*>(element);
    return std::fabs(k - e) < 1e-9 ? 0 : (k < e ? -1 : 1);
}

TEST(BinarySrchArray, ToleranceComparatorFindsNearbyEntry) {
    const double params[] = {0.0, 0.25, 0.5, 1.0};
    const double near_half = 0.5 + 4e-10;
    int32_t position = -1;
    EXPECT_NE(
        binary_srch_array_low(&near_half, params, 4, sizeof(double), key_vs_double_tol, &position),
        0);
    EXPECT_EQ(position, 2);
    const double off_half = 0.5 + 1e-6;
    EXPECT_EQ(
        binary_srch_array_low(&off_half, params, 4, sizeof(double), key_vs_double_tol, &position),
        0);
    EXPECT_EQ(position, 3);
}

TEST(BinarySrchDoubles, FoundWithinToleranceOrInsertionPosition) {
    const double knots[] = {0.0, 0.0, 0.0, 0.25, 0.5, 0.5, 1.0};
    struct Case {
        double value, tolerance;
        int found;
        int32_t position;
    } cases[] = {
        {0.25, 0.0, 1, 3},          // exact breakpoint hit, no tolerance
        {0.5, 1e-9, 1, 4},          // exact hit on a double knot: the first of them
        {0.0, 0.0, 1, 0},           // exact hit on the first (triple) knot
        {1.0, 0.0, 1, 6},           // exact hit on the last
        {0.25 + 5e-10, 1e-9, 1, 3}, // just above, within tolerance
        {0.25 - 5e-10, 1e-9, 1, 3}, // just below, within tolerance
        {0.26, 0.1, 1, 3},          // both neighbours within tolerance: the nearer
        {0.46, 0.1, 1, 4},          // the nearer is above
        {0.3, 1e-9, 0, 4},          // between: insertion position
        {0.25 + 2e-9, 1e-9, 0, 4},  {-0.5, 1e-9, 0, 0}, // before the first
        {1.5, 1e-9, 0, 7},                              // after the last
        {1.5, 0.5, 1, 6},                               // at the tolerance itself counts as within
    };
    for (const Case& c : cases) {
        int32_t position = -9;
        EXPECT_EQ(binary_srch_doubles(7, knots, c.value, c.tolerance, &position) != 0, c.found != 0)
            << c.value << " tol " << c.tolerance;
        EXPECT_EQ(position, c.position) << c.value << " tol " << c.tolerance;
    }
}

TEST(BinarySrchDoubles, EdgeInputs) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-1.0, 2.0, inf};
    int32_t position = -9;
    EXPECT_NE(binary_srch_doubles(3, values, inf, 0.0, &position), 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(binary_srch_doubles(0, nullptr, 1.0, 1.0, &position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(binary_srch_doubles(3, values, std::nan(""), 1.0, &position), 0);
    EXPECT_EQ(binary_srch_doubles(3, nullptr, 1.0, 1.0, &position), 0);
    // A negative tolerance is reported and only exact hits count.
    std::string report = captured_report([] {
        const double v[] = {1.0, 2.0};
        int32_t p = -1;
        EXPECT_NE(binary_srch_doubles(2, v, 2.0, -1.0, &p), 0);
        EXPECT_EQ(p, 1);
        EXPECT_EQ(binary_srch_doubles(2, v, 1.5, -1.0, &p), 0);
        EXPECT_EQ(p, 1);
    });
    EXPECT_NE(report.find("binary_srch_doubles"), std::string::npos) << report;
    // The position is optional.
    EXPECT_NE(binary_srch_doubles(3, values, 2.0, 0.0, nullptr), 0);
}

// ---- Plain array tests

TEST(SameArray, EveryPairWithinTolerance) {
    const double a[] = {0.0, 1.0, 2.0};
    const double b[] = {1e-10, 1.0 - 1e-10, 2.0};
    const double c[] = {0.0, 1.0, 2.0 + 1e-8};
    const double n[] = {0.0, std::nan(""), 2.0};
    EXPECT_NE(same_array(a, b, 3, 1e-9), 0);
    EXPECT_EQ(same_array(a, c, 3, 1e-9), 0);
    EXPECT_NE(same_array(a, c, 2, 1e-9), 0); // only the first count values are compared
    EXPECT_NE(same_array(a, a, 3, 0.0), 0);
    EXPECT_EQ(same_array(a, n, 3, 1.0), 0);
    EXPECT_EQ(same_array(n, n, 3, 1.0), 0);
    EXPECT_NE(same_array(nullptr, nullptr, 0, 0.0), 0);
    EXPECT_EQ(same_array(a, nullptr, 3, 1.0), 0);
}

TEST(IsPtrInArray, OneBasedPositionAmongTheFirstCount) {
    int x = 0, y = 0, z = 0, absent = 0;
    void* array[] = {&x, &y, nullptr, &z, &y};
    EXPECT_EQ(is_ptr_in_array(&x, array, 5), 1);
    EXPECT_EQ(is_ptr_in_array(&y, array, 5), 2); // the first of two
    EXPECT_EQ(is_ptr_in_array(&z, array, 5), 4);
    EXPECT_EQ(is_ptr_in_array(&absent, array, 5), 0);
    EXPECT_EQ(is_ptr_in_array(&z, array, 3), 0); // past the given count
    EXPECT_EQ(is_ptr_in_array(nullptr, array, 5), 3);
    EXPECT_EQ(is_ptr_in_array(&x, nullptr, 0), 0);
    EXPECT_EQ(is_ptr_in_array(&x, nullptr, 2), 0);
}

TEST(ComparePtrs, AddressOrder) {
    int pair[2] = {0, 0};
    EXPECT_LT(compare_ptrs(&pair[0], &pair[1]), 0);
    EXPECT_GT(compare_ptrs(&pair[1], &pair[0]), 0);
    EXPECT_EQ(compare_ptrs(&pair[1], &pair[1]), 0);
    EXPECT_LT(compare_ptrs(nullptr, &pair[0]), 0);
}

} // namespace
