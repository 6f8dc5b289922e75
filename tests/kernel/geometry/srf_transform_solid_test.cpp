// Transforms of closed solids face by face: after every face has moved, each edge point still
// names one 3D point on both of its faces, that point is the moved old point, each face's normal
// there is the old outward normal turned by the transform, every loop still runs from edge to
// edge, and its traversal sign agrees with its uv and the face's orient. Then the uv data by hand
// (a scaled cylinder, a rotated box), the reference geometry of a one-sided edge, and the
// roll-back saves of the undo-aware entry.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_transform.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <topology/brep_model.h>
#include <topology/uv_envelope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry_test/vec_checks.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
namespace tt = topo_test;

constexpr double PI = 3.14159265358979323846;

struct xf {
    std::string name;
    double m[4][3];
};

// The transforms, written out: a rotation with a shift, the reflection in the plane with normal
// (2, 1, 2)/3 with a shift, the same scaled by 0.5, a rotation scaled by 3.
std::vector<xf> transforms() {
    return {
        {"rotation",
         {{2.0 / 3, -2.0 / 3, 1.0 / 3},
          {2.0 / 3, 1.0 / 3, -2.0 / 3},
          {1.0 / 3, 2.0 / 3, 2.0 / 3},
          {1, -2, 0.5}}},
        {"mirror",
         {{1.0 / 9, -4.0 / 9, -8.0 / 9},
          {-4.0 / 9, 7.0 / 9, -4.0 / 9},
          {-8.0 / 9, -4.0 / 9, 1.0 / 9},
          {0.5, 1, -1}}},
        {"mirror scaled by 0.5",
         {{0.5 / 9, -2.0 / 9, -4.0 / 9},
          {-2.0 / 9, 3.5 / 9, -2.0 / 9},
          {-4.0 / 9, -2.0 / 9, 0.5 / 9},
          {0.5, 1, -1}}},
        {"rotation scaled by 3", {{2, -2, 1}, {2, 1, -2}, {1, 2, 2}, {0, 0, 0}}},
    };
}

void apply_point(const double m[4][3], const double* p, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = m[3][i] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
}
void apply_normal(const double m[4][3], const double* n, double* out) {
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2];
    const double l = gt::len3(v);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / l;
}

struct pn {
    double p[3], n[3];
};

pn eval_at(const geom_record* g, const double* uv) {
    pn r{};
    EXPECT_EQ(eval_srf(g, uv, r.p, nullptr, nullptr, r.n), K_OK);
    return r;
}

// Per edge, per side and point: the point and the face's normal there.
using snapshot = std::map<const edge_record*, std::vector<std::array<pn, 2>>>;

snapshot take(const tt::solid& s) {
    snapshot out;
    for (const edge_record* e : s.edges) {
        const int n = xar_count(&e->crv_pnt_arr);
        for (int i = 0; i < n; ++i) {
            std::array<pn, 2> two{};
            for (int side = 0; side < 2; ++side)
                two[side] = eval_at(e->crv_hdr_geom_ptr[side], &e->crv_pnt_arr[i][2 * side]);
            out[e].push_back(two);
        }
    }
    return out;
}

// The uv where the edge starts (start) or ends in the traversal of its side-s surface.
const double* trav_uv(const edge_record* e, int s, bool start) {
    const int n = xar_count(&e->crv_pnt_arr);
    const bool forward = e->crv_pnt_dir[s] > 0;
    const int i = start == forward ? 0 : n - 1;
    return &e->crv_pnt_arr[i][2 * s];
}

void check_solid(const tt::solid& s, const snapshot& before, const xf& x, double size) {
    const double tol = 1e-12 * size;
    for (const edge_record* e : s.edges) {
        EXPECT_EQ(e->crv_pnt_dir[0], -e->crv_pnt_dir[1]) << "edge " << e->crv_id;
        const auto& old = before.at(e);
        for (size_t i = 0; i < old.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "edge " << e->crv_id << " point " << i);
            double want[3];
            apply_point(x.m, old[i][0].p, want);
            for (int side = 0; side < 2; ++side) {
                const pn now = eval_at(e->crv_hdr_geom_ptr[side], &e->crv_pnt_arr[i][2 * side]);
                EXPECT_VEC_NEAR(now.p, want, tol);
                double want_n[3];
                apply_normal(x.m, old[i][side].n, want_n);
                if (gt::len3(old[i][side].n) > 0.5) // the poles of the sphere have none
                    EXPECT_VEC_NEAR(now.n, want_n, 1e-11);
            }
        }
    }
    for (const geom_record* g : s.faces)
        for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            SCOPED_TRACE(testing::Message() << "face " << g->geom_id);
            EXPECT_EQ(calc_cntr_trv(c, g, nullptr), c->trv);
            const edge_record* e = c->frst_cntr_crv_hdr_ptr;
            int steps = 0;
            do {
                const int side = e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
                const edge_record* next = e->next_crv_hdr_ptr[side];
                ASSERT_NE(next, nullptr);
                const int nside = next->crv_hdr_geom_ptr[0] == g ? 0 : 1;
                const pn end = eval_at(g, trav_uv(e, side, false));
                const pn start = eval_at(g, trav_uv(next, nside, true));
                EXPECT_VEC_NEAR(end.p, start.p, 1e-9 * size);
                e = next;
            } while (e != c->frst_cntr_crv_hdr_ptr && ++steps < 100);
            EXPECT_LT(steps, 100);
        }
}

template <typename Solid, typename... Args>
void run_solid(const char* name, double size, Args... args) {
    for (const xf& x : transforms()) {
        SCOPED_TRACE(testing::Message() << name << ", " << x.name);
        Solid s(args...);
        std::vector<int32_t> orients, trvs;
        for (const geom_record* g : s.faces) {
            orients.push_back(g->orient);
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                trvs.push_back(c->trv);
        }
        const snapshot before = take(s);
        for (geom_record* g : s.faces)
            ASSERT_EQ(transform_geom(g, x.m), K_OK);
        check_solid(s, before, x, size * 3);
        // Loops stay outer or holes as they were.
        size_t k = 0;
        for (const geom_record* g : s.faces)
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                EXPECT_EQ(c->trv, trvs[k++]);
    }
}

TEST(SrfTransformSolids, BoxMovesAsOneSolid) {
    run_solid<tt::box_solid>("box", 3.0, 0.0, 0.0, 0.0, 2.0, 1.0, 3.0, 3);
}
TEST(SrfTransformSolids, CylinderMovesAsOneSolid) {
    run_solid<tt::cylinder_solid>("cylinder", 3.0);
}
TEST(SrfTransformSolids, SphereMovesAsOneSolid) {
    run_solid<tt::sphere_solid>("sphere", 2.0);
}
TEST(SrfTransformSolids, TorusMovesAsOneSolid) {
    run_solid<tt::torus_solid>("torus", 4.0);
}
TEST(SrfTransformSolids, HoledBlockWithSplineTopMovesAsOneSolid) {
    run_solid<tt::holed_block_solid>("holed block", 2.0, true);
}

// A mirror keeps the orient of the angle-parametrised faces and negates that of the planes; the
// cylinder's v changes sign in its edge points, while its u stays.
TEST(SrfTransformSolids, MirrorNegatesCylinderHeightsAndPlaneOrients) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    std::vector<std::array<double, 4>> seam;
    const int n = xar_count(&s.seam0->crv_pnt_arr);
    for (int i = 0; i < n; ++i)
        seam.push_back({s.seam0->crv_pnt_arr[i][0], s.seam0->crv_pnt_arr[i][1],
                        s.seam0->crv_pnt_arr[i][2], s.seam0->crv_pnt_arr[i][3]});
    for (geom_record* g : s.faces)
        ASSERT_EQ(transform_geom(g, m), K_OK);
    EXPECT_EQ(s.side[0]->orient, 1);
    EXPECT_EQ(s.side[1]->orient, 1);
    EXPECT_EQ(s.top->orient, -1);
    EXPECT_EQ(s.bottom->orient, -1);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(s.seam0->crv_pnt_arr[i][0], seam[i][0]);
        EXPECT_EQ(s.seam0->crv_pnt_arr[i][1], -seam[i][1]);
        EXPECT_EQ(s.seam0->crv_pnt_arr[i][2], seam[i][2]);
        EXPECT_EQ(s.seam0->crv_pnt_arr[i][3], -seam[i][3]);
    }
    // The side's v range [0, 3] becomes [-3, 0].
    EXPECT_EQ(s.side[0]->envlp[0][1], -3.0);
    EXPECT_EQ(s.side[0]->envlp[1][1], 0.0);
}

// Scaling by 3: the cylinder's radius 6, its v (and the caps' u and v) times 3, its u unchanged.
TEST(SrfTransformSolids, ScaleStretchesLengthParameters) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    const double m[4][3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {0, 0, 0}};
    std::vector<std::array<double, 4>> arc;
    const int n = xar_count(&s.top_arc[0]->crv_pnt_arr);
    for (int i = 0; i < n; ++i)
        arc.push_back({s.top_arc[0]->crv_pnt_arr[i][0], s.top_arc[0]->crv_pnt_arr[i][1],
                       s.top_arc[0]->crv_pnt_arr[i][2], s.top_arc[0]->crv_pnt_arr[i][3]});
    for (geom_record* g : s.faces)
        ASSERT_EQ(transform_geom(g, m), K_OK);
    EXPECT_DOUBLE_EQ(s.side[0]->srf_prim_ptr->cylinder.radius, 6.0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(s.top_arc[0]->crv_pnt_arr[i][0], arc[i][0]);
        EXPECT_DOUBLE_EQ(s.top_arc[0]->crv_pnt_arr[i][1], 3 * arc[i][1]);
        EXPECT_DOUBLE_EQ(s.top_arc[0]->crv_pnt_arr[i][2], 3 * arc[i][2]);
        EXPECT_DOUBLE_EQ(s.top_arc[0]->crv_pnt_arr[i][3], 3 * arc[i][3]);
    }
    EXPECT_DOUBLE_EQ(s.side[0]->envlp[1][1], 9.0);
    EXPECT_DOUBLE_EQ(s.side[0]->frst_cntr_ptr->envlp[1][1], 9.0);
    EXPECT_DOUBLE_EQ(s.top->envlp[1][0], 6.0);
}

// A rotation with a shift leaves orient, envlp and every edge point bit for bit.
TEST(SrfTransformSolids, RotationKeepsUvDataBitForBit) {
    tt::holed_block_solid s(false, 5);
    std::vector<std::vector<double>> pts;
    for (const edge_record* e : s.edges) {
        const int n = xar_count(&e->crv_pnt_arr);
        pts.emplace_back(&e->crv_pnt_arr[0][0], &e->crv_pnt_arr[0][0] + 4 * n);
    }
    std::vector<std::array<double, 5>> recs;
    for (const geom_record* g : s.faces)
        recs.push_back({g->envlp[0][0], g->envlp[0][1], g->envlp[1][0], g->envlp[1][1],
                        static_cast<double>(g->orient)});
    const xf x = transforms()[0];
    for (geom_record* g : s.faces)
        ASSERT_EQ(transform_geom(g, x.m), K_OK);
    for (size_t k = 0; k < s.edges.size(); ++k) {
        const edge_record* e = s.edges[k];
        EXPECT_EQ(std::memcmp(pts[k].data(), &e->crv_pnt_arr[0][0], pts[k].size() * 8), 0);
    }
    for (size_t k = 0; k < s.faces.size(); ++k) {
        const geom_record* g = s.faces[k];
        const std::array<double, 5> now = {g->envlp[0][0], g->envlp[0][1], g->envlp[1][0],
                                           g->envlp[1][1], static_cast<double>(g->orient)};
        EXPECT_EQ(now, recs[k]);
    }
}

// ---- Older fixes: the boxes are recomputed from the mirrored points -----------------------------

struct xs_fixes_off {
    fid_tab table{};
    xs_fixes_off() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~xs_fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
    xs_fixes_off(const xs_fixes_off&) = delete;
    xs_fixes_off& operator=(const xs_fixes_off&) = delete;
};

TEST(SrfTransformSolids, WithoutTheFixesTheMirroredBoxesAreRecomputed) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    const snapshot before = take(s);
    const xf x = transforms()[1];
    {
        xs_fixes_off off;
        for (geom_record* g : s.faces)
            ASSERT_EQ(transform_geom(g, x.m), K_OK);
    }
    check_solid(s, before, x, 3.0);
    EXPECT_NEAR(s.side[0]->envlp[0][1], -3.0, 1e-15);
    EXPECT_NEAR(s.side[0]->envlp[1][1], 0.0, 1e-15);
    EXPECT_NEAR(s.side[0]->envlp[0][0], 0.0, 1e-15);
    EXPECT_NEAR(s.side[0]->envlp[1][0], PI, 1e-15);
    EXPECT_EQ(s.side[0]->frst_cntr_ptr->trv, 1);
}

// ---- The reference geometry of a one-sided edge ------------------------------------------------

// The cylinder's second half is cut away: the seams keep a reference copy of it on their open
// side. Mirroring the first half moves the copies too; their points on the seams take the
// mirrored angle and their boxes are the boxes of those points, 1e-9 wider.
TEST(SrfTransformSolids, ReferenceGeometryOfAOneSidedEdgeMovesWithTheSurface) {
    for (size_t xi = 0; xi < transforms().size(); ++xi) {
        const xf x = transforms()[xi];
        SCOPED_TRACE(x.name);
        tt::cylinder_solid s(2.0, 3.0, 5);
        edge_record* seams[2] = {s.seam0, s.seam_pi};
        std::vector<std::vector<std::array<double, 3>>> old(2);
        for (int k = 0; k < 2; ++k) {
            edge_record* e = seams[k];
            geom_record* ref = alloc_geom();
            ASSERT_EQ(copy_geom_data(s.side[1], ref), K_OK);
            ref->geom_type = CYLINDER;
            ref->orient = 1;
            ref->boundary_type = BOUNDARY_REF_GEOM;
            e->crv_hdr_geom_ptr[1] = nullptr;
            e->ref_geom[1] = ref;
            const int n = xar_count(&e->crv_pnt_arr);
            for (int i = 0; i < n; ++i) {
                const pn a = eval_at(ref, &e->crv_pnt_arr[i][2]);
                old[k].push_back({a.p[0], a.p[1], a.p[2]});
            }
        }
        ASSERT_EQ(transform_geom(s.side[0], x.m), K_OK);
        for (int k = 0; k < 2; ++k) {
            edge_record* e = seams[k];
            geom_record* ref = e->ref_geom[1];
            const int n = xar_count(&e->crv_pnt_arr);
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (int i = 0; i < n; ++i) {
                const pn a = eval_at(ref, &e->crv_pnt_arr[i][2]);
                const pn b = eval_at(s.side[0], &e->crv_pnt_arr[i][0]);
                double want[3];
                apply_point(x.m, old[k][i].data(), want);
                EXPECT_VEC_NEAR(a.p, want, 1e-11);
                EXPECT_VEC_NEAR(b.p, want, 1e-11);
                for (int c = 0; c < 2; ++c) {
                    lo[c] = std::fmin(lo[c], e->crv_pnt_arr[i][2 + c]);
                    hi[c] = std::fmax(hi[c], e->crv_pnt_arr[i][2 + c]);
                }
            }
            if (xi == 1) { // the plain mirror: the box is the points' box, 1e-9 wider
                EXPECT_LE(e->crv_pnt_arr[n - 1][3], 0.0); // the heights 0 .. 3 went to 0 .. -3
                EXPECT_NEAR(ref->envlp[0][0], lo[0] - 1e-9, 1e-15);
                EXPECT_NEAR(ref->envlp[0][1], lo[1] - 1e-9, 1e-15);
                EXPECT_NEAR(ref->envlp[1][0], hi[0] + 1e-9, 1e-15);
                EXPECT_NEAR(ref->envlp[1][1], hi[1] + 1e-9, 1e-15);
            }
            free_geom_record(ref);
            e->ref_geom[1] = nullptr;
            e->crv_hdr_geom_ptr[1] = s.side[1];
        }
    }
}

// ---- Roll-back saves of the undo-aware entry ---------------------------------------------------

struct save_log {
    std::vector<const geom_record*> prims;
    std::vector<const edge_record*> pnts;
};
save_log* g_xs_log = nullptr;

int xs_save_prim(geom_record* g, int keep) {
    EXPECT_EQ(keep, 1);
    g_xs_log->prims.push_back(g);
    return 1;
}
int xs_save_pnts(edge_record* e, int keep) {
    EXPECT_EQ(keep, 1);
    g_xs_log->pnts.push_back(e);
    return 1;
}

struct bound_saves {
    save_log log;
    bound_saves() {
        g_xs_log = &log;
        tal_bind(SRF_XF_SAVE_OLD_PRIM, reinterpret_cast<tal_func>(&xs_save_prim));
        tal_bind(SRF_XF_SAVE_OLD_PNTS, reinterpret_cast<tal_func>(&xs_save_pnts));
    }
    ~bound_saves() {
        tal_bind(SRF_XF_SAVE_OLD_PRIM, tal_call_get_default());
        tal_bind(SRF_XF_SAVE_OLD_PNTS, tal_call_get_default());
        g_xs_log = nullptr;
    }
};

// A mirror changes a cylinder's edge uv: its primitive and all four edges' points are saved. A
// rotation changes none: only the primitive. A scale changes a plane's uv: its edges are saved.
TEST(SrfTransformSolids, UndoAwareTransformSavesWhatItWillChange) {
    struct row {
        int xf_index;
        bool cylinder; // else the top plane
        size_t edges_saved;
    };
    const row rows[] = {{1, true, 4}, {0, true, 0}, {3, false, 2}, {0, false, 0}};
    for (const row& r : rows) {
        tt::cylinder_solid s(2.0, 3.0, 5);
        bound_saves saves;
        geom_record* g = r.cylinder ? s.side[0] : s.top;
        ASSERT_EQ(trf_geom(g, transforms()[r.xf_index].m), K_OK);
        ASSERT_EQ(saves.log.prims.size(), 1u);
        EXPECT_EQ(saves.log.prims[0], g);
        EXPECT_EQ(saves.log.pnts.size(), r.edges_saved) << r.xf_index << " " << r.cylinder;
    }
}

// An edge whose open side holds a reference cylinder is saved under a mirror even when the
// surface walked is a plane, whose own uv the mirror keeps; the reference primitive is saved.
TEST(SrfTransformSolids, UndoAwareTransformSavesTheReferenceGeometryOfAnEdge) {
    tt::cylinder_solid s(2.0, 3.0, 5);
    edge_record* e = s.top_arc[0];
    geom_record* ref = alloc_geom();
    ASSERT_EQ(copy_geom_data(s.side[0], ref), K_OK);
    ref->geom_type = CYLINDER;
    ref->boundary_type = BOUNDARY_REF_GEOM;
    e->crv_hdr_geom_ptr[0] = nullptr;
    e->ref_geom[0] = ref;
    {
        bound_saves saves;
        ASSERT_EQ(trf_geom(s.top, transforms()[1].m), K_OK);
        ASSERT_EQ(saves.log.prims.size(), 2u);
        EXPECT_EQ(saves.log.prims[0], s.top);
        ASSERT_EQ(saves.log.pnts.size(), 1u);
        EXPECT_EQ(saves.log.pnts[0], e);
        EXPECT_EQ(std::count(saves.log.prims.begin(), saves.log.prims.end(), ref), 1);
    }
    free_geom_record(ref);
    e->ref_geom[0] = nullptr;
    e->crv_hdr_geom_ptr[0] = s.side[0];
}

} // namespace

namespace {

// Re-placing a face at a new local system keeps the surface where it is: the cylinder's frame
// turned by 0.3 about its axis and moved 0.5 along it, the top plane's frame turned and moved in
// its plane. Every edge point names the same 3D point afterwards; every edge and the primitive
// were saved first.
TEST(SrfTransformSolids, ReplacedFrameKeepsEveryEdgePoint) {
    const double a = 0.3, c = std::cos(a), s = std::sin(a);
    for (int which = 0; which < 2; ++which) {
        tt::cylinder_solid sol(2.0, 3.0, 5);
        geom_record* g = which == 0 ? sol.side[0] : sol.top;
        const double z0 = which == 0 ? 0.5 : 3.0;
        const double sys[4][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}, {0.2 * which, 0, z0}};
        const snapshot before = take(sol);
        bound_saves saves;
        ASSERT_EQ(trf_geom_w_undo(g, sys), K_OK);
        EXPECT_EQ(saves.log.prims.size(), 1u);
        EXPECT_EQ(saves.log.pnts.size(), which == 0 ? 4u : 2u);
        const xf same = {"none", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        check_solid(sol, before, same, 3.0);
        EXPECT_EQ(
            std::memcmp(reinterpret_cast<const srf_local_sys*>(g->srf_prim_ptr), sys, sizeof sys),
            0);
    }
    const double sys[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(trf_geom_w_undo(nullptr, sys), K_INVALID_INPUT);
    testing::internal::GetCapturedStderr();
}

} // namespace
