// The seven typed fields of an id table: each accessed, counted, appended, resized, assigned,
// copied, walked and freed; history fields go through the id histories and stay searchable.
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/idhist.h>

#include <kernel/status.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qb_test::stderr_of;

// Three fresh id tables, released at the end.
struct Fields : ::testing::Test {
    fid_tab* a = nullptr;
    fid_tab* b = nullptr;
    fid_tab* c = nullptr;
    void SetUp() override {
        alloc_fid_tab(&a, 1);
        alloc_fid_tab(&b, 1);
        alloc_fid_tab(&c, 1);
    }
    void TearDown() override {
        free_fid_tab(a);
        free_fid_tab(b);
        free_fid_tab(c);
    }
};

// Elements whose first word is the id: for history fields, records of the stored layout given by
// pointer; else contiguous elements of the field's size.
struct elements {
    int32_t type;
    int32_t size; // bytes of one element
    std::vector<std::vector<int32_t>> storage;
    std::vector<const int32_t*> pointers;
    std::vector<char> bytes;

    elements(int32_t field, std::vector<int32_t> ids) : type(field) {
        const bool history = field == 1 || field == 2 || field == 3 || field == 7;
        const int32_t words[] = {0, 4, 6, 5, 1, 2, 12, 6};
        size = words[field] * 4;
        for (int32_t id : ids) {
            std::vector<int32_t> rec(static_cast<size_t>(words[field]), 0);
            rec[0] = id;
            for (size_t w = 1; w < rec.size(); ++w)
                rec[w] = id * 10 + int32_t(w); // distinct keys, against the id order
            storage.push_back(rec);
        }
        for (auto& rec : storage) {
            pointers.push_back(rec.data());
            bytes.insert(bytes.end(), reinterpret_cast<char*>(rec.data()),
                         reinterpret_cast<char*>(rec.data()) + size);
        }
        if (!history)
            pointers.clear();
    }
    const void* data() const {
        return pointers.empty() ? static_cast<const void*>(bytes.data())
                                : static_cast<const void*>(pointers.data());
    }
    int32_t count() const { return int32_t(storage.size()); }
};

std::vector<int32_t> first_words(fid_tab* t, int32_t type) {
    std::vector<int32_t> out;
    fidtab_field_iter it{};
    for (void* e = first_fidtab_field(t, type, &it); e; e = next_fidtab_field(&it))
        out.push_back(*static_cast<int32_t*>(e));
    return out;
}

} // namespace

TEST_F(Fields, EveryFieldThroughItsLife) {
    for (int32_t type = 1; type <= 7; ++type) {
        SCOPED_TRACE(type);
        // Field 3 starts absent, the others empty.
        EXPECT_EQ(fidtab_field_count(a, type), 0);
        EXPECT_EQ(first_fidtab_field(a, type, nullptr), nullptr);
        const bool sorted = type == 1 || type == 2 || type == 3 || type == 7;
        elements e(type, {3, 1, 2});
        ASSERT_EQ(fidtab_field_append(a, type, e.count(), e.data()), K_OK);
        ASSERT_EQ(fidtab_field_count(a, type), 3);
        // History fields keep id order; the plain arrays keep the order given.
        const std::vector<int32_t> order =
            sorted ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{3, 1, 2};
        EXPECT_EQ(first_words(a, type), order);
        EXPECT_EQ(*static_cast<int32_t*>(fidtab_field_access(a, type, 2)), order[2]);
        // The whole element is there.
        EXPECT_EQ(std::memcmp(fidtab_field_access(a, type, 0), e.storage[sorted ? 1 : 0].data(),
                              static_cast<size_t>(e.size)),
                  0);

        // Copy appends to (or, for histories, replaces) the destination's field.
        ASSERT_EQ(fidtab_field_copy(b, a, type), K_OK);
        EXPECT_EQ(first_words(b, type), order);
        EXPECT_NE(fidtab_field_access(b, type, 0), fidtab_field_access(a, type, 0));

        ASSERT_EQ(fidtab_field_resize(a, type, 1), K_OK);
        EXPECT_EQ(first_words(a, type), std::vector<int32_t>{order[0]});

        // Assign moves the field: the source is left empty.
        ASSERT_EQ(fidtab_field_assign(b, c, type), K_OK);
        EXPECT_EQ(fidtab_field_count(b, type), 0);
        EXPECT_EQ(first_words(c, type), order);

        ASSERT_EQ(fidtab_field_free(c, type), K_OK);
        EXPECT_EQ(fidtab_field_count(c, type), 0);
    }
    // History fields stay searchable after the copy and the move.
    elements more(1, {9});
    ASSERT_EQ(fidtab_field_append(c, 1, 1, more.data()), K_OK);
    idhist_key* key = nullptr;
    IdhistAlloc(IDHIST_SURF, &key);
    const int32_t s1 = 91;
    SurfhistSet(key, &s1, nullptr, nullptr);
    void* rec = nullptr;
    ASSERT_EQ(FeatureIdhistSearch(nullptr, c, key, IDHIST_SURF, 0, &rec), K_OK);
    EXPECT_EQ(*static_cast<int32_t*>(rec), 9);
    IdhistFree(key);
}

TEST_F(Fields, CopyOfRecordsClearsTheirLastWordAndAnEmptyFieldCopiesNothing) {
    elements e(6, {5, 6});
    ASSERT_EQ(fidtab_field_append(a, 6, e.count(), e.data()), K_OK);
    ASSERT_EQ(fidtab_field_copy(b, a, 6), K_OK);
    for (int32_t i = 0; i < 2; ++i) {
        const auto* src = static_cast<int32_t*>(fidtab_field_access(a, 6, i));
        const auto* dst = static_cast<int32_t*>(fidtab_field_access(b, 6, i));
        EXPECT_EQ(src[11], (5 + i) * 10 + 11);
        EXPECT_EQ(dst[11], 0);
        EXPECT_EQ(dst[10], src[10]);
    }
    ASSERT_EQ(fidtab_field_copy(b, c, 4), K_OK);
    EXPECT_EQ(fidtab_field_count(b, 4), 0);
    ASSERT_EQ(fidtab_field_copy(b, c, 2), K_OK);
    EXPECT_EQ(fidtab_field_count(b, 2), 0);
}

TEST_F(Fields, InvalidCallsAnswerNone) {
    elements e(4, {1});
    ASSERT_EQ(fidtab_field_append(a, 4, 1, e.data()), K_OK);
    struct access_case {
        fid_tab* table;
        int32_t type;
        int32_t index;
    };
    const access_case cases[] = {{a, 8, 0}, {a, 0, 0}, {a, 1, -1},
                                 {a, 4, 1}, {a, 2, 0}, {nullptr, 4, 0}};
    for (const access_case& k : cases) {
        void* got = a;
        std::string err = stderr_of([&] { got = fidtab_field_access(k.table, k.type, k.index); });
        EXPECT_EQ(got, nullptr) << k.type << " " << k.index;
        EXPECT_NE(err.find("invalid call"), std::string::npos) << k.type << " " << k.index;
    }
    stderr_of([&] {
        EXPECT_EQ(fidtab_field_count(a, 9), 0);
        EXPECT_EQ(fidtab_field_free(a, -1), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_field_append(a, 8, 1, e.data()), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_field_append(a, 4, 1, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_field_resize(a, 4, -1), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_field_resize(a, 1, 5), K_INVALID_INPUT); // more than it holds
        EXPECT_EQ(fidtab_field_assign(a, nullptr, 4), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_field_copy(nullptr, a, 4), K_INVALID_INPUT);
        EXPECT_EQ(first_fidtab_field(a, 0, nullptr), nullptr);
    });
    EXPECT_EQ(fidtab_field_count(a, 4), 1);
}
