// The stored form of a feature's topology increment, of the geometry backup and of the work list:
// the fields in stored order with their kinds and defaults, the choices, the per-file adjusts,
// the after-read repairs by file version, and the pointers of an increment written as ids and put
// back. Nothing is bound in the registry: this product's id is 0.
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/incr_schema.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <regen/part_backup.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class IncrSchema : public testing::Test {
protected:
    static void SetUpTestSuite() { setup_model_schema(); }
};

std::string text(const char* s) {
    return s != nullptr ? s : "<null>";
}

// A file context of `version` (retrieval version `retr`) from product `product`, disposed of at
// the end of the scope.
struct file_ctx {
    ugc_file* file;
    file_ctx(int32_t version, int32_t retr = -1, int32_t product = 0, int32_t mode = UGC_FILE_INPUT)
        : file(ugc_file_create(mode, version, retr, product)) {}
    ~file_ctx() { ugc_file_dispose(&file); }
};

TEST_F(IncrSchema, IncrementFieldsInStoredOrder) {
    const std::vector<std::string> names = {
        "orient",       "next_srf",         "srf_prim",
        "bnd_type",     "sheetm_info",      "contours",
        "next_crv",     "crv_geom",         "crv_pnts",
        "crv_dirs",     "crv_type",         "ref_geom",
        "qlt_geom",     "qlt_used",         "qlt_next",
        "qlt_attr",     "plc_flg",          "ent_blank",
        "ent_restore",  "lo_restore",       "fac_rep_restore",
        "first_geom",   "first_quilt",      "first_lo",
        "outline",      "max_part_size",    "cur_max_size",
        "newobj_table", "xform_increment",  "roll_back_id",
        "time_stamp",   "topology_parents", "avail_feat_parents",
        "quilt_diff",   "geom_diff",        "lo_diff",
        "attributes",   "objs_affected",    "SpecTopolRefs"};
    int32_t count = 0;
    const ugc_dd_entry* fields = incr_fields(&count);
    ASSERT_EQ(count, static_cast<int32_t>(names.size()));
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(text(fields[i].name), names[i]) << i;
}

TEST_F(IncrSchema, TheFeatureRecordCarriesTheIncrementWithItsCallbacks) {
    ugc_dd_entry* feature = part_dd_find_record("feature_record");
    ASSERT_NE(feature, nullptr);
    const ugc_dd_entry* field = ugc_find_dd_entry(feature, "topology_increment");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, UGC_K_PTR);
    EXPECT_EQ(field->members, incr_fields(nullptr));
    EXPECT_EQ(field->elem_size, static_cast<int32_t>(sizeof(topo_increment)));
    EXPECT_EQ(field->mem_offset,
              static_cast<int32_t>(offsetof(td_feature_record, topology_increment)));
    EXPECT_EQ(field->after_read, &incr_after_read);
    EXPECT_EQ(field->before_write, &incr_before_write);
    EXPECT_EQ(field->after_write, &incr_after_write);
    EXPECT_EQ(field->adjust, &incr_adjust);
    EXPECT_EQ(field->on_read_start, nullptr);
}

TEST_F(IncrSchema, MemberFormsAndGrowthSteps) {
    const struct {
        const char* name;
        int32_t kind;
        int32_t dim1;
        int32_t elem_size;
    } rows[] = {
        {"orient", UGC_K_XAR, 2, sizeof(incr_orient)},
        {"bnd_type", UGC_K_HUGE, 2, sizeof(incr_bnd_type)},
        {"sheetm_info", UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL | UGC_K_XAR, 2,
         sizeof(incr_sheetm_info)},
        {"next_crv", UGC_K_HUGE, 2, sizeof(incr_next_crv)},
        {"crv_geom", UGC_K_HUGE, 2, sizeof(incr_crv_geom)},
        {"crv_pnts", UGC_K_HUGE, 2, sizeof(incr_crv_pnts)},
        {"crv_dirs", UGC_K_XAR, 2, sizeof(incr_crv_dirs)},
        {"ref_geom", UGC_K_XAR, 2, sizeof(incr_crv_geom)},
        {"lo_restore", UGC_K_XAR, 2, sizeof(incr_lo_restore)},
        {"newobj_table", UGC_K_XAR, 1, sizeof(incr_newobj)},
        {"geom_diff", UGC_K_XAR | UGC_K_PTR, 1, sizeof(incr_diff)},
        {"topology_parents", UGC_K_XAR | UGC_K_INT32, 5, 0},
        {"xform_increment", UGC_K_PTR, 0, sizeof(incr_xform)},
    };
    for (const auto& r : rows) {
        const ugc_dd_entry* e = incr_dd_find_record(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->kind, r.kind) << r.name;
        EXPECT_EQ(e->dim1, r.dim1) << r.name;
        EXPECT_EQ(e->elem_size, r.elem_size) << r.name;
    }
}

TEST_F(IncrSchema, MemberDefaultsAndPlaces) {
    const struct {
        const char* member;
        const char* field;
        const char* dflt;
        int32_t offset;
    } rows[] = {
        {"orient", "orient2", "-1", offsetof(incr_orient, orient2)},
        {"srf_prim", "shared_srf_id2", "-1", offsetof(incr_srf_prim, shared_srf_id2)},
        {"next_crv", "next_crv_id", "-1", offsetof(incr_next_crv, next_crv_id)},
        {"crv_geom", "crv_geom_id", "-1,-1", offsetof(incr_crv_geom, geom_id)},
        {"crv_geom", "crv_geom2", "NULL", offsetof(incr_crv_geom, geom2)},
        {"ref_geom", "ref_geom_id2", "-1,-1", offsetof(incr_crv_geom, geom_id2)},
        {"crv_type", "crv_type2", "1", offsetof(incr_crv_type, crv_type2)},
        {"qlt_geom", "first_geom", "0", offsetof(incr_qlt_geom, first_geom)},
        {"plc_flg", "feat_id", "0", offsetof(incr_plc_flg, feat_id)},
        {"ent_blank", "feat_id", "-1", offsetof(incr_ent_blank, feat_id)},
        {"fac_rep_restore", "next_fac_rep2", "0", offsetof(incr_fac_rep_restore, next_fac_rep2)},
    };
    for (const auto& r : rows) {
        ugc_dd_entry* member = incr_dd_find_record(r.member);
        ASSERT_NE(member, nullptr) << r.member;
        const ugc_dd_entry* f = ugc_find_dd_entry(member, r.field);
        ASSERT_NE(f, nullptr) << r.member << "." << r.field;
        EXPECT_EQ(text(f->default_text), r.dflt) << r.member << "." << r.field;
        EXPECT_EQ(f->mem_offset, r.offset) << r.member << "." << r.field;
    }
    // A contour description: its edges and the previous contour.
    ugc_dd_entry* removed = ugc_find_dd_entry(incr_dd_find_record("contours"), "removed");
    ASSERT_NE(removed, nullptr);
    ASSERT_EQ(removed->member_count, 5);
    EXPECT_STREQ(removed->members[1].name, "first_edge_id");
    EXPECT_STREQ(removed->members[2].default_text, "1"); // trv
    EXPECT_EQ(removed->elem_size, static_cast<int32_t>(sizeof(incr_cntr_descr)));
}

TEST_F(IncrSchema, NewObjectChoiceByType) {
    const ugc_dd_entry* table = incr_dd_find_record("newobj_table");
    ASSERT_NE(table, nullptr);
    ugc_dd_entry* choice = const_cast<ugc_dd_entry*>(&table->members[1]);
    EXPECT_STREQ(choice->name, "data");
    EXPECT_EQ(choice->kind, UGC_K_CHOICE);
    const struct {
        int32_t type;
        const char* name;
    } rows[] = {{0, "(merged_srfs)"},
                {1, "(sheetmetal_pairs)"},
                {2, "(composite_srfs)"},
                {3, "(annot_elems)"},
                {4, nullptr},
                {-1, nullptr}};
    for (const auto& r : rows) {
        incr_newobj element = {r.type, nullptr};
        const ugc_dd_entry* alt = newobj_select(choice, &element);
        if (r.name == nullptr)
            EXPECT_EQ(alt, nullptr) << r.type;
        else {
            ASSERT_NE(alt, nullptr) << r.type;
            EXPECT_STREQ(alt->name, r.name);
        }
    }
    EXPECT_EQ(newobj_select(choice, nullptr), nullptr);
    // The annotation change holds its operation and a whole element.
    const ugc_dd_entry* annots = &choice->members[NEWOBJ_ANNOT_ELEMS];
    EXPECT_EQ(annots->elem_size, static_cast<int32_t>(sizeof(ae_incr)));
    const ugc_dd_entry* elem = ugc_find_dd_entry(const_cast<ugc_dd_entry*>(annots), "AE_Elem");
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(elem->member_count, 3);
    EXPECT_STREQ(elem->members[0].name, "AE_Header");
    EXPECT_EQ(elem->mem_offset, static_cast<int32_t>(offsetof(ae_incr, elem)));
    // A composite-surface record is pointed to; the others lie in the data word.
    EXPECT_EQ(choice->members[NEWOBJ_COMPOSITE_SRFS].kind, UGC_K_PTR);
    EXPECT_EQ(choice->members[NEWOBJ_MERGED_SRFS].kind, UGC_K_XAR);
    EXPECT_EQ(choice->members[NEWOBJ_MERGED_SRFS].dim1, 5);
}

TEST_F(IncrSchema, PrimitiveChoicesFollowTheirOwnTypeWords) {
    ugc_dd_entry* prim = incr_dd_find_record("srf_prim");
    ASSERT_NE(prim, nullptr);
    ugc_dd_entry* first = ugc_find_dd_entry(prim, "srf_prim_ptr");
    ugc_dd_entry* second = ugc_find_dd_entry(prim, "srf_prim_ptr2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    incr_srf_prim e{};
    e.geom_type = PLANE;
    e.geom_type2 = CYLINDER;
    const ugc_dd_entry* a = incr_prim_select(first, &e);
    const ugc_dd_entry* b = incr_prim2_select(second, &e);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->name, "(plane)");
    EXPECT_STREQ(b->name, "(cylinder)");
    e.geom_type = 0;
    EXPECT_EQ(incr_prim_select(first, &e), nullptr);
    EXPECT_EQ(incr_prim_select(first, nullptr), nullptr);
}

TEST_F(IncrSchema, BackupAndWorkListFields) {
    int32_t n = 0;
    const ugc_dd_entry* backup = backup_geom_fields(&n);
    const std::vector<std::string> backup_names = {"backup_srfs",        "backup_crvs",
                                                   "backup_quilts",      "backup_ent_list",
                                                   "backup_annot_elems", "forward_incr"};
    ASSERT_EQ(n, static_cast<int32_t>(backup_names.size()));
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(text(backup[i].name), backup_names[i]);
    EXPECT_EQ(backup[0].kind, 0x2000410);
    EXPECT_EQ(backup[0].dim1, 6);
    EXPECT_EQ(backup[0].elem_size, static_cast<int32_t>(sizeof(geom_record)));
    EXPECT_EQ(backup[1].dim1, 12);
    EXPECT_EQ(backup[2].dim1, 4);
    EXPECT_EQ(backup[2].elem_size, static_cast<int32_t>(sizeof(quilt_record)));
    EXPECT_EQ(backup[3].kind, 0x8400);
    EXPECT_EQ(backup[3].member_count, 0);
    EXPECT_EQ(backup[4].elem_size, static_cast<int32_t>(sizeof(ae_obj)));
    EXPECT_EQ(backup[4].dim1, 4);
    EXPECT_EQ(backup[5].members, incr_fields(nullptr));
    EXPECT_EQ(backup[5].mem_offset, static_cast<int32_t>(offsetof(geom_backup, forward_incr)));

    const ugc_dd_entry* work = work_list_fields(&n);
    const std::vector<std::string> work_names = {"new_edges",    "new_quilts",  "new_srfs",
                                                 "sv_frst_geom", "ids_in_list", "geom_iworks"};
    ASSERT_EQ(n, static_cast<int32_t>(work_names.size()));
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(text(work[i].name), work_names[i]);
        if (i != 3) {
            EXPECT_EQ(work[i].dim1, 4) << work_names[i];
        }
    }
    EXPECT_STREQ(work[3].default_text, "-1");
    EXPECT_EQ(work[3].mem_offset, static_cast<int32_t>(offsetof(backup_holder, sv_frst_geom)));
}

// ---- Adjusts ------------------------------------------------------------------------------------

TEST_F(IncrSchema, FeatureParentsAndPreviousContourAbsentOnlyForOldFilesOfThisProduct) {
    ugc_dd_entry* incr = incr_dd_find_record("forward_incr");
    ugc_dd_entry* contours = incr_dd_find_record("contours");
    ugc_dd_entry* removed = ugc_find_dd_entry(contours, "removed");
    ugc_dd_entry* inserted = ugc_find_dd_entry(contours, "inserted");
    const struct {
        int32_t retr;
        int32_t product;
        bool absent;
    } rows[] = {{1161, 0, true}, {900, 0, true}, {1162, 0, false}, {1161, 7, false}};
    for (const auto& r : rows) {
        file_ctx f(1500, r.retr, r.product);
        incr_adjust(incr, f.file);
        incr_contours_adjust(contours, f.file);
        const bool parents_absent =
            (ugc_find_dd_entry(incr, "avail_feat_parents")->kind & UGC_K_ABSENT) != 0;
        const bool prev_absent =
            (ugc_find_dd_entry(removed, "prev_cntr_id")->kind & UGC_K_ABSENT) != 0;
        EXPECT_EQ(parents_absent, r.absent) << r.retr << " " << r.product;
        EXPECT_EQ(prev_absent, r.absent) << r.retr << " " << r.product;
        EXPECT_EQ(ugc_find_dd_entry(inserted, "prev_cntr_id")->kind & UGC_K_ABSENT, 0);
    }
    incr_adjust(incr, nullptr);
    incr_contours_adjust(contours, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(incr, "avail_feat_parents")->kind & UGC_K_ABSENT, 0);
}

TEST_F(IncrSchema, TimeStampUnboundStoresNothingAndScratchIsPlaced) {
    ugc_dd_entry* incr = incr_dd_find_record("forward_incr");
    incr_adjust(incr, nullptr);
    const ugc_dd_entry* stamp = ugc_find_dd_entry(incr, "time_stamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->kind, 0);
    EXPECT_EQ(stamp->members, nullptr);
    EXPECT_EQ(stamp->mem_offset, static_cast<int32_t>(offsetof(topo_increment, time_stamp)));
    EXPECT_EQ(ugc_find_dd_entry(incr, "sheetm_info")->ext_addr, incr_dd_sheetm_scratch());
}

// ---- After read
// -----------------------------------------------------------------------------------

TEST_F(IncrSchema, ZeroInAStoredIdPairReadsBackAsNone) {
    const struct {
        int32_t in[2];
        int32_t out[2];
    } rows[] = {{{0, 7}, {-1, 7}}, {{7, 0}, {7, -1}}, {{0, 0}, {-1, -1}}, {{3, 4}, {3, 4}}};
    for (const auto& r : rows) {
        incr_next_crv n{};
        std::memcpy(n.next_crv_id, r.in, sizeof r.in);
        n.next_crv_id2[0] = 0;
        incr_next_crv_after_read(&n, nullptr, nullptr);
        EXPECT_EQ(n.next_crv_id[0], r.out[0]);
        EXPECT_EQ(n.next_crv_id[1], r.out[1]);
        EXPECT_EQ(n.next_crv_id2[0], 0); // only the first pair
        incr_crv_geom g{};
        std::memcpy(g.geom_id, r.in, sizeof r.in);
        incr_crv_geom_after_read(&g, nullptr, nullptr);
        EXPECT_EQ(g.geom_id[0], r.out[0]);
        EXPECT_EQ(g.geom_id[1], r.out[1]);
    }
    EXPECT_EQ(incr_next_crv_after_read(nullptr, nullptr, nullptr), 0);
}

void free_newobjs(topo_increment* incr) {
    for (int32_t i = 0; i < xar_count(&incr->newobj_table); ++i) {
        incr_newobj& o = incr->newobj_table[i];
        if (o.type == NEWOBJ_ANNOT_ELEMS)
            free_ae_incrs(reinterpret_cast<ae_incr**>(&o.data));
        else
            xar_free(&o.data);
    }
    xar_free(&incr->newobj_table);
}

TEST_F(IncrSchema, OldFileGainsASheetMetalElementEvenWithoutOne) {
    topo_increment incr{};
    file_ctx f(570);
    EXPECT_EQ(incr_after_read(&incr, nullptr, f.file), 0);
    ASSERT_EQ(xar_count(&incr.newobj_table), 1);
    EXPECT_EQ(incr.newobj_table[0].type, NEWOBJ_SHEETMETAL_PAIRS);
    free_newobjs(&incr);

    topo_increment newer{};
    file_ctx g(571);
    EXPECT_EQ(incr_after_read(&newer, nullptr, g.file), 0);
    EXPECT_EQ(xar_count(&newer.newobj_table), 0);
}

TEST_F(IncrSchema, SheetMetalScratchBecomesPairsAndIsCleared) {
    auto** scratch = reinterpret_cast<incr_sheetm_info**>(incr_dd_sheetm_scratch());
    *scratch = static_cast<incr_sheetm_info*>(xar_alloc(0, sizeof(incr_sheetm_info), 2));
    const incr_sheetm_info rows[] = {{reinterpret_cast<geom_record*>(intptr_t{12}), 1, 30, 2, 31},
                                     {reinterpret_cast<geom_record*>(intptr_t{14}), 0, -1, 3, 40}};
    xar_append(scratch, 2, rows);
    // The table has merged surfaces already: the pairs come as a second element.
    topo_increment incr{};
    incr.newobj_table = static_cast<incr_newobj*>(xar_alloc(1, sizeof(incr_newobj), 1));
    incr.newobj_table[0].type = NEWOBJ_MERGED_SRFS;
    file_ctx f(500);
    EXPECT_EQ(incr_after_read(&incr, nullptr, f.file), 0);
    EXPECT_EQ(*scratch, nullptr);
    ASSERT_EQ(xar_count(&incr.newobj_table), 2);
    EXPECT_EQ(incr.newobj_table[1].type, NEWOBJ_SHEETMETAL_PAIRS);
    auto* pairs = static_cast<incr_smtl_pair*>(incr.newobj_table[1].data);
    ASSERT_EQ(xar_count(&pairs), 2);
    EXPECT_EQ(pairs[0].geom_id, 12);
    EXPECT_EQ(pairs[0].sheetm_type, 2);
    EXPECT_EQ(pairs[0].opp_geom_id, 31);
    EXPECT_EQ(pairs[1].geom_id, 14);
    EXPECT_EQ(pairs[1].opp_geom_id, 40);
    free_newobjs(&incr);
}

ae_incr* one_annot_change() {
    auto* changes = static_cast<ae_incr*>(xar_alloc(1, sizeof(ae_incr), 5));
    changes[0].kind = AE_INCR_ADD;
    changes[0].elem.gen_info.AE_trf[3][0] = 5.0; // a translated element
    const int32_t child = 44;
    changes[0].elem.gen_info.Children_Ids = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 5));
    xar_append(&changes[0].elem.gen_info.Children_Ids, 1, &child);
    return changes;
}

TEST_F(IncrSchema, OldAnnotationChangesLoseChildrenAndTransformsByVersion) {
    const struct {
        int32_t version;
        bool children_kept;
        bool identity;
    } rows[] = {{1312, false, true}, {1314, false, false}, {1315, true, false}};
    for (const auto& r : rows) {
        topo_increment incr{};
        incr.newobj_table = static_cast<incr_newobj*>(xar_alloc(1, sizeof(incr_newobj), 1));
        incr.newobj_table[0].type = NEWOBJ_ANNOT_ELEMS;
        incr.newobj_table[0].data = one_annot_change();
        file_ctx f(r.version);
        EXPECT_EQ(incr_after_read(&incr, nullptr, f.file), 0);
        const ae_incr* c = static_cast<ae_incr*>(incr.newobj_table[0].data);
        EXPECT_EQ(xar_count(&c[0].elem.gen_info.Children_Ids), r.children_kept ? 1 : 0)
            << r.version;
        EXPECT_EQ(c[0].elem.gen_info.AE_trf[3][0], r.identity ? 0.0 : 5.0) << r.version;
        if (r.identity) {
            EXPECT_EQ(c[0].elem.gen_info.AE_trf[0][0], 1.0);
        }
        free_newobjs(&incr);
    }
}

// ---- Write: pointers become ids and come back
// -------------------------------------------------------

TEST_F(IncrSchema, WriteTurnsThePointersIntoIdsAndBackExactly) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 40, DBKEY_KIND_PLAIN), K_OK);
    geom_record s1{}, s2{};
    s1.geom_id = 11;
    s2.geom_id = 23;
    quilt_record q{};
    q.quilt_id = 30;
    dbkey_put(&part, &s1, 11);
    dbkey_put(&part, &s2, 23);
    dbkey_put(&part, &q, 30);
    sld_part* previous = get_cur_part();
    set_cur_part(&part);

    topo_increment incr{};
    incr.first_geom = &s2;
    incr.first_quilt = &q;
    incr.next_srf = static_cast<incr_next_srf*>(xar_alloc(1, sizeof(incr_next_srf), 2));
    incr.next_srf[0] = {&s1, &s2};
    incr.orient = static_cast<incr_orient*>(xar_alloc(1, sizeof(incr_orient), 2));
    incr.orient[0] = {&s2, 23, 1, -1};
    incr.qlt_geom = static_cast<incr_qlt_geom*>(xar_alloc(1, sizeof(incr_qlt_geom), 2));
    incr.qlt_geom[0] = {&q, &s1, 30, 11};

    EXPECT_EQ(incr_before_write(&incr, nullptr, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.first_geom), 23);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.first_quilt), 30);
    EXPECT_EQ(incr.first_lo, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.next_srf[0].p_srf), 11);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.next_srf[0].next_geom_ptr), 23);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.orient[0].p_srf), 23);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.qlt_geom[0].p_quilt), 30);
    EXPECT_EQ(reinterpret_cast<intptr_t>(incr.qlt_geom[0].first_geom), 11);

    EXPECT_EQ(incr_after_write(&incr, nullptr, nullptr), 0);
    EXPECT_EQ(incr.first_geom, &s2);
    EXPECT_EQ(incr.first_quilt, &q);
    EXPECT_EQ(incr.next_srf[0].p_srf, &s1);
    EXPECT_EQ(incr.next_srf[0].next_geom_ptr, &s2);
    EXPECT_EQ(incr.orient[0].p_srf, &s2);
    EXPECT_EQ(incr.orient[0].orient2, -1);
    EXPECT_EQ(incr.qlt_geom[0].p_quilt, &q);
    EXPECT_EQ(incr.qlt_geom[0].first_geom, &s1);
    EXPECT_EQ(incr.qlt_geom[0].first_geom_id, 11);

    xar_free(&incr.next_srf);
    xar_free(&incr.orient);
    xar_free(&incr.qlt_geom);
    set_cur_part(previous);
    dbkey_release(&part);
}

TEST_F(IncrSchema, CallbacksAcceptNull) {
    EXPECT_EQ(incr_before_write(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(incr_after_write(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(incr_after_read(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(incr_adjust(nullptr, nullptr), nullptr);
    EXPECT_EQ(incr_srf_prim_after_read(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(incr_ent_restore_after_read(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(incr_dd_find_record(nullptr), nullptr);
    EXPECT_EQ(incr_dd_find_record("no_such"), nullptr);
}

} // namespace
