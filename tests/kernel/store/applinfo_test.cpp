// The application-info table: before and after the built-in table is installed, and the release
// of logical-object creation data through its row.
#include <store/applinfo.h>
#include <store/lo_feat_data.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <qb_test/alloc_counter.h>

namespace {

lo_create_rec* make_rec(int32_t n1, int32_t n2) {
    auto* rec = static_cast<lo_create_rec*>(getmem(sizeof(lo_create_rec)));
    rec->kind = 2;
    rec->request = -1;
    rec->type1 = 5;
    rec->ids1 = static_cast<int32_t*>(xar_alloc(n1, sizeof(int32_t), 4));
    rec->type2 = 6;
    rec->ids2 = static_cast<int32_t*>(xar_alloc(n2, sizeof(int32_t), 4));
    return rec;
}

TEST(ApplInfoTable, NoRowBeforeTheTableIsInstalledThenTheBuiltInRow) {
    // The process starts without a table (first test of the executable to ask).
    EXPECT_EQ(get_applinfotab_item(APPL_INFO_LO_CREATE), nullptr);
    set_default_applinfotab();
    const applinfotab_item* row = get_applinfotab_item(APPL_INFO_LO_CREATE);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 33);
    EXPECT_EQ(row->notice, 0);
    EXPECT_NE(row->release, nullptr);
    set_default_applinfotab(); // installing twice changes nothing
    EXPECT_EQ(get_applinfotab_item(33), row);
}

TEST(ApplInfoTable, TypesWithoutARowAnswerNone) {
    set_default_applinfotab();
    for (int32_t type : {-1, 0, 32, 34, 77, 4450})
        EXPECT_EQ(get_applinfotab_item(type), nullptr) << type;
}

lo_feat_data* make_data() {
    auto* data = static_cast<lo_feat_data*>(getmem(sizeof(lo_feat_data)));
    data->feat_id = 40;
    data->recs = static_cast<lo_create_rec**>(xar_alloc(0, sizeof(lo_create_rec*), 2));
    lo_create_rec* recs[] = {make_rec(3, 1), make_rec(0, 5), nullptr};
    xar_append(&data->recs, 3, recs);
    return data;
}

TEST(ApplInfoTable, ReleaseOfCreationDataFreesEveryRecordAndArray) {
    set_default_applinfotab();
    const applinfotab_item* row = get_applinfotab_item(APPL_INFO_LO_CREATE);
    ASSERT_NE(row, nullptr);
    // A first round settles what the memory services keep for the process.
    row->release(make_data());
    long built = 0, left = 0;
    {
        // Every block taken to build the data, the data record included, goes back.
        qb_test::alloc_window window;
        lo_feat_data* data = make_data();
        built = window.live();
        row->release(data);
        left = window.live();
    }
    // The data record, its record array and two records with two id arrays each.
    EXPECT_GE(built, 8);
    EXPECT_EQ(left, 0);
}

TEST(ApplInfoTable, FreeingNoDataFails) {
    EXPECT_EQ(lo_feat_data_free(nullptr), K_FAILED);
}

} // namespace
