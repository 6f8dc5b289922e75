#include <qb/har.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<int32_t> contents(const void* h) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < har_total(h); ++i)
        v.push_back(*static_cast<int32_t*>(har_access(h, i)));
    return v;
}

TEST(Har, EmptyArrayAndNullHandle) {
    void* h = har_alloc(sizeof(int32_t), 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(har_total(h), 0);
    EXPECT_EQ(har_access(h, 0), nullptr);
    EXPECT_EQ(har_last(h), nullptr);
    EXPECT_EQ(har_total(nullptr), 0);
    EXPECT_EQ(har_access(nullptr, 0), nullptr);
    EXPECT_EQ(har_last(nullptr), nullptr);
    har_free(&h);
    EXPECT_EQ(h, nullptr);
    har_free(&h);
    har_free(nullptr);
}

TEST(Har, BadArgumentsAreRefused) {
    EXPECT_EQ(har_alloc(0, 4), nullptr);
    EXPECT_EQ(har_alloc(4, 0), nullptr);
    EXPECT_EQ(har_alloc(-8, 4), nullptr);
    int32_t x = 1;
    EXPECT_EQ(har_append(nullptr, 1, &x), nullptr);
    EXPECT_EQ(har_inflate(nullptr), nullptr);
    EXPECT_EQ(har_insert(nullptr, 0, 1, &x), nullptr);
    EXPECT_EQ(har_resize(nullptr, 3), HAR_NO_ARRAY);
    EXPECT_EQ(har_append_har(nullptr, nullptr), HAR_NO_ARRAY);

    void* h = har_alloc(sizeof(int32_t), 3);
    ASSERT_NE(har_append(h, 1, &x), nullptr);
    EXPECT_EQ(har_insert(h, 2, 1, &x), nullptr); // past the end
    EXPECT_EQ(har_insert(h, -1, 1, &x), nullptr);
    EXPECT_EQ(har_append(h, -1, &x), nullptr);
    EXPECT_EQ(har_resize(h, -1), HAR_BAD_RANGE);
    EXPECT_EQ(har_access(h, 1), nullptr); // index at total
    EXPECT_EQ(har_access(h, -1), nullptr);
    void* d = har_alloc(sizeof(double), 3);
    EXPECT_EQ(har_append_har(h, d), HAR_BAD_SIZE);
    EXPECT_EQ(contents(h), std::vector<int32_t>{1});
    har_free(&d);
    har_free(&h);
}

TEST(Har, ElementAddressesStayPutWhileTheArrayGrows) {
    void* h = har_alloc(sizeof(int32_t), 7);
    std::vector<int32_t*> where;
    for (int32_t i = 0; i < 200; ++i) {
        auto* p = static_cast<int32_t*>(har_inflate(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, 0);
        *p = i;
        where.push_back(p);
        EXPECT_EQ(har_last(h), p);
    }
    // Grow a lot more, by every route, so the block table is reallocated many times.
    std::vector<int32_t> more(5000, -3);
    ASSERT_NE(har_append(h, 5000, more.data()), nullptr);
    ASSERT_EQ(har_resize(h, 20000), HAR_OK);
    for (int32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(har_access(h, i), where[i]) << i;
        EXPECT_EQ(*where[i], i) << i;
    }
    EXPECT_EQ(*static_cast<int32_t*>(har_access(h, 5199)), -3);
    EXPECT_EQ(*static_cast<int32_t*>(har_access(h, 19999)), 0);
    har_free(&h);
}

TEST(Har, InsertAppendAndResizeAgreeWithAVectorModel) {
    // Random edits across block boundaries, checked after every step against std::vector.
    std::mt19937 random(12345);
    for (int32_t block : {1, 3, 16}) {
        void* h = har_alloc(sizeof(int32_t), block);
        std::vector<int32_t> model;
        int32_t next = 1;
        for (int step = 0; step < 300; ++step) {
            int32_t n = static_cast<int32_t>(random() % 5);
            std::vector<int32_t> fresh;
            for (int32_t k = 0; k < n; ++k)
                fresh.push_back(next++);
            switch (random() % 4) {
            case 0: {
                int32_t index = static_cast<int32_t>(random() % (model.size() + 1));
                void* p = har_insert(h, index, n, fresh.data());
                if (n > 0) {
                    EXPECT_EQ(p, har_access(h, index));
                }
                model.insert(model.begin() + index, fresh.begin(), fresh.end());
                break;
            }
            case 1:
                har_append(h, n, fresh.data());
                model.insert(model.end(), fresh.begin(), fresh.end());
                break;
            case 2: {
                int32_t total = static_cast<int32_t>(random() % (model.size() + 6));
                ASSERT_EQ(har_resize(h, total), HAR_OK);
                model.resize(total, 0);
                break;
            }
            default:
                if (!model.empty()) { // insert copies of elements of the array itself
                    int32_t from = static_cast<int32_t>(random() % model.size());
                    ASSERT_NE(har_insert(h, 0, 1, har_access(h, from)), nullptr);
                    model.insert(model.begin(), model[from]);
                }
            }
            ASSERT_EQ(contents(h), model) << "block " << block << " step " << step;
        }
        har_free(&h);
    }
}

TEST(Har, GrowingAfterShrinkingGivesZeroedElements) {
    void* h = har_alloc(sizeof(int32_t), 4);
    std::vector<int32_t> ones(10, 1);
    ASSERT_NE(har_append(h, 10, ones.data()), nullptr);
    ASSERT_EQ(har_resize(h, 2), HAR_OK);
    ASSERT_EQ(har_resize(h, 6), HAR_OK);
    ASSERT_NE(har_inflate(h), nullptr);
    ASSERT_NE(har_insert(h, 1, 1, nullptr), nullptr);
    EXPECT_EQ(contents(h), (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(har_resize(h, 0), HAR_OK);
    EXPECT_EQ(har_total(h), 0);
    har_free(&h);
}

TEST(Har, AppendHarAppendsAnotherArrayOrItself) {
    void* a = har_alloc(sizeof(int32_t), 3);
    void* b = har_alloc(sizeof(int32_t), 5);
    const int32_t x[] = {1, 2, 3, 4};
    const int32_t y[] = {7, 8};
    har_append(a, 4, x);
    har_append(b, 2, y);
    ASSERT_EQ(har_append_har(a, b), HAR_OK);
    EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 3, 4, 7, 8}));
    EXPECT_EQ(contents(b), (std::vector<int32_t>{7, 8}));
    ASSERT_EQ(har_append_har(b, b), HAR_OK);
    EXPECT_EQ(contents(b), (std::vector<int32_t>{7, 8, 7, 8}));
    har_free(&a);
    har_free(&b);
}

TEST(Har, ParamsReportSizesAndTotal) {
    void* har = har_alloc(24, 5);
    har_append(har, 7, nullptr);
    int32_t element_size = 0, block_size = 0, total = 0;
    EXPECT_EQ(har_params(har, &element_size, &block_size, &total), HAR_OK);
    EXPECT_EQ(element_size, 24);
    EXPECT_EQ(block_size, 5);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(har_params(har, nullptr, nullptr, nullptr), HAR_OK);
    EXPECT_EQ(har_params(nullptr, &element_size, &block_size, &total), HAR_NO_ARRAY);
    EXPECT_EQ(element_size + block_size + total, 0);
    har_free(&har);
}

} // namespace
