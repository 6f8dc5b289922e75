#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// An array of int32 holding 0, 1, ..., n-1, freed with the fixture.
struct XarInts : ::testing::Test {
    int32_t* a = nullptr;

    void make(int32_t n, int32_t growth = 4) {
        a = static_cast<int32_t*>(xar_alloc(n, sizeof(int32_t), growth));
        ASSERT_NE(a, nullptr);
        for (int32_t i = 0; i < n; ++i)
            a[i] = i;
    }
    std::vector<int32_t> values() const { return std::vector<int32_t>(a, a + xar_count(&a)); }
    void TearDown() override { xar_free(&a); }
};

std::vector<int32_t> iota(int32_t n) {
    std::vector<int32_t> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(Xar, AllocGivesZeroedElementsAndCountOfAbsentArrayIsZero) {
    double* a = static_cast<double*>(xar_alloc(5, sizeof(double), 3));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(xar_count(&a), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], 0.0);
    xar_free(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(xar_count(&a), 0);
    EXPECT_EQ(xar_count(nullptr), 0);
    xar_free(&a); // freeing an absent array is harmless
    xar_free(nullptr);
}

TEST(Xar, AllocRefusesBadArguments) {
    EXPECT_EQ(xar_alloc(-1, 4, 1), nullptr);
    EXPECT_EQ(xar_alloc(1, 0, 1), nullptr);
    EXPECT_EQ(xar_alloc(xar_max_count_get(8) + 1, 8, 1), nullptr);
    // An empty array is still an array: it can be appended to.
    int32_t* a = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 0));
    ASSERT_NE(a, nullptr);
    int32_t v = 7;
    EXPECT_NE(xar_append(&a, 1, &v), nullptr);
    EXPECT_EQ(a[0], 7);
    xar_free(&a);
}

TEST_F(XarInts, AppendAnswersTheFirstNewElementAndCopies) {
    make(3);
    const int32_t more[] = {10, 11, 12, 13, 14, 15, 16};
    auto* first = static_cast<int32_t*>(xar_append(&a, 7, more));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, a + 3); // the array may have moved; the answer is in the moved array
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 1, 2, 10, 11, 12, 13, 14, 15, 16}));
    // Null source: zeroed elements; extend: the same.
    auto* zeros = static_cast<int32_t*>(xar_append(&a, 2, nullptr));
    ASSERT_EQ(zeros, a + 10);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[1], 0);
    auto* ext = static_cast<int32_t*>(xar_extend(&a, 3));
    ASSERT_EQ(ext, a + 12);
    EXPECT_EQ(xar_count(&a), 15);
    // A count of 0 adds nothing and answers the end.
    EXPECT_EQ(xar_append(&a, 0, more), a + 15);
    EXPECT_EQ(xar_count(&a), 15);
}

TEST_F(XarInts, AppendFromInsideTheSameArraySurvivesTheMove) {
    make(5, 1);
    // Each round appends the whole array to itself, so the source is always inside the block
    // that has to grow (and usually move).
    std::vector<int32_t> expect = iota(5);
    for (int round = 0; round < 10; ++round) {
        int32_t n = xar_count(&a);
        ASSERT_NE(xar_append(&a, n, a), nullptr);
        std::vector<int32_t> copy = expect;
        expect.insert(expect.end(), copy.begin(), copy.end());
    }
    EXPECT_EQ(values(), expect);
    // A tail slice of itself, too.
    int32_t n = xar_count(&a);
    ASSERT_NE(xar_append(&a, 3, a + n - 3), nullptr);
    EXPECT_EQ(a[n], expect[n - 3]);
    EXPECT_EQ(a[n + 2], expect[n - 1]);
}

TEST_F(XarInts, InsertAtTheFrontInTheMiddleAndAtTheEnd) {
    make(4);
    const int32_t x[] = {70, 71};
    struct Case {
        int32_t index;
        std::vector<int32_t> expect;
    };
    for (const Case& c : {Case{0, {70, 71, 0, 1, 2, 3}}, Case{2, {0, 1, 70, 71, 2, 3}},
                          Case{4, {0, 1, 2, 3, 70, 71}}}) {
        xar_free(&a);
        make(4);
        auto* first = static_cast<int32_t*>(xar_insert(&a, c.index, 2, x));
        ASSERT_NE(first, nullptr) << c.index;
        EXPECT_EQ(first, a + c.index);
        EXPECT_EQ(values(), c.expect) << "insert at " << c.index;
    }
}

TEST_F(XarInts, InsertFromInsideTheSameArray) {
    make(6, 1);
    // The source (elements 3..5) lies after the gap, so it shifts while the gap opens.
    ASSERT_NE(xar_insert(&a, 1, 3, a + 3), nullptr);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST_F(XarInts, RemoveClosesTheGapAndCanEmptyTheArray) {
    make(6);
    EXPECT_EQ(xar_remove(&a, 1, 2), XAR_OK);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 3, 4, 5}));
    EXPECT_EQ(xar_remove(&a, 3, 1), XAR_OK); // the last one
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(xar_remove(&a, 0, 3), XAR_OK); // everything
    EXPECT_EQ(xar_count(&a), 0);
    EXPECT_NE(a, nullptr); // the array stays, empty
    EXPECT_EQ(xar_last(&a), nullptr);
}

TEST_F(XarInts, OutOfRangeIsRefusedAndLeavesTheArrayAsItWas) {
    make(4);
    const int32_t x = 9;
    EXPECT_EQ(xar_insert(&a, 5, 1, &x), nullptr); // past the end
    EXPECT_EQ(xar_insert(&a, -1, 1, &x), nullptr);
    EXPECT_EQ(xar_insert(&a, 0, -1, &x), nullptr);
    EXPECT_EQ(xar_append(&a, -2, &x), nullptr);
    EXPECT_EQ(xar_remove(&a, 4, 1), XAR_BAD_RANGE); // index at count
    EXPECT_EQ(xar_remove(&a, 2, 3), XAR_BAD_RANGE); // runs past the end
    EXPECT_EQ(xar_remove(&a, -1, 1), XAR_BAD_RANGE);
    EXPECT_EQ(xar_shrink(&a, 5), XAR_BAD_RANGE);
    EXPECT_EQ(xar_shrink(&a, -1), XAR_BAD_RANGE);
    EXPECT_EQ(xar_resize(&a, -1), XAR_BAD_RANGE);
    EXPECT_EQ(xar_resize(&a, xar_max_count_get(sizeof(int32_t)) + 1), XAR_TOO_BIG);
    EXPECT_EQ(values(), iota(4));
}

TEST(Xar, NullHolderOrAbsentArrayIsReportedNotACrash) {
    int32_t* absent = nullptr;
    const int32_t x = 1;
    for (void* holder : {static_cast<void*>(nullptr), static_cast<void*>(&absent)}) {
        EXPECT_EQ(xar_append(holder, 1, &x), nullptr);
        EXPECT_EQ(xar_extend(holder, 1), nullptr);
        EXPECT_EQ(xar_insert(holder, 0, 1, &x), nullptr);
        EXPECT_EQ(xar_remove(holder, 0, 1), XAR_NO_ARRAY);
        EXPECT_EQ(xar_resize(holder, 3), XAR_NO_ARRAY);
        EXPECT_EQ(xar_shrink(holder, 1), XAR_NO_ARRAY);
        EXPECT_EQ(xar_flip(holder), XAR_NO_ARRAY);
        EXPECT_EQ(xar_last(holder), nullptr);
        EXPECT_EQ(xar_params(holder, nullptr, nullptr, nullptr, nullptr), XAR_NO_ARRAY);
    }
    EXPECT_EQ(xar_concat(nullptr, &absent), XAR_NO_ARRAY);
    EXPECT_EQ(xar_cpy(&absent, nullptr), XAR_NO_ARRAY);
    EXPECT_EQ(xar_copy(nullptr, &absent), XAR_NO_ARRAY);
    EXPECT_EQ(xar_alloc_or_resize(nullptr, 1, 4, 1), nullptr);
    EXPECT_EQ(release_pointer_xar(nullptr, [](void*) {}), XAR_NO_ARRAY);
    EXPECT_EQ(absent, nullptr);
}

TEST_F(XarInts, ElementsComingBackIntoUseAreZeroed) {
    make(8);
    for (int32_t i = 0; i < 8; ++i)
        a[i] = -1;
    // Every way of dropping elements, then every way of growing back over their old storage.
    ASSERT_EQ(xar_shrink(&a, 3), XAR_OK);
    ASSERT_EQ(xar_resize(&a, 8), XAR_OK);
    EXPECT_EQ(values(), (std::vector<int32_t>{-1, -1, -1, -1, -1, 0, 0, 0}));
    ASSERT_EQ(xar_resize(&a, 2), XAR_OK);
    ASSERT_NE(xar_extend(&a, 2), nullptr);
    ASSERT_NE(xar_append(&a, 2, nullptr), nullptr);
    ASSERT_NE(xar_insert(&a, 0, 1, nullptr), nullptr);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, -1, -1, 0, 0, 0, 0}));
    ASSERT_EQ(xar_remove(&a, 0, 7), XAR_OK);
    ASSERT_EQ(xar_resize(&a, 8), XAR_OK);
    EXPECT_EQ(values(), std::vector<int32_t>(8, 0));
}

TEST_F(XarInts, ResizeZeroEmptiesButKeepsTheArray) {
    make(5);
    ASSERT_EQ(xar_resize(&a, 0), XAR_OK);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(xar_count(&a), 0);
    ASSERT_EQ(xar_resize(&a, 100), XAR_OK);
    EXPECT_EQ(xar_count(&a), 100);
    EXPECT_EQ(a[99], 0);
}

TEST(Xar, FlipReversesElementsOfAnySize) {
    struct Three {
        char c[3];
    };
    for (int32_t n : {0, 1, 2, 5, 6}) {
        Three* a = static_cast<Three*>(xar_alloc(n, sizeof(Three), 2));
        for (int32_t i = 0; i < n; ++i)
            a[i] = Three{{char(i), char(10 + i), char(20 + i)}};
        ASSERT_EQ(xar_flip(&a), XAR_OK);
        for (int32_t i = 0; i < n; ++i) {
            int32_t j = n - 1 - i;
            EXPECT_EQ(a[i].c[0], char(j));
            EXPECT_EQ(a[i].c[1], char(10 + j));
            EXPECT_EQ(a[i].c[2], char(20 + j));
        }
        xar_free(&a);
    }
}

TEST_F(XarInts, LastIsTheLastElement) {
    make(3);
    EXPECT_EQ(xar_last(&a), a + 2);
    ASSERT_EQ(xar_shrink(&a, 1), XAR_OK);
    EXPECT_EQ(xar_last(&a), a + 1);
}

TEST_F(XarInts, ConcatAppendsTheSourceAndHandlesAbsentAndSelf) {
    make(3);
    int32_t* b = static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 1));
    b[0] = 8;
    b[1] = 9;
    ASSERT_EQ(xar_concat(&a, &b), XAR_OK);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 1, 2, 8, 9}));
    EXPECT_EQ(xar_count(&b), 2); // the source is left alone

    ASSERT_EQ(xar_concat(&a, &a), XAR_OK);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 1, 2, 8, 9, 0, 1, 2, 8, 9}));

    int32_t* absent = nullptr;
    ASSERT_EQ(xar_concat(&a, &absent), XAR_OK);
    EXPECT_EQ(xar_count(&a), 10);
    ASSERT_EQ(xar_concat(&absent, &b), XAR_OK); // an absent destination gets a copy
    ASSERT_NE(absent, nullptr);
    EXPECT_NE(absent, b);
    EXPECT_EQ(std::vector<int32_t>(absent, absent + xar_count(&absent)),
              (std::vector<int32_t>{8, 9}));

    double* d = static_cast<double*>(xar_alloc(1, sizeof(double), 1));
    EXPECT_EQ(xar_concat(&a, &d), XAR_BAD_SIZE);
    EXPECT_EQ(xar_count(&a), 10);
    xar_free(&d);
    xar_free(&absent);
    xar_free(&b);
}

TEST_F(XarInts, CpyReplacesTheDestinationsContents) {
    make(4);
    int32_t* d = static_cast<int32_t*>(xar_alloc(9, sizeof(int32_t), 1));
    ASSERT_EQ(xar_cpy(&a, &d), XAR_OK);
    EXPECT_EQ(std::vector<int32_t>(d, d + xar_count(&d)), iota(4));
    EXPECT_NE(d, a);
    // The copy is independent of its source.
    d[0] = 42;
    EXPECT_EQ(a[0], 0);
    // An absent source empties the destination; an absent destination gets a new array.
    int32_t* absent = nullptr;
    ASSERT_EQ(xar_cpy(&absent, &d), XAR_OK);
    EXPECT_EQ(xar_count(&d), 0);
    ASSERT_EQ(xar_cpy(&a, &absent), XAR_OK);
    EXPECT_EQ(std::vector<int32_t>(absent, absent + xar_count(&absent)), iota(4));
    // A destination of another element size takes the source's.
    double* wide = static_cast<double*>(xar_alloc(1, sizeof(double), 1));
    ASSERT_EQ(xar_cpy(&a, &wide), XAR_OK);
    int32_t size = 0;
    ASSERT_EQ(xar_params(&wide, &size, nullptr, nullptr, nullptr), XAR_OK);
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(int32_t)));
    EXPECT_EQ(xar_count(&wide), 4);
    EXPECT_EQ(reinterpret_cast<int32_t*>(wide)[3], 3);
    xar_free(&wide);
    xar_free(&absent);
    xar_free(&d);
}

TEST_F(XarInts, CopyGivesTheDestinationAFreshDuplicate) {
    make(3, 7);
    int32_t* d = static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 1));
    ASSERT_EQ(xar_copy(&a, &d), XAR_OK); // the old destination is freed (the leak check sees it)
    EXPECT_EQ(std::vector<int32_t>(d, d + xar_count(&d)), iota(3));
    int32_t growth = 0;
    ASSERT_EQ(xar_params(&d, nullptr, nullptr, nullptr, &growth), XAR_OK);
    EXPECT_EQ(growth, 7);
    int32_t* absent = nullptr;
    ASSERT_EQ(xar_copy(&absent, &d), XAR_OK);
    EXPECT_EQ(d, nullptr);
}

TEST(Xar, AllocOrResize) {
    int64_t* a = nullptr;
    ASSERT_NE(xar_alloc_or_resize(&a, 2, sizeof(int64_t), 2), nullptr);
    EXPECT_EQ(xar_count(&a), 2);
    a[1] = 5;
    ASSERT_EQ(xar_alloc_or_resize(&a, 3, sizeof(int64_t), 2), a);
    EXPECT_EQ(xar_count(&a), 3);
    EXPECT_EQ(a[1], 5);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(xar_alloc_or_resize(&a, 4, sizeof(int32_t), 2), nullptr); // wrong element size
    EXPECT_EQ(xar_count(&a), 3);
    xar_free(&a);
}

TEST(Xar, MaxCountKeepsTheStorageBelowTwoGigabytes) {
    for (int32_t size : {1, 4, 8, 24, 1000}) {
        int64_t max = xar_max_count_get(size);
        EXPECT_GT(max, 0) << size;
        // The storage (a 32-byte record, then the elements) fits below 2^31 bytes, and one
        // element more would not.
        EXPECT_LE(32 + max * size, INT32_MAX) << size;
        EXPECT_GT(32 + (max + 1) * size, INT32_MAX) << size;
    }
    EXPECT_EQ(xar_max_count_get(0), 0);
    EXPECT_EQ(xar_max_count_get(-4), 0);
    int32_t* a = static_cast<int32_t*>(xar_alloc(3, sizeof(int32_t), 1));
    int32_t size = 0, count = 0, max = 0;
    ASSERT_EQ(xar_params(&a, &size, &count, &max, nullptr), XAR_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(max, xar_max_count_get(4));
    xar_free(&a);
}

TEST(Xar, FreeXarXarFreesEveryInnerArray) {
    void** outer = static_cast<void**>(xar_alloc(0, sizeof(void*), 2));
    for (int i = 0; i < 5; ++i) {
        void* inner = xar_alloc(i, sizeof(double), 1);
        ASSERT_NE(xar_append(&outer, 1, &inner), nullptr);
    }
    void* none = nullptr;
    ASSERT_NE(xar_append(&outer, 1, &none), nullptr); // an absent inner array is fine
    free_xar_xar(&outer);
    EXPECT_EQ(outer, nullptr); // the leak check proves the inner arrays went too
}

int released = 0;
void release_int(void* p) {
    ++released;
    delete static_cast<int*>(p);
}

TEST(Xar, ReleasePointerXarReleasesEveryElementThenTheArray) {
    int** a = static_cast<int**>(xar_alloc(0, sizeof(int*), 1));
    for (int i = 0; i < 4; ++i) {
        int* p = new int(i);
        ASSERT_NE(xar_append(&a, 1, &p), nullptr);
    }
    ASSERT_NE(xar_extend(&a, 1), nullptr); // a null element is skipped
    released = 0;
    ASSERT_EQ(release_pointer_xar(&a, release_int), XAR_OK);
    EXPECT_EQ(released, 4);
    EXPECT_EQ(a, nullptr);

    double* d = static_cast<double*>(xar_alloc(0, 3 * sizeof(double), 1));
    EXPECT_EQ(release_pointer_xar(&d, release_int), XAR_BAD_SIZE); // not an array of pointers
    EXPECT_NE(d, nullptr);
    xar_free(&d);
}

TEST(Xar, AppendingOneByOneKeepsEveryValue) {
    int32_t* a = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 1));
    for (int32_t i = 0; i < 100000; ++i)
        ASSERT_NE(xar_append(&a, 1, &i), nullptr);
    ASSERT_EQ(xar_count(&a), 100000);
    for (int32_t i = 0; i < 100000; ++i)
        ASSERT_EQ(a[i], i);
    xar_free(&a);
}

} // namespace
