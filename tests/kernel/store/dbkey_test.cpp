// Database keys with no host function bound: encoding, the three kinds of table, sub-tables,
// puts and clears, resizing, visits, the compressed store, the item table and typed look-ups.
#include <store/dbkey.h>

#include <kernel/status.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <qb/mem.h>
#include <qb/report.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A record that others refer to: id, then kind.
struct rec {
    int32_t id;
    int32_t kind;
};

// A part with a key table of one kind, released on every exit.
struct keyed_part {
    sld_part part{};
    explicit keyed_part(char kind, int32_t count = 0, int32_t type = MODEL_TYPE_PART) {
        part.id = 7;
        part.type = type;
        EXPECT_EQ(dbkey_init(&part, count, kind), K_OK);
    }
    ~keyed_part() { dbkey_release(&part); }
};

std::string dev_output(const std::function<void()>& run) {
    int mode = get_run_mode();
    set_run_mode(1);
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    set_run_mode(mode);
    return out;
}

} // namespace

TEST(DbkeyEncoding, SubtableKeysCarrySelectorAndIndex) {
    struct row {
        int32_t key, selector, index, subtable;
    } rows[] = {
        {0x40000000 | (3 << 25) | 7, 3, 7, 1},
        {0x46000000, 3, 0, 1},
        {0x40000000 | (31 << 25) | 0x1ffffff, 31, 0x1ffffff, 1},
        {0x40000000, 0, 0, 1},
        {12345, -1, 12345, 0},
        {0, -1, 0, 0},
        {-1, -1, -1, 0},
    };
    for (const row& r : rows) {
        int32_t index = -99;
        EXPECT_EQ(key_split(r.key, &index), r.selector) << r.key;
        EXPECT_EQ(index, r.index) << r.key;
        EXPECT_EQ(is_subtable_key(r.key), r.subtable) << r.key;
    }
    EXPECT_EQ(dbkey_make_subtable_key(3, 7), 0x40000000 | (3 << 25) | 7);
    EXPECT_EQ(dbkey_make_subtable_key(32, 0), -1);
    EXPECT_EQ(dbkey_make_subtable_key(0, 0x2000000), -1);
}

TEST(DbkeyModel, CopyModelAndDefaultModel) {
    sld_part part{};
    part.id = 4;
    part.type = MODEL_TYPE_ASSEMBLY;
    model_header header;
    copy_model(&part, &header);
    EXPECT_EQ(header.id, 4);
    EXPECT_EQ(header.type, MODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(is_def_model(&header), 0);
    copy_model(nullptr, &header);
    EXPECT_EQ(header.id, -1);
    EXPECT_EQ(header.type, -1);
    EXPECT_EQ(header.tab_key_struct, nullptr);
    EXPECT_EQ(is_def_model(&header), 1);
}

// Both growable kinds hand out dense keys and find every record again.
class DbkeyKinds : public testing::TestWithParam<char> {};

TEST_P(DbkeyKinds, RecordsAreFoundAgainByKey) {
    keyed_part model(GetParam());
    rec records[5];
    for (int i = 0; i < 5; ++i) {
        records[i] = {i, OBJ_TYPE_SURFACE};
        EXPECT_EQ(dbkey_add(&model.part, &records[i], 0, -1), i);
    }
    EXPECT_EQ(dbkey_count(&model.part), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dbkey_get(&model.part, i), &records[i]);
    // Replace, clear, then put again.
    rec other{2, OBJ_TYPE_EDGE};
    EXPECT_EQ(dbkey_put(&model.part, nullptr, 2), K_OK);
    EXPECT_EQ(dbkey_get(&model.part, 2), nullptr);
    EXPECT_EQ(dbkey_put(&model.part, &other, 2), K_OK);
    EXPECT_EQ(dbkey_get(&model.part, 2), &other);
    // Beyond the table a put never grows it.
    EXPECT_EQ(dbkey_put(&model.part, &other, 5), K_NO_TABLE);
    EXPECT_EQ(dbkey_count(&model.part), 5);
    EXPECT_EQ(dbkey_get(&model.part, 5), nullptr);
    // Shrinking drops keys; the next add takes the freed key again.
    EXPECT_EQ(dbkey_resize(&model.part, 3), K_OK);
    EXPECT_EQ(dbkey_count(&model.part), 3);
    EXPECT_EQ(dbkey_get(&model.part, 3), nullptr);
    EXPECT_EQ(dbkey_add(&model.part, &records[4], 0, -1), 3);
}

INSTANTIATE_TEST_SUITE_P(HashedAndPlain, DbkeyKinds, testing::Values('H', 'X', 'C'));

TEST(Dbkey, InitialCountPresizesTheMainTable) {
    keyed_part model('X', 10);
    rec a{10, OBJ_TYPE_FEATURE}, b{11, OBJ_TYPE_FEATURE};
    EXPECT_EQ(dbkey_add(&model.part, &a, 0, -1), 10);
    EXPECT_EQ(dbkey_add(&model.part, &b, 0, -1), 11);
    EXPECT_EQ(dbkey_get(&model.part, 0), nullptr);
    EXPECT_EQ(dbkey_get(&model.part, 11), &b);
}

TEST(Dbkey, SubtablesAreSeparateAndHashed) {
    keyed_part model('X');
    rec main_rec{0, OBJ_TYPE_FEATURE}, s3a{0, OBJ_TYPE_EDGE}, s3b{0, OBJ_TYPE_EDGE}, s0{0, 57};
    EXPECT_EQ(dbkey_add(&model.part, &main_rec, 0, -1), 0);
    EXPECT_EQ(dbkey_add(&model.part, &s3a, 0, 3), 0x46000000);
    EXPECT_EQ(dbkey_add(&model.part, &s3b, 0, 3), 0x46000001);
    EXPECT_EQ(dbkey_add(&model.part, &s0, 0, 0), 0x40000000);
    EXPECT_EQ(dbkey_get(&model.part, 0x46000001), &s3b);
    EXPECT_EQ(dbkey_get(&model.part, 0x40000000), &s0);
    EXPECT_EQ(dbkey_get(&model.part, 0), &main_rec);
    EXPECT_EQ(dbkey_count(&model.part), 1);
    EXPECT_EQ(dbkey_count_in(&model.part, 3), 2);
    EXPECT_EQ(dbkey_count_in(&model.part, 0), 1);
    EXPECT_EQ(dbkey_subtable_count(&model.part), 4);
    // A put into a sub-table grows it to hold the index.
    rec far{0, OBJ_TYPE_EDGE};
    int32_t key = dbkey_make_subtable_key(5, 7);
    EXPECT_EQ(dbkey_put(&model.part, &far, key), K_OK);
    EXPECT_EQ(dbkey_get(&model.part, key), &far);
    EXPECT_EQ(dbkey_count_in(&model.part, 5), 8);
    EXPECT_EQ(dbkey_get(&model.part, dbkey_make_subtable_key(5, 6)), nullptr);
    // Resizing one sub-table leaves the others alone.
    EXPECT_EQ(dbkey_resize_in(&model.part, 1, 3, 0), K_OK);
    EXPECT_EQ(dbkey_count_in(&model.part, 3), 1);
    EXPECT_EQ(dbkey_get(&model.part, 0x46000000), &s3a);
    EXPECT_EQ(dbkey_get(&model.part, 0x40000000), &s0);
}

TEST(Dbkey, VisitWalksOneTableUpToTheEndKey) {
    for (char kind : {'H', 'X'}) {
        keyed_part model(kind);
        rec records[6];
        for (int i = 0; i < 6; ++i)
            dbkey_add(&model.part, &records[i], 0, -1);
        dbkey_put(&model.part, nullptr, 3);
        dbkey_iter iter;
        std::vector<void*> seen;
        for (void** slot = dbkey_visit_start(&model.part, 1, 5, &iter); slot != nullptr;
             slot = dbkey_visit_next(&iter))
            seen.push_back(*slot);
        ASSERT_EQ(seen.size(), 4u) << kind;
        EXPECT_EQ(seen[0], &records[1]);
        EXPECT_EQ(seen[1], &records[2]);
        EXPECT_EQ(seen[2], nullptr);
        EXPECT_EQ(seen[3], &records[4]);
    }
    // Two tables, or a negative key: an empty walk.
    keyed_part model('H');
    rec r{};
    dbkey_add(&model.part, &r, 0, -1);
    dbkey_iter iter;
    EXPECT_EQ(dbkey_visit_start(&model.part, 0, 0x46000000, &iter), nullptr);
    EXPECT_EQ(dbkey_visit_next(&iter), nullptr);
    EXPECT_EQ(dbkey_visit_start(&model.part, -1, 1, &iter), nullptr);
}

TEST(Dbkey, CompressedVisitMarksSlotsThatAreReadByKey) {
    keyed_part model('C');
    rec records[3];
    for (rec& r : records)
        dbkey_add(&model.part, &r, 0, -1);
    dbkey_iter iter;
    int32_t keys = 0;
    for (void** slot = dbkey_visit_start(&model.part, 0, 3, &iter); slot != nullptr;
         slot = dbkey_visit_next(&iter)) {
        EXPECT_EQ(dbkey_get(&model.part, iter.base + iter.index), &records[keys]);
        ++keys;
    }
    EXPECT_EQ(keys, 3);
}

TEST(DbkeyCompressed, AddResizePut) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(alloc_compressed_tabkey(&part), K_OK);
    rec records[3];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(add_compressed_tabkey_elem(&part, &records[i]), i);
    EXPECT_EQ(compressed_tabkey_count(&part), 3);
    EXPECT_EQ(resize_compressed_tabkey(&part, 2), K_OK);
    void* found = &part;
    EXPECT_EQ(get_compressed_tabkey_elem(&part, 2, &found), K_NO_TABLE);
    EXPECT_EQ(put_compressed_tabkey_elem(&part, 2, &records[2]), K_NO_TABLE);
    // Growing again leaves new keys absent until put.
    EXPECT_EQ(resize_compressed_tabkey(&part, 6), K_OK);
    EXPECT_EQ(get_compressed_tabkey_elem(&part, 4, &found), K_OK);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(put_compressed_tabkey_elem(&part, 4, &records[2]), K_OK);
    EXPECT_EQ(put_compressed_tabkey_elem(&part, 3, &records[0]), K_OK);
    EXPECT_EQ(get_compressed_tabkey_elem(&part, 4, &found), K_OK);
    EXPECT_EQ(found, &records[2]);
    EXPECT_EQ(get_compressed_tabkey_elem(&part, 3, &found), K_OK);
    EXPECT_EQ(found, &records[0]);
    EXPECT_EQ(get_compressed_tabkey_elem(&part, 1, &found), K_OK);
    EXPECT_EQ(found, &records[1]);
    dbkey_release(&part);
    EXPECT_EQ(part.tab_key_struct, nullptr);
}

TEST(DbkeyCompressed, WithoutTable) {
    sld_part part{};
    EXPECT_EQ(add_compressed_tabkey_elem(&part, &part), -1);
    EXPECT_EQ(compressed_tabkey_count(&part), 0);
    // Resizing a missing table allocates one.
    EXPECT_EQ(resize_compressed_tabkey(&part, 2), K_OK);
    EXPECT_EQ(compressed_tabkey_count(&part), 2);
    dbkey_release(&part);
}

TEST(Dbkey, CurrentPartKeys) {
    keyed_part model('H');
    rec r{0, OBJ_TYPE_FEATURE};
    dbkey_add(&model.part, &r, 0, -1);
    sld_part* before = get_cur_part();
    set_cur_part(&model.part);
    EXPECT_EQ(dbkey_get_cur(0), &r);
    EXPECT_EQ(dbkey_put_cur(nullptr, 0), K_OK);
    EXPECT_EQ(dbkey_get(&model.part, 0), nullptr);
    set_cur_part(nullptr);
    EXPECT_EQ(dbkey_get_cur(0), nullptr);
    EXPECT_EQ(dbkey_put_cur(&r, 0), K_NO_TABLE);
    set_cur_part(before);
}

TEST(Dbkey, BadInputAnswersItsFailureValue) {
    keyed_part model('X');
    rec r{0, OBJ_TYPE_SURFACE};
    dbkey_add(&model.part, &r, 0, -1);
    sld_part bare{};
    struct row {
        const char* what;
        std::function<intptr_t()> call;
        intptr_t expected;
    } rows[] = {
        {"get, negative key", [&] { return (intptr_t)dbkey_get(&model.part, -1); }, 0},
        {"get, null model", [&] { return (intptr_t)dbkey_get(nullptr, 0); }, 0},
        {"get, no key table", [&] { return (intptr_t)dbkey_get(&bare, 0); }, 0},
        {"get, beyond", [&] { return (intptr_t)dbkey_get(&model.part, 1); }, 0},
        {"put, negative key", [&] { return (intptr_t)dbkey_put(&model.part, &r, -1); }, K_NO_TABLE},
        {"put, no key table", [&] { return (intptr_t)dbkey_put(&bare, &r, 0); }, K_NO_TABLE},
        {"add, no key table", [&] { return (intptr_t)dbkey_add(&bare, &r, 0, -1); }, -1},
        {"add, selector 32", [&] { return (intptr_t)dbkey_add(&model.part, &r, 0, 32); }, -1},
        {"count, no key table", [&] { return (intptr_t)dbkey_count(&bare); }, 0},
        {"count, null model", [&] { return (intptr_t)dbkey_count(nullptr); }, 0},
        {"resize, negative", [&] { return (intptr_t)dbkey_resize(&model.part, -1); }, K_NO_TABLE},
        {"resize, no key table", [&] { return (intptr_t)dbkey_resize(&bare, 0); }, K_NO_TABLE},
        {"free, no key table", [&] { return (intptr_t)dbkey_free(&bare); }, K_NO_TABLE},
        {"init, unknown kind", [&] { return (intptr_t)dbkey_init(&bare, 0, 'Q'); },
         K_INVALID_INPUT},
        {"init, twice", [&] { return (intptr_t)dbkey_init(&model.part, 0, 'H'); }, K_INVALID_INPUT},
        {"item table, none", [&] { return (intptr_t)dbkey_put_item(&model.part, 0, &r); }, -1},
        {"release items, none", [&] { return (intptr_t)dbkey_release_items(&model.part, 0, -1); },
         K_NO_TABLE},
        {"free item table, none", [&] { return (intptr_t)dbkey_free_item_table(&model.part); },
         K_NO_TABLE},
        {"item state, no item", [&] { return (intptr_t)dbkey_item_set_state(&model.part, 0, 1); },
         K_NO_TABLE},
        {"item changed, no item", [&] { return (intptr_t)dbkey_item_changed(&model.part, 0); },
         K_NO_TABLE},
        {"saved pointers, null model", [&] { return (intptr_t)dbkey_has_saved_ptrs(nullptr); }, 0},
    };
    for (const row& r2 : rows)
        EXPECT_EQ(r2.call(), r2.expected) << r2.what;
    // Nothing was changed by the failures.
    EXPECT_EQ(dbkey_count(&model.part), 1);
    EXPECT_EQ(dbkey_get(&model.part, 0), &r);
    EXPECT_EQ(bare.tab_key_struct, nullptr);
}

TEST(Dbkey, InvalidCallLinesAreThrottledForKeyMinusOne) {
    keyed_part model('H');
    std::string out = dev_output([&] {
        for (int i = 0; i < 203; ++i)
            dbkey_get(&model.part, -1);
    });
    // Printed at the first call, then at the 102nd and the 203rd.
    size_t lines = 0;
    for (size_t at = out.find("dbkey_get"); at != std::string::npos;
         at = out.find("dbkey_get", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << out;
    EXPECT_NE(out.find("invalid call, key = -1"), std::string::npos) << out;
    // Other keys are not throttled; a user run prints nothing.
    out = dev_output([&] {
        dbkey_get(&model.part, 9);
        dbkey_get(&model.part, 9);
    });
    EXPECT_NE(out.find("invalid call, key = 9"), std::string::npos) << out;
    EXPECT_NE(out.find("key = 9", out.find("key = 9") + 1), std::string::npos) << out;
    testing::internal::CaptureStdout();
    dbkey_get(&model.part, 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Dbkey, PutOverAnOccupiedSlotWarnsButStores) {
    keyed_part model('X');
    rec a{0, 5}, b{0, 5};
    dbkey_add(&model.part, &a, 0, -1);
    std::string out = dev_output([&] { dbkey_put(&model.part, &b, 0); });
    EXPECT_NE(out.find("WARNING old data not freed, key = 0"), std::string::npos) << out;
    EXPECT_EQ(dbkey_get(&model.part, 0), &b);
    out = dev_output([&] { dbkey_put(&model.part, nullptr, 0); });
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

TEST(Dbkey, NothingIsStoredWhileMemoryIsMarked) {
    keyed_part model('H');
    rec a{0, 5}, b{0, 5};
    dbkey_add(&model.part, &a, 0, -1);
    set_marking_mem_to_preserve(1);
    EXPECT_EQ(dbkey_put(&model.part, nullptr, 0), K_OK);
    EXPECT_EQ(dbkey_put(&model.part, &b, 0), K_OK);
    set_marking_mem_to_preserve(0);
    EXPECT_EQ(dbkey_get(&model.part, 0), &a);
}

TEST(Dbkey, ItemTableMirrorsEveryKey) {
    keyed_part model('H', 0, MODEL_TYPE_ASSEMBLY);
    rec a{0, 3}, b{1, 3};
    dbkey_add(&model.part, &a, 0, -1);
    ASSERT_EQ(dbkey_create_item_table(&model.part), K_OK);
    EXPECT_EQ(dbkey_create_item_table(&model.part), K_NO_TABLE);
    dbkey_add(&model.part, &b, 0, -1);
    int32_t sub = dbkey_add(&model.part, &b, 0, 2);
    int item0 = 0, item1 = 1, item_sub = 2;
    EXPECT_EQ(dbkey_put_item(&model.part, 0, &item0), K_OK);
    EXPECT_EQ(dbkey_put_item(&model.part, 1, &item1), K_OK);
    EXPECT_EQ(dbkey_put_item(&model.part, sub, &item_sub), K_OK);
    EXPECT_EQ(dbkey_get_item(&model.part, 0), &item0);
    EXPECT_EQ(dbkey_get_item(&model.part, 1), &item1);
    EXPECT_EQ(dbkey_get_item(&model.part, sub), &item_sub);
    EXPECT_EQ(dbkey_get_item(&model.part, 2), nullptr);
    // Shrinking the keys drops their items too.
    EXPECT_EQ(dbkey_resize(&model.part, 1), K_OK);
    EXPECT_EQ(dbkey_get_item(&model.part, 1), nullptr);
    EXPECT_EQ(dbkey_get_item(&model.part, 0), &item0);
    EXPECT_EQ(dbkey_free_item_table(&model.part), K_OK);
    EXPECT_EQ(dbkey_get_item(&model.part, 0), nullptr);
}

TEST(Dbkey, OnlyModelsOfTypesOneTwoAndDefaultOwnItems) {
    keyed_part other('H', 0, MODEL_TYPE_GMODEL);
    EXPECT_EQ(dbkey_create_item_table(&other.part), K_NO_TABLE);
    keyed_part def('H', 0, -1);
    EXPECT_EQ(dbkey_create_item_table(&def.part), K_OK);
}

TEST(DbkeyTyped, GeomRecordMustCarryItsKey) {
    keyed_part model('X');
    rec good{0, OBJ_TYPE_SURFACE}, stale{9, OBJ_TYPE_SURFACE};
    dbkey_add(&model.part, &good, 0, -1);
    dbkey_add(&model.part, &stale, 0, -1);
    EXPECT_EQ(dbkey_get_geom(&model.part, 0), &good);
    EXPECT_EQ(dbkey_get_geom(&model.part, 1), nullptr);
}

TEST(DbkeyTyped, MatchByObjectType) {
    keyed_part model('X');
    rec feature{0, OBJ_TYPE_FEATURE}, edge{1, OBJ_TYPE_EDGE};
    dbkey_add(&model.part, &feature, 0, -1);
    dbkey_add(&model.part, &edge, 0, -1);
    EXPECT_EQ(dbkey_match(nullptr, &model.part, 0, OBJ_TYPE_FEATURE), &feature);
    EXPECT_EQ(dbkey_match("caller", &model.part, 0, OBJ_TYPE_EDGE), nullptr);
    EXPECT_EQ(dbkey_match(nullptr, &model.part, 1, OBJ_TYPE_SURFACE_OR_EDGE), &edge);
    EXPECT_EQ(dbkey_get_typed_obj(&model.part, 1, OBJ_TYPE_EDGE), &edge);
    EXPECT_EQ(dbkey_get_typed_obj(&model.part, 1, OBJ_TYPE_SURFACE), nullptr);
}

TEST(DbkeyTyped, InGeomPartNeedsARegisteredSurfaceOrEdge) {
    keyed_part model('X');
    geom_head srf{0, OBJ_TYPE_SURFACE, 34, -1, &model.part};
    rec other{1, OBJ_TYPE_FEATURE};
    dbkey_add(&model.part, &srf, 0, -1);
    dbkey_add(&model.part, &other, 0, -1);
    EXPECT_EQ(dbkey_get_in_geom_part(&srf, 1), &other);
    geom_head loose{1, OBJ_TYPE_SURFACE, 34, -1, &model.part}; // key 1 holds another record
    EXPECT_EQ(dbkey_get_in_geom_part(&loose, 1), nullptr);
    geom_head quilt{0, OBJ_TYPE_QUILT, 0, -1, &model.part};
    EXPECT_EQ(dbkey_get_in_geom_part(&quilt, 1), nullptr);
    EXPECT_EQ(dbkey_get_in_geom_part(nullptr, 1), nullptr);
}
