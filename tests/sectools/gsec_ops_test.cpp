// Sections and their sketch tables: a new section's contents, assumptions, dimension references,
// attribute bits, the sketch being solved and the section assertions.
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A section with a sketch, released at the end of the test.
struct gops_section {
    Gsection* gsec = nullptr;
    explicit gops_section(int32_t kind = 1) { EXPECT_EQ(alloc_gsec(kind, &gsec), 0); }
    ~gops_section() {
        release_gsec_contents(gsec);
        rlsmem(gsec);
    }
    skamp* skamps() const { return gsec->gsec2d_ptr->skamp_ptr; }
    int32_t skamp_count() const { return xar_count(&gsec->gsec2d_ptr->skamp_ptr); }
};

// A run mode other than the user's, restored at the end of the test.
struct gops_dev_mode {
    int kept = get_run_mode();
    gops_dev_mode() { set_run_mode(1); }
    ~gops_dev_mode() { set_run_mode(kept); }
};

} // namespace

TEST(GsecAlloc, NewSectionHasItsDocumentedContents) {
    gops_section s(1);
    const Gsection* g = s.gsec;
    EXPECT_EQ(g->type, 1);
    ASSERT_NE(g->name, nullptr);
    EXPECT_EQ(g->name[0], u'\0');
    EXPECT_EQ(g->gsec3d_ptr, nullptr);
    EXPECT_EQ(g->rel_accuracy, -1.0);
    EXPECT_EQ(g->xsec_id, -1);
    EXPECT_EQ(g->cr_flags, 0x7FFEFFFF);
    EXPECT_EQ(g->crflags_1, 0xFFFF);
    EXPECT_EQ(g->attributes, 0);
    EXPECT_EQ(g->more_attributes, 0);
    EXPECT_EQ(g->relsym_set, nullptr); // no host relation sets here
    ASSERT_NE(g->order_ptr, nullptr);
    EXPECT_EQ(xar_count(&g->order_ptr), 0);
    ASSERT_NE(g->relations, nullptr);
    ASSERT_NE(g->bak_relations, nullptr);
    const gsec2d* k = g->gsec2d_ptr;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->checkarcs_flag, 1);
    EXPECT_EQ(k->solve_version, -1);
    ASSERT_NE(k->location, nullptr);
    EXPECT_EQ(k->location->id, -1);
    EXPECT_EQ(k->location->type, -1);
    EXPECT_EQ(k->location->param, -1.0);
    ASSERT_NE(k->nsket_info, nullptr);
    EXPECT_NE(k->nsket_info->var_arr, nullptr);
    EXPECT_NE(k->nsket_info->eqtn_arr, nullptr);
    EXPECT_NE(k->segtab_ptr, nullptr);
    EXPECT_NE(k->dimtab_ptr, nullptr);
    EXPECT_NE(k->relat_ptr, nullptr);
    EXPECT_NE(k->skamp_ptr, nullptr);
    EXPECT_NE(k->triples_ptr, nullptr);
    EXPECT_EQ(k->totalpointid, 0);
    // Growth steps of the tables.
    int32_t step = 0;
    xar_params(&k->relat_ptr, nullptr, nullptr, nullptr, &step);
    EXPECT_EQ(step, 60);
    xar_params(&k->dimtab_ptr, nullptr, nullptr, nullptr, &step);
    EXPECT_EQ(step, 5);
    xar_params(&k->formula_ptr, nullptr, nullptr, nullptr, &step);
    EXPECT_EQ(step, 30);
}

TEST(GsecAlloc, KindSevenHasAThreeDimensionalPart) {
    gops_section s(GSEC_KIND_3D);
    const gsec3d* p = s.gsec->gsec3d_ptr;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 7);
    EXPECT_EQ(p->flip, 1);
    EXPECT_EQ(p->own_ref_id, -1);
    EXPECT_EQ(p->quilt_id, -1);
    EXPECT_EQ(p->plane_id, -1);
    EXPECT_EQ(p->plane_flip, 1);
    ASSERT_NE(p->ref_planes, nullptr);
    EXPECT_EQ(xar_count(&p->ref_planes), 0);
    EXPECT_EQ(st_put_sket_plane_id(s.gsec, 42), 0);
    EXPECT_EQ(p->plane_id, 42);
}

TEST(GsecAlloc, SerialNumbersGoUpOneByOneOutsideTheUserRunMode) {
    {
        gops_dev_mode dev;
        gops_section a, b;
        EXPECT_GE(a.gsec->serial, 1);
        EXPECT_EQ(b.gsec->serial, a.gsec->serial + 1);
    }
    // In the user run mode a new section takes no number.
    ASSERT_NE(user_run_mode(), 0);
    gops_section c;
    EXPECT_EQ(c.gsec->serial, 0);
}

TEST(GsecAlloc, PlaneIdWithoutThreeDimensionalPartIsMissing) {
    gops_section s(1);
    EXPECT_EQ(st_put_sket_plane_id(s.gsec, 3), GSEC_ST_MISSING);
    EXPECT_EQ(st_put_sket_plane_id(nullptr, 3), GSEC_ST_MISSING);
}

TEST(GsecAlloc, AppendCopiesTheRecordIntoANewArrayOfStepOne) {
    Gsection* array = nullptr;
    Gsection one{};
    one.type = 3;
    one.xsec_id = 17;
    ASSERT_EQ(ce_append_gsec_to_array(&array, &one), 0);
    one.xsec_id = 18;
    ASSERT_EQ(ce_append_gsec_to_array(&array, &one), 0);
    ASSERT_EQ(xar_count(&array), 2);
    EXPECT_EQ(array[0].xsec_id, 17);
    EXPECT_EQ(array[1].xsec_id, 18);
    int32_t step = 0;
    xar_params(&array, nullptr, nullptr, nullptr, &step);
    EXPECT_EQ(step, 1);
    xar_free(&array);
    EXPECT_EQ(ce_append_gsec_to_array(nullptr, &one), GSEC_ST_BAD_SIZE);
}

TEST(GsecAttributes, BitsOneToSixtyFourLiveInTwoWords) {
    gops_section s;
    EXPECT_EQ(gsec_set_attr(s.gsec, 33), 0);
    EXPECT_EQ(s.gsec->more_attributes, 0x1);
    EXPECT_EQ(s.gsec->attributes, 0);
    EXPECT_EQ(gsec_set_attr(s.gsec, 1), 0);
    EXPECT_EQ(gsec_set_attr(s.gsec, 32), 0);
    EXPECT_EQ(static_cast<uint32_t>(s.gsec->attributes), 0x80000001u);
    EXPECT_EQ(gsec_set_attr(s.gsec, 64), 0);
    EXPECT_EQ(static_cast<uint32_t>(s.gsec->more_attributes), 0x80000001u);
    EXPECT_EQ(gsec_test_attr(s.gsec, 33), 1);
    EXPECT_EQ(gsec_test_attr(s.gsec, 34), 0);
    EXPECT_EQ(gsec_clear_attr(s.gsec, 33), 0);
    EXPECT_EQ(gsec_test_attr(s.gsec, 33), 0);
    EXPECT_EQ(s.gsec->more_attributes, static_cast<int32_t>(0x80000000u));
    // Out of range and no section: refused, nothing changed, the test answers 0.
    EXPECT_EQ(gsec_set_attr(s.gsec, 0), GSEC_ST_BAD_SIZE);
    EXPECT_EQ(gsec_set_attr(s.gsec, 65), GSEC_ST_BAD_SIZE);
    EXPECT_EQ(gsec_test_attr(nullptr, 3), 0);
    EXPECT_EQ(gsec_test_attr(s.gsec, 65), 0);
    EXPECT_EQ(static_cast<uint32_t>(s.gsec->attributes), 0x80000001u);
}

TEST(GsecRelAccuracy, ConstantsAreTheDocumentedOnes) {
    EXPECT_EQ(default_rel_accuracy(), 0.0012);
    EXPECT_EQ(min_rel_accuracy(), 0.0001);
    EXPECT_EQ(max_rel_accuracy(), 0.010001);
}

// ---- Assumptions ----------------------------------------------------------------------------

TEST(GsecSkamp, FirstAssumptionOfAnEmptyTableHasIdZeroAndTheNextOneMore) {
    gops_section s;
    const skamp_item items[2] = {{4, 1}, {5, 2}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, 7, 0, items, 2, nullptr, 0, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(s.skamps()[0].id, 0);
    EXPECT_EQ(s.skamps()[0].status, 0);
    EXPECT_EQ(s.skamps()[0].aux, nullptr);
    // Ids go from the largest on, not from the count.
    s.skamps()[0].id = 9;
    ASSERT_EQ(skamp_add(s.gsec, 8, 0, items, 2, nullptr, 0, &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(s.skamps()[1].id, 10);
    EXPECT_EQ(skamp_new_id(nullptr), 0);
}

TEST(GsecSkamp, SameAssumptionTwiceIsFoundEvenWithItsItemsInAnotherOrder) {
    gops_section s;
    const skamp_item items[3] = {{4, 1}, {5, 2}, {6, 0}};
    const skamp_item reordered[3] = {{6, 0}, {4, 1}, {5, 2}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, 7, 0x2, items, 3, nullptr, 0, &index), 0);
    EXPECT_EQ(skamp_add(s.gsec, 7, 0x2, items, 3, nullptr, 0, &index), GSEC_ST_SKAMP_EXISTS);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(skamp_add(s.gsec, 7, 0x2, reordered, 3, nullptr, 0, &index), GSEC_ST_SKAMP_EXISTS);
    // Flags that are ignored in the comparison (0x4 is one of them) do not tell them apart.
    EXPECT_EQ(skamp_add(s.gsec, 7, 0x2 | 0x4, items, 3, nullptr, 0, &index), GSEC_ST_SKAMP_EXISTS);
    EXPECT_EQ(s.skamp_count(), 1);
    // Another sense, another type or a flag that counts make another assumption.
    const skamp_item other_sense[3] = {{4, 1}, {5, 3}, {6, 0}};
    EXPECT_EQ(skamp_add(s.gsec, 7, 0x2, other_sense, 3, nullptr, 0, &index), 0);
    EXPECT_EQ(skamp_add(s.gsec, 8, 0x2, items, 3, nullptr, 0, &index), 0);
    EXPECT_EQ(skamp_add(s.gsec, 7, 0x1, items, 3, nullptr, 0, &index), 0);
    EXPECT_EQ(s.skamp_count(), 4);
}

TEST(GsecSkamp, ExistingCheckedAssumptionIsRefused) {
    gops_section s;
    const skamp_item items[2] = {{4, 1}, {5, 2}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, 7, 0, items, 2, nullptr, 0, &index), 0);
    s.skamps()[0].status |= SKAMP_STATUS_CHECKED;
    EXPECT_EQ(skamp_add(s.gsec, 7, 0, items, 2, nullptr, 0, &index), GSEC_ST_SKAMP_REFUSED);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(s.skamp_count(), 1);
}

TEST(GsecSkamp, EqualValueAssumptionsCompareTheirAuxValuesRelatively) {
    gops_section s;
    const skamp_item items[1] = {{4, 1}};
    const double a[1] = {1000.0};
    const double near[1] = {1000.0 + 1e-10};
    const double far[1] = {1000.0 + 1e-5};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, a, 1, &index), 0);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, near, 1, &index),
              GSEC_ST_SKAMP_EXISTS);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, far, 1, &index), 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(xar_count(&s.skamps()[1].aux), 1);
    EXPECT_EQ(s.skamps()[1].aux[0], far[0]);
    // Below magnitude 1 the tolerance is absolute: 5e-10 apart is equal, 2e-9 is not.
    const double small[1] = {0.5}, small_near[1] = {0.5 + 5e-10}, small_far[1] = {0.5 + 2e-9};
    ASSERT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, small, 1, &index), 0);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, small_near, 1, &index),
              GSEC_ST_SKAMP_EXISTS);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_EQUAL_VALUE, 0, items, 1, small_far, 1, &index), 0);
}

TEST(GsecSkamp, PointOnItselfIsRefused) {
    gops_section s;
    const skamp_item same[2] = {{4, 1}, {4, 2}};
    const skamp_item one[1] = {{4, 1}};
    const skamp_item two[2] = {{4, 1}, {5, 2}};
    int32_t index = -1;
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_PNT_ON_ENT, 0, same, 2, nullptr, 0, &index),
              GSEC_ST_SKAMP_REFUSED);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_PNT_ON_ENT, 0, one, 1, nullptr, 0, &index),
              GSEC_ST_SKAMP_REFUSED);
    EXPECT_EQ(s.skamp_count(), 0);
    EXPECT_EQ(skamp_add(s.gsec, SKAMP_PNT_ON_ENT, 0, two, 2, nullptr, 0, &index), 0);
    EXPECT_EQ(s.skamp_count(), 1);
}

TEST(GsecSkamp, SearchWithStatusCheckStopsAtTheFirstUncheckedAssumption) {
    gops_section s;
    const skamp_item a[1] = {{1, 0}}, b[1] = {{2, 0}}, c[1] = {{3, 0}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, 5, 0, a, 1, nullptr, 0, &index), 0);
    ASSERT_EQ(skamp_add(s.gsec, 5, 0, b, 1, nullptr, 0, &index), 0);
    ASSERT_EQ(skamp_add(s.gsec, 5, 0, c, 1, nullptr, 0, &index), 0);
    s.skamps()[0].status = SKAMP_STATUS_CHECKED;
    // The second is unchecked: a checked search for the third stops there; a plain one finds it.
    EXPECT_EQ(skamp_add_w_chk(s.gsec, 5, 0, c, 1, nullptr, 0, 1, &index), 0);
    EXPECT_EQ(s.skamp_count(), 4);
    EXPECT_EQ(skamp_add_w_chk(s.gsec, 5, 0, c, 1, nullptr, 0, 0, &index), GSEC_ST_SKAMP_EXISTS);
    EXPECT_EQ(index, 2);
}

namespace {
int gops_find_type_9(const skamp* table, int32_t index, const skamp*, void*) {
    return table[index].type == 9 ? 1 : 0;
}
int gops_stop(const skamp*, int32_t, const skamp*, void*) {
    return -1;
}
} // namespace

TEST(GsecSkamp, FindWalksForwardOrBackwardWithACallerCallback) {
    gops_section s;
    const skamp_item a[1] = {{1, 0}};
    int32_t index = -1;
    for (int32_t type : {9, 4, 9, 6})
        ASSERT_EQ(skamp_append(&s.gsec->gsec2d_ptr->skamp_ptr, type, 0, a, 1, nullptr, 0, &index),
                  0);
    int32_t found = -5;
    EXPECT_EQ(skamp_find_low_w_chk(s.skamps(), 0, 0, nullptr, gops_find_type_9, nullptr, 0, &found),
              1);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(skamp_find_low_w_chk(s.skamps(), 2, 1, nullptr, gops_find_type_9, nullptr, 0, &found),
              1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(skamp_find_low_w_chk(s.skamps(), 2, 0, nullptr, gops_find_type_9, nullptr, 0, &found),
              0);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(skamp_find_low_w_chk(s.skamps(), -1, 0, nullptr, gops_stop, nullptr, 0, &found), 0);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(skamp_find_next_of_type(s.skamps(), 6, 0, &found), 1);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(skamp_find_next_of_type(s.skamps(), 4, 1, &found), 0);
    EXPECT_EQ(found, -1);
}

TEST(GsecSkamp, ItemsAreReadBackAndOutOfRangeIndicesFail) {
    gops_section s;
    const skamp_item items[2] = {{11, 3}, {12, 4}};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(s.gsec, 5, 0x40, items, 2, nullptr, 0, &index), 0);
    int32_t flags = 0, ent = 0, sense = 0;
    EXPECT_EQ(skamp_get_item(s.skamps(), 0, 1, &flags, &ent, &sense), 0);
    EXPECT_EQ(flags, 0x40);
    EXPECT_EQ(ent, 12);
    EXPECT_EQ(sense, 4);
    EXPECT_EQ(skamp_get_item(s.skamps(), 0, 2, &flags, &ent, &sense), GSEC_ST_FAILED);
    EXPECT_EQ(skamp_get_item(s.skamps(), 1, 0, &flags, &ent, &sense), GSEC_ST_FAILED);
    EXPECT_EQ(skamp_get_item(s.skamps(), -1, 0, &flags, &ent, &sense), GSEC_ST_FAILED);
}

TEST(GsecSkamp, AlignedEntitiesPutTheKnownSegmentFirstAndMarkTheStatus) {
    gops_section s;
    Segtab segs[2] = {};
    segs[0].ext_id = 30;
    segs[1].ext_id = 50;
    segs[1].type = SEGM_KNOWN_FLAG | 2;
    xar_append(&s.gsec->gsec2d_ptr->segtab_ptr, 2, segs);
    ASSERT_EQ(skamp_add_aligned_ents(s.gsec, 0, 1), 0);
    ASSERT_EQ(s.skamp_count(), 1);
    const skamp& amp = s.skamps()[0];
    EXPECT_EQ(amp.type, SKAMP_ALIGNED_ENTS);
    ASSERT_EQ(xar_count(&amp.items), 2);
    EXPECT_EQ(amp.items[0].ent_id, 50);
    EXPECT_EQ(amp.items[1].ent_id, 30);
    EXPECT_EQ(amp.status, 0x8000 | 0x10000);
    EXPECT_EQ(skamp_add_aligned_ents(s.gsec, -1, 1), GSEC_ST_FAILED);
    EXPECT_EQ(skamp_add_aligned_ents(s.gsec, 0, 2), GSEC_ST_FAILED);
}

// ---- Dimension references -------------------------------------------------------------------

TEST(GsecDimRefs, SettingIndexThreeOfAnEmptyArrayMakesItFourLong) {
    Dim_tab dim{};
    const int32_t point[2] = {7, 8};
    ASSERT_EQ(set_dim_tab_ref(&dim, 3, 21, 2, point), 0);
    ASSERT_EQ(xar_count(&dim.dim_ref), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dim.dim_ref[i].item_id, -1);
    dim_tab_ref ref{};
    ASSERT_EQ(get_dim_tab_ref(&dim, 3, &ref), 0);
    EXPECT_EQ(ref.item_id, 21);
    EXPECT_EQ(ref.sense, 2);
    EXPECT_EQ(ref.point[0], 7);
    EXPECT_EQ(ref.point[1], 8);
    EXPECT_EQ(get_dim_tab_ref(&dim, 4, &ref), GSEC_ST_MISSING);
    EXPECT_EQ(set_dim_tab_ref(&dim, -1, 1, 1, nullptr), GSEC_ST_BAD_SIZE);
    EXPECT_EQ(xar_count(&dim.dim_ref), 4);
    EXPECT_EQ(size_dim_tab_refs(&dim.dim_ref, -2), GSEC_ST_BAD_SIZE);
    EXPECT_EQ(size_dim_tab_refs(&dim.dim_ref, 2), 0);
    EXPECT_EQ(xar_count(&dim.dim_ref), 2);
    xar_free(&dim.dim_ref);
    EXPECT_EQ(get_dim_tab_ref(&dim, 0, &ref), GSEC_ST_MISSING);
}

TEST(GsecDimRefs, TemporaryDimensionIsAppendedOncePerExtId) {
    gops_section s;
    const int32_t ids[2] = {3, 5};
    const int32_t senses[2] = {1, 2};
    ASSERT_EQ(ce_sec_dim_temp_save(s.gsec, ids, senses, 2, 40, 0, 77), 0);
    EXPECT_EQ(ce_sec_dim_temp_save(s.gsec, ids, senses, 1, 41, 0, 77), GSEC_ST_DIM_EXISTS);
    const Dim_tab* dims = s.gsec->gsec2d_ptr->dimtab_ptr;
    ASSERT_EQ(xar_count(&dims), 1);
    EXPECT_EQ(dims[0].type, 40);
    EXPECT_EQ(dims[0].ext_id, 77);
    ASSERT_EQ(xar_count(&dims[0].dim_ref), 2);
    EXPECT_EQ(dims[0].dim_ref[1].item_id, 5);
    EXPECT_EQ(dims[0].dim_ref[1].sense, 2);
}

// ---- The sketch being solved ----------------------------------------------------------------

TEST(GsecContext, LookUpsReadTheInstalledTables) {
    Segtab* segs = static_cast<Segtab*>(xar_alloc(2, sizeof(Segtab), 2));
    segs[0].type = 2;
    segs[1].type = 3 | SEGM_KNOWN_FLAG;
    sec_entity** shadows = static_cast<sec_entity**>(xar_alloc(1, sizeof(sec_entity*), 1));
    sec_entity marker{};
    shadows[0] = &marker;
    std::vector<int16_t> cache(NSKET_CACHE_TYPES * NSKET_CACHE_KEYS, -1);
    cache[2 * NSKET_CACHE_KEYS + 5] = 1;
    nsket_set_solve_context(segs, shadows, cache.data());
    EXPECT_EQ(get_segm_by_idx(1), 3 | SEGM_KNOWN_FLAG);
    EXPECT_EQ(get_segm_by_idx(-1), -1);
    EXPECT_EQ(get_segm_by_idx(2), -1);
    sec_entity* got = nullptr;
    EXPECT_EQ(get_shadow_ent_by_segid(0, &got), 0);
    EXPECT_EQ(got, &marker);
    EXPECT_EQ(get_shadow_ent_by_segid(1, &got), GSEC_ST_FAILED);
    EXPECT_EQ(nsket_var_cache_find(2, 5), 1);
    EXPECT_EQ(nsket_var_cache_find(13, 5), -1);
    EXPECT_EQ(nsket_var_cache_find(2, 2048), -1);

    // Variables: the cached index when it holds the variable, else the linear search.
    nsket_info* info = alloc_nsket_info();
    nsket_var vars[3] = {};
    vars[0].type = 1;
    vars[0].key = 5;
    vars[1].type = 2;
    vars[1].key = 5;
    vars[2].type = 2;
    vars[2].key = 6;
    xar_append(&info->var_arr, 3, vars);
    EXPECT_EQ(nsket_find_var(info, 2, 5), 1);
    EXPECT_EQ(nsket_find_var(info, 1, 5), 0);
    EXPECT_EQ(nsket_find_var(info, 2, 6), 2);
    EXPECT_EQ(nsket_find_var(info, 3, 6), -1);
    // A stale cache entry is checked and passed over.
    cache[2 * NSKET_CACHE_KEYS + 6] = 0;
    EXPECT_EQ(nsket_find_var(info, 2, 6), 2);

    nsket_set_solve_context(nullptr, nullptr, nullptr);
    EXPECT_EQ(nsket_var_cache_find(2, 5), -1);
    EXPECT_EQ(get_shadow_ent_by_segid(0, &got), GSEC_ST_FAILED);
    EXPECT_EQ(get_segm_by_idx(0), -1);
    Gsection g{};
    g.gsec2d_ptr = static_cast<gsec2d*>(getmem(sizeof(gsec2d)));
    g.gsec2d_ptr->nsket_info = info;
    release_gsec_contents(&g);
    xar_free(&segs);
    xar_free(&shadows);
}

// ---- Assertions -----------------------------------------------------------------------------

namespace {
// Sketcher data with x (type 1) and y (type 2) variables for the keys given.
nsket_info* gops_points(std::initializer_list<int32_t> keys) {
    nsket_info* info = alloc_nsket_info();
    for (int32_t key : keys)
        for (int16_t type : {int16_t{1}, int16_t{2}}) {
            nsket_var v{};
            v.type = type;
            v.key = static_cast<uint16_t>(key);
            xar_append(&info->var_arr, 1, &v);
        }
    return info;
}
void gops_free_info(nsket_info* info) {
    Gsection g{};
    g.gsec2d_ptr = static_cast<gsec2d*>(getmem(sizeof(gsec2d)));
    g.gsec2d_ptr->nsket_info = info;
    release_gsec_contents(&g);
}
} // namespace

TEST(GsecAssertions, AssertionIsTheCollinearityOfPointsAThenBThenC) {
    nsket_info* info = gops_points({10, 20, 30});
    ASSERT_EQ(nsket_assertions_add(info, 30, 10, 20, -1), 0);
    ASSERT_EQ(xar_count(&info->section_assertions), 1);
    const nsket_assertion& a = info->section_assertions[0];
    EXPECT_EQ(a.eqn.fcn_id, 34);
    EXPECT_EQ(a.eqn.num_args, 6);
    EXPECT_EQ(a.eqn.aux_data, -1);
    EXPECT_EQ(a.signs[0], -1);
    ASSERT_EQ(xar_count(&a.eqn.arg_arr), 6);
    // Variables in order: x10 y10 x20 y20 x30 y30 at indices 0..5.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(a.eqn.arg_arr[k], k);
    // A missing point adds nothing.
    EXPECT_EQ(nsket_assertions_add(info, 99, 10, 20, 1), GSEC_ST_FAILED);
    EXPECT_EQ(xar_count(&info->section_assertions), 1);
    gops_free_info(info);
}

TEST(GsecAssertions, OldAssertionAssumptionsBecomeAssertionsByTheirSignFlags) {
    gops_section s;
    gsec2d* k = s.gsec->gsec2d_ptr;
    gops_free_info(k->nsket_info);
    k->nsket_info = gops_points({1, 2, 3});
    const skamp_item good[3] = {{3, 9}, {1, 7}, {2, 8}};
    const skamp_item odd[3] = {{3, 7}, {1, 9}, {2, 8}};
    int32_t index = -1;
    ASSERT_EQ(skamp_append(&k->skamp_ptr, SKAMP_OLD_ASSERTION, 0x40, good, 3, nullptr, 0, &index),
              0);
    ASSERT_EQ(skamp_append(&k->skamp_ptr, 5, 0, good, 3, nullptr, 0, &index), 0);
    ASSERT_EQ(skamp_append(&k->skamp_ptr, SKAMP_OLD_ASSERTION, 0x80, odd, 3, nullptr, 0, &index),
              0);
    ASSERT_EQ(skamp_append(&k->skamp_ptr, SKAMP_OLD_ASSERTION, 0x80, good, 3, nullptr, 0, &index),
              0);
    ASSERT_EQ(skamp_append(&k->skamp_ptr, SKAMP_OLD_ASSERTION, 0, good, 3, nullptr, 0, &index), 0);
    ASSERT_EQ(ugc_assertions_convert(k), 0);
    // Left: the other type and the one with unexpected senses.
    ASSERT_EQ(xar_count(&k->skamp_ptr), 2);
    EXPECT_EQ(k->skamp_ptr[0].type, 5);
    EXPECT_EQ(k->skamp_ptr[1].type, SKAMP_OLD_ASSERTION);
    EXPECT_EQ(k->skamp_ptr[1].items[0].sense, 7);
    // Made: +1 and -1 (the one without a sign flag makes none).
    const nsket_assertion* made = k->nsket_info->section_assertions;
    ASSERT_EQ(xar_count(&made), 2);
    EXPECT_EQ(made[0].signs[0], 1);
    EXPECT_EQ(made[1].signs[0], -1);
    // c is the first item (key 3), a the second (key 1), b the third (key 2): a, b, c in order.
    const int16_t expected[6] = {0, 1, 2, 3, 4, 5};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(made[0].eqn.arg_arr[j], expected[j]);
}
