// Traversal signs and uv boxes of contours on the builder's solids, whose signs and boxes are
// known from their construction; degenerate loops; the overshoot of an edge that turns between
// its points; what each entry leaves alone; which surfaces of a list are refreshed by the layers
// of their features.
#include <topology/uv_envelope.h>

#include <geometry/edge_eval.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "store_test/features.h"
#include "topo_test/solids.h"

using namespace topo_test;

namespace {

struct stderr_text {
    stderr_text() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

std::vector<std::unique_ptr<solid>> all_solids() {
    std::vector<std::unique_ptr<solid>> v;
    v.push_back(std::make_unique<box_solid>(-1, 0, 2, 3, 1.5, 4.5));
    v.push_back(std::make_unique<cylinder_solid>(2.0, 3.0));
    v.push_back(std::make_unique<sphere_solid>(1.5));
    v.push_back(std::make_unique<torus_solid>(3.0, 1.0));
    v.push_back(std::make_unique<holed_block_solid>(false));
    v.push_back(std::make_unique<holed_block_solid>(true));
    return v;
}

TEST(CalcCntrTrv, EverySolidsContoursGetTheirBuiltSigns) {
    for (const auto& s : all_solids())
        for (const geom_record* g : s->faces)
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                EXPECT_EQ(calc_cntr_trv(c, g, nullptr), c->trv) << "face " << g->geom_id;
}

TEST(CalcCntrTrv, AreaOfABoxFaceAndTheFlipByOrient) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5]; // the 2 x 3 face at z = 4
    double area = 0;
    EXPECT_EQ(calc_cntr_trv(f->frst_cntr_ptr, f, &area), 1);
    // An outer loop runs clockwise with orient +1: its signed area is minus the face's area.
    EXPECT_NEAR(area, -6.0, 1e-12);
    f->orient = -1;
    EXPECT_EQ(calc_cntr_trv(f->frst_cntr_ptr, f, nullptr), -1);
    // The hole of the holed block: its area is (nearly) the disk's, counter-clockwise.
    holed_block_solid hb(false);
    const contour_record* hole = hb.top->frst_cntr_ptr;
    EXPECT_EQ(calc_cntr_trv(hole, hb.top, &area), -1);
    // Two arcs of 16 segments: the 32-gon inscribed in the circle of radius r, of area
    // 16 r^2 sin(pi / 16).
    EXPECT_NEAR(area, 16 * hb.r * hb.r * std::sin(kPi / 16), 1e-12);
}

// A triangle of three one-sided edges on a plane: (0, 0) -> (L, h) -> (L, 0) -> back,
// clockwise (A2 = -L h), so the computed sign is +1.
struct triangle_face : solid {
    geom_record* g = nullptr;
    contour_record* c = nullptr;
    triangle_face(double L, double h) {
        g = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        edge_record* a = line_edge(g, {0, 0}, {L, h}, nullptr, {0, 0}, {0, 0}, 2);
        edge_record* b = line_edge(g, {L, h}, {L, 0}, nullptr, {0, 0}, {0, 0}, 2);
        edge_record* d = line_edge(g, {L, 0}, {0, 0}, nullptr, {0, 0}, {0, 0}, 2);
        c = ring(g, {a, b, d}, 0);
    }
};

TEST(CalcCntrTrv, DegenerateLoopsAgainstTheirLength) {
    // Without an id context every fix is on, 4614 among them: "tiny" is 1e-9 x the loop length.
    {
        triangle_face t(0.5, 1e-9); // |A2| = 5e-10, length ~ 1
        double area = 0;
        EXPECT_EQ(calc_cntr_trv(t.c, t.g, &area), -1);
        EXPECT_NEAR(area, -2.5e-10, 1e-22);
    }
    {
        triangle_face t(0.05, 1e-8); // |A2| = 5e-10, length ~ 0.1: not below 1e-10
        EXPECT_EQ(calc_cntr_trv(t.c, t.g, nullptr), 1);
    }
    {
        triangle_face t(0.5, 0.5); // a proper clockwise loop
        EXPECT_EQ(calc_cntr_trv(t.c, t.g, nullptr), 1);
    }
}

TEST(CalcCntrEnvlp, BoxesOfTheSolidsContoursAreTheirPointBoxes) {
    // The builder stores each contour's box of uv points; planar and straight-in-uv edges do not
    // bulge, so the computed box is that box on the box and on the cylinder.
    box_solid b(-1, 0, 2, 3, 1.5, 4.5);
    cylinder_solid cy(2.0, 3.0);
    for (const solid* s : {static_cast<const solid*>(&b), static_cast<const solid*>(&cy)})
        for (const geom_record* g : s->faces)
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
                double box[4];
                calc_cntr_envlp(c, g, box);
                const double want[4] = {c->envlp[0][0], c->envlp[0][1], c->envlp[1][0],
                                        c->envlp[1][1]};
                // The caps' arcs are sampled circles: their Hermite curves bulge between the
                // samples by less than the chord error; allow it.
                const double tol = g->geom_type == PLANE && s == &cy ? 2.0 * 0.0193 : 1e-12;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(box[k], want[k], tol) << "face " << g->geom_id << " k " << k;
                // The box never lies inside the point box.
                EXPECT_LE(box[0], want[0] + 1e-15);
                EXPECT_LE(box[1], want[1] + 1e-15);
                EXPECT_GE(box[2], want[2] - 1e-15);
                EXPECT_GE(box[3], want[3] - 1e-15);
            }
}

TEST(EdgeUvEnvlp, AnEdgeThatTurnsBetweenItsPointsOvershootsByThirtyPercent) {
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // u: 0, 1, 0.5 over v 0, 1, 2: u turns inside the second span.
    edge_record* e = s.add_edge(
        g, nullptr, 3,
        [](double t) {
            const double u[3] = {0.0, 1.0, 0.5};
            const int i = static_cast<int>(std::lround(t * 2));
            return uv2{u[i], 2 * t};
        },
        [](double) {
            return uv2{0, 0};
        });
    // The true maximum of the edge's own uv curve, by dense sampling.
    double umax = -1;
    for (int i = 0; i <= 200000; ++i) {
        double uv[2];
        eval_uv_edge_side(e, i / 200000.0, uv, nullptr, nullptr, 0);
        umax = std::fmax(umax, uv[0]);
    }
    ASSERT_GT(umax, 1.0 + 1e-3);
    double box[4] = {0, 0, 0, 0};
    edge_uv_envlp(e, e->crv_pnt_arr, 3, 0, 1, box);
    EXPECT_NEAR(box[2], 1.0 + 1.3 * (umax - 1.0), 1e-9);
    EXPECT_NEAR(box[0], 0.0, 1e-15);
    EXPECT_NEAR(box[1], 0.0, 1e-15);
    EXPECT_NEAR(box[3], 2.0, 1e-15);
    // Without the Hermite turns and without the edges' extremum solver bound, the sample holds.
    double plain[4] = {0, 0, 0, 0};
    edge_uv_envlp(e, e->crv_pnt_arr, 3, 0, 0, plain);
    EXPECT_NEAR(plain[2], 1.0, 1e-15);
}

TEST(EdgeUvEnvlp, AnEndSpanThatTurnsWidensTheBox) {
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // u: 0, 0.2, 1, 2.5: t1 = 0.2 and t2 = 0.8 have one sign, and the parabola through the first
    // three points has its vertex w = (t1 + t2) / (2 (t2 - t1)) = 0.833 before the second point:
    // the edge dips below its first point inside the first span.
    edge_record* e = s.add_edge(
        g, nullptr, 4,
        [](double t) {
            const double u[4] = {0.0, 0.2, 1.0, 2.5};
            const int i = static_cast<int>(std::lround(t * 3));
            return uv2{u[i], t};
        },
        [](double) {
            return uv2{0, 0};
        });
    const double w = (0.2 + 0.8) / (2 * (0.8 - 0.2));
    double uv[2];
    eval_uv_edge_side(e, (1.0 - w) / 3.0, uv, nullptr, nullptr, 0);
    double box[4] = {0, 0, 0, 0};
    edge_uv_envlp(e, e->crv_pnt_arr, 4, 0, 1, box);
    ASSERT_LT(uv[0], 0.0) << "the edge dips below its first point";
    EXPECT_NEAR(box[0], 1.3 * uv[0], 1e-15);
}

TEST(SetUvEnv, SurfaceBoxIsTheUnionAndOpenBoundaryIsLeftAlone) {
    holed_block_solid hb(false);
    geom_record* top = hb.top;
    for (contour_record* c = top->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        c->trv = 0;
    top->envlp[0][0] = top->envlp[0][1] = -7;
    top->envlp[1][0] = top->envlp[1][1] = 7;
    set_uv_env(top);
    EXPECT_EQ(top->frst_cntr_ptr->trv, -1);
    EXPECT_EQ(top->frst_cntr_ptr->next_cntr_ptr->trv, 1);
    EXPECT_NEAR(top->envlp[0][0], 0.0, 1e-12);
    EXPECT_NEAR(top->envlp[0][1], 0.0, 1e-12);
    EXPECT_NEAR(top->envlp[1][0], 2.0, 1e-12);
    EXPECT_NEAR(top->envlp[1][1], 1.0, 1e-12);
    // The hole's box: the 32-gon's points span the circle's box.
    const contour_record* hole = top->frst_cntr_ptr;
    EXPECT_NEAR(hole->envlp[0][0], hb.cx - hb.r, 1e-3);
    EXPECT_NEAR(hole->envlp[1][1], hb.cy + hb.r, 1e-3);

    top->boundary_type = K_OPEN_BOUNDARY;
    top->envlp[1][0] = 9;
    top->frst_cntr_ptr->trv = 0;
    set_uv_env(top);
    EXPECT_EQ(top->envlp[1][0], 9);
    EXPECT_EQ(top->frst_cntr_ptr->trv, 0);
    set_srf_envlp(top);
    EXPECT_EQ(top->envlp[1][0], 9);
    // recalc_srf_envlp does not ask the boundary type, and stores no contour data.
    top->frst_cntr_ptr->envlp[0][0] = 42;
    recalc_srf_envlp(top);
    EXPECT_NEAR(top->envlp[1][0], 2.0, 1e-12);
    EXPECT_EQ(top->frst_cntr_ptr->envlp[0][0], 42);
    EXPECT_EQ(top->frst_cntr_ptr->trv, 0);
    set_uv_env(nullptr);
}

TEST(SetSrfEnvlp, BoxesAreSetAndTraversalsLeftAsTheyWere) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    f->frst_cntr_ptr->trv = 0;
    f->frst_cntr_ptr->envlp[1][0] = 99;
    f->envlp[1][0] = 99;
    set_srf_envlp(f);
    EXPECT_EQ(f->frst_cntr_ptr->trv, 0);
    EXPECT_NEAR(f->frst_cntr_ptr->envlp[1][0] - f->frst_cntr_ptr->envlp[0][0], 2.0, 1e-12);
    EXPECT_NEAR(f->envlp[1][0] - f->envlp[0][0], 2.0, 1e-12);
    // With the flag cleared the surface's box is only widened.
    int first = 0;
    f->envlp[1][0] = 50;
    set_srf_envlp_low(f, &first);
    EXPECT_EQ(f->envlp[1][0], 50);
    first = 1;
    set_srf_envlp_low(f, &first);
    EXPECT_EQ(first, 0);
    EXPECT_NEAR(f->envlp[1][0] - f->envlp[0][0], 2.0, 1e-12);
}

void set_outline(geom_record* g, double value) {
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            g->outline[i][k] = value;
}

TEST(SetListEnvlpAndOutl, RefreshesTheListedAndRepairsUnsetTraversals) {
    box_solid b(0, 0, 0, 2, 3, 4);
    // All listed (no array), any layer: every face gets its 3D box, the +z face [0, 2] x [0, 3]
    // at z = 4.
    for (geom_record* g : b.faces)
        set_outline(g, 77);
    set_list_envlp_and_outl_w_arr(b.first(), nullptr, -1);
    const double top[2][3] = {{0, 0, 4}, {2, 3, 4}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.face[5]->outline[i][k], top[i][k], 1e-9);
    for (const geom_record* g : b.faces)
        EXPECT_NE(g->outline[1][0], 77);
    // An array holding no face: only the one with an unset trv is refreshed, with a report.
    geom_record** none = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 4));
    for (geom_record* g : b.faces)
        set_outline(g, 77);
    b.face[3]->frst_cntr_ptr->trv = 0;
    stderr_text err;
    set_list_envlp_and_outl_w_arr(b.first(), none, -1);
    const std::string text = err.take();
    EXPECT_NE(text.find("contour trv unset in geom " + std::to_string(b.face[3]->geom_id)),
              std::string::npos);
    for (const geom_record* g : b.faces)
        EXPECT_EQ(g->outline[1][0] == 77, g != b.face[3]) << g->geom_id;
    EXPECT_EQ(b.face[3]->frst_cntr_ptr->trv, 1);
    xar_free(&none);
}

TEST(AddToEnvlp, EachDirectionWidensOnItsOwn) {
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    g->envlp[0][0] = 0;
    g->envlp[0][1] = 0;
    g->envlp[1][0] = 1;
    g->envlp[1][1] = 1;
    const double p[2] = {-2, 3};
    add_uv_to_envlp(g, p);
    EXPECT_EQ(g->envlp[0][0], -2);
    EXPECT_EQ(g->envlp[1][1], 3);
    EXPECT_EQ(g->envlp[1][0], 1);
    EXPECT_EQ(g->envlp[0][1], 0);
    const double pts[2][4] = {{9, 9, 5, -4}, {9, 9, -6, 0.5}};
    double box[4] = {0, 0, 1, 1};
    add_pnts_to_envlp(pts, 2, 1, box);
    EXPECT_EQ(box[0], -6);
    EXPECT_EQ(box[1], -4);
    EXPECT_EQ(box[2], 5);
    EXPECT_EQ(box[3], 1);
}

} // namespace

namespace {

struct ring_cut {
    edge_record* e;
    int side;
    edge_record* keep;
    ring_cut(edge_record* edge, const geom_record* g, edge_record* to) : e(edge) {
        side = e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
        keep = e->next_crv_hdr_ptr[side];
        e->next_crv_hdr_ptr[side] = to;
    }
    ~ring_cut() { e->next_crv_hdr_ptr[side] = keep; }
};

TEST(CalcCntrTrv, OpenAndCyclingRingsEndAndCloseByTheLastTerm) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    contour_record* c = f->frst_cntr_ptr;
    edge_record* first = c->frst_cntr_crv_hdr_ptr;
    edge_record* second = ring_next_edge(first, f);
    double area = 0;
    {
        // Two sides of the 2 x 3 rectangle, closed by the diagonal: half its area.
        ring_cut cut(second, f, nullptr);
        EXPECT_EQ(calc_cntr_trv(c, f, &area), 1);
        EXPECT_NEAR(area, -3.0, 1e-12);
        double box[4];
        calc_cntr_envlp(c, f, box);
        EXPECT_NEAR((box[2] - box[0]) * (box[3] - box[1]), 6.0, 1e-12);
    }
    {
        // A ring that cycles without coming back to its first edge: the walks still end.
        edge_record* last = prev_curve(first, f);
        ring_cut cut(last, f, second);
        EXPECT_EQ(calc_cntr_trv(c, f, &area), 1);
        double box[4];
        calc_cntr_envlp(c, f, box);
        set_uv_env(f);
        EXPECT_NEAR(f->envlp[1][0] - f->envlp[0][0], 2.0, 1e-12);
    }
    {
        // An edge without points adds nothing.
        edge_record* third = ring_next_edge(second, f);
        auto* pts = third->crv_pnt_arr;
        third->crv_pnt_arr = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(calc_cntr_trv(c, f, &area), 1);
        testing::internal::GetCapturedStderr();
        third->crv_pnt_arr = pts;
    }
}

} // namespace

namespace {

// A stand-in for the edges' extremum solver: the turn of the coordinate by dense sampling over
// the two spans around t (a maximum when the sample lies above the start of the spans).
int sampled_extremum(const edge_record* edge, int side, int coord, double* t) {
    const int n = xar_count(&edge->crv_pnt_arr);
    const double step = 1.0 / (n - 1);
    const double lo = std::fmax(0.0, *t - step), hi = std::fmin(1.0, *t + step);
    double uv[2];
    eval_uv_edge_side(edge, *t, uv, nullptr, nullptr, side);
    const double at = uv[coord];
    eval_uv_edge_side(edge, lo, uv, nullptr, nullptr, side);
    const double sign = at >= uv[coord] ? 1.0 : -1.0;
    double best_t = *t, best = sign * at;
    for (int i = 0; i <= 100000; ++i) {
        const double s = lo + (hi - lo) * i / 100000.0;
        eval_uv_edge_side(edge, s, uv, nullptr, nullptr, side);
        if (sign * uv[coord] > best) {
            best = sign * uv[coord];
            best_t = s;
        }
    }
    *t = best_t;
    return 0;
}

TEST(EdgeUvEnvlp, WithoutTheHermiteTurnsTheExtremumSolverRefines) {
    tal_bind("edge_uv_extremum", reinterpret_cast<tal_func>(&sampled_extremum));
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    edge_record* e = s.add_edge(
        g, nullptr, 3,
        [](double t) {
            const double u[3] = {0.0, 1.0, 0.5};
            const int i = static_cast<int>(std::lround(t * 2));
            return uv2{u[i], 2 * t};
        },
        [](double) {
            return uv2{0, 0};
        });
    double umax = -1;
    for (int i = 0; i <= 200000; ++i) {
        double uv[2];
        eval_uv_edge_side(e, i / 200000.0, uv, nullptr, nullptr, 0);
        umax = std::fmax(umax, uv[0]);
    }
    double box[4] = {0, 0, 0, 0};
    edge_uv_envlp(e, e->crv_pnt_arr, 3, 0, 0, box);
    tal_bind("edge_uv_extremum", tal_call_get_default());
    EXPECT_NEAR(box[2], 1.0 + 1.3 * (umax - 1.0), 1e-8);
}

} // namespace

namespace {

TEST(SetListEnvlpAndOutl, FeaturesAboveTheLayerLimitAreOnlyChecked) {
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    td_feature_record* low = store_test::new_hand_feature(part, 917);
    td_feature_record* high = store_test::new_hand_feature(part, 917);
    ASSERT_EQ(insert_layer_entry(&part->layer_list, -1, low->id, LAYER_REGULAR), 0);
    ASSERT_EQ(insert_layer_entry(&part->layer_list, 0, high->id, LAYER_REGULAR), 0);
    ASSERT_EQ(relink_feat_chain(part, 0), 0);
    ASSERT_EQ(get_feat_layer_index(part, low), 0);
    ASSERT_EQ(get_feat_layer_index(part, high), 1);
    {
        box_solid b(0, 0, 0, 2, 3, 4);
        // Faces 0 and 1 of the low feature, 2 and 3 of the high one, 4 and 5 of none.
        for (int i = 0; i < 6; ++i) {
            b.faces[i]->feat_id = i < 2 ? low->id : (i < 4 ? high->id : -1);
            set_outline(b.faces[i], 77);
        }
        set_list_envlp_and_outl_w_arr(b.first(), nullptr, 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(b.faces[i]->outline[1][0] == 77, i == 2 || i == 3) << i;
        // A limit above both layers refreshes all.
        for (geom_record* g : b.faces)
            set_outline(g, 77);
        set_list_envlp_and_outl_w_arr(b.first(), nullptr, 1);
        for (const geom_record* g : b.faces)
            EXPECT_NE(g->outline[1][0], 77);
        for (geom_record* g : b.faces)
            g->feat_id = -1;
    }
    set_cur_part(nullptr);
    free_g_model(part);
}

} // namespace
