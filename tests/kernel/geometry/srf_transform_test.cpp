// Moving, mirroring and uniformly scaling surfaces: one table of every surface type under a
// rotation, two mirrors, a scale and a mirror with a scale. The transformed surface, evaluated at
// the uv the transform maps the old uv to, must give the transform of the old point and the old
// normal turned by the linear part (computed here by hand from the matrix), to 1e-12 of the
// surface's size. Then the per-type data the transform changes (cone angle, radii, frames), the
// uv boxes, the thresholds, the shared primitive and the bad matrices.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_scale.h>
#include <geometry/srf_transform.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <topology/uv_envelope.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/foreign.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "geometry_test/type_samples.h"
#include "geometry_test/vec_checks.h"
#include "qb_test/stderr_capture.h"

namespace {

namespace gt = geometry_test;
namespace ht = geom_test;
namespace pt = proc_test;

constexpr double PI = 3.14159265358979323846;

using uv_t = std::array<double, 2>;
using mat = std::array<std::array<double, 3>, 4>; // kernel layout: [i][j] component i of axis j

// ---- Transforms, written out by hand
// ---------------------------------------------------------------

// A linear part A (A[i][j]: row i, column j; column j is the image of axis j) and a translation.
mat make_mat(const double a[3][3], double s, const double t[3]) {
    mat m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = s * a[i][j];
    for (int k = 0; k < 3; ++k)
        m[3][k] = t[k];
    return m;
}

// The rotation whose columns are (2, 2, 1)/3, (-2, 1, 2)/3, (1, -2, 2)/3.
const double ROT[3][3] = {
    {2.0 / 3, -2.0 / 3, 1.0 / 3}, {2.0 / 3, 1.0 / 3, -2.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}};
// The reflection I - 2 n n^T in the plane with normal n = (2, 1, 2)/3.
const double REFL[3][3] = {
    {1.0 / 9, -4.0 / 9, -8.0 / 9}, {-4.0 / 9, 7.0 / 9, -4.0 / 9}, {-8.0 / 9, -4.0 / 9, 1.0 / 9}};
const double MIRROR_Z[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
const double IDENTITY[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

struct xf_case {
    std::string name;
    mat m;
    bool mirror;
    double s;
};

std::vector<xf_case> transforms() {
    const double t1[3] = {1, -2, 0.5}, t2[3] = {0.5, 1, -1}, t0[3] = {0, 0, 0};
    return {
        {"rotation and shift", make_mat(ROT, 1.0, t1), false, 1.0},
        {"mirror in z", make_mat(MIRROR_Z, 1.0, t0), true, 1.0},
        {"oblique mirror and shift", make_mat(REFL, 1.0, t2), true, 1.0},
        {"rotation scaled by 2.5", make_mat(ROT, 2.5, t1), false, 2.5},
        {"oblique mirror scaled by 0.5", make_mat(REFL, 0.5, t2), true, 0.5},
        // A negative uniform scale: the point reflection through the origin, scaled by 2.
        {"scale by -2", make_mat(IDENTITY, -2.0, t1), true, 2.0},
    };
}

void apply_point(const mat& m, const double* p, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = m[3][i] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
}
void apply_normal(const mat& m, const double* n, double* out) {
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2];
    const double l = gt::len3(v);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / l;
}

// ---- The table of surfaces
// ------------------------------------------------------------------------

struct srf_case {
    std::string name;
    std::shared_ptr<void> owner;
    geom_record* g;
    std::vector<uv_t> uvs;
    double size;
};

std::shared_ptr<void> own_record(geom_record* g) {
    return std::shared_ptr<geom_record>(g, [](geom_record* r) { free_geom_record(r); });
}

srf_case from_handle(std::string name, gt::srf_handle h, std::vector<uv_t> uvs, double size) {
    geom_record* g = h.release();
    return {std::move(name), own_record(g), g, std::move(uvs), size};
}

srf_case from_bspline(std::string name, const gt::bspline_data& d, int32_t type,
                      std::vector<uv_t> uvs, double size) {
    geom_record* g = gt::make_bspline_srf(d, type);
    g->envlp[0][0] = d.u_knots.front();
    g->envlp[1][0] = d.u_knots.back();
    g->envlp[0][1] = d.v_knots.front();
    g->envlp[1][1] = d.v_knots.back();
    return {std::move(name), own_record(g), g, std::move(uvs), size};
}

srf_case from_hermite(std::string name, ht::srf_ptr r, double umax, double vmax,
                      std::vector<uv_t> uvs, double size) {
    geom_record* g = r->g;
    g->envlp[0][0] = g->envlp[0][1] = 0.0;
    g->envlp[1][0] = umax;
    g->envlp[1][1] = vmax;
    return {std::move(name), std::shared_ptr<ht::srf_record>(std::move(r)), g, std::move(uvs),
            size};
}

srf_case from_holder(std::string name, std::shared_ptr<pt::srf_holder> s, std::vector<uv_t> uvs,
                     double size) {
    geom_record* g = s->g;
    return {std::move(name), std::move(s), g, std::move(uvs), size};
}

using type_samples::cubic_sheet;
using type_samples::cyl_screw;
using type_samples::ring_samples;
using type_samples::tilted;

std::vector<srf_case> all_cases() {
    gt::bind_frgnsrf_store();
    gt::ensure_sec_ent_types();
    pt::ensure_ent_types();
    const gt::frame f = gt::tilted_frame();
    std::vector<srf_case> cs;
    cs.push_back(from_handle("plane", gt::make_plane(f), {{0.3, -0.6}, {-0.8, 0.9}}, 2));
    cs.push_back(from_handle("cylinder", gt::make_cylinder(f, 2.0), {{0.7, 0.3}, {4.0, 0.9}}, 4));
    cs.push_back(from_handle("cone", gt::make_cone(f, 0.5), {{0.7, 1.3}, {3.6, 0.4}}, 4));
    cs.push_back(from_handle("offset cone", gt::make_offset_cone(f, -0.4, 0.5),
                             {{2.1, 1.7}, {5.5, 0.2}}, 4));
    cs.push_back(from_handle("torus", gt::make_torus(f, 3.0, 1.0), {{0.7, 1.3}, {2.1, 4.0}}, 5));
    cs.push_back(
        from_handle("sphere as torus", gt::make_torus(f, 0.0, 1.5), {{0.7, 0.3}, {4.1, -1.0}}, 3));
    {
        auto s = std::make_shared<pt::srf_holder>(COONS);
        pt::make_bilinear_coons(*s, {{{{{0, 0, 0}, {0, 2, 1}}}, {{{3, 0, -1}, {3, 3, 2}}}}});
        cs.push_back(from_holder("bilinear coons", s, {{0.3, 0.6}, {0.8, 0.2}}, 5));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(COONS);
        const pt::corner_data p{{{{{2, 0, 0}, {2, 0, 3}}}, {{{0, 2, 0}, {0, 2, 3}}}}};
        const pt::corner_data w{};
        pt::make_coons(*s, pt::line_ent(p[0][0], p[0][1]), pt::line_ent(p[1][0], p[1][1]),
                       pt::arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI / 2),
                       pt::arc_ent({0, 0, 3}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI / 2), p, w);
        cs.push_back(from_holder("curved coons", s, {{0.3, 0.6}, {0.7, 0.25}}, 5));
    }
    cs.push_back(from_hermite("splsrf",
                              ht::make_splsrf({0, 0.5, 1.2, 2}, {0, 0.7, 1.5}, cubic_sheet), 2, 1.5,
                              {{0.3, 0.4}, {1.6, 1.1}}, 10));
    {
        srf_local_sys sys;
        gt::tilted_frame().to(sys);
        cs.push_back(from_hermite(
            "cyl splsrf", ht::make_cyl_splsrf(sys, {0, 0.8, 1.6, 2.4}, {0, 0.5, 1}, cyl_screw), 2.4,
            1, {{0.3, 0.4}, {1.9, 0.8}}, 5));
    }
    {
        ht::srf_ptr r = ht::make_splsrf2der({0, 0.5, 1.2, 2}, {0, 0.7, 1.5}, cubic_sheet);
        for (int side = 0; side < 2; ++side)
            ht::set_2der_boundary(&r->prim()->splsrf2der, 0, side,
                                  [](double v, double d2[3], double d3[3]) {
                                      d2[0] = d2[1] = 0;
                                      d2[2] = 2 * v;
                                      d3[0] = d3[1] = 0;
                                      d3[2] = 2;
                                  });
        cs.push_back(
            from_hermite("splsrf2der", std::move(r), 2, 1.5, {{0.3, 0.4}, {1.6, 1.1}}, 10));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(FILLET_SRF);
        pt::make_fillet(*s, ring_samples(10, 2, 0, PI / 2, 9), 0, PI / 2, 0, PI);
        cs.push_back(from_holder("fillet", s, {{0.7, 0.3}, {2.2, 0.8}}, 20));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(RULED_SRF);
        pt::make_ruled(*s, tilted(), 1.5, pt::arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI),
                       pt::line_ent({-3, 1, 0}, {3, 2, 1}));
        cs.push_back(from_holder("ruled", s, {{0.3, 0.4}, {0.8, 0.7}}, 10));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(SRF_REV);
        pt::make_srf_rev(*s, tilted(),
                         pt::spline_ent({{1, 0, 0}, {2, 0, 1}, {1.5, 0, 2}},
                                        {{1, 0, 1}, {0.5, 0, 1}, {-1, 0, 1}}, {0, 0.5, 1}));
        cs.push_back(from_holder("revolved spline", s, {{0.7, 0.3}, {4.0, 0.8}}, 5));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(TAB_CYL);
        pt::make_tab_cyl(*s, tilted(), pt::plane_arc_ent(1, 1, 2, 0.3, 2.5), -1, 4);
        cs.push_back(from_holder("extruded arc", s, {{0.3, 0.5}, {0.7, 3.1}}, 5));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(TAB_CYL);
        pt::make_tab_cyl(*s, tilted(),
                         pt::spline_ent({{1, 0, 0.5}, {2, 1, 0.5}, {1.5, 2, 0.5}},
                                        {{1, 1, 0}, {0.5, 1, 0}, {-1, 1, 0}}, {0, 0.5, 1}),
                         -1, 4);
        cs.push_back(from_holder("extruded spline", s, {{0.3, 0.5}, {0.7, 3.1}}, 5));
    }
    cs.push_back(from_bspline("rational quarter cylinder", gt::quarter_cylinder(2.0), B_SPLSRF,
                              {{0.3, 0.4}, {0.8, 1.7}}, 5));
    cs.push_back(from_bspline("u2v2", gt::u2v2_surface(), B_SPLSRF, {{0.3, 0.4}, {1.6, 0.8}}, 10));
    cs.push_back(from_bspline("u2v2 second code", gt::u2v2_surface(), HUGE_B_SPLSRF,
                              {{0.3, 0.4}, {1.6, 0.8}}, 10));
    cs.push_back(from_bspline("rational quarter cylinder second code", gt::quarter_cylinder(2.0),
                              HUGE_B_SPLSRF, {{0.3, 0.4}, {0.8, 1.7}}, 5));
    {
        const double centre[3] = {1, 2, 3}, axes[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        geom_record* g = gt::sphere(centre, axes, 2.0);
        gt::tilted_frame().to(g->srf_prim_ptr->frgn_srf.local_sys);
        cs.push_back({"foreign sphere", own_record(g), g, {{0.7, 0.3}, {4.0, -1.1}}, 6});
    }
    return cs;
}

// The uv the transform maps (u, v) to: a mirror takes the angle the other way round
// (revolution u -> pi - u, fillet u -> -u, the other angle types v -> -v); a scale stretches the
// parameters that are lengths (plane u and v; cylinder, cone, extrusion and offset cone v).
uv_t mapped_uv(int32_t type, uv_t uv, bool mirror, double s) {
    if (mirror) {
        switch (type) {
        case SRF_REV:
            uv[0] = PI - uv[0];
            break;
        case FILLET_SRF:
            uv[0] = -uv[0];
            break;
        case CYLINDER:
        case CONE:
        case TORUS:
        case TAB_CYL:
        case OFFSET_CONE:
            uv[1] = -uv[1];
            break;
        default:
            break;
        }
    }
    if (type == PLANE)
        uv[0] *= s;
    if (type == PLANE || type == CYLINDER || type == CONE || type == TAB_CYL || type == OFFSET_CONE)
        uv[1] *= s;
    return uv;
}

TEST(SrfTransform, TheTableHoldsEverySurfaceType) {
    const std::vector<srf_case> cs = all_cases();
    for (int32_t code :
         {PLANE, CYLINDER, CONE, TORUS, COONS, SPLSRF, FILLET_SRF, RULED_SRF, SRF_REV, TAB_CYL,
          B_SPLSRF, FRGNSRF, OFFSET_CONE, CYL_SPLSRF, HUGE_B_SPLSRF, SPLSRF2DER}) {
        bool found = false;
        for (const srf_case& c : cs)
            found = found || c.g->geom_type == code;
        EXPECT_TRUE(found) << "code " << code;
    }
}

// Every type under every transform, with no exception: the point at the mapped uv is the moved
// point, the normal the turned normal (a mirrored surface whose normal came out reversed would
// make the faces of a mirrored solid point inwards).
TEST(SrfTransform, EveryTypeEvaluatesToTheTransformOfItsPointAndNormal) {
    for (const xf_case& x : transforms()) {
        std::vector<srf_case> cs = all_cases();
        // The old points and normals first, then all surfaces move.
        std::vector<std::vector<std::array<double, 6>>> before(cs.size());
        for (size_t i = 0; i < cs.size(); ++i)
            for (const uv_t& uv : cs[i].uvs) {
                std::array<double, 6> pn{};
                ASSERT_EQ(eval_srf(cs[i].g, uv.data(), pn.data(), nullptr, nullptr, pn.data() + 3),
                          K_OK)
                    << cs[i].name;
                before[i].push_back(pn);
            }
        for (srf_case& c : cs) {
            double m[4][3];
            std::memcpy(m, x.m.data(), sizeof m);
            ASSERT_EQ(transform_geom(c.g, m), K_OK) << c.name;
        }
        for (size_t i = 0; i < cs.size(); ++i) {
            const srf_case& c = cs[i];
            for (size_t k = 0; k < c.uvs.size(); ++k) {
                SCOPED_TRACE(testing::Message() << x.name << ": " << c.name << " at ("
                                                << c.uvs[k][0] << ", " << c.uvs[k][1] << ")");
                const uv_t uv = mapped_uv(c.g->geom_type, c.uvs[k], x.mirror, x.s);
                double p[3], n[3], want_p[3], want_n[3];
                ASSERT_EQ(eval_srf(c.g, uv.data(), p, nullptr, nullptr, n), K_OK);
                apply_point(x.m, before[i][k].data(), want_p);
                apply_normal(x.m, before[i][k].data() + 3, want_n);
                if (c.g->geom_type == FRGNSRF) {
                    // A foreign surface keeps the scale in its frame, and its evaluator's normal
                    // is turned by that frame: only its direction is compared.
                    const double l = gt::len3(n);
                    for (double& w : n)
                        w /= l;
                }
                EXPECT_VEC_NEAR(p, want_p, 1e-12 * c.size * std::fmax(1.0, x.s));
                EXPECT_VEC_NEAR(n, want_n, 1e-12 * c.size);
            }
        }
    }
}

// Each surface of the table bounded by one loop of one-sided edges around the uv box of its two
// sample points: after each transform every edge point, at the uv it now holds, is the moved old
// point; the loop still closes edge to edge; and its traversal sign, computed from its uv and the
// surface's orient, is the one it had.
TEST(SrfTransform, BoundedSurfacesCarryTheirEdgePoints) {
    for (const xf_case& x : transforms()) {
        std::vector<srf_case> cs = all_cases();
        for (srf_case& c : cs) {
            SCOPED_TRACE(testing::Message() << x.name << ": " << c.name);
            geom_record* g = c.g;
            const double u0 = std::fmin(c.uvs[0][0], c.uvs[1][0]);
            const double u1 = std::fmax(c.uvs[0][0], c.uvs[1][0]);
            const double v0 = std::fmin(c.uvs[0][1], c.uvs[1][1]);
            const double v1 = std::fmax(c.uvs[0][1], c.uvs[1][1]);
            const double corner[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            std::vector<edge_record*> edges;
            for (int k = 0; k < 4; ++k)
                edges.push_back(gt::uv_line_edge(g, corner[k], corner[(k + 1) % 4], 4));
            for (int k = 0; k < 4; ++k)
                edges[k]->next_crv_hdr_ptr[0] = edges[(k + 1) % 4];
            contour_record* loop = add_srf_contour(g, edges[0]);
            loop->trv = calc_cntr_trv(loop, g, nullptr);
            const int32_t trv = loop->trv;
            std::vector<std::array<double, 3>> old;
            for (edge_record* e : edges)
                for (int i = 0; i < 4; ++i) {
                    double p[3];
                    ASSERT_EQ(eval_srf(g, e->crv_pnt_arr[i], p, nullptr, nullptr, nullptr), K_OK);
                    old.push_back({p[0], p[1], p[2]});
                }
            double m[4][3];
            std::memcpy(m, x.m.data(), sizeof m);
            qb_test::stderr_of([&] { ASSERT_EQ(transform_geom(g, m), K_OK); });
            size_t k = 0;
            for (edge_record* e : edges)
                for (int i = 0; i < 4; ++i) {
                    double p[3], want[3];
                    ASSERT_EQ(eval_srf(g, e->crv_pnt_arr[i], p, nullptr, nullptr, nullptr), K_OK);
                    apply_point(x.m, old[k++].data(), want);
                    EXPECT_VEC_NEAR(p, want, 1e-12 * c.size * std::fmax(1.0, x.s));
                }
            EXPECT_EQ(calc_cntr_trv(loop, g, nullptr), trv);
            EXPECT_EQ(loop->trv, trv);
            // Edge to edge: each edge ends in uv where the next one starts.
            edge_record* e = loop->frst_cntr_crv_hdr_ptr;
            for (int step = 0; step < 4; ++step) {
                edge_record* next = e->next_crv_hdr_ptr[0];
                ASSERT_NE(next, nullptr);
                const double* end = e->crv_pnt_arr[e->crv_pnt_dir[0] > 0 ? 3 : 0];
                const double* start = next->crv_pnt_arr[next->crv_pnt_dir[0] > 0 ? 0 : 3];
                // The edges' last points are computed as a + 1 (b - a): equal to rounding.
                EXPECT_NEAR(end[0], start[0], 1e-14 * (1 + std::fabs(start[0])));
                EXPECT_NEAR(end[1], start[1], 1e-14 * (1 + std::fabs(start[1])));
                e = next;
            }
            EXPECT_EQ(e, loop->frst_cntr_crv_hdr_ptr);
            for (edge_record* x_e : edges)
                release_edge(x_e);
        }
    }
}

// After a mirror every placed frame is right-handed again with its axes of unit length once the
// scale is taken out; a cone's half angle and an offset cone's pole change sign.
TEST(SrfTransform, MirroredFramesAreRightHandedAndConesTurnTheirAngle) {
    const xf_case x = transforms()[4]; // oblique mirror scaled by 0.5
    std::vector<srf_case> cs = all_cases();
    for (srf_case& c : cs) {
        const int32_t type = c.g->geom_type;
        const bool placed = type == PLANE || type == CYLINDER || type == CONE || type == TORUS ||
                            type == RULED_SRF || type == SRF_REV || type == TAB_CYL ||
                            type == OFFSET_CONE || type == CYL_SPLSRF;
        const double half_angle = type == CONE          ? c.g->srf_prim_ptr->cone.half_angle
                                  : type == OFFSET_CONE ? c.g->srf_prim_ptr->offset_cone.half_angle
                                                        : 0.0;
        const double pole = type == OFFSET_CONE ? c.g->srf_prim_ptr->offset_cone.pole_v : 0.0;
        double m[4][3];
        std::memcpy(m, x.m.data(), sizeof m);
        ASSERT_EQ(transform_geom(c.g, m), K_OK);
        if (!placed)
            continue;
        SCOPED_TRACE(c.name);
        const auto& ls = *reinterpret_cast<const srf_local_sys*>(c.g->srf_prim_ptr);
        double ax[3][3];
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                ax[j][i] = ls[i][j];
        double z[3];
        gt::cross3(ax[0], ax[1], z);
        EXPECT_VEC_NEAR(z, ax[2], 1e-14);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(gt::len3(ax[j]), 1.0, 1e-14);
        if (type == CONE) {
            EXPECT_EQ(c.g->srf_prim_ptr->cone.half_angle, -half_angle);
        }
        if (type == OFFSET_CONE) {
            EXPECT_EQ(c.g->srf_prim_ptr->offset_cone.half_angle, -half_angle);
            EXPECT_NEAR(c.g->srf_prim_ptr->offset_cone.pole_v, -0.5 * pole, 1e-15);
        }
    }
}

// ---- Records the transform leaves alone or changes by type
// ----------------------------------------

// A rotation with a shift changes the frame and the outline only: orient and envlp stay bit for
// bit, and the outline is the box of the moved corners.
TEST(SrfTransform, RotationKeepsOrientAndEnvlpAndMovesTheOutline) {
    gt::srf_handle g = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    g->orient = -1;
    const double box[2][3] = {{-2, -2, 0}, {2, 2, 1}};
    std::memcpy(g->outline, box, sizeof box);
    double envlp[2][2];
    std::memcpy(envlp, g->envlp, sizeof envlp);
    // A quarter turn about z and a shift: (x, y, z) -> (-y + 1, x, z + 5).
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 5}};
    ASSERT_EQ(transform_geom(g.get(), m), K_OK);
    EXPECT_EQ(g->orient, -1);
    EXPECT_EQ(std::memcmp(envlp, g->envlp, sizeof envlp), 0);
    EXPECT_EQ(g->srf_prim_ptr->cylinder.radius, 2.0);
    const double want[2][3] = {{-1, -2, 5}, {3, 2, 6}};
    for (int i = 0; i < 2; ++i)
        EXPECT_VEC_NEAR(g->outline[i], want[i], 1e-15);
}

// An unbounded plane (no contours) only negates orient under a mirror; its uv stay.
TEST(SrfTransform, MirrorOfAnUnboundedPlaneOnlyNegatesOrient) {
    gt::srf_handle g = gt::make_plane(gt::tilted_frame(), -1, -2, 3, 4);
    g->boundary_type = BOUNDARY_INVISIBLE;
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    ASSERT_EQ(transform_geom(g.get(), m), K_OK);
    EXPECT_EQ(g->orient, -1);
    EXPECT_EQ(g->envlp[0][0], -1.0);
    EXPECT_EQ(g->envlp[0][1], -2.0);
    EXPECT_EQ(g->envlp[1][0], 3.0);
    EXPECT_EQ(g->envlp[1][1], 4.0);
}

// Scaling a cylinder of radius 2 by 3: radius 6, unit axes, the v range times 3, u unchanged. A
// torus scales its radii and keeps its uv.
TEST(SrfTransform, ScaleMovesIntoRadiiAndLengthParameters) {
    const double m[4][3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {0, 0, 0}};
    gt::srf_handle cyl = gt::make_cylinder(gt::tilted_frame(), 2.0, -1, 2);
    ASSERT_EQ(transform_geom(cyl.get(), m), K_OK);
    EXPECT_DOUBLE_EQ(cyl->srf_prim_ptr->cylinder.radius, 6.0);
    EXPECT_NEAR(cyl->envlp[0][1], -3.0, 1e-15);
    EXPECT_NEAR(cyl->envlp[1][1], 6.0, 1e-15);
    EXPECT_NEAR(cyl->envlp[1][0], 2 * PI, 1e-15);
    const double(*ls)[3] = cyl->srf_prim_ptr->cylinder.local_sys;
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(ls[0][j] * ls[0][j] + ls[1][j] * ls[1][j] + ls[2][j] * ls[2][j], 1.0, 1e-15);
    EXPECT_NEAR(ls[3][0], 3.0, 1e-15); // the origin (1, -2, 3) scaled
    EXPECT_NEAR(ls[3][2], 9.0, 1e-15);

    gt::srf_handle tor = gt::make_torus(gt::identity_frame(), 3.0, 1.0, 0.5, 2.0);
    ASSERT_EQ(transform_geom(tor.get(), m), K_OK);
    EXPECT_DOUBLE_EQ(tor->srf_prim_ptr->torus.radius1, 9.0);
    EXPECT_DOUBLE_EQ(tor->srf_prim_ptr->torus.radius2, 3.0);
    EXPECT_EQ(tor->envlp[0][1], 0.5);
    EXPECT_EQ(tor->envlp[1][1], 2.0);
}

// s² = 1 + 5e-10 counts as no scale; s² = 1 + 2e-9 scales.
TEST(SrfTransform, ScaleThresholdOnTheSquaredScale) {
    for (const auto& [ds2, scaled] : {std::pair{5e-10, false}, std::pair{2e-9, true}}) {
        const double s = std::sqrt(1.0 + ds2);
        const double m[4][3] = {{s, 0, 0}, {0, s, 0}, {0, 0, s}, {0, 0, 0}};
        gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, 0, 1);
        ASSERT_EQ(transform_geom(cyl.get(), m), K_OK);
        EXPECT_EQ(cyl->srf_prim_ptr->cylinder.radius != 1.0, scaled) << ds2;
        EXPECT_EQ(cyl->srf_prim_ptr->cylinder.local_sys[0][0] == 1.0, scaled) << ds2;
    }
}

// ---- The uv box of a mirrored angle
// --------------------------------------------------------------

// Makes a feature's id table with no fix set current for the scope.
struct xf_fixes_off {
    fid_tab table{};
    xf_fixes_off() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~xf_fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
    xf_fixes_off(const xf_fixes_off&) = delete;
    xf_fixes_off& operator=(const xf_fixes_off&) = delete;
};

// A revolution's u range [0.5, 1.0] mirrored: [pi - 1, pi - 0.5] with the ordering fix on (no
// feature regenerates: the newest behaviour), [pi - 0.5, pi - 1] mapped end by end without it.
// A cylinder's v range goes to [-vmax, -vmin] likewise.
TEST(SrfTransform, MirroredAngleRangeOfAnUnboundedSurface) {
    pt::ensure_ent_types();
    struct row {
        int32_t type;
        bool fixes;
        double lo, hi; // the mirrored range of the angle parameter
    };
    const row rows[] = {
        {SRF_REV, true, PI - 1.0, PI - 0.5},
        {SRF_REV, false, PI - 0.5, PI - 1.0},
        {CYLINDER, true, -1.0, -0.5},
        {CYLINDER, false, -0.5, -1.0},
    };
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << (r.fixes ? " with" : " without") << " fixes");
        pt::srf_holder s(r.type);
        gt::identity_frame().to(s.prim()->plane.local_sys);
        if (r.type == SRF_REV)
            s.prim()->srf_rev.curve = pt::line_ent({1, 0, 0}, {2, 0, 1});
        else
            s.prim()->cylinder.radius = 1;
        s.set_envlp(0.5, 0.5, 1.0, 1.0);
        std::unique_ptr<xf_fixes_off> off;
        if (!r.fixes)
            off = std::make_unique<xf_fixes_off>();
        ASSERT_EQ(transform_geom(s.g, m), K_OK);
        const int k = r.type == SRF_REV ? 0 : 1;
        EXPECT_NEAR(s.g->envlp[0][k], r.lo, 1e-15);
        EXPECT_NEAR(s.g->envlp[1][k], r.hi, 1e-15);
        EXPECT_EQ(s.g->envlp[0][1 - k], 0.5);
        EXPECT_EQ(s.g->envlp[1][1 - k], 1.0);
        EXPECT_EQ(s.g->orient, 1);
    }
}

// ---- Shared primitives
// ---------------------------------------------------------------------------

// A surface whose primitive others share takes a copy first: only the copy moves, the other
// holder keeps the old placement, one share is dropped, and no "shared primitive" report is made.
TEST(SrfTransform, SharedPrimitiveIsCopiedBeforeItMoves) {
    gt::srf_handle a(gt::make_bspline_srf(gt::u2v2_surface()));
    geom_record* b = alloc_geom();
    b->geom_type = B_SPLSRF;
    b->srf_prim_ptr = a->srf_prim_ptr;
    shrsrf_ref_inc(B_SPLSRF, a->srf_prim_ptr);
    srf_prim* const old = a->srf_prim_ptr;
    const double first[3] = {old->b_splsrf.c_pnts[0][0], old->b_splsrf.c_pnts[0][1],
                             old->b_splsrf.c_pnts[0][2]};
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 7}};
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(transform_geom(a.get(), m), K_OK); });
    EXPECT_EQ(err.find("Attempt to modify a shared primitive."), std::string::npos) << err;
    ASSERT_NE(a->srf_prim_ptr, old);
    EXPECT_EQ(b->srf_prim_ptr, old);
    EXPECT_EQ(shrsrf_is_shared(B_SPLSRF, old), 0);
    EXPECT_EQ(shrsrf_is_shared(B_SPLSRF, a->srf_prim_ptr), 0);
    const double moved[3] = {first[0], first[1], first[2] + 7};
    EXPECT_VEC_NEAR(a->srf_prim_ptr->b_splsrf.c_pnts[0], moved, 1e-15);
    EXPECT_VEC_NEAR(old->b_splsrf.c_pnts[0], first, 0.0);
    free_geom_record(b);
}

// Transforming a shared primitive directly is reported and done all the same.
TEST(SrfTransform, PrimitiveTransformReportsASharedPrimitive) {
    // A shareable kind is needed: a ruled surface's primitive has the share slot.
    pt::srf_holder r(RULED_SRF);
    gt::identity_frame().to(r.prim()->ruled_srf.local_sys);
    shrsrf_ref_inc(RULED_SRF, r.prim());
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}};
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(trf_prim_srf(RULED_SRF, r.prim(), m), K_OK); });
    EXPECT_NE(err.find("Attempt to modify a shared primitive."), std::string::npos) << err;
    EXPECT_EQ(r.prim()->ruled_srf.local_sys[3][0], 2.0);
    shrsrf_ref_dec(RULED_SRF, r.prim());
}

// ---- Bad input
// -----------------------------------------------------------------------------------

// A matrix with a NaN, a singular matrix, a zero scale: refused before anything changes.
TEST(SrfTransform, BadMatricesAreRefusedWithTheRecordUnchanged) {
    const double nan = std::nan("");
    const double bad[][4][3] = {
        {{1, 0, 0}, {0, nan, 0}, {0, 0, 1}, {0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, HUGE_VAL, 0}},
        {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, // no z axis
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}},
        {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}, {0, 0, 0}},
    };
    for (const auto& m : bad) {
        gt::srf_handle g = gt::make_cylinder(gt::tilted_frame(), 2.0);
        srf_prim before;
        std::memcpy(&before, g->srf_prim_ptr, sizeof(prim_cylinder));
        const double envlp[2][2] = {{g->envlp[0][0], g->envlp[0][1]},
                                    {g->envlp[1][0], g->envlp[1][1]}};
        qb_test::stderr_of([&] {
            EXPECT_EQ(transform_geom(g.get(), m), K_INVALID_INPUT);
            EXPECT_EQ(trf_geom(g.get(), m), K_INVALID_INPUT);
        });
        EXPECT_EQ(std::memcmp(&before, g->srf_prim_ptr, sizeof(prim_cylinder)), 0);
        EXPECT_EQ(std::memcmp(envlp, g->envlp, sizeof envlp), 0);
    }
    const double ok[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    qb_test::stderr_of([&] {
        EXPECT_EQ(transform_geom(nullptr, ok), K_INVALID_INPUT);
        gt::srf_handle g = gt::make_plane(gt::identity_frame());
        EXPECT_EQ(transform_geom(g.get(), nullptr), K_INVALID_INPUT);
    });
}

// The scaling's own statuses: negative 100, too small 10 with its message, unsupported type 13.
// A refused record still evaluates, and releases without a leak.
TEST(SrfTransform, ScaleStatusesLeaveAValidRecord) {
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0);
    EXPECT_EQ(trf_scale_geom(cyl.get(), -1.0, nullptr), SRF_SCALE_NEGATIVE);
    const std::string err = qb_test::stderr_of(
        [&] { EXPECT_EQ(trf_scale_geom(cyl.get(), 1e-20, nullptr), SRF_SCALE_TOO_SMALL); });
    EXPECT_NE(err.find("scale is too small: 0.000000"), std::string::npos) << err;
    EXPECT_EQ(trf_scale_geom(cyl.get(), std::nan(""), nullptr), K_INVALID_INPUT);
    EXPECT_EQ(cyl->srf_prim_ptr->cylinder.radius, 2.0);
    const double uv[2] = {0.0, 0.5};
    double p[3];
    ASSERT_EQ(eval_srf(cyl.get(), uv, p, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], 2.0, 1e-15);

    gt::srf_handle huge(gt::make_bspline_srf(gt::u2v2_surface(), HUGE_B_SPLSRF));
    qb_test::stderr_of(
        [&] { EXPECT_EQ(trf_scale_geom(huge.get(), 4.0, nullptr), SRF_SCALE_NO_TYPE); });
    ASSERT_EQ(eval_srf(huge.get(), uv, p, nullptr, nullptr, nullptr), K_OK);
}

// A foreign surface outside an import feature is not scaled: reported, status 0, its frame keeps
// the scale (axes of length 2) and its uv stay.
TEST(SrfTransform, ForeignSurfaceKeepsItsScaledFrame) {
    gt::bind_frgnsrf_store();
    const double centre[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    gt::srf_handle g(gt::sphere(centre, axes, 1.0));
    const double envlp[2][2] = {{g->envlp[0][0], g->envlp[0][1]}, {g->envlp[1][0], g->envlp[1][1]}};
    const double m[4][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}};
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(transform_geom(g.get(), m), K_OK); });
    EXPECT_NE(err.find("not implemented for type 46"), std::string::npos) << err;
    EXPECT_EQ(g->srf_prim_ptr->frgn_srf.local_sys[0][0], 2.0);
    EXPECT_EQ(std::memcmp(envlp, g->envlp, sizeof envlp), 0);
    int u = -1, v = -1;
    qb_test::stderr_of([&] { EXPECT_EQ(geom_w_scaled_uvs_for_trf_scale(g.get(), &u, &v), K_OK); });
    EXPECT_EQ(u, -1); // no flag written
    EXPECT_EQ(v, -1);
}

// scale_uv_trf: the identity for s = 1 whatever the type; 13 for the second B-spline code;
// the plane's u and v and the cone's v otherwise.
TEST(SrfTransform, UvMatrixOfAScale) {
    gt::srf_handle huge(gt::make_bspline_srf(gt::u2v2_surface(), HUGE_B_SPLSRF));
    double m[3][3];
    EXPECT_EQ(scale_uv_trf(huge.get(), 1.0, m), K_OK);
    const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(std::memcmp(m, id, sizeof m), 0);
    qb_test::stderr_of([&] { EXPECT_EQ(scale_uv_trf(huge.get(), 2.0, m), SRF_SCALE_NO_TYPE); });
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    EXPECT_EQ(scale_uv_trf(pl.get(), 2.0, m), K_OK);
    const double plane_m[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    EXPECT_EQ(std::memcmp(m, plane_m, sizeof m), 0);
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), 0.3);
    EXPECT_EQ(scale_uv_trf(cone.get(), 2.0, m), K_OK);
    const double cone_m[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    EXPECT_EQ(std::memcmp(m, cone_m, sizeof m), 0);
    gt::srf_handle tor = gt::make_torus(gt::identity_frame(), 2, 1);
    int u = -1, v = -1;
    EXPECT_EQ(geom_w_scaled_uvs_for_trf_scale(tor.get(), &u, &v), K_OK);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
}

// ---- Lists, the undo-aware entry and unbounded planes
// --------------------------------------------

TEST(SrfTransform, UndoAwareTransformRefusesReferenceGeometryAndMovesLists) {
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 4}};
    EXPECT_EQ(trf_geom_list(nullptr, m), K_OK);
    gt::srf_handle ref = gt::make_plane(gt::identity_frame());
    ref->boundary_type = BOUNDARY_REF_GEOM;
    qb_test::stderr_of([&] { EXPECT_EQ(trf_geom(ref.get(), m), K_INVALID_INPUT); });
    EXPECT_EQ(ref->srf_prim_ptr->plane.local_sys[3][2], 0.0);

    gt::srf_handle a = gt::make_plane(gt::identity_frame());
    gt::srf_handle b = gt::make_cylinder(gt::identity_frame(), 1.0);
    a->next_geom_ptr = b.get();
    EXPECT_EQ(trf_geom_list(a.get(), m), K_OK);
    EXPECT_EQ(a->srf_prim_ptr->plane.local_sys[3][2], 4.0);
    EXPECT_EQ(b->srf_prim_ptr->cylinder.local_sys[3][2], 4.0);
}

// Without a current part the plane spans (-size, -size)..(size, size); its outline is that square
// in the plane, here the plane z = 1 turned a quarter about z.
TEST(SrfTransform, PlaneMadeUnbounded) {
    gt::frame f = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    gt::srf_handle g = gt::make_plane(f, 0, 0, 1, 1);
    ASSERT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(make_plane_infinite(g.get(), 1, 5.0), 0);
    EXPECT_EQ(g->boundary_type, 2);
    EXPECT_EQ(g->envlp[0][0], -5.0);
    EXPECT_EQ(g->envlp[0][1], -5.0);
    EXPECT_EQ(g->envlp[1][0], 5.0);
    EXPECT_EQ(g->envlp[1][1], 5.0);
    const double lo[3] = {-5, -5, 1}, hi[3] = {5, 5, 1};
    EXPECT_VEC_NEAR(g->outline[0], lo, 1e-15);
    EXPECT_VEC_NEAR(g->outline[1], hi, 1e-15);

    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0);
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(make_plane_infinite(cyl.get(), 0, 5.0), 0); });
    EXPECT_NE(err.find("surface is not a plane"), std::string::npos);
    EXPECT_EQ(cyl->boundary_type, 0);
}

// ---- Curves, primitives and uv matrices by hand
// --------------------------------------------------

// A local curve mirrored in z: an arc's centre and ends, a circle's centre, any other curve
// through the entity transform.
TEST(SrfTransform, LocalCurvesMirrorInZ) {
    pt::ensure_ent_types();
    sec_entity* arc = pt::plane_arc_ent(1, 2, 3, 0.1, 0.2);
    auto* a = reinterpret_cast<sec_arc*>(arc);
    a->center[2] = 1.5;
    a->end1[2] = 2.5;
    a->end2[2] = -0.5;
    EXPECT_EQ(mirror_ent_in_z(arc), K_OK);
    EXPECT_EQ(a->center[2], -1.5);
    EXPECT_EQ(a->end1[2], -2.5);
    EXPECT_EQ(a->end2[2], 0.5);
    EXPECT_EQ(a->radius, 3.0);
    EXPECT_EQ(a->t0, 0.1);
    sec_entity* circle = pt::new_entity(SEC_ENT_CIRCLE);
    auto* c = reinterpret_cast<sec_circle*>(circle);
    c->center[0] = 4;
    c->center[2] = 7;
    c->radius = 2;
    EXPECT_EQ(mirror_ent_in_z(circle), K_OK);
    EXPECT_EQ(c->center[0], 4.0);
    EXPECT_EQ(c->center[2], -7.0);
    sec_entity* line = pt::line_ent({1, 2, 3}, {-4, 5, -6});
    EXPECT_EQ(mirror_ent_in_z(line), K_OK);
    const auto* l = reinterpret_cast<const sec_line*>(line);
    const double e1[3] = {1, 2, -3}, e2[3] = {-4, 5, 6};
    EXPECT_VEC_NEAR(l->end1, e1, 0.0);
    EXPECT_VEC_NEAR(l->end2, e2, 0.0);
    EXPECT_EQ(mirror_ent_in_z(nullptr), K_INVALID_INPUT);
    for (sec_entity* e : {arc, circle, line})
        release_sec_entity(e);
}

// A spline's points move with the whole matrix and its tangents with the linear part; a spline of
// directions moves both with the linear part only. Other curves are refused.
TEST(SrfTransform, SplineArraysAsPointsOrDirections) {
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {10, 20, 30}};
    for (int as_points = 0; as_points < 2; ++as_points) {
        sec_entity* sp = pt::spline_ent({{1, 2, 3}, {4, 5, 6}}, {{1, 0, 0}, {0, 0, 2}}, {0, 1});
        EXPECT_EQ(as_points ? trf_mesh_pnts(sp, m) : trf_vec_arrays(sp, m), K_OK);
        const auto* s = reinterpret_cast<const sec_spline*>(sp);
        // (x, y, z) -> (-y, x, z), plus (10, 20, 30) for points.
        const double t = as_points ? 1.0 : 0.0;
        const double p0[3] = {-2 + 10 * t, 1 + 20 * t, 3 + 30 * t};
        const double p1[3] = {-5 + 10 * t, 4 + 20 * t, 6 + 30 * t};
        const double t0[3] = {0, 1, 0}, t1[3] = {0, 0, 2};
        EXPECT_VEC_NEAR(s->i_pnts[0], p0, 1e-15);
        EXPECT_VEC_NEAR(s->i_pnts[1], p1, 1e-15);
        EXPECT_VEC_NEAR(s->tangts[0], t0, 1e-15);
        EXPECT_VEC_NEAR(s->tangts[1], t1, 1e-15);
        release_sec_entity(sp);
    }
    sec_entity* line = pt::line_ent({1, 2, 3}, {4, 5, 6});
    qb_test::stderr_of([&] {
        EXPECT_EQ(trf_mesh_pnts(line, m), K_NOT_IMPLEMENTED);
        EXPECT_EQ(trf_vec_arrays(line, m), K_NOT_IMPLEMENTED);
    });
    EXPECT_EQ(trf_mesh_pnts(nullptr, m), K_INVALID_INPUT);
    release_sec_entity(line);
}

// A primitive of no surface type is reported and left; a null primitive does nothing.
TEST(SrfTransform, UnknownPrimitiveTypeIsReported) {
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    srf_prim junk{};
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(trf_prim_srf(35, &junk, m), K_NOT_IMPLEMENTED); });
    EXPECT_NE(err.find("Unknown geometry type: 35"), std::string::npos) << err;
    EXPECT_EQ(trf_prim_srf(PLANE, nullptr, m), K_OK);
}

// The curvature conditions and corner derivatives of a SPLSRF2DER turn as directions.
TEST(SrfTransform, SecondDerivativeDataTurnAsDirections) {
    ht::srf_ptr r = ht::make_splsrf2der({0, 1}, {0, 1, 2}, cubic_sheet);
    prim_splsrf2der& s = r->prim()->splsrf2der;
    ht::set_2der_boundary(&s, 1, 1, [](double, double d2[3], double d3[3]) {
        d2[0] = 1, d2[1] = 2, d2[2] = 3;
        d3[0] = -1, d3[1] = 0, d3[2] = 4;
    });
    const double corner[3] = {5, 6, 7};
    ht::set_2der_corner(&s, 2, corner);
    // (x, y, z) -> (-y, x, z) + (10, 20, 30).
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {10, 20, 30}};
    ASSERT_EQ(transform_geom(r->g, m), K_OK);
    const double d2[3] = {-2, 1, 3}, d3[3] = {0, -1, 4}, c4[3] = {-6, 5, 7};
    for (int k = 0; k < 2; ++k) {
        EXPECT_VEC_NEAR(s.v_der2[1][k], d2, 1e-15);
        EXPECT_VEC_NEAR(s.vvu[1][k], d3, 1e-15);
    }
    EXPECT_VEC_NEAR(s.der4[2], c4, 1e-15);
    const double p0[3] = {10, 20, 30}; // the knot (0, 0) at the origin
    EXPECT_VEC_NEAR(s.i_points[0], p0, 1e-15);
}

// A uv matrix with shear and shift: the box of the four mapped corners; the surface's envlp, its
// contours' boxes and its edge points on its side all go through it.
TEST(SrfTransform, UvMatrixAppliedToBoxesAndEdgePoints) {
    const double m[3][3] = {{2, 1, 0.5}, {0, -1, 3}, {0, 0, 1}};
    double box[4] = {0, 0, 1, 2};
    trf_uv_box(m, box);
    // Corners (0,0) (1,0) (0,2) (1,2) -> (0.5,3) (2.5,3) (2.5,1) (4.5,1).
    EXPECT_EQ(box[0], 0.5);
    EXPECT_EQ(box[1], 1.0);
    EXPECT_EQ(box[2], 4.5);
    EXPECT_EQ(box[3], 3.0);
    double id[3][3];
    copy_matrix2(nullptr, id);
    copy_matrix2(id, id);
    const double want_id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(std::memcmp(id, want_id, sizeof id), 0);

    gt::srf_handle g = gt::make_plane(gt::identity_frame(), 0, 0, 1, 2);
    const double a[2] = {0, 0}, b[2] = {1, 2};
    edge_record* e = gt::uv_line_edge(g.get(), a, b, 3);
    e->next_crv_hdr_ptr[0] = e;
    contour_record* c = add_srf_contour(g.get(), e);
    c->envlp[1][0] = 1;
    c->envlp[1][1] = 2;
    ASSERT_EQ(trf_srf_uv_data(g.get(), m, nullptr), K_OK);
    EXPECT_EQ(g->envlp[0][0], 0.5);
    EXPECT_EQ(g->envlp[1][1], 3.0);
    EXPECT_EQ(c->envlp[0][1], 1.0);
    EXPECT_EQ(c->envlp[1][0], 4.5);
    // (0.5, 1) -> (2.5, 2); the side-1 values stay.
    EXPECT_EQ(e->crv_pnt_arr[1][0], 2.5);
    EXPECT_EQ(e->crv_pnt_arr[1][1], 2.0);
    EXPECT_EQ(e->crv_pnt_arr[1][2], 0.0);
    // An unbounded surface: only its envlp.
    g->boundary_type = BOUNDARY_INVISIBLE;
    ASSERT_EQ(trf_srf_uv_data(g.get(), m, nullptr), K_OK);
    EXPECT_EQ(e->crv_pnt_arr[1][0], 2.5);
    // (0.5, 1) .. (4.5, 3): u from 2 x 0.5 + 1 + 0.5 = 2.5, v from -3 + 3 = 0.
    EXPECT_EQ(g->envlp[0][0], 2.5);
    EXPECT_EQ(g->envlp[0][1], 0.0);
    release_edge(e);
}

// Fitted to the current part, an unbounded plane spans the part's box as seen in the plane.

} // namespace
