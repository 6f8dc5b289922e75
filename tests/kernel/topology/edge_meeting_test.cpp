// How the surfaces of an edge meet: the crease reading of the edges of closed solids (box,
// cylinder, block with a hole) against the sign of ((A x N0) . N1) worked out by hand from the
// solids' conventions, the turn between edges at a vertex against known angles, the fan of a
// vertex, and the tangent refinement with a numeric intersection standing in by name.
#include <topology/edge_meeting.h>

#include <topology/brep_model.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_types.h>
#include <topology/vertex_walk.h>

#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;

// Every loop of the solid run the other way: the directions of both sides of every edge negated
// (the ring order plays no part in the reading of one edge).
void reverse_all_loops(solid& s) {
    for (edge_record* e : s.edges) {
        e->crv_pnt_dir[0] = -e->crv_pnt_dir[0];
        e->crv_pnt_dir[1] = -e->crv_pnt_dir[1];
    }
}

// The solids keep their outer loops clockwise about the outward normal (the traversal sign's
// rule for orient +1). Walking S0's loop along A with N0 out of the material, the face lies on
// the right, so A x N0 points away from S0's face; at a convex crease N1 leans the same way:
// (A x N0) . N1 = +1 at a right angle, and every edge of a box is convex. The same box turned
// inside out (every normal and every loop reversed: a box-shaped cavity) has only concave edges.
void turn_inside_out(solid& s) {
    for (edge_record* e : s.edges) {
        e->crv_pnt_dir[0] = -e->crv_pnt_dir[0];
        e->crv_pnt_dir[1] = -e->crv_pnt_dir[1];
    }
    for (geom_record* g : s.faces)
        g->orient = -g->orient;
}

TEST(EdgeNormalTurn, BoxEdgesAreConvexAndThoseOfItsCavityConcave) {
    box_solid box(0, 0, 0, 2, 3, 4);
    ASSERT_EQ(box.edges.size(), 12u);
    for (edge_record* e : box.edges) {
        for (double t : {0.0, 0.25, 0.5, 1.0})
            EXPECT_EQ(edge_normal_turn_low(e, t), EDGE_TURN_CONVEX) << e->crv_id << " t " << t;
        EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_CONVEX);
    }
    turn_inside_out(box);
    for (edge_record* e : box.edges)
        EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_CONCAVE) << e->crv_id;
    // Reversing the loops alone reverses every reading.
    reverse_all_loops(box);
    for (edge_record* e : box.edges)
        EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_CONVEX) << e->crv_id;
}

TEST(EdgeNormalTurn, CylinderSeamsAreTangentAndItsCapEdgesAreCreases) {
    cylinder_solid cyl(2.0, 3.0, 17);
    // The halves of the side meet tangentially along the seams: |c1| = 0.
    for (edge_record* seam : {cyl.seam0, cyl.seam_pi})
        for (double t : {0.0, 0.5, 1.0})
            EXPECT_EQ(edge_normal_turn_low(seam, t), EDGE_TURN_UNDECIDED) << t;
    // Cap and side at a right angle: convex, as on the box.
    for (edge_record* arc : {cyl.top_arc[0], cyl.top_arc[1], cyl.bottom_arc[0], cyl.bottom_arc[1]})
        for (double t : {0.1, 0.5, 0.9})
            EXPECT_EQ(edge_normal_turn_low(arc, t), EDGE_TURN_CONVEX) << arc->crv_id << " " << t;
    turn_inside_out(cyl);
    for (edge_record* arc : {cyl.top_arc[0], cyl.top_arc[1], cyl.bottom_arc[0], cyl.bottom_arc[1]})
        EXPECT_EQ(edge_normal_turn(arc), EDGE_TURN_CONCAVE);
    EXPECT_EQ(edge_normal_turn(cyl.seam0), EDGE_TURN_UNDECIDED);
}

// The rim of the hole: the top's hole loop runs counter-clockwise about +z, so at (cx + r, cy, H)
// A = +y and A x N0 = +x, while the wall's outward normal (orient -1) points from the material
// into the hole, -x there: the product is -1 and the rim is convex, as every other edge of the
// block is. The two halves of the hole meet tangentially.
TEST(EdgeNormalTurn, BlockWithHoleRimAndSeams) {
    holed_block_solid block(false, 17);
    for (edge_record* arc : {block.top_hole_arc[0], block.top_hole_arc[1], block.bottom_hole_arc[0],
                             block.bottom_hole_arc[1]})
        EXPECT_EQ(edge_normal_turn(arc), EDGE_TURN_CONVEX) << arc->crv_id;
    int tangent = 0;
    for (edge_record* e : block.edges)
        if (e->crv_hdr_geom_ptr[0] == block.hole[0] && e->crv_hdr_geom_ptr[1] == block.hole[1]) {
            ++tangent;
            EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_UNDECIDED);
        }
    for (edge_record* e : block.edges)
        if (e->crv_hdr_geom_ptr[0] == block.hole[1] && e->crv_hdr_geom_ptr[1] == block.hole[0]) {
            ++tangent;
            EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_UNDECIDED);
        }
    EXPECT_EQ(tangent, 2);
    // Every other edge is a right-angled convex crease, as on the box.
    for (edge_record* e : block.edges) {
        const bool hole_seam =
            (e->crv_hdr_geom_ptr[0] == block.hole[0] || e->crv_hdr_geom_ptr[0] == block.hole[1]) &&
            (e->crv_hdr_geom_ptr[1] == block.hole[0] || e->crv_hdr_geom_ptr[1] == block.hole[1]);
        if (!hole_seam)
            EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_CONVEX) << e->crv_id;
    }
}

TEST(EdgeNormalTurn, BadInputIsUndecided) {
    EXPECT_EQ(edge_normal_turn(nullptr), EDGE_TURN_UNDECIDED);
    box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges[3];
    EXPECT_EQ(edge_normal_turn_low(e, std::nan("")), EDGE_TURN_UNDECIDED);
    geom_record* s1 = e->crv_hdr_geom_ptr[1];
    e->crv_hdr_geom_ptr[1] = nullptr; // one-sided
    EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_UNDECIDED);
    e->crv_hdr_geom_ptr[1] = s1;
    auto* pts = e->crv_pnt_arr;
    e->crv_pnt_arr = nullptr; // no points
    EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_UNDECIDED);
    e->crv_pnt_arr = pts;
    EXPECT_EQ(edge_normal_turn(e), EDGE_TURN_CONVEX);
}

// ---- Turns at a vertex ----------------------------------------------------------------------

// A feature's id context whose compatibility fixes the tests set one by one.
struct EdgeMeetFixes : store_test::feature_part_test {
    void fixes(bool f169, bool f565, bool f622) {
        fidtab_fix_bit_set(feat->idtab_ptr, FIX_EDGE_TANGENT_1_5_DEG, f169 ? 1 : 0);
        fidtab_fix_bit_set(feat->idtab_ptr, FIX_EDGE_TANGENT_UV_DOT, f565 ? 1 : 0);
        fidtab_fix_bit_set(feat->idtab_ptr, FIX_EDGE_TANGENT_UV_DOT_EPS, f622 ? 1 : 0);
    }
};

// Two one-sided straight edges on the plane z = 0: the first from (-1, 0) to (0, 0), the second
// from (0, 0) on in the direction turned by `deg` degrees. One-sided edges turn by their tangents.
struct two_segments : solid {
    geom_record* plane;
    edge_record *e1, *e2;
    explicit two_segments(double deg) {
        plane = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const double a = deg * kPi / 180.0;
        e1 = line_edge(plane, {-1, 0}, {0, 0}, nullptr, {-1, 0}, {0, 0}, 2);
        e2 = line_edge(plane, {0, 0}, {std::cos(a), std::sin(a)}, nullptr, {0, 0},
                       {std::cos(a), std::sin(a)}, 2);
    }
};

TEST(EdgeEndAngle, AnglesBetweenSegmentsAreTheirTurns) {
    for (double deg : {0.0, 9.0, 45.0, 90.0, 135.0, 179.0}) {
        two_segments s(deg);
        const double a = deg * kPi / 180.0;
        EXPECT_NEAR(edge_end_angle(s.e1, 1, s.e2, 0), a, 1e-12) << deg;
        // The same vertex named from the other ends: e2 arriving at its start (reversed), e1
        // left at its end (reversed): the same turn.
        EXPECT_NEAR(edge_end_angle(s.e2, 0, s.e1, 1), a, 1e-12) << deg;
    }
    two_segments s(30);
    EXPECT_EQ(edge_end_angle(nullptr, 1, s.e2, 0), -1.0);
    EXPECT_EQ(edge_end_angle(s.e1, 2, s.e2, 0), -1.0);
}

// The turn of two edges of a box at a corner uses the crossing of the edges' normals: the three
// edges of a corner meet at right angles; an edge continues itself straight through its end.
TEST(EdgeEndAngle, BoxCornerEdgesMeetAtRightAngles) {
    box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[0];
    edge_record* fan[8];
    int32_t dirs[8];
    int open = 1;
    const int n = around_vertex(e, 1, 8, fan, dirs, nullptr, &open);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(open, 0);
    for (int k = 1; k < n; ++k)
        EXPECT_NEAR(edge_end_angle(e, 1, fan[k], dirs[k] ? 1 : 0), kPi / 2, 1e-12);
}

TEST_F(EdgeMeetFixes, EdgeEndsTangentByTheAngleLimitOfFix169) {
    struct row {
        double deg;
        bool f169;
        int expected;
    };
    const row rows[] = {
        {0.0, true, 1},     {0.0, false, 1},  {1.0, true, 1},    {9.0, false, 1},
        {9.0, true, 0},     {11.0, false, 0}, {90.0, false, 0},  {90.0, true, 0},
        {175.0, false, -1}, {175.0, true, 0}, {179.0, true, -1}, {169.0, false, 0},
    };
    for (const row& r : rows) {
        fixes(r.f169, false, false);
        two_segments s(r.deg);
        EXPECT_EQ(edge_ends_tangent(s.e1, 1, s.e2, 0), r.expected)
            << r.deg << " deg, fix 169 " << r.f169;
    }
    fixes(false, false, false);
    two_segments s(5);
    EXPECT_EQ(edge_ends_tangent(nullptr, 1, s.e2, 0), 0);
    EXPECT_EQ(edge_ends_tangent(s.e1, -1, s.e2, 0), 0);
}

double g_uv_dot = 0;
double fake_uv_dir_dot(const edge_record*, int, const edge_record*, int) {
    return g_uv_dot;
}

// With fix 565 or 622 the verdict comes from the cosine of the turn against cos h (plus 1e-9
// with 622). The refined directions' family stands in by name; unbound, the cosine of the turn.
TEST_F(EdgeMeetFixes, EdgeEndsTangentByTheCosineUnderFix565And622) {
    two_segments s(0); // the geometry does not matter while the cosine is bound
    const double k10 = std::cos(10 * kPi / 180), k15 = std::cos(1.5 * kPi / 180);
    tal_bind(EDGE_MEET_UV_DIR_DOT, reinterpret_cast<tal_func>(&fake_uv_dir_dot));
    struct row {
        bool f169, f565, f622;
        double c;
        int expected;
    };
    const row rows[] = {
        {false, true, false, k10 + 1e-12, 1},   {false, true, false, k10 - 1e-6, 0},
        {true, true, false, k15 + 1e-12, 1},    {true, true, false, k10, 0},
        {false, false, true, k10 + 1e-10, 0},   {false, false, true, k10 + 2e-9, 1},
        {false, true, false, -k10 - 1e-12, -1}, {false, false, true, -k10 - 1e-10, 0},
        {false, false, true, -k10 - 2e-9, -1},  {false, true, false, 0.0, 0},
    };
    for (const row& r : rows) {
        fixes(r.f169, r.f565, r.f622);
        g_uv_dot = r.c;
        EXPECT_EQ(edge_ends_tangent(s.e1, 1, s.e2, 0), r.expected) << r.c;
    }
    tal_bind(EDGE_MEET_UV_DIR_DOT, tal_call_get_default());
    fixes(false, true, false);
    for (double deg : {0.0, 9.0, 12.0, 175.0}) {
        two_segments t(deg);
        const int expected = deg < 10 ? 1 : (deg > 170 ? -1 : 0);
        EXPECT_EQ(edge_ends_tangent(t.e1, 1, t.e2, 0), expected) << deg;
    }
}

// ---- The fan of a vertex --------------------------------------------------------------------

TEST(VertexTangentEdges, BoxCornerHasNoSmoothContinuation) {
    box_solid box(0, 0, 0, 1, 1, 1);
    for (edge_record* e : box.edges)
        for (int end : {0, 1})
            EXPECT_EQ(vertex_tangent_edges(e, end, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(vertex_tangent_edges(nullptr, 0, nullptr, nullptr, 0, 0), 1);
}

bool g_seams_tangent = false;
const edge_record* g_seam[2] = {};
int fake_is_tangent(const edge_record* e) {
    return g_seams_tangent && (e == g_seam[0] || e == g_seam[1]) ? 1 : 0;
}

// Where the seam meets the top circle, the other half of the circle continues the arc: one edge,
// handed out with its far end. The seam itself turns by a right angle.
TEST(VertexTangentEdges, CylinderCapArcContinuesAcrossTheSeam) {
    cylinder_solid cyl(2.0, 3.0, 17);
    // top_arc[0] runs on the top from angle 0 to pi: its end 0 lies on seam0, where top_arc[1]
    // ends (it runs pi to 2 pi).
    edge_record* out = nullptr;
    int out_end = -1;
    EXPECT_EQ(vertex_tangent_edges(cyl.top_arc[0], 0, &out, &out_end, 0, 0), 1);
    EXPECT_EQ(out, cyl.top_arc[1]);
    EXPECT_EQ(out_end, 0); // the far end of top_arc[1] from the vertex at its end 1
    out = nullptr;
    EXPECT_EQ(vertex_tangent_edges(cyl.top_arc[0], 1, &out, &out_end, 1, 0), 1);
    EXPECT_EQ(out, cyl.top_arc[1]);
    EXPECT_EQ(out_end, 1);
    // Asking for tangent neighbours: the seam is not one unless the tangency family says so.
    EXPECT_EQ(vertex_tangent_edges(cyl.top_arc[0], 0, nullptr, nullptr, 0, 1), 0);
    g_seam[0] = cyl.seam0;
    g_seam[1] = cyl.seam_pi;
    g_seams_tangent = true;
    tal_bind(EDGE_MEET_IS_TANGENT, reinterpret_cast<tal_func>(&fake_is_tangent));
    EXPECT_EQ(vertex_tangent_edges(cyl.top_arc[0], 0, nullptr, nullptr, 0, 1), 1);
    tal_bind(EDGE_MEET_IS_TANGENT, tal_call_get_default());
    g_seams_tangent = false;
    // The seam: neither arc continues it.
    EXPECT_EQ(vertex_tangent_edges(cyl.seam0, 1, nullptr, nullptr, 0, 0), 0);
}

// An open fan (a one-sided edge at the vertex) answers 0.
TEST(VertexTangentEdges, OpenFanAnswersZero) {
    cylinder_solid cyl(2.0, 3.0, 17);
    geom_record* top = cyl.top_arc[1]->crv_hdr_geom_ptr[1];
    cyl.top_arc[1]->crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(vertex_tangent_edges(cyl.top_arc[0], 0, nullptr, nullptr, 0, 0), 0);
    cyl.top_arc[1]->crv_hdr_geom_ptr[1] = top;
}

// A flat pyramid: k triangles around the apex (0, 0, h) over the regular k-gon of radius 1, and
// the base. Lateral edge j runs from the apex to base corner j (side 0 the triangle j, side 1 the
// triangle j - 1); base edge j from corner j to j + 1 (side 0 the triangle j).
struct pyramid : solid {
    std::vector<edge_record*> lateral;
    explicit pyramid(int k, double h) {
        std::vector<xyz3> b(k);
        for (int j = 0; j < k; ++j)
            b[j] = {std::cos(2 * kPi * j / k), std::sin(2 * kPi * j / k), 0.0};
        const xyz3 apex = {0, 0, h};
        auto sub = [](xyz3 p, xyz3 q) { return xyz3{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
        auto cross = [](xyz3 p, xyz3 q) {
            return xyz3{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                        p[0] * q[1] - p[1] * q[0]};
        };
        auto unit = [](xyz3 p) {
            const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            return xyz3{p[0] / l, p[1] / l, p[2] / l};
        };
        std::vector<geom_record*> tri(k);
        for (int j = 0; j < k; ++j) {
            const xyz3 x = unit(sub(b[(j + 1) % k], b[j]));
            const xyz3 n = unit(cross(sub(b[(j + 1) % k], b[j]), sub(apex, b[j])));
            tri[j] = add_plane(b[j], x, cross(n, x));
        }
        geom_record* base = add_plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0});
        auto on = [](geom_record* g) { return [g](const xyz3& p) { return plane_uv(g, p); }; };
        auto seg = [](xyz3 p, xyz3 q) {
            return [p, q](double t) {
                return xyz3{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]),
                            p[2] + t * (q[2] - p[2])};
            };
        };
        for (int j = 0; j < k; ++j)
            lateral.push_back(curve_edge(tri[j], on(tri[j]), tri[(j + k - 1) % k],
                                         on(tri[(j + k - 1) % k]), seg(apex, b[j]), 2));
        std::vector<edge_record*> bottom;
        for (int j = 0; j < k; ++j)
            bottom.push_back(
                curve_edge(tri[j], on(tri[j]), base, on(base), seg(b[j], b[(j + 1) % k]), 2));
        for (int j = 0; j < k; ++j)
            ring(tri[j], {lateral[j], bottom[j], lateral[(j + 1) % k]}, 1);
        std::vector<edge_record*> rev(bottom.rbegin(), bottom.rend());
        contour_record* c = add_srf_contour(base, rev.front());
        for (size_t i = 0; i < rev.size(); ++i)
            rev[i]->next_crv_hdr_ptr[1] = rev[(i + 1) % rev.size()];
        c->trv = 1;
    }
};

// At the apex of a flat pyramid the opposite lateral edge continues an edge within 2 atan(h),
// 1.15 degrees for h = 0.01: counted, and handed out with its far end. With more than 8 edges
// around the apex the fan is not taken.
TEST(VertexTangentEdges, FlatPyramidApex) {
    {
        pyramid p(6, 0.01);
        EXPECT_NEAR(edge_end_angle(p.lateral[0], 0, p.lateral[3], 0), 2 * std::atan(0.01), 1e-12);
        edge_record* out = nullptr;
        int out_end = -1;
        EXPECT_EQ(vertex_tangent_edges(p.lateral[0], 0, &out, &out_end, 1, 0), 1);
        EXPECT_EQ(out, p.lateral[3]);
        EXPECT_EQ(out_end, 1);
        // At the base corner nothing continues it.
        EXPECT_EQ(vertex_tangent_edges(p.lateral[0], 1, nullptr, nullptr, 0, 0), 0);
    }
    {
        pyramid p(10, 0.01);
        EXPECT_NEAR(edge_end_angle(p.lateral[0], 0, p.lateral[5], 0), 2 * std::atan(0.01), 1e-12);
        EXPECT_EQ(around_vertex(p.lateral[0], 0, 8, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(vertex_tangent_edges(p.lateral[0], 0, nullptr, nullptr, 0, 0), 0);
    }
}

// ---- Tangent refinement ---------------------------------------------------------------------

// A numeric intersection standing in by name: records its set-up and moves each pair by a set
// amount along u of side 0 (or fails).
struct fake_nint {
    static inline int set_calls = 0;
    static inline double last_tol = 0;
    static inline std::vector<double> step_ts;
    static inline double move = 0;
    static inline bool fail = false;
    static inline int last_status = -1;
    static inline double dir[3] = {0, 0, 0};
    static int set(const geom_record*, const geom_record*, double tol) {
        ++set_calls;
        last_tol = tol;
        return 0;
    }
    static int step(int, double uv[4], const double*, int* status) {
        last_status = *status;
        step_ts.push_back(uv[0]);
        if (fail)
            return 1;
        uv[0] += move;
        return 0;
    }
    static int set_status(int status, int, double uv[4], void*) {
        last_status = status;
        if (fail)
            return 1;
        uv[0] += move;
        return 0;
    }
    static void tangent_dir(const double d[3]) {
        for (int i = 0; i < 3; ++i)
            dir[i] = d[i];
    }
    static void bind() {
        set_calls = 0;
        step_ts.clear();
        move = 0;
        fail = false;
        last_status = -1;
        dir[0] = dir[1] = dir[2] = 0;
        tal_bind(NINT_SRV_SET_FCN_STD, reinterpret_cast<tal_func>(&set));
        tal_bind(NINT_SRV_PNT_STATUS_STEP, reinterpret_cast<tal_func>(&step));
        tal_bind(EDGE_MEET_NINT_SET_STATUS, reinterpret_cast<tal_func>(&set_status));
        tal_bind(EDGE_MEET_NINT_TANGENT_DIR, reinterpret_cast<tal_func>(&tangent_dir));
    }
    static void unbind() {
        for (const char* name : {NINT_SRV_SET_FCN_STD, NINT_SRV_PNT_STATUS_STEP,
                                 EDGE_MEET_NINT_SET_STATUS, EDGE_MEET_NINT_TANGENT_DIR})
            tal_bind(name, tal_call_get_default());
    }
};

// Two coplanar planes meeting along x = 0 (a flat, tangent edge of n points from y = 0 to 1): the
// plane z = 0 over x < 0 (uv (x, y)) and the same plane over x > 0 (uv (x, y)).
struct flat_pair : solid {
    edge_record* e;
    explicit flat_pair(int n) {
        geom_record* a = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        geom_record* b = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        e = line_edge(a, {0, 0}, {0, 1}, b, {0, 0}, {0, 1}, n);
    }
};

TEST(EdgeTangentRefinable, SamplesHalfStepsAndJudgesTheMovement) {
    const double eps = get_new_part_eps();
    fake_nint::bind();
    {
        flat_pair f(5);
        // Nothing moves: refinable; every half step sampled with status 3.
        EXPECT_EQ(edge_tangent_refinable(f.e, 1), 1);
        EXPECT_EQ(fake_nint::set_calls, 1);
        EXPECT_DOUBLE_EQ(fake_nint::last_tol, eps);
        EXPECT_EQ(fake_nint::step_ts.size(), 9u); // i = 0 .. 2n - 2
        EXPECT_EQ(fake_nint::last_status, 3);
        fake_nint::step_ts.clear();
        EXPECT_EQ(edge_tangent_refinable(f.e, 0), 1);
        EXPECT_EQ(fake_nint::step_ts.size(), 7u); // i = 1 .. 2n - 3
        // A move between eps and sqrt(10) eps fails at the stored points (even i) only: with ends
        // the first sample is stored.
        fake_nint::move = 2 * eps;
        EXPECT_EQ(edge_tangent_refinable(f.e, 1), 0);
        fake_nint::move = 4 * eps; // beyond sqrt(10) eps: fails anywhere
        EXPECT_EQ(edge_tangent_refinable(f.e, 1), 0);
        fake_nint::move = 0.5 * eps;
        EXPECT_EQ(edge_tangent_refinable(f.e, 1), 1);
        fake_nint::move = 0;
        fake_nint::fail = true;
        EXPECT_EQ(edge_tangent_refinable(f.e, 1), 0);
        fake_nint::fail = false;
    }
    {
        // Two points without ends: no stored point tested and only the middle half step (t 0.5).
        flat_pair f(2);
        fake_nint::step_ts.clear();
        fake_nint::move = 2 * eps; // would fail at a stored point, not at a half step
        EXPECT_EQ(edge_tangent_refinable(f.e, 0), 1);
        ASSERT_EQ(fake_nint::step_ts.size(), 1u);
        EXPECT_DOUBLE_EQ(fake_nint::step_ts[0], 0.0); // u of side 0 along x = 0
        fake_nint::move = 0;
    }
    fake_nint::unbind();
}

TEST(EdgeTangentRefinable, NormalsNotParallelOrBadEdge) {
    box_solid box(0, 0, 0, 1, 1, 1);
    fake_nint::bind();
    EXPECT_EQ(edge_tangent_refinable(box.edges[0], 1), -1); // right angle: N0 . N1 = 0
    EXPECT_EQ(edge_tangent_refinable(nullptr, 1), -1);
    fake_nint::unbind();
    flat_pair f(3);
    // Without the numeric intersection nothing can be refined.
    EXPECT_EQ(edge_tangent_refinable(f.e, 1), 0);
}

int g_class = 1;
int fake_class(const edge_record*) {
    return g_class;
}

TEST(EdgeTangencyCheck, ClassDecides) {
    flat_pair f(3);
    fake_nint::bind();
    tal_bind(EDGE_SRV_ORIENT_CLASS, reinterpret_cast<tal_func>(&fake_class));
    const int rows[][2] = {{-1, 0}, {0, 0}, {1, -1}, {8, 1}};
    for (const auto& r : rows) {
        g_class = r[0];
        EXPECT_EQ(edge_tangency_check(f.e, 1), r[1]) << r[0];
    }
    tal_bind(EDGE_SRV_ORIENT_CLASS, tal_call_get_default());
    fake_nint::unbind();
    // Unbound: a two-sided edge is a crease, a one-sided one class -1.
    EXPECT_EQ(edge_tangency_check(f.e, 1), -1);
    geom_record* b = f.e->crv_hdr_geom_ptr[1];
    f.e->crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(edge_tangency_check(f.e, 1), 0);
    f.e->crv_hdr_geom_ptr[1] = b;
}

TEST(EdgePntRefineSrfs, PairOnBothSurfacesStaysAndMovesAreJudged) {
    const double eps = get_new_part_eps();
    flat_pair f(3);
    geom_record* srfs[2] = {f.e->crv_hdr_geom_ptr[0], f.e->crv_hdr_geom_ptr[1]};
    fake_nint::bind();
    double uv[4] = {0, 0.5, 0, 0.5};
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, uv, TANGENT_EDGE, f.e, 0.5), 1);
    EXPECT_EQ(fake_nint::last_status, 3);
    EXPECT_DOUBLE_EQ(fake_nint::last_tol, 0.1 * eps);
    // The tangent direction is the edge's unit tangent: +y.
    EXPECT_NEAR(fake_nint::dir[1], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(uv[0], 0.0);
    EXPECT_DOUBLE_EQ(uv[1], 0.5);
    // Any other type starts from status 0; the normals are parallel, so the direction is set too.
    fake_nint::dir[1] = 0;
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, uv, NORMAL_EDGE, f.e, 0.5), 1);
    EXPECT_EQ(fake_nint::last_status, 0);
    EXPECT_NEAR(fake_nint::dir[1], 1.0, 1e-12);
    // Moving side 0 by 3 eps moves the midpoint by 1.5 eps: refined in place, answer 0.
    fake_nint::move = 3 * eps;
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, uv, TANGENT_EDGE, f.e, 0.5), 0);
    EXPECT_DOUBLE_EQ(uv[0], 3 * eps);
    // Moving by eps moves the midpoint by eps / 2: accepted.
    uv[0] = 0;
    fake_nint::move = eps;
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, uv, TANGENT_EDGE, f.e, 0.5), 1);
    fake_nint::move = 0;
    fake_nint::fail = true;
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, uv, TANGENT_EDGE, f.e, 0.5), 0);
    fake_nint::unbind();
    double bad[4] = {std::nan(""), 0, 0, 0};
    EXPECT_EQ(edge_pnt_refine_srfs(srfs, bad, TANGENT_EDGE, f.e, 0.5), 0);
    EXPECT_EQ(edge_pnt_refine_srfs(nullptr, uv, TANGENT_EDGE, f.e, 0.5), 0);
}

} // namespace
