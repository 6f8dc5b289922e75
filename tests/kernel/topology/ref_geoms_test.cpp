// Reference surfaces of edges on the solids: when one is made, what it copies and which uv box it
// gets, its reuse through the feature's history, sharing and duplication when an edge is copied;
// iso-curves of surfaces against their closed forms; and uv points made again on a surface from
// the other side's 3D points (a cone's apex end among them), refitted, or spaced evenly.
#include <topology/ref_geoms.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_uv_trf.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <topology/brep_model.h>
#include <topology/edge_copy.h>
#include <topology/edge_release.h>
#include <topology/srf_ptr_edits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "store_test/feature_part.h"
#include "store_test/id_context.h"
#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;
using geometry_test::srf_handle;

constexpr double kPiR = 3.14159265358979323846;

// The uv box of the edge's points on a side.
void points_box(const edge_record* e, int side, double box[2][2]) {
    box[0][0] = box[0][1] = 1e300;
    box[1][0] = box[1][1] = -1e300;
    const int n = xar_count(&e->crv_pnt_arr);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            box[0][c] = std::fmin(box[0][c], e->crv_pnt_arr[i][2 * side + c]);
            box[1][c] = std::fmax(box[1][c], e->crv_pnt_arr[i][2 * side + c]);
        }
}

// ---- Making reference surfaces
// --------------------------------------------------------------------

TEST(MakeNewRefGeom, ATemporaryEdgeGetsACopyOverItsPoints) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 5);
    edge_record* e = box.edges[0];
    e->crv_id = -7;
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::tilted_frame(), 4.0);
    store_test::fixes_on_scope fx({233, 1215});
    make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
    geom_record* r = e->ref_geom[1];
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, cyl.get());
    EXPECT_EQ(r->boundary_type, BOUNDARY_REF_GEOM);
    EXPECT_EQ(r->orient, 1);
    EXPECT_EQ(r->geom_type, CYLINDER);
    ASSERT_NE(r->srf_prim_ptr, nullptr);
    EXPECT_NE(r->srf_prim_ptr, cyl->srf_prim_ptr);
    EXPECT_EQ(r->srf_prim_ptr->cylinder.radius, 4.0);
    EXPECT_EQ(r->srf_prim_ptr->cylinder.local_sys[3][1], -2.0);
    // The box of the side-1 points, 1e-9 wider on every side.
    double box_uv[2][2];
    points_box(e, 1, box_uv);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(r->envlp[0][c], box_uv[0][c] - 1e-9, 1e-15);
        EXPECT_NEAR(r->envlp[1][c], box_uv[1][c] + 1e-9, 1e-15);
    }
    // Made again: the old copy goes (the sanitizer sees no leak) and a new one comes.
    make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
    ASSERT_NE(e->ref_geom[1], nullptr);
    EXPECT_EQ(e->ref_geom[1]->geom_type, CYLINDER);
    // A one-point edge copies the source's box.
    xar_resize(&e->crv_pnt_arr, 1);
    make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(e->ref_geom[1]->envlp[i][c], cyl->envlp[i][c]);
    release_edge_ref_geom(e, 1);
}

TEST(MakeNewRefGeom, NothingWithoutTheFixOrASource) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[0];
    e->crv_id = -7;
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 4.0);
    srf_handle frgn = geometry_test::new_surface(FRGNSRF, 0, 0, 1, 1);
    {
        store_test::fixes_on_scope fx({1215});
        make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
        EXPECT_EQ(e->ref_geom[1], nullptr);
    }
    store_test::fixes_on_scope fx({233, 1215});
    make_new_ref_geom_with_trf(e, 1, nullptr, nullptr);
    EXPECT_EQ(e->ref_geom[1], nullptr);
    make_new_ref_geom_with_trf(e, 1, frgn.get(), nullptr);
    EXPECT_EQ(e->ref_geom[1], nullptr);
    make_new_ref_geom_with_trf(e, 2, cyl.get(), nullptr);
    EXPECT_EQ(e->ref_geom[0], nullptr);
    EXPECT_EQ(e->ref_geom[1], nullptr);
    // An edge without an id is refused.
    e->crv_id = 0;
    make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
    EXPECT_EQ(e->ref_geom[1], nullptr);
    make_new_ref_geom_with_trf(nullptr, 1, cyl.get(), nullptr);
}

TEST(MakeNewRefGeom, TheSameSurfaceAsTheOtherSideGivesNone) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[0];
    e->crv_id = -7;
    geom_record* a = e->crv_hdr_geom_ptr[0];
    // A copy of side 0's plane as the source of side 1.
    srf_handle twin = geometry_test::new_surface(PLANE, -5, -5, 5, 5);
    ASSERT_EQ(copy_geom_data(a, twin.get()), K_OK);
    {
        store_test::fixes_on_scope fx({233, 1215});
        make_new_ref_geom_with_trf(e, 1, twin.get(), nullptr);
        EXPECT_EQ(e->ref_geom[1], nullptr);
    }
    {
        // Under fix 4447 the side's reference surface is cleared as well.
        store_test::fixes_on_scope fx({233, 1215, 4447});
        srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 4.0);
        make_new_ref_geom_with_trf(e, 1, cyl.get(), nullptr);
        ASSERT_NE(e->ref_geom[1], nullptr);
        make_new_ref_geom_with_trf(e, 1, twin.get(), nullptr);
        EXPECT_EQ(e->ref_geom[1], nullptr);
        // Placed: the twin moved by (0, 0, 0) is still the other side; moved along its own
        // normal by ten times the comparison's tolerance it is not, and the copy is moved with it.
        const double d = 10.0 * srf_same_eps(a);
        const double(*sys)[3] = a->srf_prim_ptr->plane.local_sys;
        double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        make_new_ref_geom_with_trf(e, 1, twin.get(), shift);
        EXPECT_EQ(e->ref_geom[1], nullptr);
        for (int i = 0; i < 3; ++i)
            shift[3][i] = d * sys[i][2];
        make_new_ref_geom_with_trf(e, 1, twin.get(), shift);
        ASSERT_NE(e->ref_geom[1], nullptr);
        const double(*moved)[3] = e->ref_geom[1]->srf_prim_ptr->plane.local_sys;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(moved[3][i], sys[3][i] + d * sys[i][2], 1e-12);
        release_edge_ref_geom(e, 1);
    }
    {
        // Without fix 1215 the copy is made all the same.
        store_test::fixes_on_scope fx({233});
        make_new_ref_geom_with_trf(e, 1, twin.get(), nullptr);
        ASSERT_NE(e->ref_geom[1], nullptr);
        release_edge_ref_geom(e, 1);
    }
}

// A part with a feature being regenerated, for registered records.
struct RefGeomHistory : store_test::feature_part_test {};

TEST_F(RefGeomHistory, ARegisteredEdgeReusesItsRecordAndReplacesThePrimitive) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[3];
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 4.0);
    srf_handle cone = geometry_test::make_cone(geometry_test::identity_frame(), 0.3);
    make_new_ref_geom_with_trf(e, 0, cyl.get(), nullptr);
    geom_record* r = e->ref_geom[0];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->boundary_type, BOUNDARY_REF_GEOM);
    // Kept under the refinement history of (edge id, side).
    const int32_t id = find_srf_id_by_hist(feat->idtab_ptr, REF_GEOM_HIST_TYPE, e->crv_id, 0);
    EXPECT_GE(id, 0);
    EXPECT_EQ(id, r->geom_id);
    // Made again from a cone: the same record with the cone's primitive.
    e->ref_geom[0] = nullptr;
    make_new_ref_geom_with_trf(e, 0, cone.get(), nullptr);
    EXPECT_EQ(e->ref_geom[0], r);
    EXPECT_EQ(r->geom_type, CONE);
    ASSERT_NE(r->srf_prim_ptr, nullptr);
    EXPECT_EQ(r->srf_prim_ptr->cone.half_angle, 0.3);
    // The other side gets a record of its own.
    make_new_ref_geom_wrap(e, 1, cyl.get());
    ASSERT_NE(e->ref_geom[1], nullptr);
    EXPECT_NE(e->ref_geom[1], r);
    // The records belong to the part; the solid's release must not free them.
    e->ref_geom[0] = e->ref_geom[1] = nullptr;
}

// Detaching a surface from its edges keeps a reference copy of it on each edge's side.
TEST(MakeNewRefGeom, DetachingASurfaceLeavesItsCopyOnTheEdges) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* top = box.face[5];
    std::vector<edge_record*> ring;
    for (edge_record* e = top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr; ring.size() < 4;
         e = ring_next_edge(e, top)) {
        e->crv_id = -e->crv_id; // temporary: the copies are the edges' own
        ring.push_back(e);
    }
    std::vector<int> sides;
    for (edge_record* e : ring)
        sides.push_back(edge_side_index(e, top));
    const tal_func before = tal_call(SRF_EDIT_MAKE_REF_GEOM);
    tal_bind(SRF_EDIT_MAKE_REF_GEOM, reinterpret_cast<tal_func>(&make_new_ref_geom_wrap));
    EXPECT_EQ(detach_srf_edges(top, 1), K_OK);
    tal_bind(SRF_EDIT_MAKE_REF_GEOM, before);
    const double(*sys)[3] = top->srf_prim_ptr->plane.local_sys;
    for (size_t k = 0; k < ring.size(); ++k) {
        edge_record* e = ring[k];
        const int s = sides[k];
        EXPECT_EQ(e->crv_hdr_geom_ptr[s], nullptr);
        geom_record* r = e->ref_geom[s];
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->boundary_type, BOUNDARY_REF_GEOM);
        ASSERT_EQ(r->geom_type, PLANE);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(r->srf_prim_ptr->plane.local_sys[i][j], sys[i][j]);
        double box_uv[2][2];
        points_box(e, s, box_uv);
        EXPECT_NEAR(r->envlp[1][0], box_uv[1][0] + 1e-9, 1e-15);
        release_edge_ref_geom(e, s);
    }
}

// ---- Copying an edge's reference surfaces
// ----------------------------------------------------------

TEST(CopyEdgeRefGeoms, SharedOnesArePointedAtOthersDuplicated) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 4);
    edge_record* source = box.edges[0];
    edge_record* target = box.edges[5];
    source->crv_id = -3;
    target->crv_id = -4;
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 4.0);
    srf_handle shared = geometry_test::make_cone(geometry_test::identity_frame(), 0.4);
    shared->boundary_type = REF_GEOM_SHARED;
    store_test::fixes_on_scope fx({233});
    source->ref_geom[0] = shared.get();
    make_new_ref_geom_with_trf(source, 1, cyl.get(), nullptr);
    ASSERT_NE(source->ref_geom[1], nullptr);
    {
        // Through the copy of the whole edge that waits for it by name.
        const tal_func before = tal_call("copy_edge_ref_geoms");
        tal_bind("copy_edge_ref_geoms", reinterpret_cast<tal_func>(&copy_edge_ref_geoms));
        ASSERT_EQ(copy_edge_replace(source, target, 0, nullptr, nullptr), K_OK);
        tal_bind("copy_edge_ref_geoms", before);
    }
    EXPECT_EQ(target->crv_id, -4);
    EXPECT_EQ(target->ref_geom[0], shared.get());
    ASSERT_NE(target->ref_geom[1], nullptr);
    EXPECT_NE(target->ref_geom[1], source->ref_geom[1]);
    EXPECT_EQ(target->ref_geom[1]->geom_type, CYLINDER);
    EXPECT_EQ(target->ref_geom[1]->srf_prim_ptr->cylinder.radius, 4.0);
    // The copy's box is that of its own (copied) points.
    double box_uv[2][2];
    points_box(target, 1, box_uv);
    EXPECT_NEAR(target->ref_geom[1]->envlp[0][0], box_uv[0][0] - 1e-9, 1e-15);
    EXPECT_EQ(copy_edge_ref_geoms(nullptr, source), K_INVALID_INPUT);
    source->ref_geom[0] = nullptr;
    target->ref_geom[0] = nullptr;
    // The temporary edges' own copies (the solid's release of edges leaves reference surfaces).
    release_edge_ref_geom(source, 1);
    release_edge_ref_geom(target, 1);
}

// ---- Iso-curves -------------------------------------------------------------------------------

TEST(SrfIsoCurve, ByTypeAndDirection) {
    geometry_test::ensure_sec_ent_types();
    using proc_test::frame;
    sec_entity* out = nullptr;
    srf_handle plane = geometry_test::make_plane(geometry_test::identity_frame());
    EXPECT_EQ(srf_iso_curve(plane.get(), 0.5, 0, &out), SRF_ISO_CURVE_TYPE);
    EXPECT_EQ(out, nullptr);
    {
        // A tabulated cylinder over the arc of radius 3 about (1, 2): its v-line at 4 is the arc
        // at height 4; its u-lines are not given.
        proc_test::srf_holder tab(TAB_CYL);
        sec_entity* arc = proc_test::arc_ent({1, 2, 0}, 3, {1, 0, 0}, {0, 1, 0}, 0, kPiR);
        proc_test::make_tab_cyl(tab, frame::identity(), arc, 0, 5);
        EXPECT_EQ(srf_iso_curve(tab.g, 0.5, 0, &out), SRF_ISO_CURVE_DIRECTION);
        ASSERT_EQ(srf_iso_curve(tab.g, 4.0, 1, &out), K_OK);
        ASSERT_NE(out, nullptr);
        for (double t : {0.0, 0.5, 1.0}) {
            double p[3];
            ASSERT_EQ(eval_section_entity(out, t, p, nullptr, nullptr), 0);
            EXPECT_NEAR(p[0], 1 + 3 * std::cos(kPiR * t), 1e-12);
            EXPECT_NEAR(p[1], 2 + 3 * std::sin(kPiR * t), 1e-12);
            EXPECT_NEAR(p[2], 4.0, 1e-12);
        }
        release_sec_entity(out);
        out = nullptr;
    }
    {
        // A ruled surface: only its boundaries.
        proc_test::srf_holder ruled(RULED_SRF);
        proc_test::make_ruled(ruled, frame::identity(), 2.0,
                              proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                              proc_test::line_ent({0, 1, 0}, {1, 1, 0}));
        EXPECT_EQ(srf_iso_curve(ruled.g, 0.5, 1, &out), SRF_ISO_CURVE_RULED_FAILED);
        EXPECT_EQ(srf_iso_curve(ruled.g, 0.5, 0, &out), SRF_ISO_CURVE_DIRECTION);
        ASSERT_EQ(srf_iso_curve(ruled.g, 1.0, 1, &out), K_OK);
        double p[3];
        ASSERT_EQ(eval_section_entity(out, 0.5, p, nullptr, nullptr), 0);
        EXPECT_NEAR(p[0], 0.5, 1e-12);
        EXPECT_NEAR(p[1], 1.0, 1e-12);
        EXPECT_NEAR(p[2], 2.0, 1e-12); // lifted by the height
        release_sec_entity(out);
        out = nullptr;
    }
    {
        // A surface of revolution over the line x = 2: its meridian at pi/2 is the line x = 0,
        // y = 2.
        proc_test::srf_holder rev(SRF_REV);
        proc_test::make_srf_rev(rev, frame::identity(), proc_test::line_ent({2, 0, 0}, {2, 0, 4}));
        EXPECT_EQ(srf_iso_curve(rev.g, 0.5, 1, &out), SRF_ISO_CURVE_DIRECTION);
        ASSERT_EQ(srf_iso_curve(rev.g, kPiR / 2, 0, &out), K_OK);
        double p[3];
        ASSERT_EQ(eval_section_entity(out, 0.25, p, nullptr, nullptr), 0);
        EXPECT_NEAR(p[0], 0.0, 1e-12);
        EXPECT_NEAR(p[1], 2.0, 1e-12);
        EXPECT_NEAR(p[2], 1.0, 1e-12);
        release_sec_entity(out);
        out = nullptr;
    }
    {
        // S(u, v) = (u, v, u^2 v^2): the line v = 0.5 is (u, 0.5, u^2 / 4) for u in [0, 2]; the
        // line u = 1 is (1, v, v^2).
        geometry_test::bspline_srf s(geometry_test::u2v2_surface());
        for (int index : {1, 0}) {
            ASSERT_EQ(srf_iso_curve(s.g, index == 1 ? 0.5 : 1.0, index, &out), K_OK);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(get_entity_type(out), SEC_ENT_B_SPLINE);
            for (double t : {0.0, 0.3, 1.0}) {
                double p[3];
                ASSERT_EQ(eval_section_entity(out, t, p, nullptr, nullptr), 0);
                const double u = index == 1 ? 2 * t : 1.0, v = index == 1 ? 0.5 : t;
                EXPECT_NEAR(p[0], u, 1e-12) << index << " " << t;
                EXPECT_NEAR(p[1], v, 1e-12) << index << " " << t;
                EXPECT_NEAR(p[2], u * u * v * v, 1e-12) << index << " " << t;
            }
            release_sec_entity(out);
            out = nullptr;
        }
    }
    {
        // A Hermite grid of S(u, v) = (u, v, u v): the line u = 0.25 is (0.25, v, v / 4).
        auto h = geom_test::make_splsrf({0, 1}, {0, 1}, [](double u, double v) {
            return geom_test::hermite_sample{{u, v, u * v}, {1, 0, v}, {0, 1, u}, {0, 0, 1}};
        });
        ASSERT_EQ(srf_iso_curve(h->g, 0.25, 0, &out), K_OK);
        double p[3];
        ASSERT_EQ(eval_section_entity(out, 0.6, p, nullptr, nullptr), 0);
        EXPECT_NEAR(p[0], 0.25, 1e-12);
        EXPECT_NEAR(p[1], 0.6, 1e-12);
        EXPECT_NEAR(p[2], 0.15, 1e-12);
        release_sec_entity(out);
        out = nullptr;
    }
    EXPECT_EQ(srf_iso_curve(nullptr, 0.5, 0, &out), K_INVALID_INPUT);
    EXPECT_EQ(srf_iso_curve(plane.get(), 0.5, 0, nullptr), K_INVALID_INPUT);
}

// ---- Re-projection ----------------------------------------------------------------------------

TEST(EdgeUvReproject, RecoversTheUvOfABoxEdge) {
    for (int fix : {0, 1}) {
        SCOPED_TRACE(fix);
        tt::box_solid box(0, 0, 0, 1, 2, 3, 6);
        edge_record* e = box.edges[2];
        geom_record* b = e->crv_hdr_geom_ptr[1];
        const int n = xar_count(&e->crv_pnt_arr);
        std::vector<double> want;
        for (int i = 0; i < n; ++i) {
            want.push_back(e->crv_pnt_arr[i][2]);
            want.push_back(e->crv_pnt_arr[i][3]);
            e->crv_pnt_arr[i][2] = 100.0 + i; // lost
            e->crv_pnt_arr[i][3] = -50.0;
        }
        store_test::fixes_on_scope fx(fix ? std::initializer_list<int32_t>{1955}
                                          : std::initializer_list<int32_t>{});
        edge_uv_reproject(e, b);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(e->crv_pnt_arr[i][2], want[2 * i], 1e-12) << i;
            EXPECT_NEAR(e->crv_pnt_arr[i][3], want[2 * i + 1], 1e-12) << i;
        }
    }
}

TEST(EdgeUvReproject, ASurfaceOfNeitherSideChangesNothing) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 4);
    edge_record* e = box.edges[2];
    geom_record* stranger =
        box.face[0] == e->crv_hdr_geom_ptr[0] || box.face[0] == e->crv_hdr_geom_ptr[1]
            ? (box.face[1] == e->crv_hdr_geom_ptr[0] || box.face[1] == e->crv_hdr_geom_ptr[1]
                   ? box.face[2]
                   : box.face[1])
            : box.face[0];
    ASSERT_LT(edge_side_index(e, stranger), 0);
    const std::vector<double> before(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 16);
    edge_uv_reproject(e, stranger);
    EXPECT_EQ(edge_uv_refit(e, stranger), K_INVALID_INPUT);
    EXPECT_EQ(std::vector<double>(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 16), before);
    edge_uv_reproject(nullptr, stranger);
}

TEST(EdgeUvReproject, ConeApexEndTakesTheApexAndTheEdgesAngle) {
    // A cone of half angle 45 degrees (apex at the origin, v = height) and the plane through its
    // axis and the ruling at angle u0 = 1; the edge runs along that ruling from the apex to
    // height 2 with the cone on side 0.
    const double u0 = 1.0;
    tt::solid sol;
    geom_record* cone = sol.add_face(CONE);
    cone->srf_prim_ptr->cone.half_angle = kPiR / 4;
    cone->envlp[0][0] = 0;
    cone->envlp[0][1] = 0;
    cone->envlp[1][0] = 2 * kPiR;
    cone->envlp[1][1] = 2;
    geom_record* plane = sol.add_plane({0, 0, 0}, {std::cos(u0), std::sin(u0), 0}, {0, 0, 1});
    const int n = 5;
    edge_record* e = sol.add_edge(
        cone, plane, n,
        [](double) {
            return tt::uv2{3.0, 0.7};
        }, // scrambled
        [](double t) {
            return tt::uv2{2 * t, 2 * t};
        });
    for (int fix : {1, 0}) {
        SCOPED_TRACE(fix);
        store_test::fixes_on_scope fx(fix ? std::initializer_list<int32_t>{1955}
                                          : std::initializer_list<int32_t>{});
        for (int i = 0; i < n; ++i) {
            e->crv_pnt_arr[i][0] = 3.0;
            e->crv_pnt_arr[i][1] = 0.7;
        }
        edge_uv_reproject(e, cone);
        for (int i = 1; i < n; ++i) {
            EXPECT_NEAR(e->crv_pnt_arr[i][0], u0, 1e-9) << i;
            EXPECT_NEAR(e->crv_pnt_arr[i][1], 2.0 * i / (n - 1), 1e-9) << i;
        }
        EXPECT_NEAR(e->crv_pnt_arr[0][1], 0.0, 1e-12);
        if (fix) // the apex: its angle from the edge's direction
            EXPECT_NEAR(e->crv_pnt_arr[0][0], u0, 1e-9);
    }
}

TEST(EdgeUvReproject, AMeridianFromPoleToPole) {
    // A sphere of radius 2 (a torus without centre circle) and the plane of its meridian at
    // u0 = 0.8; the edge runs along that meridian from the south to the north pole. Under fix 1955
    // both ends lie on singular lines: they get v = -+pi/2 and the meridian's angle.
    const double u0 = 0.8;
    tt::solid sol;
    geom_record* sphere = sol.add_face(TORUS);
    sphere->srf_prim_ptr->torus.radius2 = 2.0;
    sphere->envlp[0][0] = 0;
    sphere->envlp[0][1] = -kPiR / 2;
    sphere->envlp[1][0] = 2 * kPiR;
    sphere->envlp[1][1] = kPiR / 2;
    geom_record* plane = sol.add_plane({0, 0, 0}, {std::cos(u0), std::sin(u0), 0}, {0, 0, 1});
    const int n = 9;
    edge_record* e = sol.add_edge(
        sphere, plane, n,
        [](double) {
            return tt::uv2{5.0, 0.1};
        },
        [](double t) {
            const double v = -kPiR / 2 + kPiR * t;
            return tt::uv2{2 * std::cos(v), 2 * std::sin(v)};
        });
    store_test::fixes_on_scope fx({1955});
    edge_uv_reproject(e, sphere);
    for (int i = 0; i < n; ++i) {
        const double v = -kPiR / 2 + kPiR * i / (n - 1);
        EXPECT_NEAR(e->crv_pnt_arr[i][0], u0, 1e-8) << i;
        EXPECT_NEAR(e->crv_pnt_arr[i][1], v, 1e-8) << i;
    }
}

TEST(EdgeUvRefit, PerturbedPointsComeBackAndFarOnesAreProjectedAfresh) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 5);
    edge_record* e = box.edges[4];
    geom_record* b = e->crv_hdr_geom_ptr[1];
    const int n = xar_count(&e->crv_pnt_arr);
    std::vector<double> want;
    for (int i = 0; i < n; ++i) {
        want.push_back(e->crv_pnt_arr[i][2]);
        want.push_back(e->crv_pnt_arr[i][3]);
        e->crv_pnt_arr[i][2] += i == 2 ? 40.0 : 1e-4; // one far outside the face's box
        e->crv_pnt_arr[i][3] -= 1e-4;
    }
    ASSERT_EQ(edge_uv_refit(e, b), K_OK);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(e->crv_pnt_arr[i][2], want[2 * i], 1e-12) << i;
        EXPECT_NEAR(e->crv_pnt_arr[i][3], want[2 * i + 1], 1e-12) << i;
    }
    EXPECT_EQ(edge_uv_refit(nullptr, b), K_INVALID_INPUT);
}

// ---- Even spacing -----------------------------------------------------------------------------

// A box edge whose n points lie at the squares (i / (n - 1))^2 of its length.
void make_uneven(tt::box_solid& box, edge_record* e) {
    const int n = xar_count(&e->crv_pnt_arr);
    geom_record* a = e->crv_hdr_geom_ptr[0];
    geom_record* b = e->crv_hdr_geom_ptr[1];
    double p0[3], p1[3];
    const double uv0[2] = {e->crv_pnt_arr[0][0], e->crv_pnt_arr[0][1]};
    const double uv1[2] = {e->crv_pnt_arr[n - 1][0], e->crv_pnt_arr[n - 1][1]};
    eval_srf(a, uv0, p0, nullptr, nullptr, nullptr);
    eval_srf(a, uv1, p1, nullptr, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        const double s = std::pow(static_cast<double>(i) / (n - 1), 2);
        const tt::xyz3 p = {p0[0] + s * (p1[0] - p0[0]), p0[1] + s * (p1[1] - p0[1]),
                            p0[2] + s * (p1[2] - p0[2])};
        const tt::uv2 ua = box.plane_uv(a, p), ub = box.plane_uv(b, p);
        e->crv_pnt_arr[i][0] = ua[0];
        e->crv_pnt_arr[i][1] = ua[1];
        e->crv_pnt_arr[i][2] = ub[0];
        e->crv_pnt_arr[i][3] = ub[1];
    }
}

TEST(RespaceEdgePnts, UnevenPointsBecomeEvenAlongTheEdge) {
    // Points at the squares of even steps: chords growing as 1, 3, 5, ... Respaced, the chords
    // are equal up to how the edge interpolates between its old points (second order in the old
    // step), the points stay on the edge's line on both sides and the ends stay.
    for (int n : {9, 17}) {
        SCOPED_TRACE(n);
        tt::box_solid box(0, 0, 0, 1, 2, 3, n);
        edge_record* e = box.edges[1];
        make_uneven(box, e);
        geom_record* a = e->crv_hdr_geom_ptr[0];
        geom_record* b = e->crv_hdr_geom_ptr[1];
        double first[4], last[4];
        std::copy(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 4, first);
        std::copy(e->crv_pnt_arr[n - 1], e->crv_pnt_arr[n - 1] + 4, last);
        respace_edge_pnts(e, n);
        ASSERT_EQ(xar_count(&e->crv_pnt_arr), n);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(e->crv_pnt_arr[0][c], first[c], 1e-12);
            EXPECT_NEAR(e->crv_pnt_arr[n - 1][c], last[c], 1e-12);
        }
        double p0[3], pn[3];
        const double u0[2] = {first[0], first[1]}, un[2] = {last[0], last[1]};
        eval_srf(a, u0, p0, nullptr, nullptr, nullptr);
        eval_srf(a, un, pn, nullptr, nullptr, nullptr);
        const double len =
            std::sqrt((pn[0] - p0[0]) * (pn[0] - p0[0]) + (pn[1] - p0[1]) * (pn[1] - p0[1]) +
                      (pn[2] - p0[2]) * (pn[2] - p0[2]));
        const double h = 1.0 / (n - 1);
        double prev_s = 0.0;
        for (int i = 0; i < n; ++i) {
            double pa[3], pb[3];
            const double ua[2] = {e->crv_pnt_arr[i][0], e->crv_pnt_arr[i][1]};
            const double ub[2] = {e->crv_pnt_arr[i][2], e->crv_pnt_arr[i][3]};
            eval_srf(a, ua, pa, nullptr, nullptr, nullptr);
            eval_srf(b, ub, pb, nullptr, nullptr, nullptr);
            // The position along the line and the distance off it.
            double s = 0.0, off = 0.0;
            for (int k = 0; k < 3; ++k)
                s += (pa[k] - p0[k]) * (pn[k] - p0[k]) / (len * len);
            for (int k = 0; k < 3; ++k) {
                const double q = p0[k] + s * (pn[k] - p0[k]) - pa[k];
                off += q * q;
                EXPECT_NEAR(pb[k], pa[k], 1e-9) << i;
            }
            EXPECT_LT(std::sqrt(off), 1e-9) << i;
            EXPECT_NEAR(s, i * h, h * h) << i;
            if (i > 0)
                EXPECT_NEAR(s - prev_s, h, 2 * h * h) << i;
            prev_s = s;
        }
    }
}

TEST(RespaceEdgePnts, EvenPointsAndAFirstUnevenChordStay) {
    tt::box_solid box(0, 0, 0, 1, 2, 3, 6);
    edge_record* e = box.edges[1];
    const int n = 6;
    std::vector<double> before(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 4 * n);
    double(*arr)[4] = e->crv_pnt_arr;
    respace_edge_pnts(e, n);
    EXPECT_EQ(e->crv_pnt_arr, arr);
    EXPECT_EQ(std::vector<double>(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 4 * n), before);
    // Only the first chord differs (the test starts at the third): left as it is.
    for (int c = 0; c < 4; ++c)
        e->crv_pnt_arr[0][c] -= 0.5 * (e->crv_pnt_arr[1][c] - e->crv_pnt_arr[0][c]);
    std::vector<double> moved(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 4 * n);
    respace_edge_pnts(e, n);
    EXPECT_EQ(std::vector<double>(e->crv_pnt_arr[0], e->crv_pnt_arr[0] + 4 * n), moved);
    respace_edge_pnts(nullptr, 3);
}

} // namespace
