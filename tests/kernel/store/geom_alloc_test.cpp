// Geometry records of a part: surface primitives with their share counts, deep copies of the
// curves and arrays behind them, replacement, and the release of surfaces, features and whole
// parts. Leaks are the sanitizer build's to find: every test releases what it made.
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <units/model_units.h>

#include <geometry/srf_prim.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <store_test/histories.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class registry_built : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        // New parts take their units from the standard table.
        ASSERT_EQ(um_initiate_std(0), K_OK);
    }
};
testing::Environment* const registry_env = testing::AddGlobalTestEnvironment(new registry_built);

const int32_t SHAREABLE[] = {COONS,   SPLSRF,   FILLET_SRF, RULED_SRF,     SRF_REV,
                             TAB_CYL, B_SPLSRF, CYL_SPLSRF, HUGE_B_SPLSRF, SPLSRF2DER};
const int32_t BLOCK_TYPES[] = {PLANE, CYLINDER, CONE, TORUS, OFFSET_CONE};

sec_entity* line(double x0, double y0, double x1, double y1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->end1[0] = x0;
    l->end1[1] = y0;
    l->end2[0] = x1;
    l->end2[1] = y1;
    return e;
}
const sec_line* as_line(const sec_entity* e) {
    return reinterpret_cast<const sec_line*>(e);
}

// A unit-square COONS patch bounded by four lines.
srf_prim* coons_square(double size) {
    srf_prim* p = alloc_surf_prim(COONS);
    p->coons.p_le_ent = line(0, 0, 0, size);
    p->coons.p_ri_ent = line(size, 0, size, size);
    p->coons.p_dn_ent = line(0, 0, size, 0);
    p->coons.p_up_ent = line(0, size, size, size);
    return p;
}

void append_xyz(void* holder, double x, double y, double z) {
    const double v[3] = {x, y, z};
    xar_append(holder, 1, v);
}

} // namespace

// ---- Records and primitives at creation -------------------------------------------------

TEST(GeomRecords, NewSurfaceAndEdgeRecordsCarryTheirKindsAndNoIds) {
    geom_record* geom = alloc_geom();
    EXPECT_EQ(geom->geom_id, -1);
    EXPECT_EQ(geom->db_type, DB_TYPE_GEOM);
    EXPECT_EQ(geom->feat_id, -1);
    EXPECT_EQ(geom->srf_prim_ptr, nullptr);
    edge_record* edge = alloc_edge();
    EXPECT_EQ(edge->crv_id, -1);
    EXPECT_EQ(edge->db_type, DB_TYPE_EDGE);
    EXPECT_EQ(edge->type, UNINIT_EDGE);
    EXPECT_EQ(edge->feat_id, -1);

    // Contours go in front: the newest first.
    contour_record* first = add_srf_contour(geom, edge);
    contour_record* second = add_srf_contour(geom, nullptr);
    EXPECT_EQ(geom->frst_cntr_ptr, second);
    EXPECT_EQ(second->next_cntr_ptr, first);
    EXPECT_EQ(first->frst_cntr_crv_hdr_ptr, edge);
    EXPECT_EQ(add_srf_contour(nullptr, edge), nullptr);

    // A reused record is cleared again (its contours are the caller's to free first).
    geom->frst_cntr_ptr = nullptr;
    geom->geom_id = 12;
    init_geom(geom);
    EXPECT_EQ(geom->geom_id, -1);
    rlsmem(first);
    rlsmem(second);
    free_geom_record(geom);
    free_edge_record(edge);
}

TEST(GeomRecords, CurrentPartVariantsPointAtTheCurrentPart) {
    sld_part* part = alloc_part_model();
    sld_part* before = get_cur_part();
    set_cur_part(part);
    geom_record* geom = alloc_geom_cur();
    edge_record* edge = alloc_edge_cur();
    EXPECT_EQ(geom->model_ptr, part);
    EXPECT_EQ(edge->model_ptr, part);
    set_cur_part(before);
    free_geom_record(geom);
    free_edge_record(edge);
    free_g_model(part);
}

TEST(SrfPrim, EveryShareablePrimitiveStartsUnsharedWithoutSource) {
    for (int32_t type : SHAREABLE) {
        SCOPED_TRACE(type);
        srf_prim* p = alloc_surf_prim(type);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(shrsrf_is_shared(type, p), 0);
        EXPECT_EQ(shrsrf_get_other_id(type, p), -1);
        release_surface(type, p);
    }
}

TEST(SrfPrim, SplineTypesStartWithEmptyArraysOfTheirDegrees) {
    srf_prim* b = alloc_surf_prim(B_SPLSRF);
    EXPECT_EQ(b->b_splsrf.degree[0], 3);
    EXPECT_EQ(b->b_splsrf.degree[1], 3);
    EXPECT_EQ(b->b_splsrf.weights, nullptr);
    ASSERT_NE(b->b_splsrf.u_params, nullptr);
    EXPECT_EQ(xar_count(&b->b_splsrf.u_params), 0);
    EXPECT_EQ(xar_count(&b->b_splsrf.c_pnts), 0);
    release_surface(B_SPLSRF, b);

    srf_prim* f = alloc_surf_prim(FILLET_SRF);
    ASSERT_NE(f->fillet_srf.pnt_spline, nullptr);
    EXPECT_EQ(get_entity_type(f->fillet_srf.ctr_spline), SEC_ENT_SPLINE);
    EXPECT_EQ(get_entity_type(f->fillet_srf.tan_spline), SEC_ENT_SPLINE);
    EXPECT_EQ(f->fillet_srf.par_v_0, 0.0);
    EXPECT_EQ(f->fillet_srf.par_v_1, 1.0);
    EXPECT_EQ(f->fillet_srf.offset_type, 0);
    release_surface(FILLET_SRF, f);

    srf_prim* c = alloc_surf_prim(COONS);
    EXPECT_EQ(c->coons.p_le_ent, nullptr);
    EXPECT_EQ(c->coons.p_up_ent, nullptr);
    release_surface(COONS, c);
}

TEST(SrfPrim, ARuledSurfaceStartsWithTheIdentitySystemAndNoCurves) {
    srf_prim* r = alloc_ruled_srf();
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r->ruled_srf.local_sys[i][j], i == j ? 1.0 : 0.0) << i << " " << j;
    EXPECT_EQ(r->ruled_srf.height, 0.0);
    EXPECT_EQ(r->ruled_srf.curve_1, nullptr);
    EXPECT_EQ(r->ruled_srf.curve_2, nullptr);
    EXPECT_EQ(shrsrf_is_shared(RULED_SRF, r), 0);
    release_surface(RULED_SRF, r);
}

TEST(SrfPrim, CodesThatAreNoSurfaceGiveNothing) {
    for (int32_t type : {33, 35, 51, -1}) {
        SCOPED_TRACE(type);
        testing::internal::CaptureStderr();
        EXPECT_EQ(alloc_surf_prim(type), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown surface type"),
                  std::string::npos);
        srf_prim* out = reinterpret_cast<srf_prim*>(&out); // must be cleared
        testing::internal::CaptureStdout();
        srf_prim* plane = alloc_surf_prim(PLANE);
        EXPECT_EQ(copy_surface_prim(type, plane, &out), K_NOT_IMPLEMENTED);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(replace_srf_prim(type, type, plane, &out), 0);
        release_surface(type, plane); // printed, nothing freed
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Unknown surface type.\n"), std::string::npos);
        EXPECT_NE(printed.find("release_surface : unknown surface type\n"), std::string::npos);
        release_surface(PLANE, plane);
    }
}

// ---- Share counts ---------------------------------------------------------------------------

TEST(SrfShare, ReleasingOneOfTwoSharersKeepsThePrimitiveForTheOther) {
    srf_prim* p = alloc_surf_prim(SPLSRF);
    append_xyz(&p->splsrf.i_points, 1, 2, 3);
    geom_record* a = alloc_geom();
    geom_record* b = alloc_geom();
    a->geom_type = b->geom_type = SPLSRF;
    a->srf_prim_ptr = p;
    b->srf_prim_ptr = p;
    EXPECT_EQ(shrsrf_ref_inc(SPLSRF, p), 1);
    EXPECT_EQ(shrsrf_is_shared(SPLSRF, p), 1);

    free_geom_record(a);
    // b's primitive is whole and no longer shared.
    EXPECT_EQ(shrsrf_is_shared(SPLSRF, b->srf_prim_ptr), 0);
    ASSERT_EQ(xar_count(&b->srf_prim_ptr->splsrf.i_points), 1);
    EXPECT_EQ(b->srf_prim_ptr->splsrf.i_points[0][2], 3.0);
    free_geom_record(b); // the last owner frees it
}

TEST(SrfShare, ReleaseOfASplineSharedTwiceDropsOneShare) {
    srf_prim* p = alloc_surf_prim(SPLSRF);
    p->splsrf.shrsrf_data.ref_cnt = 2;
    release_surface(SPLSRF, p);
    EXPECT_EQ(p->splsrf.shrsrf_data.ref_cnt, 1);
    p->splsrf.shrsrf_data.ref_cnt = 0;
    release_surface(SPLSRF, p);
}

TEST(SrfShare, BlockTypesHaveNoShareSlot) {
    for (int32_t type : BLOCK_TYPES) {
        SCOPED_TRACE(type);
        srf_prim* p = alloc_surf_prim(type);
        // Bytes that would read as a negative count in any slot.
        memset(static_cast<void*>(p), 0xff, srf_prim_size(type));
        EXPECT_EQ(shrsrf_ref_inc(type, p), 0);
        EXPECT_EQ(shrsrf_is_shared(type, p), 0);
        EXPECT_EQ(shrsrf_set_other_id(type, p, 5), 0);
        srf_prim* slot = p;
        EXPECT_EQ(shrsrf_ensure_local_copy(type, &slot), 0);
        EXPECT_EQ(slot, p);
        testing::internal::CaptureStderr();
        release_surface(type, p);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(SrfShare, NegativeCountsAreReportedAndRepairedWhereTheRulesSaySo) {
    srf_prim* p = alloc_surf_prim(COONS);
    struct step {
        const char* routine;
        int32_t before;
        int32_t answer;
        int32_t after;
    };
    const step steps[] = {
        {"shrsrf_ref_inc", -1, 1, 1},   // reset to 0, then one up
        {"shrsrf_is_shared", -3, 0, 0}, // reset, not shared
        {"shrsrf_ref_dec", -1, -2, -2}, // reported, not reset
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.routine);
        p->coons.shrsrf_data.ref_cnt = s.before;
        testing::internal::CaptureStderr();
        const std::string r = s.routine;
        int32_t answer = r == "shrsrf_ref_inc"     ? shrsrf_ref_inc(COONS, p)
                         : r == "shrsrf_is_shared" ? shrsrf_is_shared(COONS, p)
                                                   : shrsrf_ref_dec(COONS, p);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(p->coons.shrsrf_data.ref_cnt, s.after);
        EXPECT_NE(err.find(s.routine), std::string::npos);
        EXPECT_NE(err.find("Shared primitive with negative share counts"), std::string::npos);
    }
    p->coons.shrsrf_data.ref_cnt = 0;
    release_surface(COONS, p);
}

TEST(SrfShare, SharingSwitchedOffIsReportedForASharedPrimitive) {
    EXPECT_EQ(set_srf_prim_sharing(0), 1);
    EXPECT_EQ(srf_sharing_in_effect(nullptr), 0);
    srf_prim* p = alloc_surf_prim(TAB_CYL);
    p->tab_cyl.shrsrf_data.ref_cnt = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(shrsrf_is_shared(TAB_CYL, p), 1);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("Shared primitive when it is turned off!"),
        std::string::npos);
    EXPECT_EQ(set_srf_prim_sharing(1), 0);
    EXPECT_EQ(srf_sharing_in_effect(nullptr), 1);
    p->tab_cyl.shrsrf_data.ref_cnt = 0;
    release_surface(TAB_CYL, p);
}

TEST(SrfShare, EnsureLocalCopyGivesTheHolderItsOwnCurves) {
    srf_prim* shared = alloc_surf_prim(SRF_REV);
    shared->srf_rev.curve = line(1, 0, 1, 2);
    shared->srf_rev.shrsrf_data = {1, 7};
    srf_prim* slot = shared;
    EXPECT_EQ(shrsrf_ensure_local_copy(SRF_REV, &slot), 1);
    ASSERT_NE(slot, shared);
    EXPECT_EQ(shared->srf_rev.shrsrf_data.ref_cnt, 0);
    EXPECT_EQ(shared->srf_rev.shrsrf_data.other_id, -1);
    ASSERT_NE(slot->srf_rev.curve, shared->srf_rev.curve);
    EXPECT_EQ(as_line(slot->srf_rev.curve)->end2[1], 2.0);
    // Unshared now: no further copy.
    srf_prim* again = shared;
    EXPECT_EQ(shrsrf_ensure_local_copy(SRF_REV, &again), 0);
    EXPECT_EQ(again, shared);
    release_surface(SRF_REV, shared);
    release_surface(SRF_REV, slot);
}

// ---- Copies ---------------------------------------------------------------------------------

TEST(SrfCopy, CoonsCopyOwnsCopiesOfItsFourBoundaryCurves) {
    srf_prim* source = coons_square(2.0);
    source->coons.point_matrix[1][1][0] = 2.0;
    source->coons.shrsrf_data = {3, 11};
    srf_prim* copy = nullptr;
    ASSERT_EQ(copy_surface_prim(COONS, source, &copy), K_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->coons.shrsrf_data.ref_cnt, 0);
    EXPECT_EQ(copy->coons.shrsrf_data.other_id, -1);
    EXPECT_EQ(copy->coons.point_matrix[1][1][0], 2.0);
    sec_entity* const src_curves[] = {source->coons.p_le_ent, source->coons.p_ri_ent,
                                      source->coons.p_dn_ent, source->coons.p_up_ent};
    sec_entity* const cpy_curves[] = {copy->coons.p_le_ent, copy->coons.p_ri_ent,
                                      copy->coons.p_dn_ent, copy->coons.p_up_ent};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(cpy_curves[i], nullptr);
        EXPECT_NE(cpy_curves[i], src_curves[i]);
        EXPECT_EQ(as_line(cpy_curves[i])->end1[0], as_line(src_curves[i])->end1[0]);
        EXPECT_EQ(as_line(cpy_curves[i])->end2[1], as_line(src_curves[i])->end2[1]);
    }
    // The right side runs x = 2 from y = 0 to y = 2.
    EXPECT_EQ(as_line(copy->coons.p_ri_ent)->end1[0], 2.0);
    EXPECT_EQ(as_line(copy->coons.p_ri_ent)->end2[1], 2.0);
    source->coons.shrsrf_data.ref_cnt = 0;
    release_surface(COONS, source);
    // The copy outlives its source.
    EXPECT_EQ(as_line(copy->coons.p_up_ent)->end2[0], 2.0);
    release_surface(COONS, copy);
}

TEST(SrfCopy, RuledCopyOwnsCopiesOfBothCurveLists) {
    srf_prim* source = alloc_surf_prim(RULED_SRF);
    source->ruled_srf.height = 4.0;
    sec_entity* a = line(0, 0, 1, 0);
    sec_entity* b = line(1, 0, 1, 1);
    a->next_line_ptr = b;
    b->prev_line_ptr = a;
    source->ruled_srf.curve_1 = a;
    source->ruled_srf.curve_2 = line(0, 5, 1, 5);
    srf_prim* copy = nullptr;
    ASSERT_EQ(copy_surface_prim(RULED_SRF, source, &copy), K_OK);
    EXPECT_EQ(copy->ruled_srf.height, 4.0);
    sec_entity* c1 = copy->ruled_srf.curve_1;
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(c1, a);
    ASSERT_NE(c1->next_line_ptr, nullptr);
    EXPECT_NE(c1->next_line_ptr, b);
    EXPECT_EQ(as_line(c1->next_line_ptr)->end2[1], 1.0);
    ASSERT_NE(copy->ruled_srf.curve_2, nullptr);
    EXPECT_NE(copy->ruled_srf.curve_2, source->ruled_srf.curve_2);
    EXPECT_EQ(as_line(copy->ruled_srf.curve_2)->end1[1], 5.0);
    release_surface(RULED_SRF, source);
    release_surface(RULED_SRF, copy);
}

TEST(SrfCopy, SharedBSplineCopyIsUnsharedWithArraysOfItsOwn) {
    srf_prim* source = alloc_surf_prim(B_SPLSRF);
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    xar_append(&source->b_splsrf.u_params, 8, knots);
    append_xyz(&source->b_splsrf.c_pnts, 1, 2, 3);
    source->b_splsrf.shrsrf_data = {2, 4};
    srf_prim* copy = nullptr;
    ASSERT_EQ(copy_surface_prim(B_SPLSRF, source, &copy), K_OK);
    EXPECT_EQ(copy->b_splsrf.shrsrf_data.ref_cnt, 0);
    EXPECT_EQ(copy->b_splsrf.shrsrf_data.other_id, -1);
    EXPECT_NE(copy->b_splsrf.u_params, source->b_splsrf.u_params);
    ASSERT_EQ(xar_count(&copy->b_splsrf.u_params), 8);
    EXPECT_EQ(copy->b_splsrf.u_params[4], 1.0);
    ASSERT_EQ(xar_count(&copy->b_splsrf.c_pnts), 1);
    EXPECT_EQ(copy->b_splsrf.c_pnts[0][1], 2.0);
    EXPECT_EQ(copy->b_splsrf.weights, nullptr);
    source->b_splsrf.shrsrf_data.ref_cnt = 0;
    release_surface(B_SPLSRF, source);
    release_surface(B_SPLSRF, copy);
}

TEST(SrfCopy, EveryKindCopiesAndReleasesWithoutSharingData) {
    const int32_t kinds[] = {PLANE,      CYLINDER, CONE,       TORUS,      OFFSET_CONE,
                             FILLET_SRF, SPLSRF,   CYL_SPLSRF, SPLSRF2DER, HUGE_B_SPLSRF};
    for (int32_t type : kinds) {
        SCOPED_TRACE(type);
        srf_prim* source = alloc_surf_prim(type);
        if (type == PLANE)
            source->plane.local_sys[3][2] = 9.0;
        if (type == SPLSRF2DER) {
            append_xyz(&source->splsrf2der.u_der2[1], 4, 5, 6);
            source->splsrf2der.der4[2] = static_cast<double*>(getmem(3 * sizeof(double)));
            source->splsrf2der.der4[2][0] = 8.0;
        }
        srf_prim* copy = nullptr;
        testing::internal::CaptureStderr(); // spline copies may be refused by their family
        const int status = copy_surface_prim(type, source, &copy);
        testing::internal::GetCapturedStderr();
        if (status == K_OK) {
            ASSERT_NE(copy, nullptr);
            if (type == PLANE) {
                EXPECT_EQ(copy->plane.local_sys[3][2], 9.0);
            }
            if (type == SPLSRF2DER) {
                EXPECT_NE(copy->splsrf2der.u_der2[1], source->splsrf2der.u_der2[1]);
                EXPECT_EQ(copy->splsrf2der.u_der2[1][0][2], 6.0);
                EXPECT_NE(copy->splsrf2der.der4[2], source->splsrf2der.der4[2]);
                EXPECT_EQ(copy->splsrf2der.der4[2][0], 8.0);
            }
            release_surface(type, copy);
        } else {
            EXPECT_EQ(copy, nullptr);
        }
        release_surface(type, source);
    }
}

TEST(SrfCopy, PlainCopyResetsTheShareSlot) {
    srf_prim* source = alloc_surf_prim(CYLINDER);
    source->cylinder.radius = 2.5;
    srf_prim* target = alloc_surf_prim(CYLINDER);
    EXPECT_EQ(copy_srf_prim_plain(CYLINDER, source, target), K_OK);
    EXPECT_EQ(target->cylinder.radius, 2.5);
    EXPECT_EQ(copy_srf_prim_plain(CYLINDER, nullptr, target), K_INVALID_INPUT);
    EXPECT_EQ(copy_srf_prim_plain(35, source, target), K_INVALID_INPUT);
    release_surface(CYLINDER, source);
    release_surface(CYLINDER, target);
}

// ---- Replacement ----------------------------------------------------------------------------

TEST(SrfReplace, SameTypeUnsharedKeepsTheOldAddressWithTheNewContents) {
    srf_prim* old_prim = coons_square(1.0);
    old_prim->coons.shrsrf_data.other_id = 6;
    srf_prim* new_prim = coons_square(3.0);
    sec_entity* new_right = new_prim->coons.p_ri_ent;
    srf_prim* slot = old_prim;
    EXPECT_EQ(replace_srf_prim(COONS, COONS, new_prim, &slot), 1);
    EXPECT_EQ(slot, old_prim);
    EXPECT_EQ(slot->coons.p_ri_ent, new_right);
    EXPECT_EQ(as_line(slot->coons.p_ri_ent)->end1[0], 3.0);
    release_surface(COONS, slot); // the new block was freed, the old curves too
}

TEST(SrfReplace, OtherTypeOrSharedOldPrimitiveTakesTheNewBlock) {
    srf_prim* old_prim = coons_square(1.0);
    srf_prim* slot = old_prim;
    srf_prim* plane = alloc_surf_prim(PLANE);
    EXPECT_EQ(replace_srf_prim(COONS, PLANE, plane, &slot), 1);
    EXPECT_EQ(slot, plane); // the COONS block and its curves were released as COONS
    release_surface(PLANE, slot);

    srf_prim* shared = alloc_surf_prim(SPLSRF);
    shared->splsrf.shrsrf_data.ref_cnt = 1;
    srf_prim* other_holder = shared;
    srf_prim* fresh = alloc_surf_prim(SPLSRF);
    EXPECT_EQ(replace_srf_prim(SPLSRF, SPLSRF, fresh, &other_holder), 1);
    EXPECT_EQ(other_holder, fresh);
    EXPECT_EQ(shared->splsrf.shrsrf_data.ref_cnt, 0); // one share dropped, still there
    release_surface(SPLSRF, shared);
    release_surface(SPLSRF, fresh);
}

// ---- Surfaces between parts -----------------------------------------------------------------

class PartGeom : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    void SetUp() override {
        previous = get_cur_part();
        part = alloc_part_model();
        // Key 0 names no record a history can list.
        dbkey_add_default(part, nullptr);
        set_cur_part(part);
    }
    void TearDown() override {
        set_cur_part(previous);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_g_model(part);
    }
    geom_record* add_geom(sld_part* in, int32_t type, srf_prim* prim) {
        geom_record* geom = alloc_geom();
        geom->model_ptr = in;
        geom->geom_type = type;
        geom->srf_prim_ptr = prim;
        geom->geom_id = dbkey_add_default(in, geom);
        return geom;
    }
};

TEST_F(PartGeom, CopyWithinAPartRemembersTheSourceAndBetweenPartsDoesNot) {
    geom_record* source = add_geom(part, TAB_CYL, alloc_surf_prim(TAB_CYL));
    source->srf_prim_ptr->tab_cyl.curve = line(0, 0, 1, 1);
    geom_record* same = add_geom(part, PLANE, alloc_surf_prim(PLANE));
    ASSERT_EQ(copy_geom_data(source, same), K_OK);
    EXPECT_EQ(same->geom_type, TAB_CYL);
    ASSERT_NE(same->srf_prim_ptr, source->srf_prim_ptr);
    EXPECT_EQ(shrsrf_get_other_id(TAB_CYL, same->srf_prim_ptr), source->geom_id);
    EXPECT_NE(same->srf_prim_ptr->tab_cyl.curve, source->srf_prim_ptr->tab_cyl.curve);

    sld_part* other = alloc_part_model();
    geom_record* elsewhere = alloc_geom();
    elsewhere->model_ptr = other;
    ASSERT_EQ(copy_geom_data(source, elsewhere), K_OK);
    EXPECT_EQ(shrsrf_get_other_id(TAB_CYL, elsewhere->srf_prim_ptr), -1);
    free_geom_record(elsewhere);
    free_g_model(other);

    EXPECT_EQ(copy_geom_data(nullptr, same), K_INVALID_INPUT);
    release_geom(source);
    release_geom(same);
}

TEST_F(PartGeom, SavedSourceIdIsKeptOnlyWhileTheSourceHoldsThePrimitive) {
    srf_prim* prim = alloc_surf_prim(SPLSRF);
    geom_record* source = add_geom(part, SPLSRF, prim);
    geom_record* sharer = add_geom(part, SPLSRF, prim);
    shrsrf_ref_inc(SPLSRF, prim);
    shrsrf_set_other_id(SPLSRF, prim, source->geom_id);
    EXPECT_EQ(shrsrf_prewrite_get_save_other_id(SPLSRF, prim), source->geom_id);

    EXPECT_EQ(set_save_srf_other_ids(0), 1);
    EXPECT_EQ(shrsrf_prewrite_get_save_other_id(SPLSRF, prim), -1);
    set_save_srf_other_ids(1);

    // The source now stands on another primitive: the stored id would lie.
    source->srf_prim_ptr = alloc_surf_prim(SPLSRF);
    testing::internal::CaptureStderr();
    EXPECT_EQ(shrsrf_prewrite_get_save_other_id(SPLSRF, prim), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Incorrect original geom id"),
              std::string::npos);
    EXPECT_EQ(shrsrf_get_other_id(SPLSRF, prim), -1);
    shrsrf_ref_dec(SPLSRF, prim);
    release_geom(source);
    release_geom(sharer);
}

TEST_F(PartGeom, RelinkAfterReadingSharesTheSourcePrimitive) {
    srf_prim* source_prim = alloc_surf_prim(SRF_REV);
    source_prim->srf_rev.curve = line(2, 0, 2, 1);
    geom_record* source = add_geom(part, SRF_REV, source_prim);
    // A primitive as read: its own (stale) data and the source's id.
    srf_prim* read = alloc_surf_prim(SRF_REV);
    read->srf_rev.curve = line(0, 0, 0, 1);
    read->srf_rev.shrsrf_data.other_id = source->geom_id;
    geom_record* reader = add_geom(part, SRF_REV, read);
    EXPECT_EQ(shrsrf_relink(part, SRF_REV, &reader->srf_prim_ptr), K_OK);
    EXPECT_EQ(reader->srf_prim_ptr, source_prim);
    EXPECT_EQ(source_prim->srf_rev.shrsrf_data.ref_cnt, 1);

    // A source id naming no surface: reported, the primitive dropped.
    srf_prim* orphan = alloc_surf_prim(SRF_REV);
    orphan->srf_rev.shrsrf_data.other_id = 999;
    testing::internal::CaptureStderr();
    EXPECT_EQ(shrsrf_relink(part, SRF_REV, &orphan), K_OK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Can not share surface primitive with geom id 999"),
              std::string::npos);
    EXPECT_EQ(orphan, nullptr);
    EXPECT_EQ(shrsrf_relink(part, SRF_REV, nullptr), K_INVALID_INPUT);
    release_geom(reader);
    release_geom(source);
}

TEST_F(PartGeom, FreeingASurfaceFreesBothContoursAndClearsTheKey) {
    geom_record* geom = add_geom(part, PLANE, alloc_surf_prim(PLANE));
    add_srf_contour(geom, nullptr);
    add_srf_contour(geom, nullptr);
    const int32_t id = geom->geom_id;
    ASSERT_EQ(dbkey_get(part, id), geom);
    release_geom(geom);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
}

// ---- Features and parts ---------------------------------------------------------------------

namespace {

td_feature_record* new_feature(sld_part* part) {
    auto* feature = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    feature->t_feature = FEAT_KIND_FEATURE;
    feature->feat_type_ptr = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    feature->id = dbkey_add_default(part, feature);
    alloc_fid_tab(&feature->idtab_ptr, 1);
    return feature;
}

} // namespace

class FeatGeom : public PartGeom {
protected:
    struct made {
        td_feature_record* feature;
        std::vector<int32_t> ids;
    };
    // A feature with a shared-primitive pair of surfaces, a backup surface, an edge between them
    // and a quilt, all registered and listed in its id table.
    made add_feature_with_geometry() {
        made m{new_feature(part), {}};
        fid_tab* t = m.feature->idtab_ptr;
        srf_prim* shared = alloc_surf_prim(COONS);
        shared->coons.p_le_ent = line(0, 0, 0, 1);
        geom_record* a = add_geom(part, COONS, shared);
        geom_record* b = add_geom(part, COONS, shared);
        shrsrf_ref_inc(COONS, shared);
        add_srf_contour(a, nullptr);
        a->topol_ref_data = static_cast<topol_ref_rec*>(getmem(sizeof(topol_ref_rec)));
        a->topol_ref_data->parent_feats = static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 2));
        geom_record* backup = add_geom(part, B_SPLSRF, alloc_surf_prim(B_SPLSRF));
        edge_record* edge = alloc_edge();
        edge->crv_id = dbkey_add_default(part, edge);
        edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(2, 4 * sizeof(double), 4));
        auto* quilt = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
        quilt->data_type = DB_TYPE_QUILT;
        quilt->quilt_id = dbkey_add_default(part, quilt);
        store_test::add_history(t, IDHIST_SURF, a->geom_id, {100, 1, 0});
        store_test::add_history(t, IDHIST_SURF, b->geom_id, {SRF_HIST_COPY, a->geom_id, 0});
        store_test::add_history(t, IDHIST_SURF, backup->geom_id, {SRF_HIST_BACKUP, 0, 0});
        store_test::add_history(t, IDHIST_EDGE, edge->crv_id, {100, a->geom_id, b->geom_id, 0, 0});
        store_test::add_history(t, IDHIST_MISC, quilt->quilt_id, {0, 0, 0, 501});
        m.ids = {a->geom_id, b->geom_id, backup->geom_id, edge->crv_id, quilt->quilt_id};
        return m;
    }
    void chain(td_feature_record* feature) {
        (part->last_feat_ptr ? part->last_feat_ptr->next_feat_ptr : part->first_feat_ptr) = feature;
        part->last_feat_ptr = feature;
    }
};

TEST_F(FeatGeom, VisitSkipsImportAndBackupHistoriesUnlessAsked) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    struct seen {
        std::vector<std::pair<int32_t, int32_t>> ids; // (object type, id)
    } plain, all;
    auto collect = [](sld_part*, fid_tab*, void* record, int32_t type, int32_t id, void* data) {
        EXPECT_NE(record, nullptr);
        static_cast<seen*>(data)->ids.push_back({type, id});
        return 0;
    };
    fid_tab* t = m.feature->idtab_ptr;
    EXPECT_EQ(visit_fid_tab_objs(part, t, 0, collect, &plain), 0);
    EXPECT_EQ(visit_fid_tab_objs(part, t, FID_VISIT_IMPORTS, collect, &all), 0);
    const std::vector<std::pair<int32_t, int32_t>> expect_plain = {
        {5, m.ids[0]}, {5, m.ids[1]}, {6, m.ids[3]}, {57, m.ids[4]}};
    EXPECT_EQ(plain.ids, expect_plain);
    EXPECT_EQ(all.ids.size(), 5u);

    // A non-zero answer ends the walk and is handed back.
    int calls = 0;
    auto stop = [](sld_part*, fid_tab*, void*, int32_t, int32_t, void* data) {
        ++*static_cast<int*>(data);
        return 42;
    };
    EXPECT_EQ(visit_fid_tab_objs(part, t, 0, stop, &calls), 42);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(visit_fid_tab_objs(part, nullptr, 0, stop, &calls), K_INVALID_INPUT);
    EXPECT_EQ(visit_fid_tab_objs(part, t, 0, nullptr, nullptr), K_INVALID_INPUT);
}

// The import feature's own edge types count as imported geometry; the general types they map to,
// and types of that range that no import row uses, do not.
TEST_F(FeatGeom, ImportFeatureEdgeTypesArePassedOverLikeOtherImports) {
    td_feature_record* feature = new_feature(part);
    chain(feature);
    fid_tab* t = feature->idtab_ptr;
    std::vector<int32_t> ids;
    // 292 and 333 are import types, 290 and 355 the general types of two rows, 400 in no row.
    for (int32_t hist : {292, 290, 333, 355, 400}) {
        edge_record* edge = alloc_edge();
        edge->crv_id = dbkey_add_default(part, edge);
        store_test::add_history(t, IDHIST_EDGE, edge->crv_id, {hist, 0, 0, 0, 0});
        ids.push_back(edge->crv_id);
    }
    std::vector<int32_t> plain, all;
    auto collect = [](sld_part*, fid_tab*, void*, int32_t, int32_t id, void* data) {
        static_cast<std::vector<int32_t>*>(data)->push_back(id);
        return 0;
    };
    EXPECT_EQ(visit_fid_tab_objs(part, t, 0, collect, &plain), 0);
    EXPECT_EQ(visit_fid_tab_objs(part, t, FID_VISIT_IMPORTS, collect, &all), 0);
    EXPECT_EQ(plain, (std::vector<int32_t>{ids[1], ids[3], ids[4]}));
    EXPECT_EQ(all, ids);
}

TEST_F(FeatGeom, FeatureCleanupReleasesItsRecordsAndLeavesOtherFeaturesAlone) {
    made gone = add_feature_with_geometry();
    made kept = add_feature_with_geometry();
    chain(kept.feature);
    const int32_t feat_id = gone.feature->id;
    td_feature_record* slot = gone.feature;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_OK);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(dbkey_get(part, feat_id), nullptr);
    for (int32_t id : gone.ids)
        EXPECT_EQ(dbkey_get(part, id), nullptr) << id;
    for (int32_t id : kept.ids)
        EXPECT_NE(dbkey_get(part, id), nullptr) << id;
    EXPECT_EQ(get_cur_part(), part); // restored
    // The rest goes with the part (TearDown): nothing may be left behind.
}

// What the foreign release saw of the primitive it was handed.
struct frgn_release_seen {
    int calls = 0;
    double frame[4][3] = {};
    uint8_t owner_flag = 0xff;
};
frgn_release_seen g_frgn_seen;

int record_frgn_release(srf_prim* prim) {
    ++g_frgn_seen.calls;
    std::memcpy(g_frgn_seen.frame, prim->frgn_srf.local_sys, sizeof g_frgn_seen.frame);
    g_frgn_seen.owner_flag = prim->frgn_srf.owner_flag;
    rlsmem(prim);
    return 1;
}

// A foreign surface under an import history goes with the feature: its owner flag is cleared
// before the release sees it, and its frame reaches the release as it was (every byte: the first
// component's low byte is not a flag).
TEST_F(FeatGeom, CleanupClearsTheForeignOwnerFlagAndLeavesItsFrame) {
    made m = add_feature_with_geometry();
    const double frame[4][3] = {{1.0 / 3, 2.0 / 3, 2.0 / 3},
                                {2.0 / 3, 1.0 / 3, -2.0 / 3},
                                {-2.0 / 3, 2.0 / 3, -1.0 / 3},
                                {1.25, -7.5, 3.0 / 7}};
    srf_prim* prim = alloc_surf_prim(FRGNSRF);
    std::memcpy(prim->frgn_srf.local_sys, frame, sizeof frame);
    prim->frgn_srf.owner_flag = 1;
    geom_record* imported = add_geom(part, FRGNSRF, prim);
    const int32_t id = imported->geom_id;
    store_test::add_history(m.feature->idtab_ptr, IDHIST_SURF, id, {212, 0, 0});
    ASSERT_NE(tal_bind("release_frgnsrf_prim", reinterpret_cast<tal_func>(&record_frgn_release)),
              0);
    td_feature_record* slot = m.feature;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_OK);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
    ASSERT_EQ(g_frgn_seen.calls, 1);
    EXPECT_EQ(g_frgn_seen.owner_flag, 0);
    EXPECT_EQ(std::memcmp(g_frgn_seen.frame, frame, sizeof frame), 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(g_frgn_seen.frame[i][j], frame[i][j]) << i << " " << j;
}

TEST_F(FeatGeom, LogicalObjectsOfTheTableAreVisitedByTheirTypeAndReleasedOutOfTheChain) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    // Logical-object types 700 to 705 are visited as object types 625, 626, 913, 914, 916, 915.
    const int32_t lo_types[] = {700, 701, 702, 703, 704, 705};
    const int32_t obj_types[] = {625, 626, 913, 914, 916, 915};
    std::vector<int32_t> lo_ids;
    auto* outsider = static_cast<logical_object*>(getmem(sizeof(logical_object)));
    outsider->db_type = DB_TYPE_LOGICAL_OBJECT;
    part->first_lo_ptr = outsider; // another feature's object, in front of the chain
    logical_object* tail = outsider;
    for (int32_t lo_type : lo_types) {
        auto* lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
        lo->db_type = DB_TYPE_LOGICAL_OBJECT;
        lo->lo_type = lo_type;
        lo->parent_arr = static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 2));
        lo->children = static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 2));
        lo->object_data = static_cast<lo_element*>(xar_alloc(3, sizeof(lo_element), 2));
        lo->lo_id = dbkey_add_default(part, lo);
        tail->next_lo_ptr = lo;
        tail = lo;
        store_test::add_history(m.feature->idtab_ptr, IDHIST_LO, lo->lo_id, {0, 0, 0, 0, lo_type});
        lo_ids.push_back(lo->lo_id);
    }
    std::vector<int32_t> seen;
    auto collect = [](sld_part*, fid_tab*, void*, int32_t type, int32_t, void* data) {
        if (type != 5 && type != 6 && type != 57)
            static_cast<std::vector<int32_t>*>(data)->push_back(type);
        return 0;
    };
    visit_fid_tab_objs(part, m.feature->idtab_ptr, 0, collect, &seen);
    EXPECT_EQ(seen, std::vector<int32_t>(std::begin(obj_types), std::end(obj_types)));

    EXPECT_EQ(release_fid_tab_objs(part, m.feature->idtab_ptr), K_OK);
    for (int32_t id : lo_ids)
        EXPECT_EQ(dbkey_get(part, id), nullptr) << id;
    EXPECT_EQ(part->first_lo_ptr, outsider);
    EXPECT_EQ(outsider->next_lo_ptr, nullptr);
    part->first_lo_ptr = nullptr;
    rlsmem(outsider);
}

TEST_F(FeatGeom, CleanupReleasesTheFeaturesSectionEntitiesAndTheirKeys) {
    made m = add_feature_with_geometry();
    sec_entity* first = line(0, 0, 1, 0);
    sec_entity* second = line(1, 0, 1, 1);
    first->next_line_ptr = second;
    second->prev_line_ptr = first;
    first->id = dbkey_add_default(part, first);
    second->id = 5000; // beyond the key table: no key to clear
    m.feature->entity = first;
    const int32_t id = first->id;
    td_feature_record* slot = m.feature;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_OK);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
    // Both entities are freed: the sanitizer build reports them otherwise.
}

TEST_F(FeatGeom, AnnotationElementsAndToolMotionsOfTheTableAreReleasedWithTheirKeys) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    ae_obj* element = alloc_ae_obj();
    element->gen_info.Children_Ids = static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 2));
    const int32_t element_id = dbkey_add_default(part, element);
    ae_obj_id_set(element, element_id);
    ASSERT_EQ(insert_model_annot_elem(part, element), K_OK);
    tool_motion* motion = alloc_tool_motion(3, m.feature->id);
    motion->id = dbkey_add_default(part, motion);
    const int32_t motion_id = motion->id;
    store_test::add_history(m.feature->idtab_ptr, IDHIST_MISC, element_id, {0, 0, 0, 504});
    store_test::add_history(m.feature->idtab_ptr, IDHIST_MISC, motion_id, {0, 0, 0, 505});
    EXPECT_EQ(release_fid_tab_objs(part, m.feature->idtab_ptr), K_OK);
    EXPECT_EQ(dbkey_get(part, element_id), nullptr);
    EXPECT_EQ(dbkey_get(part, motion_id), nullptr);
    EXPECT_EQ(find_model_annot_elem(part, element_id, nullptr), -1);
}

TEST_F(FeatGeom, FreeingAPartReleasesFeaturesWithAllTheirGeometry) {
    for (int i = 0; i < 3; ++i)
        chain(add_feature_with_geometry().feature);
    // The part is freed in TearDown while not current, and again here with a fresh one that is:
    // the sanitizer build reports anything left.
    sld_part* second = alloc_part_model();
    std::swap(part, second);
    set_cur_part(part);
    dbkey_add_default(part, nullptr);
    chain(add_feature_with_geometry().feature);
    free_g_model(part);
    EXPECT_NE(get_cur_part(), part);
    part = second;
}

TEST_F(FeatGeom, BadInputStatuses) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(g_model_feat_cleanup(part, nullptr), K_INVALID_INPUT);
    td_feature_record* none = nullptr;
    EXPECT_EQ(g_model_feat_cleanup(part, &none), K_INVALID_INPUT);
    td_feature_record not_feature{};
    not_feature.t_feature = 18;
    td_feature_record* slot = &not_feature;
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_INVALID_INPUT);
    not_feature.t_feature = FEAT_KIND_FEATURE; // without its type data
    EXPECT_EQ(g_model_feat_cleanup(part, &slot), K_INVALID_INPUT);
    EXPECT_EQ(slot, &not_feature);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid input"), std::string::npos);
    EXPECT_EQ(release_fid_tab_objs(nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(shrsrf_reset_other_ids(nullptr), K_INVALID_INPUT);
    srf_prim* out = nullptr;
    EXPECT_EQ(copy_surface_prim(PLANE, nullptr, &out), K_INVALID_INPUT);
    EXPECT_EQ(copy_surface_prim(PLANE, nullptr, nullptr), K_INVALID_INPUT);
    release_surface(COONS, nullptr);
    free_geom_record(nullptr);
    release_quilt(nullptr);
}

TEST_F(FeatGeom, ResetOtherIdsClearsTheSourcesOfListedSurfaces) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    auto* b = static_cast<geom_record*>(dbkey_get(part, m.ids[1]));
    shrsrf_set_other_id(COONS, b->srf_prim_ptr, m.ids[0]);
    EXPECT_EQ(shrsrf_reset_other_ids(part), K_OK);
    EXPECT_EQ(shrsrf_get_other_id(COONS, b->srf_prim_ptr), -1);
}

// ---- Section name ---------------------------------------------------------------------------

TEST(FeatSectName, DefaultNameReleasesAndLongNamesAreRefused) {
    td_feature_record feature{};
    feature.t_feature = FEAT_KIND_FEATURE;
    EXPECT_EQ(std::u16string(feat_get_sectname(&feature)), u"no_name");
    EXPECT_EQ(feat_set_sectname(&feature, u"SKETCH_1"), K_OK);
    EXPECT_EQ(std::u16string(feat_get_sectname(&feature)), u"SKETCH_1");
    const std::u16string at_limit(32, u'x');
    EXPECT_EQ(feat_set_sectname(&feature, at_limit.c_str()), K_NAME_TOO_LONG);
    const std::u16string below(31, u'y');
    EXPECT_EQ(feat_set_sectname(&feature, below.c_str()), K_OK);
    EXPECT_EQ(std::u16string(feat_get_sectname(&feature)), below);
    EXPECT_EQ(feat_set_sectname(&feature, u"no_name"), K_OK);
    EXPECT_EQ(feature.sect_name, nullptr);
    EXPECT_EQ(std::u16string(feat_get_sectname(&feature)), u"no_name");
    td_feature_record other{};
    other.t_feature = 18;
    EXPECT_EQ(feat_set_sectname(&other, u"A"), K_INVALID_INPUT);
    EXPECT_EQ(feat_set_sectname(nullptr, u"A"), K_INVALID_INPUT);
}

// ---- Spline arrays and fillet data ----------------------------------------------------------

TEST(SrfArrays, ResizeGivesTheCountsOfTheGrid) {
    srf_prim* s = alloc_surf_prim(SPLSRF);
    EXPECT_EQ(resize_splsrf(s, 3, 4), K_OK);
    EXPECT_EQ(xar_count(&s->splsrf.u_params), 3);
    EXPECT_EQ(xar_count(&s->splsrf.v_params), 4);
    EXPECT_EQ(xar_count(&s->splsrf.i_points), 12);
    EXPECT_EQ(xar_count(&s->splsrf.uv_deriv), 12);
    EXPECT_EQ(resize_splsrf(s, -1, 2), K_INVALID_INPUT);
    release_surface(SPLSRF, s);

    // Bicubic over 2 x 5 spans: knots 2 + 6 and 5 + 6, control net (3 + 1) x (3 + 4).
    srf_prim* b = alloc_surf_prim(B_SPLSRF);
    b->b_splsrf.weights = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    EXPECT_EQ(resize_b_splsrf(b, 2, 5), K_OK);
    EXPECT_EQ(xar_count(&b->b_splsrf.u_params), 8);
    EXPECT_EQ(xar_count(&b->b_splsrf.v_params), 11);
    EXPECT_EQ(xar_count(&b->b_splsrf.c_pnts), 28);
    EXPECT_EQ(xar_count(&b->b_splsrf.weights), 28);
    EXPECT_EQ(resize_b_splsrf(b, 0, 5), K_INVALID_INPUT);
    release_surface(B_SPLSRF, b);
}

TEST(SrfArrays, CurvatureBoundaryOfASplineWithSecondDerivatives) {
    srf_prim* s = alloc_surf_prim(SPLSRF2DER);
    const double params[] = {0.0, 0.5, 1.0};
    xar_append(&s->splsrf2der.v_params, 3, params);
    auto* points = static_cast<double(*)[3]>(xar_alloc(0, 3 * sizeof(double), 4));
    for (int i = 0; i < 3; ++i)
        append_xyz(&points, i, 10.0 * i, 0);
    const double ends[2][3] = {{1, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(set_splsrf2der_boundary(s, 1, 1, points, ends), K_OK);
    EXPECT_EQ(s->splsrf2der.crvt_cond[1], 2);
    ASSERT_EQ(xar_count(&s->splsrf2der.v_der2[1]), 3);
    EXPECT_EQ(s->splsrf2der.v_der2[1][2][1], 20.0);
    ASSERT_EQ(xar_count(&s->splsrf2der.vvu[1]), 3);
    EXPECT_EQ(s->splsrf2der.vvu[1][0][0], 1.0);
    EXPECT_EQ(s->splsrf2der.vvu[1][2][2], 1.0);
    EXPECT_EQ(s->splsrf2der.vvu[1][1][0], 0.0);
    // The u direction has no parameters: the counts differ.
    EXPECT_EQ(set_splsrf2der_boundary(s, 0, 0, points, nullptr), K_COUNT_MISMATCH);
    EXPECT_EQ(s->splsrf2der.crvt_cond[0], 0);
    EXPECT_EQ(set_splsrf2der_boundary(s, 0, 0, nullptr, nullptr), K_OK);
    EXPECT_EQ(set_splsrf2der_boundary(s, 2, 0, points, nullptr), K_INVALID_INPUT);
    xar_free(&points);
    release_surface(SPLSRF2DER, s);
}

TEST(SrfArrays, FilletFlagAndRangeOnlyOnFilletSurfaces) {
    geom_record* fillet = alloc_geom();
    fillet->geom_type = FILLET_SRF;
    fillet->srf_prim_ptr = alloc_surf_prim(FILLET_SRF);
    EXPECT_EQ(get_fillet_srf_flag(fillet), 0);
    set_fillet_srf_flag(fillet, 3);
    set_fillet_srf_range(fillet, 0.25, 0.75);
    EXPECT_EQ(get_fillet_srf_flag(fillet), 3);
    EXPECT_EQ(fillet->srf_prim_ptr->fillet_srf.par_v_0, 0.25);
    EXPECT_EQ(fillet->srf_prim_ptr->fillet_srf.par_v_1, 0.75);
    geom_record* plane = alloc_geom();
    plane->geom_type = PLANE;
    plane->srf_prim_ptr = alloc_surf_prim(PLANE);
    EXPECT_EQ(get_fillet_srf_flag(plane), 1);
    set_fillet_srf_flag(plane, 3); // no effect, and no write into the plane's block
    EXPECT_EQ(get_fillet_srf_flag(nullptr), 1);
    free_geom_record(fillet);
    free_geom_record(plane);
}

TEST_F(FeatGeom, CollectedIdsAreTheVisitedOnesSortedOnce) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    int32_t* ids = nullptr;
    EXPECT_EQ(collect_fid_tab_ids(part, m.feature, 0, &ids), 4);
    ASSERT_EQ(xar_count(&ids), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(ids[i - 1], ids[i]);
    EXPECT_EQ(collect_fid_tab_ids(part, m.feature, FID_VISIT_IMPORTS, &ids), 5);
    xar_free(&ids);
    EXPECT_EQ(collect_fid_tab_ids(part, m.feature, 0, nullptr), 0);
}

TEST_F(FeatGeom, BreakingAShareGivesTheSurfaceItsOwnPrimitive) {
    made m = add_feature_with_geometry();
    chain(m.feature);
    auto* a = static_cast<geom_record*>(dbkey_get(part, m.ids[0]));
    auto* b = static_cast<geom_record*>(dbkey_get(part, m.ids[1]));
    ASSERT_EQ(a->srf_prim_ptr, b->srf_prim_ptr);
    EXPECT_EQ(save_shared_srf_ids(b), 1);
    EXPECT_NE(a->srf_prim_ptr, b->srf_prim_ptr);
    EXPECT_EQ(shrsrf_is_shared(COONS, a->srf_prim_ptr), 0);
    EXPECT_NE(b->srf_prim_ptr->coons.p_le_ent, a->srf_prim_ptr->coons.p_le_ent);
    EXPECT_EQ(save_shared_srf_ids(b), 0); // nothing shared any more
    EXPECT_EQ(save_shared_srf_ids(nullptr), 0);
}

TEST_F(FeatGeom, ListedSectionEntitiesAreReleasedAndDetachedOnesLeaveTheirChain) {
    td_feature_record* feature = new_feature(part);
    chain(feature);
    fid_tab* t = feature->idtab_ptr;
    sec_entity* loose = line(0, 0, 1, 0);
    const int32_t loose_id = loose->id = dbkey_add_default(part, loose);
    store_test::add_history(t, IDHIST_MISC, loose_id, {533, 0, 0, 500});
    // A chain of two; the second is detached by its history and must leave the first whole.
    sec_entity* head = line(0, 0, 0, 1);
    sec_entity* tail = line(0, 1, 1, 1);
    head->next_line_ptr = tail;
    tail->prev_line_ptr = head;
    tail->id = dbkey_add_default(part, tail);
    store_test::add_history(t, IDHIST_MISC, tail->id, {567, 0, 0, 500});
    testing::internal::CaptureStderr();
    EXPECT_EQ(release_fid_tab_objs(part, t), K_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Invalid object type"), std::string::npos) << err;
    EXPECT_EQ(dbkey_get(part, loose_id), nullptr); // freed: the sanitizer checks the rest
    EXPECT_EQ(head->next_line_ptr, nullptr);
    release_sec_entity(head);
}

TEST_F(PartGeom, ReleasedQuiltLeavesThePartsQuiltList) {
    // Three quilts listed a -> b -> c; releasing the middle one, then the head, must leave a list
    // that never reaches a freed record, and their keys cleared.
    quilt_record* q[3];
    for (auto*& one : q) {
        one = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
        one->data_type = DB_TYPE_QUILT;
        one->quilt_id = dbkey_add_default(part, one);
    }
    part->first_quilt_ptr = q[0];
    q[0]->next_quilt_ptr = q[1];
    q[1]->next_quilt_ptr = q[2];
    const int32_t id1 = q[1]->quilt_id, id0 = q[0]->quilt_id;
    release_quilt(q[1]);
    ASSERT_EQ(part->first_quilt_ptr, q[0]);
    EXPECT_EQ(q[0]->next_quilt_ptr, q[2]);
    EXPECT_EQ(dbkey_get(part, id1), nullptr);
    release_quilt(q[0]);
    EXPECT_EQ(part->first_quilt_ptr, q[2]);
    EXPECT_EQ(dbkey_get(part, id0), nullptr);
    release_quilt(q[2]);
    EXPECT_EQ(part->first_quilt_ptr, nullptr);
}

namespace {

// The six arrays of a SPLSRF, in the order the primitive holds them.
std::vector<void*> hermite_arrays(srf_prim* p) {
    prim_splsrf* s = &p->splsrf;
    return {s->i_points, s->u_tangts, s->v_tangts, s->uv_deriv, s->u_params, s->v_params};
}

// Fills a SPLSRF of 2 x 1 with known values: point k has every coordinate 10 * array + k.
void fill_hermite(srf_prim* p, double base) {
    ASSERT_EQ(resize_splsrf(p, 2, 1), K_OK);
    prim_splsrf* s = &p->splsrf;
    double(*points[4])[3] = {s->i_points, s->u_tangts, s->v_tangts, s->uv_deriv};
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                points[a][k][c] = base + 10.0 * a + k;
    s->u_params[0] = base + 0.0;
    s->u_params[1] = base + 1.0;
    s->v_params[0] = base + 0.5;
}

} // namespace

TEST(SrfArrays, NewSplineArraysAreEmptyAndOfTheirDegrees) {
    srf_prim block{};
    block.splsrf.tan_cond[0] = 7;
    block.splsrf.tan_cond[1] = 8;
    ASSERT_EQ(alloc_splsrf(&block), K_OK);
    EXPECT_EQ(block.splsrf.tan_cond[0], 0);
    EXPECT_EQ(block.splsrf.tan_cond[1], 0);
    for (void* a : hermite_arrays(&block)) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(xar_count(&a), 0);
    }
    int32_t size = 0, count = -1, room = 0, growth = 0;
    ASSERT_EQ(xar_params(&block.splsrf.i_points, &size, &count, &room, &growth), 0);
    EXPECT_EQ(size, int32_t(3 * sizeof(double)));
    ASSERT_EQ(xar_params(&block.splsrf.v_params, &size, &count, &room, &growth), 0);
    EXPECT_EQ(size, int32_t(sizeof(double)));
    for (void* a : hermite_arrays(&block))
        xar_free(&a);

    srf_prim b{};
    ASSERT_EQ(alloc_b_splsrf(&b), K_OK);
    EXPECT_EQ(b.b_splsrf.degree[0], 3);
    EXPECT_EQ(b.b_splsrf.degree[1], 3);
    EXPECT_EQ(b.b_splsrf.weights, nullptr);
    ASSERT_NE(b.b_splsrf.u_params, nullptr);
    ASSERT_NE(b.b_splsrf.v_params, nullptr);
    ASSERT_NE(b.b_splsrf.c_pnts, nullptr);
    EXPECT_EQ(xar_count(&b.b_splsrf.c_pnts), 0);
    xar_free(&b.b_splsrf.u_params);
    xar_free(&b.b_splsrf.v_params);
    xar_free(&b.b_splsrf.c_pnts);

    EXPECT_EQ(alloc_splsrf(nullptr), K_INVALID_INPUT);
    EXPECT_EQ(alloc_b_splsrf(nullptr), K_INVALID_INPUT);
}

TEST(SrfArrays, DuplicatedArraysAreTheBlocksOwn) {
    srf_prim* source = alloc_surf_prim(SPLSRF);
    fill_hermite(source, 100.0);
    srf_prim copy{};
    copy.splsrf = source->splsrf; // a byte copy of the block shares every array
    ASSERT_EQ(dup_splsrf(&copy), K_OK);
    const std::vector<void*> mine = hermite_arrays(&copy), theirs = hermite_arrays(source);
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_NE(mine[i], theirs[i]) << i;
    // Same contents; a change of the copy leaves the source as it was.
    EXPECT_EQ(xar_count(&copy.splsrf.i_points), 2);
    EXPECT_EQ(copy.splsrf.uv_deriv[1][2], 131.0);
    EXPECT_EQ(copy.splsrf.v_params[0], 100.5);
    copy.splsrf.uv_deriv[1][2] = -1.0;
    EXPECT_EQ(source->splsrf.uv_deriv[1][2], 131.0);
    for (void* a : mine)
        xar_free(&a);
    release_surface(SPLSRF, source);

    srf_prim* b = alloc_surf_prim(B_SPLSRF);
    ASSERT_EQ(resize_b_splsrf(b, 2, 2), K_OK); // knots 8 x 8, a net of 4 x 4
    b->b_splsrf.c_pnts[15][1] = 2.5;
    b->b_splsrf.u_params[7] = 1.0;
    srf_prim bcopy{};
    bcopy.b_splsrf = b->b_splsrf;
    ASSERT_EQ(dup_b_splsrf(&bcopy), K_OK);
    EXPECT_NE(bcopy.b_splsrf.c_pnts, b->b_splsrf.c_pnts);
    EXPECT_NE(bcopy.b_splsrf.u_params, b->b_splsrf.u_params);
    EXPECT_NE(bcopy.b_splsrf.v_params, b->b_splsrf.v_params);
    EXPECT_EQ(bcopy.b_splsrf.weights, nullptr);
    EXPECT_EQ(xar_count(&bcopy.b_splsrf.c_pnts), 16);
    EXPECT_EQ(xar_count(&bcopy.b_splsrf.u_params), 8);
    EXPECT_EQ(bcopy.b_splsrf.c_pnts[15][1], 2.5);
    EXPECT_EQ(bcopy.b_splsrf.u_params[7], 1.0);
    xar_free(&bcopy.b_splsrf.u_params);
    xar_free(&bcopy.b_splsrf.v_params);
    xar_free(&bcopy.b_splsrf.c_pnts);
    release_surface(B_SPLSRF, b);

    EXPECT_EQ(dup_splsrf(nullptr), K_INVALID_INPUT);
    EXPECT_EQ(dup_b_splsrf(nullptr), K_INVALID_INPUT);
}

TEST(SrfArrays, CopyAppendsEveryArrayOfTheSource) {
    srf_prim* source = alloc_surf_prim(SPLSRF);
    srf_prim* target = alloc_surf_prim(SPLSRF);
    fill_hermite(source, 100.0);
    fill_hermite(target, 200.0);
    ASSERT_EQ(copy_splsrf(source, target), K_OK);
    prim_splsrf* t = &target->splsrf;
    double(*points[4])[3] = {t->i_points, t->u_tangts, t->v_tangts, t->uv_deriv};
    for (int a = 0; a < 4; ++a) {
        ASSERT_EQ(xar_count(&points[a]), 4) << a;
        // The target's own two first, then the source's two.
        const double expected[4] = {200.0 + 10 * a, 201.0 + 10 * a, 100.0 + 10 * a, 101.0 + 10 * a};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(points[a][k][c], expected[k]) << a << " " << k << " " << c;
    }
    ASSERT_EQ(xar_count(&t->u_params), 4);
    EXPECT_EQ(t->u_params[0], 200.0);
    EXPECT_EQ(t->u_params[3], 101.0);
    ASSERT_EQ(xar_count(&t->v_params), 2);
    EXPECT_EQ(t->v_params[1], 100.5);
    // The source is left as it was.
    EXPECT_EQ(xar_count(&source->splsrf.i_points), 2);

    // Absent arrays of the target become copies.
    srf_prim empty{};
    ASSERT_EQ(copy_splsrf(source, &empty), K_OK);
    ASSERT_EQ(xar_count(&empty.splsrf.u_tangts), 2);
    EXPECT_NE(empty.splsrf.u_tangts, source->splsrf.u_tangts);
    EXPECT_EQ(empty.splsrf.u_tangts[1][0], 111.0);
    for (void* a : hermite_arrays(&empty))
        xar_free(&a);

    EXPECT_EQ(copy_splsrf(source, source), K_INVALID_INPUT);
    EXPECT_EQ(copy_splsrf(nullptr, target), K_INVALID_INPUT);
    EXPECT_EQ(copy_splsrf(source, nullptr), K_INVALID_INPUT);
    release_surface(SPLSRF, source);
    release_surface(SPLSRF, target);
}
