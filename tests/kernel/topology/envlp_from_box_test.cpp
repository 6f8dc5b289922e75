// The uv box a surface gets for a box it is to cover: one period in a periodic direction (placed
// against the singular lines that fix it), ten box widths each way where an analytic surface can
// grow, the whole curve parameter of ruled and extruded surfaces, a singular line ending the
// growth, and the full knot ranges of a Hermite spline surface.
#include <topology/srf_domain.h>
#include <topology/srf_sing_find.h>
#include <topology/srf_sing_lines.h>

#include <geometry/bilinear_uv_map.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/edges.h"
#include "qb_test/stderr_capture.h"
#include "sectools_test/ent_registry_env.h"
#include "sectools_test/simple_entities.h"
#include "store_test/id_context.h"

using namespace geometry_test;

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct uv_box {
    double lo[2], hi[2];
};

uv_box set_from(geom_record* g, double u0, double v0, double u1, double v1,
                const srf_sing_lines& lines) {
    const double box[2][2] = {{u0, v0}, {u1, v1}};
    EXPECT_EQ(set_envlp_from_box_lines(g, box, &lines), K_OK);
    return {{g->envlp[0][0], g->envlp[0][1]}, {g->envlp[1][0], g->envlp[1][1]}};
}

srf_sing_lines lines_of(std::initializer_list<std::pair<int, double>> dir_param) {
    srf_sing_lines l{};
    for (const auto& [d, p] : dir_param) {
        l.dir[l.count] = d;
        l.param[l.count] = p;
        l.tol[l.count] = 1e-6;
        ++l.count;
    }
    return l;
}

// Runs the body with compatibility fix `fix` switched off for the current id table.
template <typename F>
void with_fix_off(int32_t fix, F body) {
    store_test::fixes_off_scope off({fix});
    body();
}

TEST(SingParamsOfDir, LinesFixingTheCoordinateInRecordOrder) {
    const srf_sing_lines l = lines_of({{0, 0.1}, {1, 0.2}, {0, 0.3}, {0, 0.4}});
    double q[2] = {-1, -1};
    // Lines of direction 0 fix v (c = 1): the first two of the three.
    ASSERT_EQ(sing_params_of_dir(&l, 1, q), 2);
    EXPECT_EQ(q[0], 0.1);
    EXPECT_EQ(q[1], 0.3);
    ASSERT_EQ(sing_params_of_dir(&l, 0, q), 1);
    EXPECT_EQ(q[0], 0.2);
    const srf_sing_lines none{};
    EXPECT_EQ(sing_params_of_dir(&none, 0, q), 0);
}

TEST(SetEnvlpFromBox, ConeTakesOnePeriodAndGrowsAlongItsAxisUpToTheApex) {
    srf_handle cone = make_cone(tilted_frame(), 0.3, 0.5, 1.5);
    // No singular line known: u one period from the box's start, v ten box widths each way.
    uv_box b = set_from(cone.get(), 0.5, 1, 1.5, 2, srf_sing_lines{});
    EXPECT_DOUBLE_EQ(b.lo[0], 0.5);
    EXPECT_DOUBLE_EQ(b.hi[0], 0.5 + kTwoPi);
    EXPECT_DOUBLE_EQ(b.lo[1], 1 - 10);
    EXPECT_DOUBLE_EQ(b.hi[1], 2 + 10);
    // The apex line v = 0 below the box stops the growth there.
    b = set_from(cone.get(), 0.5, 1, 1.5, 2, lines_of({{0, 0.0}}));
    EXPECT_DOUBLE_EQ(b.lo[1], 0.0);
    EXPECT_DOUBLE_EQ(b.hi[1], 12.0);
    // A box that starts on the apex keeps the apex as its start and grows upwards only.
    b = set_from(cone.get(), 0.5, 0, 1.5, 2, lines_of({{0, 0.0}}));
    EXPECT_DOUBLE_EQ(b.lo[1], 0.0);
    EXPECT_DOUBLE_EQ(b.hi[1], 22.0);
    // A line above the box ends the growth upwards.
    b = set_from(cone.get(), 0.5, -3, 1.5, -2, lines_of({{0, 0.0}}));
    EXPECT_DOUBLE_EQ(b.lo[1], -13.0);
    EXPECT_DOUBLE_EQ(b.hi[1], 0.0);
}

TEST(SetEnvlpFromBox, ConeFindsItsApexThroughTheBoundSearch) {
    // With the singular-line search bound, the cone's apex line v = 0 ends the growth below a
    // box v [1, 2]: the range starts at the apex and grows ten box widths upwards.
    tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&calc_sing));
    for (double half : {0.3, 1.1}) {
        srf_handle cone = make_cone(tilted_frame(), half, 0.5, 1.5);
        const double box[2][2] = {{0.5, 1.0}, {1.5, 2.0}};
        EXPECT_EQ(set_envlp_from_box(cone.get(), box), K_OK);
        EXPECT_EQ(cone->envlp[0][1], 0.0);
        EXPECT_DOUBLE_EQ(cone->envlp[1][1], 12.0);
        EXPECT_DOUBLE_EQ(cone->envlp[0][0], 0.5);
        EXPECT_DOUBLE_EQ(cone->envlp[1][0], 0.5 + kTwoPi);
    }
    tal_bind(CALC_SING_NAME, tal_call_get_default());
}

TEST(SetEnvlpFromBox, PeriodicRangeIsPlacedAgainstTheLinesFixingItsCoordinate) {
    srf_handle cyl = make_cylinder(tilted_frame(), 2.0, 0, 1);
    struct row {
        const char* what;
        srf_sing_lines lines;
        double lo, hi;
    } rows[] = {
        {"no line: from the box's start", srf_sing_lines{}, 2.0, 2.0 + kTwoPi},
        // 3 lies above the middle 2.5 of the box [2, 3]: the period ends there.
        {"one line above the middle", lines_of({{1, 3.0}}), 3.0 - kTwoPi, 3.0},
        {"one line below the middle", lines_of({{1, 2.2}}), 2.2, 2.2 + kTwoPi},
        // The line is first moved by whole periods next to the box's middle.
        {"one line a period away", lines_of({{1, 2.2 + 2 * kTwoPi}}), 2.2, 2.2 + kTwoPi},
        {"two lines", lines_of({{1, 1.0}, {1, 7.0}}), 7.0 - kTwoPi, 1.0},
        // Lines of the other direction do not fix u.
        {"a line fixing v only", lines_of({{0, 2.9}}), 2.0, 2.0 + kTwoPi},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const uv_box b = set_from(cyl.get(), 2, 0, 3, 1, r.lines);
        EXPECT_NEAR(b.lo[0], r.lo, 1e-12);
        EXPECT_NEAR(b.hi[0], r.hi, 1e-12);
    }
    // Without the fix the lines are not looked at.
    with_fix_off(1615, [&] {
        const uv_box b = set_from(cyl.get(), 2, 0, 3, 1, lines_of({{1, 3.0}}));
        EXPECT_DOUBLE_EQ(b.lo[0], 2.0);
        EXPECT_DOUBLE_EQ(b.hi[0], 2.0 + kTwoPi);
    });
}

TEST(SetEnvlpFromBox, RuledSurfaceCoversItsWholeCurveParameter) {
    srf_handle g = new_surface(RULED_SRF, 0, 0, 1, 1);
    g->srf_prim_ptr->ruled_srf.curve_1 = sectools_test::line_entity(0, 0, 0, 1, 0, 0);
    g->srf_prim_ptr->ruled_srf.curve_2 = sectools_test::line_entity(0, 1, 0, 1, 1, 1);
    uv_box b = set_from(g.get(), 0.2, 0.25, 0.8, 0.75, srf_sing_lines{});
    EXPECT_DOUBLE_EQ(b.lo[0], 0.0);
    EXPECT_DOUBLE_EQ(b.hi[0], 1.0);
    EXPECT_DOUBLE_EQ(b.lo[1], 0.25 - 5.0);
    EXPECT_DOUBLE_EQ(b.hi[1], 0.75 + 5.0);
    // A box beyond [0, 1] is kept whole.
    b = set_from(g.get(), -0.5, 0, 1.25, 1, srf_sing_lines{});
    EXPECT_DOUBLE_EQ(b.lo[0], -0.5);
    EXPECT_DOUBLE_EQ(b.hi[0], 1.25);
}

TEST(SetEnvlpFromBox, FreeformSurfacesTakeTheBoxAndHermiteSplinesTheirKnots) {
    srf_handle bsp = new_surface(B_SPLSRF, 0, 0, 1, 1);
    uv_box b = set_from(bsp.get(), 0.1, 0.2, 0.3, 0.4, srf_sing_lines{});
    EXPECT_DOUBLE_EQ(b.lo[0], 0.1);
    EXPECT_DOUBLE_EQ(b.lo[1], 0.2);
    EXPECT_DOUBLE_EQ(b.hi[0], 0.3);
    EXPECT_DOUBLE_EQ(b.hi[1], 0.4);

    srf_handle spl = new_surface(SPLSRF, 0, 0, 1, 1);
    prim_splsrf& s = spl->srf_prim_ptr->splsrf;
    const std::vector<double> uk = {-1, 0, 2}, vk = {3, 4};
    xar_free(&s.u_params);
    xar_free(&s.v_params);
    s.u_params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    s.v_params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    xar_append(&s.u_params, 3, uk.data());
    xar_append(&s.v_params, 2, vk.data());
    b = set_from(spl.get(), 0.1, 3.2, 0.3, 3.4, srf_sing_lines{});
    EXPECT_DOUBLE_EQ(b.lo[0], -1.0);
    EXPECT_DOUBLE_EQ(b.hi[0], 2.0);
    EXPECT_DOUBLE_EQ(b.lo[1], 3.0);
    EXPECT_DOUBLE_EQ(b.hi[1], 4.0);
}

TEST(SetEnvlpFromBox, BadInputLeavesTheSurfaceAlone) {
    srf_handle cone = make_cone(tilted_frame(), 0.3, 0.5, 1.5);
    const double nan_box[2][2] = {{0, NAN}, {1, 2}};
    const double box[2][2] = {{0, 0}, {1, 1}};
    const std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(set_envlp_from_box(cone.get(), nan_box), K_INVALID_INPUT);
        EXPECT_EQ(set_envlp_from_box(nullptr, box), K_INVALID_INPUT);
        EXPECT_EQ(set_envlp_from_box(cone.get(), nullptr), K_INVALID_INPUT);
        EXPECT_EQ(set_envlp_from_box_lines(cone.get(), box, nullptr), K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("set_envlp_from_box"), std::string::npos);
    EXPECT_EQ(cone->envlp[0][1], 0.5);
    EXPECT_EQ(cone->envlp[1][1], 1.5);
    // The entry without lines: no singular line known yet, the box rules.
    EXPECT_EQ(set_envlp_from_box(cone.get(), box), K_OK);
    EXPECT_DOUBLE_EQ(cone->envlp[0][1], -10.0);
    EXPECT_DOUBLE_EQ(cone->envlp[1][1], 11.0);
}

} // namespace

namespace {

// A plane face bounded by the square [lo, hi]^2 of four one-sided edges.
struct square_face : geom_test::part_records {
    geom_record* srf = nullptr;
    square_face(double lo, double hi) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
        srf = keep(geom_test::make_plane(1, x, y, o));
        const double c[5][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
        edge_record* e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = keep(geom_test::make_edge(10 + i, srf, nullptr, 1, 0,
                                             {{c[i][0], c[i][1]}, {c[i + 1][0], c[i + 1][1]}}));
        geom_test::link_ring(srf, {e[0], e[1], e[2], e[3]});
        add_srf_contour(srf, e[0]);
    }
};

TEST(BoxCornersFromCntrs, CornersFollowTheFaceBoundaryNearEachBoxCorner) {
    struct row {
        double lo, hi;
    } rows[] = {{0.0, 1.0}, {0.1, 0.9}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.lo);
        square_face f(r.lo, r.hi);
        const double box[4] = {0, 0, 1, 1};
        bilin_corner corners[4];
        ASSERT_EQ(box_corners_from_cntrs(box, corners, f.srf), K_OK);
        // Corner (i, j) at index i + 2 j: the face's own corner there.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                EXPECT_NEAR(corners[i + 2 * j].uv[0], i ? r.hi : r.lo, 1e-12);
                EXPECT_NEAR(corners[i + 2 * j].uv[1], j ? r.hi : r.lo, 1e-12);
            }
    }
}

TEST(BoxCornersFromCntrs, WithoutContoursAllCornersStayAtTheCentre) {
    srf_handle pl = make_plane(identity_frame(), 0, 0, 1, 1);
    const double box[4] = {0, 2, 4, 6};
    bilin_corner corners[4];
    ASSERT_EQ(box_corners_from_cntrs(box, corners, pl.get()), K_OK);
    for (const bilin_corner& c : corners) {
        EXPECT_EQ(c.uv[0], 2.0);
        EXPECT_EQ(c.uv[1], 4.0);
    }
    const std::string err = qb_test::stderr_of(
        [&] { EXPECT_EQ(box_corners_from_cntrs(box, corners, nullptr), K_INVALID_INPUT); });
    EXPECT_NE(err.find("box_corners_from_cntrs"), std::string::npos);
}

} // namespace
