// Building blocks of the edge conversions against values known by hand: the option initialisers
// under their fixes, a chain of straight edges located and evaluated by its global parameter,
// point, line and ellipse entities, the rational forms of lines and arcs evaluated as rational
// Bezier segments, the interior samples of an edge, the approximation callbacks, and the uv points
// of two edges of one ring.
#include <geometry/edge_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <topology/edge_conv.h>

#include <geometry_test/procedural.h>
#include <topo_test/solids.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
using topo_test::uv2;
using topo_test::xyz3;

struct ent_free {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_free>;
// An entity slot that functions fill and replace; what it holds last is released with it.
struct ent_cell {
    sec_entity* e = nullptr;
    ~ent_cell() { release_sec_entity(e); }
};

// Every fix on, then the listed ones off, for the scope.
struct ecv_fixes {
    fid_tab* t;
    explicit ecv_fixes(std::initializer_list<int32_t> off) {
        t = alloc_fid_tab(nullptr, 1);
        EXPECT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
        for (const fix_descr* d = fix_descr_table(); d->fix != -1; ++d)
            fidtab_fix_bit_set(t, d->fix, 1);
        for (int32_t f : off)
            fidtab_fix_bit_set(t, f, 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~ecv_fixes() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
};

void expect_vec(const double* got, const xyz3& want, double tol, const char* what) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

// Three planes meeting at the origin's corner and two straight edges of n points: `along_x` from
// (0, 0, 0) to (4, 0, 0) between z = 0 and y = 0, `along_y` from (4, 0, 0) to (4, 3, 0) between
// z = 0 and x = 4.
struct corner_fixture {
    topo_test::solid s;
    geom_record *floor, *wall_y, *wall_x;
    edge_record *along_x, *along_y;
    explicit corner_fixture(int n = 5) {
        proc_test::ensure_ent_types();
        floor = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // uv (x, y), normal +z
        wall_y = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1}); // uv (x, z), normal -y
        wall_x = s.add_plane({4, 0, 0}, {0, 1, 0}, {0, 0, 1}); // uv (y, z), normal +x
        along_x = s.line_edge(floor, {0, 0}, {4, 0}, wall_y, {0, 0}, {4, 0}, n);
        along_y = s.line_edge(floor, {4, 0}, {4, 3}, wall_x, {0, 0}, {3, 0}, n);
    }
};

TEST(EdgeConvOpts, InitialisersUnderTheirFixes) {
    const double m[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {7, 8, 9}};
    for (bool fixes_on : {true, false}) {
        SCOPED_TRACE(fixes_on);
        ecv_fixes f(fixes_on ? std::initializer_list<int32_t>{}
                             : std::initializer_list<int32_t>{FIX_EDGE_CONV_FIND_SOURCE,
                                                              FIX_EDGE_CONV_TOLERANCE});
        const double eps = get_new_part_eps();
        edge_conv_opts o;
        std::memset(&o, 0x5a, sizeof o); // whatever was there before is cleared
        init_edge_conv_opts(&o, 4);
        EXPECT_EQ(o.plain, 1);
        EXPECT_EQ(o.kind, fixes_on ? 5 : 0);
        EXPECT_EQ(o.tolerance, fixes_on ? eps : 0.0);
        EXPECT_EQ(o.caller_word, 4);
        EXPECT_EQ(o.mode_word, 0);
        EXPECT_EQ(o.check_flag, 0);
        EXPECT_EQ(o.t_start, 0.0);
        EXPECT_EQ(o.t_end, 1.0);
        EXPECT_EQ(o.matrix[0][0], 1.0);
        EXPECT_EQ(o.matrix[1][0], 0.0);
        EXPECT_EQ(o.matrix[3][2], 0.0);
        EXPECT_EQ(o.result_order, 0);

        init_edge_conv_opts_flip(&o, 2);
        EXPECT_EQ(o.plain, 0);
        EXPECT_EQ(o.kind, 5);
        EXPECT_EQ(o.mode_word, 3);
        EXPECT_EQ(o.check_flag, 1);
        EXPECT_EQ(o.tolerance, eps);
        EXPECT_EQ(o.caller_word, 2);
        EXPECT_EQ(o.tan_start + o.tan_end, 0);
        EXPECT_EQ(o.matrix[2][2], 1.0);

        init_edge_conv_opts_vals(&o, 0.25, 0.1, 0.9, 2, 1, 0, m);
        EXPECT_EQ(o.plain, 0);
        EXPECT_EQ(o.caller_word, 1);
        EXPECT_EQ(o.mode_word, 3);
        EXPECT_EQ(o.check_flag, 1);
        EXPECT_EQ(o.tolerance, 0.25);
        EXPECT_EQ(o.t_start, 0.1);
        EXPECT_EQ(o.t_end, 0.9);
        EXPECT_EQ(o.kind, 2);
        EXPECT_EQ(o.tan_start, 1);
        EXPECT_EQ(o.tan_end, 0);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(o.matrix[i][j], m[i][j]);

        for (int flag : {1, 0}) {
            init_edge_conv_opts_plain(&o, flag);
            EXPECT_EQ(o.plain, 0);
            EXPECT_EQ(o.kind, 0);
            EXPECT_EQ(o.tolerance, eps);
            EXPECT_EQ(o.caller_word, 1);
            EXPECT_EQ(o.mode_word, flag ? 3 : 0);
            EXPECT_EQ(o.check_flag, 1);
            EXPECT_EQ(o.t_end, 1.0);
        }
    }
    init_edge_conv_opts(nullptr, 0); // nothing to fill, no crash
}

TEST(EdgeConvData, ArraysTheTemporaryEdgeAndTheEntityGoWithTheRecord) {
    corner_fixture c;
    edge_conv_data* d = alloc_edge_conv_data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(xar_count(&d->edges), 0);
    EXPECT_EQ(xar_count(&d->ranges), 0);
    ASSERT_EQ(edge_conv_data_add(d, c.along_x, 0, 1, 0, 1), K_OK);
    ASSERT_EQ(edge_conv_data_add(d, c.along_y, 1, -1, 0.5, 1), K_OK);
    EXPECT_EQ(edge_conv_data_add(d, c.along_y, 2, 1, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(xar_count(&d->edges), 2);
    EXPECT_EQ(d->sides[1], 1);
    EXPECT_EQ(d->dirs[1], -1);
    EXPECT_EQ(d->ranges[1][0], 0.5);
    // A temporary edge of its own (negative id) and an entity are freed with the record; the
    // fixture's edges are not.
    edge_record* temp = alloc_edge();
    temp->crv_id = -3;
    d->temp_edge = temp;
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    d->entity = make_line_entity(a, b);
    free_edge_conv_data(d);
    EXPECT_EQ(xar_count(&c.along_x->crv_pnt_arr), 5);

    // A temporary edge with an id of the part stays.
    d = alloc_edge_conv_data();
    d->temp_edge = c.along_x;
    free_edge_conv_data(d);
    EXPECT_EQ(c.along_x->crv_id, c.s.edges[0]->crv_id);
    EXPECT_EQ(xar_count(&c.along_x->crv_pnt_arr), 5);
    free_edge_conv_data(nullptr);
}

TEST(EdgeConvLocate, GlobalParameterToEdgeAndLocalParameter) {
    corner_fixture c;
    edge_record* e3 = c.along_x;
    edge_conv_data* d = alloc_edge_conv_data();
    edge_conv_data_add(d, c.along_x, 0, 1, 0.0, 1.0);
    edge_conv_data_add(d, c.along_y, 0, 1, 0.2, 0.6);
    edge_conv_data_add(d, e3, 0, -1, 0.0, 0.5); // run from 0.5 down to 0
    struct row {
        double s;
        int status;
        int index;
        double t, scale;
    };
    const row rows[] = {
        {0.0, 0, 0, 0.0, 1.0 / 3},     // the first edge's start
        {1e-10, 0, 0, 3e-10, 1.0 / 3}, // n s below 1e-9 is still the first edge
        {1.0 / 6, 0, 0, 0.5, 1.0 / 3},
        {1.0 / 3, 0, 0, 1.0, 1.0 / 3},           // a joint belongs to the edge before it
        {0.5, 0, 1, 0.4, 1.0 / (3 * 0.4)},       // the middle of the second range
        {5.0 / 6, 0, 2, 0.25, 1.0 / (3 * -0.5)}, // the reversed third edge
        {1.0, 0, 2, 0.0, 1.0 / (3 * -0.5)},      // the last edge's end
        {1.2, EDGE_CONV_BAD_LOCATION, -1, 0, 0}, // past the chain
        {-0.5, 0, 0, -1.5, 1.0 / 3},             // before the start: the first edge, extended
        {NAN, EDGE_CONV_BAD_LOCATION, -1, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        edge_record* e = nullptr;
        int32_t k = -1;
        double t = -7, scale = -7;
        ASSERT_EQ(edge_conv_locate(d, r.s, &e, &k, &t, &scale), r.status);
        if (r.status != 0) {
            EXPECT_EQ(k, -1);
            EXPECT_EQ(t, -7);
            continue;
        }
        EXPECT_EQ(k, r.index);
        EXPECT_EQ(e, d->edges[r.index]);
        EXPECT_NEAR(t, r.t, 1e-15);
        EXPECT_NEAR(scale, r.scale, 1e-15);
    }
    // A range shorter than 1e-9 and an empty chain have no edge.
    d->ranges[1][1] = d->ranges[1][0] + 1e-10;
    EXPECT_EQ(edge_conv_locate(d, 0.5, nullptr, nullptr, nullptr, nullptr), EDGE_CONV_BAD_LOCATION);
    free_edge_conv_data(d);
    d = alloc_edge_conv_data();
    EXPECT_EQ(edge_conv_locate(d, 0.0, nullptr, nullptr, nullptr, nullptr), EDGE_CONV_BAD_LOCATION);
    free_edge_conv_data(d);
}

TEST(EdgeConvEval, ChainOfStraightEdgesBySArcLengthRates) {
    corner_fixture c;
    edge_conv_data* d = alloc_edge_conv_data();
    edge_conv_data_add(d, c.along_x, 0, 1, 0.25, 0.75); // (1, 0, 0) to (3, 0, 0)
    edge_conv_data_add(d, c.along_y, 1, -1, 0.0, 1.0);  // (4, 3, 0) back to (4, 0, 0)
    struct row {
        double s;
        xyz3 p, d1, tan, normal;
    };
    const row rows[] = {
        {0.0, {1, 0, 0}, {4, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {0.25, {2, 0, 0}, {4, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        // The second edge on side 1 (the wall x = 4, normal +x), run backwards.
        {0.75, {4, 1.5, 0}, {0, -6, 0}, {0, -1, 0}, {1, 0, 0}},
        {1.0, {4, 0, 0}, {0, -6, 0}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        double p[3], d1[3], d2[3], tan[3], n[3];
        ASSERT_EQ(edge_conv_eval(d, r.s, p, d1, d2, tan, n), K_OK);
        expect_vec(p, r.p, 1e-12, "point");
        expect_vec(d1, r.d1, 1e-9, "first derivative");
        expect_vec(d2, {0, 0, 0}, 1e-9, "second derivative");
        expect_vec(tan, r.tan, 1e-12, "tangent");
        expect_vec(n, r.normal, 1e-12, "normal");
    }
    // The chain's entity answers when no tangent or normal is asked.
    const double a[3] = {0, 0, 5}, b[3] = {2, 2, 5};
    d->entity = make_line_entity(a, b);
    double p[3];
    ASSERT_EQ(edge_conv_eval(d, 0.5, p, nullptr, nullptr, nullptr, nullptr), K_OK);
    expect_vec(p, {1, 1, 5}, 1e-12, "entity point");
    double tan[3];
    ASSERT_EQ(edge_conv_eval(d, 0.5, p, nullptr, nullptr, tan, nullptr), K_OK);
    expect_vec(p, {3, 0, 0}, 1e-12, "edge point when a tangent is asked");
    // A temporary edge stands for the whole chain.
    d->temp_edge = c.along_y;
    ASSERT_EQ(edge_conv_eval(d, 0.5, p, nullptr, nullptr, nullptr, nullptr), K_OK);
    expect_vec(p, {4, 1.5, 0}, 1e-12, "temporary edge point");
    d->temp_edge = nullptr;
    EXPECT_EQ(edge_conv_eval(d, NAN, p, nullptr, nullptr, nullptr, nullptr), K_INVALID_INPUT);
    free_edge_conv_data(d);
}

TEST(MakeEntities, PointAndLineWithIdZeroAndFlipOne) {
    proc_test::ensure_ent_types();
    const double a[3] = {1, 2, 3}, b[3] = {-1, 0, 7};
    ent_ptr line(make_line_entity(a, b));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->type & SEC_TYPE_CODE_MASK, SEC_ENT_LINE);
    EXPECT_EQ(line->id, 0);
    EXPECT_EQ(line->flip, 1);
    double p[3];
    ASSERT_EQ(eval_section_entity(line.get(), 0.25, p, nullptr, nullptr), K_OK);
    expect_vec(p, {0.5, 1.5, 4}, 1e-15, "line point");
    ent_ptr pt(make_point_entity(b));
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->type & SEC_TYPE_CODE_MASK, SEC_ENT_POINT);
    EXPECT_EQ(pt->id, 0);
    EXPECT_EQ(pt->flip, 1);
    expect_vec(reinterpret_cast<const sec_point*>(pt.get())->pnt, {-1, 0, 7}, 0, "point");
    EXPECT_EQ(make_line_entity(nullptr, b), nullptr);
    EXPECT_EQ(make_point_entity(nullptr), nullptr);
}

TEST(MakeEdgeEllipseEntity, HalfCircleOfACylinderTop) {
    proc_test::ensure_ent_types();
    topo_test::cylinder_solid cyl(2.0, 3.0, 17);
    const double centre[3] = {0, 0, 3}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ent_ptr e(make_edge_ellipse_entity(cyl.top_arc[0], centre, x, 2.0, y, 2.0));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type & SEC_TYPE_CODE_MASK, SEC_ENT_ELLIPSE);
    const auto* c = reinterpret_cast<const sec_conic*>(e.get());
    EXPECT_EQ(c->c1, 2.0);
    EXPECT_EQ(c->c2, 2.0);
    // The edge runs from (2, 0, 3) over (0, 2, 3) to (-2, 0, 3): angles 0 to pi.
    EXPECT_NEAR(std::fabs(c->t1 - c->t0), kPi, 1e-12);
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        double p[3];
        ASSERT_EQ(eval_section_entity(e.get(), t, p, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2.0, 1e-12) << t;
        EXPECT_NEAR(p[2], 3.0, 1e-12) << t;
        EXPECT_GE(p[1], -1e-12) << t; // on the half the edge covers
    }
    double mid[3];
    eval_section_entity(e.get(), 0.5, mid, nullptr, nullptr);
    expect_vec(mid, {0, 2, 3}, 1e-12, "middle");
    EXPECT_EQ(make_edge_ellipse_entity(nullptr, centre, x, 2.0, y, 2.0), nullptr);
}

TEST(CirclePlaneOffset, SphereMeetsAPlane) {
    const double origin[3] = {0, 0, 1}, normal[3] = {0, 0, 2}; // the plane z = 1
    struct row {
        double radius;
        xyz3 pnt;
        int want;
        double distance;
    };
    const row rows[] = {
        {5, {1, 2, 4}, 1, 4},    // 3-4-5
        {3, {1, 2, 4}, 1, 0},    // the plane touches the sphere
        {2.9, {1, 2, 4}, 0, -1}, // misses it
        {1, {-1, 0, 1}, 1, 1},   // the point in the plane: a great circle
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.radius);
        circle_plane_rec rec{r.radius, -1, {0, 0, 0}};
        double proj[3];
        ASSERT_EQ(circle_plane_offset(&rec, proj, origin, normal, r.pnt.data()), r.want);
        EXPECT_NEAR(proj[0], r.pnt[0], 1e-15);
        EXPECT_NEAR(proj[1], r.pnt[1], 1e-15);
        EXPECT_NEAR(proj[2], 1, 1e-15);
        EXPECT_NEAR(rec.distance, r.distance, 1e-12);
        if (r.want)
            expect_vec(rec.normal, {0, 0, 1}, 0, "normal");
    }
    circle_plane_rec rec{1, 0, {0, 0, 0}};
    double proj[3];
    const double bad[3] = {NAN, 0, 0};
    EXPECT_EQ(circle_plane_offset(&rec, proj, origin, normal, bad), 0);
    EXPECT_EQ(circle_plane_offset(nullptr, proj, origin, normal, origin), 0);
}

// The rational quadratic segment k of the data at its local u in [0, 1].
xyz3 rational_span_at(const edge_nurbs_data& d, int k, double u) {
    const double b[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
    double h[3] = {0, 0, 0}, w = 0;
    for (int j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c)
            h[c] += b[j] * d.pnts[2 * k + j][c];
        w += b[j] * d.weights[2 * k + j];
    }
    return {h[0] / w, h[1] / w, h[2] / w};
}

TEST(ArcToNurbsData, SpansOfAtMostAQuarterTurnLieOnTheCircle) {
    struct row {
        double span;
        int spans;
    };
    const row rows[] = {{kPi / 3, 1}, {kPi / 2, 1}, {kPi, 2}, {3 * kPi / 2, 3}, {2 * kPi, 4}};
    const xyz3 centre = {1, -2, 0.5};
    const double r = 1.5;
    for (const row& rw : rows) {
        SCOPED_TRACE(rw.span);
        // In the plane of x' = (0, 0.6, 0.8), y' = (1, 0, 0), from angle 0.3.
        ent_ptr arc(proc_test::arc_ent(centre, r, {0, 0.6, 0.8}, {1, 0, 0}, 0.3, 0.3 + rw.span));
        edge_nurbs_data d;
        init_edge_nurbs_data(&d);
        ASSERT_EQ(arc_to_nurbs_data(arc.get(), &d), K_OK);
        const int i = rw.spans;
        EXPECT_EQ(d.degree, 2);
        ASSERT_EQ(xar_count(&d.knots), 2 * i + 4);
        ASSERT_EQ(xar_count(&d.pnts), 2 * i + 1);
        ASSERT_EQ(xar_count(&d.weights), 2 * i + 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(d.knots[k], 0.0);
            EXPECT_EQ(d.knots[2 * i + 1 + k], static_cast<double>(i));
        }
        for (int k = 1; k < i; ++k) {
            EXPECT_EQ(d.knots[2 * k + 1], k);
            EXPECT_EQ(d.knots[2 * k + 2], k);
        }
        const double w = std::cos(rw.span / (2 * i));
        for (int l = 0; l <= 2 * i; ++l)
            EXPECT_NEAR(d.weights[l], l % 2 ? w : 1.0, 1e-15) << l;
        for (int k = 0; k < i; ++k)
            for (double u : {0.0, 0.2, 0.5, 0.9, 1.0}) {
                const xyz3 p = rational_span_at(d, k, u);
                double q[3];
                const double t = (k + u) / i; // the arc's own parameter, equal angle steps
                ASSERT_EQ(eval_section_entity(arc.get(), t, q, nullptr, nullptr), K_OK);
                EXPECT_NEAR(std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]), r,
                            1e-12)
                    << k << " " << u;
                if (u == 0.0 || u == 0.5 || u == 1.0) // the symmetric points of a segment
                    expect_vec(q, p, 1e-12, "arc point");
            }
        clean_edge_nurbs_data(&d);
        EXPECT_EQ(d.knots, nullptr);
    }
}

TEST(ArcToNurbsData, HalfCircleGivesTwoSpans) {
    ent_ptr arc(proc_test::arc_ent({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, 0, kPi));
    edge_nurbs_data d;
    init_edge_nurbs_data(&d);
    ASSERT_EQ(arc_to_nurbs_data(arc.get(), &d), K_OK);
    const double knots[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    ASSERT_EQ(xar_count(&d.knots), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(d.knots[k], knots[k]);
    const double h = std::sqrt(0.5);
    const double weights[5] = {1, h, 1, h, 1};
    // Weighted corners: (1, 1, 0) and (-1, 1, 0) times cos(pi / 4).
    const xyz3 pts[5] = {{1, 0, 0}, {h, h, 0}, {0, 1, 0}, {-h, h, 0}, {-1, 0, 0}};
    for (int l = 0; l < 5; ++l) {
        EXPECT_NEAR(d.weights[l], weights[l], 1e-15);
        expect_vec(d.pnts[l], pts[l], 1e-15, "control point");
    }
    clean_edge_nurbs_data(&d);
    // Not an arc, no span, null.
    ent_ptr line(proc_test::line_ent({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(arc_to_nurbs_data(line.get(), &d), K_INVALID_INPUT);
    ent_ptr empty(proc_test::arc_ent({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, 1, 1));
    EXPECT_EQ(arc_to_nurbs_data(empty.get(), &d), K_INVALID_INPUT);
    EXPECT_EQ(arc_to_nurbs_data(nullptr, &d), K_INVALID_INPUT);
    EXPECT_EQ(d.knots, nullptr);
}

TEST(LineToNurbsData, DegreeOneBetweenTheEnds) {
    ent_ptr line(proc_test::line_ent({1, 2, 3}, {4, 6, 3}));
    edge_nurbs_data d;
    init_edge_nurbs_data(&d);
    ASSERT_EQ(line_to_nurbs_data(line.get(), &d), K_OK);
    EXPECT_EQ(d.degree, 1);
    ASSERT_EQ(xar_count(&d.knots), 4);
    EXPECT_EQ(d.knots[0], 0.0);
    EXPECT_EQ(d.knots[1], 0.0);
    EXPECT_EQ(d.knots[2], 1.0);
    EXPECT_EQ(d.knots[3], 1.0);
    ASSERT_EQ(xar_count(&d.pnts), 2);
    expect_vec(d.pnts[0], {1, 2, 3}, 0, "start");
    expect_vec(d.pnts[1], {4, 6, 3}, 0, "end");
    // Filling again replaces the data.
    ASSERT_EQ(line_to_nurbs_data(line.get(), &d), K_OK);
    EXPECT_EQ(xar_count(&d.knots), 4);
    clean_edge_nurbs_data(&d);
    ent_ptr arc(proc_test::arc_ent({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, 0, 1));
    EXPECT_EQ(line_to_nurbs_data(arc.get(), &d), K_INVALID_INPUT);
}

TEST(EdgeInteriorPnts, SampleParametersStrictlyInsideTheRange) {
    corner_fixture c(5); // samples at 0, 0.25, 0.5, 0.75, 1
    struct row {
        double t0, t1;
        bool fix_on;
        int count;
    };
    const row rows[] = {
        {0.0, 1.0, true, 5}, // the whole edge: three inner samples and the two ends
        {0.0, 1.0, false, 5},   {0.3, 0.8, true, 4}, // 0.5 and 0.75
        {0.25, 1.0, false, 4},                       // 0.25 itself is not inside...
        {0.249, 1.0, false, 5},                      // ...but is by more than 1e-9 past 0.249
        {0.249, 1.0, true, 4},                       // not by 0.01 of the step, under the fix
        {0.2474, 1.0, true, 5},                      // by more than 0.0025
        {0.6, 0.6, true, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.t0 << " " << r.t1 << " " << r.fix_on);
        ecv_fixes f(r.fix_on ? std::initializer_list<int32_t>{}
                             : std::initializer_list<int32_t>{FIX_EDGE_CONV_OPTIONS});
        edge_conv_opts o;
        init_edge_conv_opts_vals(&o, 0.01, r.t0, r.t1, 0, 0, 0, nullptr);
        // The whole-range row stands for a five-point edge's count, 2 + 3.
        EXPECT_EQ(edge_interior_pnt_count(c.along_x, &o), r.count);
        ent_ptr s(alloc_spline());
        resize_spline(s.get(), r.count);
        double params[8] = {};
        ASSERT_EQ(edge_interior_pnts(s.get(), c.along_x, &o, params), r.count - 2);
        const auto* sp = reinterpret_cast<const sec_spline*>(s.get());
        for (int k = 1; k < r.count - 1; ++k) {
            const double t = sp->params[k];
            EXPECT_GT(t, r.t0);
            EXPECT_LT(t, r.t1);
            EXPECT_EQ(params[k], t);
            EXPECT_NEAR(std::fmod(t, 0.25), 0.0, 1e-15); // a sample of the edge
            expect_vec(sp->i_pnts[k], {4 * t, 0, 0}, 1e-12, "sample point");
        }
    }
    EXPECT_EQ(edge_interior_pnt_count(nullptr, nullptr), 0);
    EXPECT_EQ(edge_interior_pnts(nullptr, c.along_x, nullptr, nullptr), -1);
}

int fake_edge_dir_calls = 0;
int fake_edge_dir(edge_record*, double, const double*, double*, double* dir, int) {
    ++fake_edge_dir_calls;
    dir[0] = 0.0;
    dir[1] = 0.6;
    dir[2] = 0.8;
    return 0;
}

TEST(EdgeConvEvalCb, PointAndDirectionScaledToTheSpeed) {
    corner_fixture c;
    edge_conv_cb_rec rec{};
    rec.edge = c.along_x;
    rec.status = 7; // answered as it stands
    double p[3], dir[3];
    EXPECT_EQ(edge_conv_eval_cb(0.25, &rec, p, dir), 7);
    expect_vec(p, {1, 0, 0}, 1e-12, "point");
    expect_vec(dir, {4, 0, 0}, 1e-9, "direction at the speed");
    rec.unit_dir = 1;
    rec.refined = 1; // the refinement is unbound: the interpolated point stands
    rec.status = 0;
    EXPECT_EQ(edge_conv_eval_cb(0.75, &rec, p, dir), 0);
    expect_vec(p, {3, 0, 0}, 1e-12, "refined point");
    expect_vec(dir, {1, 0, 0}, 1e-12, "unit direction");
    // Bound, the edge-direction family gives the direction.
    tal_bind(EDGE_CONV_EDGE_DIR_UV, reinterpret_cast<tal_func>(&fake_edge_dir));
    rec.unit_dir = 0;
    fake_edge_dir_calls = 0;
    EXPECT_EQ(edge_conv_eval_cb(0.5, &rec, p, dir), 0);
    tal_bind(EDGE_CONV_EDGE_DIR_UV, tal_call_get_default());
    EXPECT_EQ(fake_edge_dir_calls, 1);
    expect_vec(dir, {0, 2.4, 3.2}, 1e-9, "bound direction at the speed");
    EXPECT_EQ(edge_conv_eval_cb(0.5, nullptr, p, dir), K_INVALID_INPUT);
}

TEST(EdgeConvDevCb, SplineLeavingATangentPlane) {
    corner_fixture c;
    proc_test::ensure_ent_types();
    // Along the edge: tangent in both planes; tilted up: leaves the floor's tangent plane.
    ent_ptr along(proc_test::spline_ent({{0, 0, 0}, {4, 0, 0}}, {{4, 0, 0}, {4, 0, 0}}, {0, 1}, 3));
    ent_ptr tilted(
        proc_test::spline_ent({{0, 0, 0}, {4, 0, 0}}, {{4, 0, 1}, {4, 0, 1}}, {0, 1}, 3));
    ent_ptr far_ref(proc_test::line_ent({0, 0, 1}, {4, 0, 1}));
    ecv_fixes f({});
    edge_conv_cb_rec rec{};
    rec.edge = c.along_x;
    rec.spline = along.get();
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, &rec, 0.5, 1e-4), 0);
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, &rec, 0.005, 1e-4), 1); // 0.005^2 below the tolerance
    rec.spline = tilted.get();
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, &rec, 0.5, 1e-4), 1);
    EXPECT_EQ(rec.status, 0);
    // Under the fix, a reference entity farther than the limit marks the status.
    rec.spline = along.get();
    rec.ref_ent = far_ref.get();
    rec.limit = 0.5;
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, &rec, 0.5, 1e-4), 0);
    EXPECT_EQ(rec.status, EDGE_CONV_NOT_REPRESENTED);
    rec.status = 0;
    rec.limit = 2.0;
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, &rec, 0.5, 1e-4), 0);
    EXPECT_EQ(rec.status, 0);
    EXPECT_EQ(edge_conv_dev_cb(0.5, 0.5, nullptr, 0.5, 1e-4), 0);
    EXPECT_EQ(edge_end_dist_tol(), 0.05);
}

TEST(TwoEdgeUvPnts, RingNeighboursInTraversalOrder) {
    topo_test::box_solid box(0, 0, 0, 2, 3, 4);
    geom_record* f = box.face[4]; // z = 0
    edge_record* e = f->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    const int se = e->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    edge_record* o = e->next_crv_hdr_ptr[se];
    const int so = o->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    // A point of an edge's array on f, counted along f's traversal.
    auto trav = [f](const edge_record* x, int side, int i) {
        const int j = x->crv_pnt_dir[side] == 1 ? i : 1 - i;
        return uv2{x->crv_pnt_arr[j][2 * side], x->crv_pnt_arr[j][2 * side + 1]};
    };
    (void)f;
    const double off[2] = {10, 20};
    double pts[8][2];
    ASSERT_EQ(two_edge_uv_pnts(e, o, f, off, pts, 2, 3), 4);
    const uv2 want[4] = {trav(e, se, 0),
                         trav(e, se, 1),
                         {0.5 * (trav(o, so, 0)[0] + trav(o, so, 1)[0]),
                          0.5 * (trav(o, so, 0)[1] + trav(o, so, 1)[1])},
                         trav(o, so, 1)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(pts[k][0], want[k][0] + 10, 1e-12) << k;
        EXPECT_NEAR(pts[k][1], want[k][1] + 20, 1e-12) << k;
    }
    // The ring is closed at the shared vertex: the edge's last point is the other's first.
    EXPECT_NEAR(trav(e, se, 1)[0], trav(o, so, 0)[0], 1e-12);
    EXPECT_NEAR(trav(e, se, 1)[1], trav(o, so, 0)[1], 1e-12);
    // One point each: the ends in the traversal direction.
    ASSERT_EQ(two_edge_uv_pnts(e, o, f, nullptr, pts, 1, 1), 2);
    EXPECT_NEAR(pts[0][0], trav(e, se, 1)[0], 1e-12);
    EXPECT_NEAR(pts[1][1], trav(o, so, 1)[1], 1e-12);
    EXPECT_EQ(two_edge_uv_pnts(e, o, box.face[5], nullptr, pts, 2, 2), -1); // not on that face
    EXPECT_EQ(two_edge_uv_pnts(e, o, f, nullptr, pts, 0, 2), -1);
}

TEST(EdgeSplineApprox, WithoutTheApproximationNothingIsMade) {
    proc_test::ensure_ent_types();
    ent_ptr src(proc_test::arc_ent({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, 0, 1));
    edge_conv_opts o;
    init_edge_conv_opts_flip(&o, 1);
    o.result_order = 2;
    sec_entity* out = nullptr;
    EXPECT_EQ(edge_spline_approx(&o, &out, src.get()), K_FAILED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(o.result_order, 0);
    EXPECT_EQ(edge_spline_approx(nullptr, &out, src.get()), K_INVALID_INPUT);
}

} // namespace

namespace {

// The source curve of the fake family: a copy of the entity set here (0 when none).
sec_entity* fake_source = nullptr;
int fake_source_calls = 0;
int fake_source_curve(const double*, edge_record*, sec_entity** out, int, int, int, double, int,
                      int*) {
    ++fake_source_calls;
    if (!fake_source)
        return 0;
    *out = curve_copy(fake_source);
    return 1;
}

struct source_bound {
    explicit source_bound(sec_entity* src) {
        fake_source = src;
        fake_source_calls = 0;
        tal_bind(EDGE_CONV_SOURCE_CURVE, reinterpret_cast<tal_func>(&fake_source_curve));
    }
    ~source_bound() {
        tal_bind(EDGE_CONV_SOURCE_CURVE, tal_call_get_default());
        fake_source = nullptr;
    }
};

TEST(EdgeSplineTrimToRange, SourceCurveCutAtTheFeetOfTheRangeEnds) {
    corner_fixture c;
    edge_conv_opts o;
    init_edge_conv_opts_vals(&o, 0.01, 0.25, 0.75, 5, 1, 1, nullptr);
    o.result_order = 1;
    // Unbound: no edge has a source curve; what the caller holds stays.
    const double a[3] = {9, 9, 9}, b[3] = {9, 9, 8};
    ent_cell cell{make_line_entity(a, b)};
    sec_entity*& out = cell.e;
    EXPECT_EQ(edge_spline_trim_to_range(&out, c.along_x, &o), EDGE_CONV_NOT_REPRESENTED);
    EXPECT_EQ(o.result_order, 0);
    double p[3];
    eval_section_entity(out, 0.0, p, nullptr, nullptr);
    expect_vec(p, {9, 9, 9}, 0, "kept entity");
    {
        // A spline of the edge's line over a longer stretch: cut where the edge's points at 0.25
        // and 0.75, (1, 0, 0) and (3, 0, 0), fall on it.
        ent_ptr src(proc_test::spline_ent({{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}},
                                          {{8, 0, 0}, {8, 0, 0}, {8, 0, 0}}, {0, 0.5, 1}, 3));
        source_bound bound(src.get());
        ASSERT_EQ(edge_spline_trim_to_range(&out, c.along_x, &o), K_OK);
        EXPECT_EQ(fake_source_calls, 1);
        ASSERT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
        for (double t : {0.0, 0.5, 1.0}) {
            double d1[3];
            ASSERT_EQ(eval_section_entity(out, t, p, d1, nullptr), K_OK);
            expect_vec(p, {1 + 2 * t, 0, 0}, 1e-9, "trimmed point");
            EXPECT_NEAR(d1[1], 0, 1e-9);
            EXPECT_NEAR(d1[2], 0, 1e-9);
        }
        const auto* s = reinterpret_cast<const sec_spline*>(out);
        EXPECT_EQ(s->tan_cond, SEC_TAN_START | SEC_TAN_END);
        // The whole range is the source itself.
        init_edge_conv_opts_vals(&o, 0.01, 0.0, 1.0, 5, 0, 0, nullptr);
        ASSERT_EQ(edge_spline_trim_to_range(&out, c.along_x, &o), K_OK);
        eval_section_entity(out, 0.0, p, nullptr, nullptr);
        expect_vec(p, {-4, 0, 0}, 1e-12, "untrimmed start");
    }
    EXPECT_EQ(edge_spline_trim_to_range(nullptr, c.along_x, &o), K_INVALID_INPUT);
}

TEST(EdgePntsSpline, SplineThroughTheEdgePointsWithItsEndTangents) {
    topo_test::cylinder_solid cyl(2.0, 3.0, 17);
    proc_test::ensure_ent_types();
    edge_conv_opts o;
    init_edge_conv_opts_vals(&o, 0.01, 0.0, 1.0, 0, 0, 0, nullptr);
    sec_entity* out = nullptr;
    ASSERT_EQ(edge_pnts_spline(&o, &out, cyl.top_arc[0]), K_OK);
    ent_ptr s(out);
    ASSERT_EQ(s->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
    const auto* sp = reinterpret_cast<const sec_spline*>(s.get());
    ASSERT_EQ(xar_count(&sp->i_pnts), 17);
    // Through the edge's samples on the half circle (2 cos pi t, 2 sin pi t, 3)...
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        EXPECT_NEAR(sp->params[i], t, 1e-15);
        expect_vec(sp->i_pnts[i], {2 * std::cos(kPi * t), 2 * std::sin(kPi * t), 3}, 1e-12,
                   "sample");
    }
    // ...close to the circle between them, leaving along the edge's tangent at its speed 2 pi.
    for (double t : {0.03, 0.41, 0.97}) {
        double p[3];
        ASSERT_EQ(eval_section_entity(s.get(), t, p, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2.0, 1e-4) << t;
        EXPECT_NEAR(p[2], 3.0, 1e-12) << t;
    }
    // The end tangents are the edge's own derivatives there (its interpolated curve, close to
    // the circle's (0, 2 pi, 0) and (0, -2 pi, 0)).
    for (int end = 0; end < 2; ++end) {
        double d1[3];
        eval_xyz_edge_on_geom(cyl.top_arc[0], cyl.top, end, nullptr, d1, nullptr, nullptr);
        expect_vec(sp->tangts[end ? 16 : 0], {d1[0], d1[1], d1[2]}, 1e-9, "end tangent");
        EXPECT_NEAR(std::atan2(std::fabs(d1[0]), std::fabs(d1[1])), 0.0, 0.01);
        EXPECT_NEAR(std::fabs(d1[1]), 2 * kPi, 0.1);
    }

    // A partial range cuts the spline where the edge's points at 0.25 and 0.75 fall on it.
    init_edge_conv_opts_vals(&o, 0.01, 0.25, 0.75, 0, 0, 0, nullptr);
    out = nullptr;
    ASSERT_EQ(edge_pnts_spline(&o, &out, cyl.top_arc[0]), K_OK);
    ent_ptr cut(out);
    double p[3];
    const double h = std::sqrt(2.0);
    ASSERT_EQ(eval_section_entity(cut.get(), 0.0, p, nullptr, nullptr), K_OK);
    expect_vec(p, {h, h, 3}, 1e-9, "cut start");
    ASSERT_EQ(eval_section_entity(cut.get(), 1.0, p, nullptr, nullptr), K_OK);
    expect_vec(p, {-h, h, 3}, 1e-9, "cut end");
    ASSERT_EQ(eval_section_entity(cut.get(), 0.5, p, nullptr, nullptr), K_OK);
    expect_vec(p, {0, 2, 3}, 1e-4, "cut middle");

    edge_record* lone = alloc_edge();
    lone->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(1, sizeof(double[4]), 1));
    out = nullptr;
    EXPECT_EQ(edge_pnts_spline(&o, &out, lone), K_INVALID_INPUT);
    EXPECT_EQ(out, nullptr);
    xar_free(&lone->crv_pnt_arr);
    rlsmem(lone);
}

TEST(EdgeRangeOnEntity, FeetOfTheRangeEndsUnderTheFix) {
    corner_fixture c;
    ent_ptr line(proc_test::line_ent({0, 0, 0}, {8, 0, 0}));
    edge_conv_opts o;
    init_edge_conv_opts_vals(&o, 0.01, 0.25, 0.5, 0, 0, 0, nullptr);
    double a = -1, b = -1;
    {
        ecv_fixes f({});
        ASSERT_EQ(edge_range_on_entity(&o, c.along_x, line.get(), &a, &b), K_OK);
        EXPECT_NEAR(a, 1.0 / 8, 1e-12); // (1, 0, 0)
        EXPECT_NEAR(b, 2.0 / 8, 1e-12); // (2, 0, 0)
    }
    {
        ecv_fixes f({FIX_EDGE_CONV_RANGE_ON_ENT});
        ASSERT_EQ(edge_range_on_entity(&o, c.along_x, line.get(), &a, &b), K_OK);
        EXPECT_EQ(a, 0.0);
        EXPECT_EQ(b, 1.0);
    }
    EXPECT_EQ(edge_range_on_entity(&o, c.along_x, nullptr, &a, &b), K_INVALID_INPUT);
}

} // namespace
