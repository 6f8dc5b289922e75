// Copies of surfaces with their contours and edges: a whole solid copied with its ids shares no
// record with its source (either may be freed first, the other stays whole and evaluates onto
// its closed-form surfaces), copies under new histories link among themselves and keep links to
// what was not copied, the fixups resolve by (id, key), and the record copies keep what they are
// asked to keep.
#include <topology/srf_copy.h>

#include <topology/copy_map.h>

#include <topology/brep_model.h>
#include <topology/edge_release.h>

#include <geometry/srf_eval.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_create.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;

// Every edge of the surface's rings (each ring walked once round).
std::vector<edge_record*> ring_edges(const geom_record* g) {
    std::vector<edge_record*> out;
    for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        for (int guard = 0; e != nullptr && guard < 1000; ++guard) {
            out.push_back(e);
            e = ring_next_edge(e, g);
            if (e == c->frst_cntr_crv_hdr_ptr)
                break;
        }
    }
    return out;
}

std::vector<geom_record*> chain(geom_record* first) {
    std::vector<geom_record*> v;
    for (geom_record* g = first; g != nullptr && v.size() < 1000; g = g->next_geom_ptr)
        v.push_back(g);
    return v;
}

// Every block the solid owns: surfaces, primitives, contours, edges, point arrays.
std::set<const void*> owned_blocks(const solid& s) {
    std::set<const void*> b;
    for (geom_record* g : s.faces) {
        b.insert(g);
        b.insert(g->srf_prim_ptr);
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            b.insert(c);
    }
    for (edge_record* e : s.edges) {
        b.insert(e);
        b.insert(e->crv_pnt_arr);
    }
    return b;
}

// Each edge of the chain's rings evaluates to one 3D point from both of its surfaces at every
// point, and that point lies on the solid's closed-form boundary (distance by `off`).
void expect_whole(geom_record* first, const std::function<double(const double*)>& off,
                  const std::string& what) {
    std::set<edge_record*> seen;
    int points = 0;
    for (geom_record* g : chain(first))
        for (edge_record* e : ring_edges(g)) {
            if (!seen.insert(e).second)
                continue;
            ASSERT_NE(e->crv_hdr_geom_ptr[0], nullptr) << what;
            ASSERT_NE(e->crv_hdr_geom_ptr[1], nullptr) << what;
            const int n = xar_count(&e->crv_pnt_arr);
            for (int i = 0; i < n; ++i) {
                double p0[3], p1[3];
                ASSERT_EQ(eval_srf(e->crv_hdr_geom_ptr[0], e->crv_pnt_arr[i], p0, nullptr, nullptr,
                                   nullptr),
                          K_OK);
                ASSERT_EQ(eval_srf(e->crv_hdr_geom_ptr[1], e->crv_pnt_arr[i] + 2, p1, nullptr,
                                   nullptr, nullptr),
                          K_OK);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p0[k], p1[k], 1e-12) << what << " edge " << e->crv_id;
                EXPECT_NEAR(off(p0), 0.0, 1e-12) << what << " edge " << e->crv_id;
                ++points;
            }
        }
    EXPECT_GT(points, 0) << what;
}

struct solid_case {
    const char* name;
    std::function<std::unique_ptr<solid>()> make;
    std::function<double(const double*)> off; // distance of a boundary point from the surfaces
};

std::vector<solid_case> solid_cases() {
    auto box_off = [](const double* p) {
        // Inside [0, 2] x [0, 3] x [0, 4] and on one of the six planes.
        const double lo[3] = {0, 0, 0}, hi[3] = {2, 3, 4};
        double best = 1e300;
        for (int k = 0; k < 3; ++k)
            best = std::fmin(best, std::fmin(std::fabs(p[k] - lo[k]), std::fabs(p[k] - hi[k])));
        return best;
    };
    auto cyl_off = [](const double* p) {
        const double side = std::fabs(std::hypot(p[0], p[1]) - 2.0);
        const double cap = std::fmin(std::fabs(p[2]), std::fabs(p[2] - 3.0));
        return std::fmin(side, cap);
    };
    auto sphere_off = [](const double* p) { return std::fabs(std::hypot(p[0], p[1], p[2]) - 1.5); };
    auto torus_off = [](const double* p) {
        return std::fabs(std::hypot(std::hypot(p[0], p[1]) - 3.0, p[2]) - 1.0);
    };
    auto block_off = [](const double* p) {
        // Block 2 x 1 x top (z = 1 + 0.25 x^2 y^2 on the B-spline top), hole r 0.25 at (1, 0.5).
        const double hole = std::fabs(std::hypot(p[0] - 1.0, p[1] - 0.5) - 0.25);
        const double top = std::fabs(p[2] - (1.0 + 0.25 * p[0] * p[0] * p[1] * p[1]));
        const double planes = std::fmin(std::fmin(std::fabs(p[0]), std::fabs(p[0] - 2.0)),
                                        std::fmin(std::fabs(p[1]), std::fabs(p[1] - 1.0)));
        return std::fmin(std::fmin(hole, top), std::fmin(planes, std::fabs(p[2])));
    };
    return {
        {"box", [] { return std::make_unique<box_solid>(0, 0, 0, 2, 3, 4); }, box_off},
        {"cylinder", [] { return std::make_unique<cylinder_solid>(2.0, 3.0, 9); }, cyl_off},
        {"sphere", [] { return std::make_unique<sphere_solid>(1.5, 9); }, sphere_off},
        {"torus", [] { return std::make_unique<torus_solid>(3.0, 1.0, 9); }, torus_off},
        {"holed block, B-spline top", [] { return std::make_unique<holed_block_solid>(true, 9); },
         block_off},
    };
}

// The copy is a solid of its own: every pointer it holds is its own, and its rings run through
// edges of the same ids in the same order with the same points.
void expect_separate_and_alike(const solid& s, geom_record* copy, const std::string& what) {
    const std::set<const void*> old = owned_blocks(s);
    const std::vector<geom_record*> copies = chain(copy);
    ASSERT_EQ(copies.size(), s.faces.size()) << what;
    const std::set<const geom_record*> copy_set(copies.begin(), copies.end());
    for (size_t i = 0; i < copies.size(); ++i) {
        geom_record* g = copies[i];
        const geom_record* src = s.faces[i];
        EXPECT_EQ(old.count(g), 0u) << what;
        EXPECT_EQ(old.count(g->srf_prim_ptr), 0u) << what;
        EXPECT_NE(g->srf_prim_ptr, nullptr) << what;
        EXPECT_EQ(g->geom_id, src->geom_id) << what;
        EXPECT_EQ(g->geom_type, src->geom_type) << what;
        EXPECT_EQ(g->orient, src->orient) << what;
        const std::vector<edge_record*> a = ring_edges(src), b = ring_edges(g);
        ASSERT_EQ(a.size(), b.size()) << what;
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            EXPECT_EQ(old.count(c), 0u) << what;
        for (size_t k = 0; k < a.size(); ++k) {
            edge_record* e = b[k];
            EXPECT_EQ(e->crv_id, a[k]->crv_id) << what;
            EXPECT_EQ(old.count(e), 0u) << what;
            EXPECT_EQ(old.count(e->crv_pnt_arr), 0u) << what;
            for (int side = 0; side < 2; ++side) {
                EXPECT_EQ(copy_set.count(e->crv_hdr_geom_ptr[side]), 1u) << what;
                EXPECT_EQ(old.count(e->next_crv_hdr_ptr[side]), 0u) << what;
                EXPECT_EQ(e->crv_pnt_dir[side], a[k]->crv_pnt_dir[side]) << what;
            }
            const int n = xar_count(&a[k]->crv_pnt_arr);
            ASSERT_EQ(xar_count(&e->crv_pnt_arr), n) << what;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(e->crv_pnt_arr[i][c], a[k]->crv_pnt_arr[i][c]) << what;
        }
    }
}

TEST(CopyGeomListSameIds, ACopyOfEverySolidSharesNothingWithItsSource) {
    for (const solid_case& sc : solid_cases()) {
        // Source freed first: the copy stays whole.
        {
            std::unique_ptr<solid> s = sc.make();
            copy_map_entry* edge_map = nullptr;
            copy_map_entry* srf_map = nullptr;
            geom_record* copy =
                copy_geom_list_same_ids(s->first(), &edge_map, &srf_map, 0, nullptr);
            ASSERT_NE(copy, nullptr) << sc.name;
            EXPECT_EQ(xar_count(&srf_map), static_cast<int32_t>(s->faces.size())) << sc.name;
            EXPECT_EQ(xar_count(&edge_map), static_cast<int32_t>(s->edges.size())) << sc.name;
            expect_separate_and_alike(*s, copy, sc.name);
            s.reset();
            expect_whole(copy, sc.off, std::string(sc.name) + ", source freed");
            free_srf_copies(&edge_map, &srf_map, nullptr);
            EXPECT_EQ(edge_map, nullptr);
            EXPECT_EQ(srf_map, nullptr);
        }
        // Copy freed first: the source stays whole.
        {
            std::unique_ptr<solid> s = sc.make();
            copy_map_entry* edge_map = nullptr;
            copy_map_entry* srf_map = nullptr;
            ASSERT_NE(copy_geom_list_same_ids(s->first(), &edge_map, &srf_map, 0, nullptr),
                      nullptr);
            free_srf_copies_2(&edge_map, &srf_map);
            expect_whole(s->first(), sc.off, std::string(sc.name) + ", copy freed");
        }
    }
}

// The array form with the default descriptor (its detaching has nobody bound here) gives the same
// separate copy, chained in input order, with its edge map in a chunked array when one is given.
TEST(CopySrfArraySameIds, DefaultDescriptorAndHashArray) {
    cylinder_solid s(2.0, 3.0, 9);
    copy_map_entry* edge_map = nullptr;
    copy_map_entry* srf_map = nullptr;
    geom_record* copy = copy_srf_array_same_ids_dflt(static_cast<int32_t>(s.faces.size()),
                                                     s.faces.data(), &edge_map, &srf_map);
    ASSERT_NE(copy, nullptr);
    expect_separate_and_alike(s, copy, "array");
    free_srf_copies_2(&edge_map, &srf_map);

    void* har = har_alloc(sizeof(copy_map_entry), 4);
    const copy_descr d = {0, COPY_EDGE_REF_KIND, 0, 0, 0, 0, 0, 0};
    copy = copy_srf_array_same_ids(static_cast<int32_t>(s.faces.size()), s.faces.data(), &d,
                                   &edge_map, &srf_map, har);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(edge_map, nullptr); // the edges' entries went to the hash array
    EXPECT_EQ(har_total(har), static_cast<int32_t>(s.edges.size()));
    expect_separate_and_alike(s, copy, "hash array");
    free_srf_copies(&edge_map, &srf_map, har);
    har_free(&har);
    EXPECT_EQ(copy_srf_array_same_ids(0, s.faces.data(), &d, &edge_map, &srf_map, nullptr),
              nullptr);
}

// Own edges only: an edge whose side-0 surface is outside the list is not copied, and the copied
// contour keeps pointing at the old edge there.
TEST(CopyGeomListSameIds, OwnEdgesOnlyLeavesForeignEdgesOld) {
    box_solid s(0, 0, 0, 1, 1, 1);
    geom_record* top = s.face[5];
    geom_record* after = top->next_geom_ptr; // the top is the last face: null
    ASSERT_EQ(after, nullptr);
    // The top made none of its edges (every one was made by the side face before it).
    for (edge_record* e : ring_edges(top))
        ASSERT_NE(e->crv_hdr_geom_ptr[0], top);
    copy_map_entry* edge_map = nullptr;
    copy_map_entry* srf_map = nullptr;
    geom_record* copy = copy_geom_list_same_ids_own(top, &edge_map, &srf_map, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(xar_count(&edge_map), 0);
    EXPECT_EQ(copy->frst_cntr_ptr->frst_cntr_crv_hdr_ptr,
              top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr);
    free_srf_copies_2(&edge_map, &srf_map);
    // All edges: copied, their side on the top now the copy, the other side still the old face.
    copy = copy_geom_list_same_ids(top, &edge_map, &srf_map, 0, nullptr);
    ASSERT_EQ(xar_count(&edge_map), 4);
    for (edge_record* e : ring_edges(copy)) {
        EXPECT_EQ(e->crv_hdr_geom_ptr[1], copy);
        EXPECT_NE(std::find(s.faces.begin(), s.faces.end(), e->crv_hdr_geom_ptr[0]), s.faces.end());
    }
    free_srf_copies_2(&edge_map, &srf_map);
}

// ---- Copies under new histories ---------------------------------------------------------------

struct SrfCopyInPart : store_test::feature_part_test {
    // Releases copies made in the part: their edges (through the rings) and the surfaces.
    static void release_copies(const std::vector<geom_record*>& made,
                               const std::set<const void*>& keep) {
        std::set<edge_record*> edges;
        for (geom_record* g : made)
            for (edge_record* e : ring_edges(g))
                if (keep.count(e) == 0)
                    edges.insert(e);
        for (edge_record* e : edges)
            release_edge(e);
        for (geom_record* g : made)
            release_geom(g);
    }
};

int g_detach_calls = 0;
geom_record* g_detach_first = nullptr;
int32_t g_detach_mode = -1;
int fake_detach(geom_record* first, int32_t mode) {
    ++g_detach_calls;
    g_detach_first = first;
    g_detach_mode = mode;
    return 0;
}

TEST_F(SrfCopyInPart, TwoSurfacesSharingAnEdgeGetOneNewEdgeBetweenTheirCopies) {
    box_solid s(0, 0, 0, 1, 2, 3);
    const std::set<const void*> old = owned_blocks(s);
    // -x and -y share the edge along z at (0, 0).
    geom_record* pair[2] = {s.face[0], s.face[2]};
    edge_record* shared = nullptr;
    for (edge_record* e : ring_edges(pair[0]))
        for (edge_record* f : ring_edges(pair[1]))
            if (e == f)
                shared = e;
    ASSERT_NE(shared, nullptr);
    copy_descr d;
    ref_type_descr(COPY_SRF_HIST, &d);
    g_detach_calls = 0;
    tal_bind(SRF_COPY_DETACH_HOOK, reinterpret_cast<tal_func>(&fake_detach));
    geom_record* out[2] = {};
    geom_record* first = collect_srfs_edges(2, pair, &d, out);
    tal_bind(SRF_COPY_DETACH_HOOK, tal_call_get_default());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, out[0]);
    EXPECT_EQ(out[0]->next_geom_ptr, out[1]);
    EXPECT_EQ(out[1]->next_geom_ptr, nullptr);
    // The descriptor detaches: the cover family is asked with the first copy and the copy mode.
    EXPECT_EQ(g_detach_calls, 1);
    EXPECT_EQ(g_detach_first, out[0]);
    EXPECT_EQ(g_detach_mode, d.edge_copy_mode);
    for (int i = 0; i < 2; ++i) {
        // New records of the part (the source solid is in no part).
        EXPECT_EQ(dbkey_get(part, out[i]->geom_id), out[i]);
        EXPECT_EQ(out[i]->model_ptr, part);
        EXPECT_NE(out[i]->srf_prim_ptr, pair[i]->srf_prim_ptr);
    }
    // One copy of the shared edge, in both new rings, between the two copies.
    std::vector<edge_record*> r0 = ring_edges(out[0]), r1 = ring_edges(out[1]);
    ASSERT_EQ(r0.size(), 4u);
    ASSERT_EQ(r1.size(), 4u);
    int common = 0;
    for (edge_record* e : r0)
        for (edge_record* f : r1)
            if (e == f) {
                ++common;
                EXPECT_EQ(old.count(e), 0u);
                EXPECT_EQ(e->crv_hdr_geom_ptr[0],
                          shared->crv_hdr_geom_ptr[0] == pair[0] ? out[0] : out[1]);
                EXPECT_EQ(e->crv_hdr_geom_ptr[1],
                          shared->crv_hdr_geom_ptr[1] == pair[0] ? out[0] : out[1]);
                EXPECT_EQ(dbkey_get(part, e->crv_id), e);
            }
    EXPECT_EQ(common, 1);
    // Every other edge keeps its old neighbour on the side that was not copied (nobody detaches).
    for (geom_record* g : out)
        for (edge_record* e : ring_edges(g)) {
            EXPECT_EQ(old.count(e), 0u);
            int own = 0, old_side = 0;
            for (int side = 0; side < 2; ++side) {
                if (e->crv_hdr_geom_ptr[side] == out[0] || e->crv_hdr_geom_ptr[side] == out[1])
                    ++own;
                else if (old.count(e->crv_hdr_geom_ptr[side]) == 1)
                    ++old_side;
            }
            EXPECT_EQ(own + old_side, 2);
            EXPECT_GE(own, 1);
        }
    release_copies({out[0], out[1]}, old);
}

TEST_F(SrfCopyInPart, OneSurfaceOfAPairKeepsTheOldNeighbour) {
    box_solid s(0, 0, 0, 1, 1, 1);
    const std::set<const void*> old = owned_blocks(s);
    geom_record* top = s.face[5];
    geom_record* copy = copy_srfs_by_code(1, &top, COPY_SRF_HIST, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next_geom_ptr, nullptr);
    const std::vector<edge_record*> r = ring_edges(copy);
    ASSERT_EQ(r.size(), 4u);
    for (size_t k = 0; k < r.size(); ++k) {
        edge_record* e = r[k];
        const edge_record* src = ring_edges(top)[k];
        EXPECT_EQ(old.count(e), 0u);
        EXPECT_EQ(e->crv_hdr_geom_ptr[1], copy);
        EXPECT_EQ(e->crv_hdr_geom_ptr[0], src->crv_hdr_geom_ptr[0]); // the old side face
        // Its link on the old face's ring still names the old neighbour edge there.
        EXPECT_EQ(old.count(e->next_crv_hdr_ptr[0]), 1u);
    }
    release_copies({copy}, old);
}

TEST_F(SrfCopyInPart, CopyWithoutContoursAndBadInput) {
    box_solid s(0, 0, 0, 1, 1, 1);
    geom_record* bare = alloc_geom();
    copy_geom_w_contours(s.face[1], bare, nullptr, nullptr); // the plane data, no contours yet
    for (contour_record* c = bare->frst_cntr_ptr; c != nullptr;) {
        contour_record* next = c->next_cntr_ptr;
        rlsmem(c);
        c = next;
    }
    bare->frst_cntr_ptr = nullptr;
    bare->geom_id = 77;
    copy_descr d;
    ref_type_descr(COPY_SRF_HIST, &d);
    geom_record* copy = collect_srfs_edges(1, &bare, &d, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frst_cntr_ptr, nullptr);
    EXPECT_EQ(copy->geom_type, PLANE);
    double p[3];
    const double uv[2] = {0.25, 0.5};
    ASSERT_EQ(eval_srf(copy, uv, p, nullptr, nullptr, nullptr), K_OK);
    double q[3];
    ASSERT_EQ(eval_srf(bare, uv, q, nullptr, nullptr, nullptr), K_OK);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(p[k], q[k]);
    EXPECT_DOUBLE_EQ(p[0], 1.0); // the +x face
    release_geom(copy);
    free_geom_record(bare);
    EXPECT_EQ(collect_srfs_edges(0, nullptr, &d, nullptr), nullptr);
    geom_record* none[1] = {nullptr};
    EXPECT_EQ(collect_srfs_edges(1, none, &d, nullptr), nullptr);
    EXPECT_EQ(collect_srfs_edges(1, &bare, nullptr, nullptr), nullptr);
    // Without an id context nothing can be made: null, nothing left behind.
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    geom_record* f = s.face[2];
    EXPECT_EQ(collect_srfs_edges(1, &f, &d, nullptr), nullptr);
}

TEST_F(SrfCopyInPart, RefTypeDescrTable) {
    struct row {
        int32_t code;
        int32_t kind;
    };
    const row rows[] = {{210, 230},  {218, 240},  {251, 242},  {2001, 289}, {2022, 562},
                        {2023, 309}, {2035, 230}, {2038, 230}, {2040, 230}, {2041, 349},
                        {2043, 351}, {2036, 228}, {214, 228},  {0, 228},    {-5, 228}};
    for (const row& r : rows) {
        copy_descr d;
        std::memset(&d, 0x5a, sizeof(d));
        ref_type_descr(r.code, &d);
        EXPECT_EQ(d.hist_type, r.code);
        EXPECT_EQ(d.edge_ref_kind, r.kind) << r.code;
        EXPECT_EQ(d.detach, 1);
        EXPECT_EQ(d.extra, 0);
        EXPECT_EQ(d.unused, 0);
        EXPECT_EQ(d.with_keys, 0);
        EXPECT_EQ(d.map_mode, 0);
        EXPECT_EQ(d.edge_copy_mode, 0);
    }
    copy_descr d;
    fidtab_fix_bit_set(feat->idtab_ptr, FIX_COPY_EDGE_KIND_286, 1);
    ref_type_descr(250, &d);
    EXPECT_EQ(d.edge_ref_kind, 286);
    fidtab_fix_bit_set(feat->idtab_ptr, FIX_COPY_EDGE_KIND_286, 0);
    ref_type_descr(250, &d);
    EXPECT_EQ(d.edge_ref_kind, 228);
    ref_type_descr(250, nullptr); // nothing to fill
}

TEST_F(SrfCopyInPart, EdgeCopyKey) {
    box_solid s(0, 0, 0, 1, 1, 1);
    edge_record* e = s.edges[0];
    e->crv_hdr_geom_ptr[0]->geom_mark = 7;
    e->crv_hdr_geom_ptr[1]->geom_mark = 9;
    EXPECT_EQ(edge_copy_key(e), 7); // not a record of the part
    geom_record* s0 = e->crv_hdr_geom_ptr[0];
    e->crv_hdr_geom_ptr[0] = nullptr;
    EXPECT_EQ(edge_copy_key(e), 9);
    e->crv_hdr_geom_ptr[0] = s0;
    s0->geom_mark = 0;
    e->crv_hdr_geom_ptr[1]->geom_mark = 0;
    EXPECT_EQ(edge_copy_key(nullptr), 0);
    // A record of the part with a history in the current feature: the surface's mark.
    edge_record* made = make_edge(COPY_EDGE_REF_KIND, 5, 0, 0);
    ASSERT_NE(made, nullptr);
    made->crv_hdr_geom_ptr[0] = s.face[3];
    s.face[3]->geom_mark = 4;
    EXPECT_EQ(edge_copy_key(made), 4);
    // No id context: no history; the record its id resolves to: 2.
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    EXPECT_EQ(edge_copy_key(made), 2);
    s.face[3]->geom_mark = 0;
    made->crv_hdr_geom_ptr[0] = nullptr;
    release_edge(made);
}

TEST_F(SrfCopyInPart, MakeGeomCopyKeepsItsNewIdentityAndOwnsItsPrimitive) {
    holed_block_solid s(true, 5);
    geom_record* src = s.top; // a B-spline surface
    src->boundary_type = 4;
    geom_record* c = make_geom_copy(src, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dbkey_get(part, c->geom_id), c);
    EXPECT_EQ(c->model_ptr, part);
    EXPECT_EQ(c->geom_type, B_SPLSRF);
    EXPECT_EQ(c->boundary_type, 4);
    EXPECT_EQ(c->frst_cntr_ptr, nullptr);
    EXPECT_EQ(c->next_geom_ptr, nullptr);
    EXPECT_NE(c->srf_prim_ptr, src->srf_prim_ptr);
    for (const double* uv : {s.top->envlp[0], s.top->envlp[1]}) {
        double p[3], q[3];
        ASSERT_EQ(eval_srf(c, uv, p, nullptr, nullptr, nullptr), K_OK);
        ASSERT_EQ(eval_srf(src, uv, q, nullptr, nullptr, nullptr), K_OK);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[k], q[k]);
        // z = H + c x^2 y^2 with uv = (x, y).
        EXPECT_NEAR(p[2], 1.0 + 0.25 * uv[0] * uv[0] * uv[1] * uv[1], 1e-12);
    }
    src->boundary_type = 0;
    int32_t k1 = -1, k2 = -1;
    geom_record* c1 = make_geom_copy_hist(src, &k1);
    geom_record* c2 = make_geom_copy_hist(src, &k2);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(k1, k2); // the next free key each time
    EXPECT_NE(c1->geom_id, c2->geom_id);
    EXPECT_EQ(make_geom_copy(nullptr, 0), nullptr);
    release_geom(c);
    release_geom(c1);
    release_geom(c2);
}

TEST_F(SrfCopyInPart, CopySrfNCrvFillsPreparedRecords) {
    box_solid s(0, 0, 0, 1, 2, 3);
    const std::set<const void*> old = owned_blocks(s);
    // The solid's ids apart from the part's keys (ids are unique within one part).
    for (geom_record* g : s.faces)
        g->geom_id += 5000;
    // Records of the part to copy from: copies of two faces sharing an edge.
    geom_record* pair[2] = {s.face[0], s.face[2]};
    copy_descr d;
    ref_type_descr(COPY_SRF_HIST, &d);
    geom_record* in_part[2] = {};
    ASSERT_NE(collect_srfs_edges(2, pair, &d, in_part), nullptr);
    std::set<edge_record*> part_edges;
    for (geom_record* g : in_part)
        for (edge_record* e : ring_edges(g))
            if (old.count(e) == 0)
                part_edges.insert(e);
    ASSERT_EQ(part_edges.size(), 7u);
    // Prepared targets, mapped by the part records' ids.
    copy_map_entry* srf_map = nullptr;
    copy_map_entry* edge_map = nullptr;
    std::vector<geom_record*> targets;
    for (geom_record* g : in_part) {
        geom_record* t = alloc_geom();
        targets.push_back(t);
        const copy_map_entry m = {g->geom_id, 0, t};
        if (srf_map == nullptr)
            srf_map = static_cast<copy_map_entry*>(xar_alloc(0, sizeof(copy_map_entry), 4));
        xar_append(&srf_map, 1, &m);
    }
    for (edge_record* e : part_edges) {
        edge_record* t = alloc_edge();
        const copy_map_entry m = {e->crv_id, 0, t};
        if (edge_map == nullptr)
            edge_map = static_cast<copy_map_entry*>(xar_alloc(0, sizeof(copy_map_entry), 4));
        xar_append(&edge_map, 1, &m);
    }
    ASSERT_EQ(copy_srf_n_crv(part, srf_map, edge_map, nullptr, 0, 1), K_OK);
    std::set<const void*> new_edges;
    for (int32_t i = 0; i < xar_count(&edge_map); ++i)
        new_edges.insert(edge_map[i].rec);
    for (geom_record* t : targets) {
        EXPECT_NE(t->srf_prim_ptr, nullptr);
        const std::vector<edge_record*> r = ring_edges(t);
        ASSERT_EQ(r.size(), 4u);
        for (edge_record* e : r) {
            EXPECT_EQ(new_edges.count(e), 1u);
            EXPECT_TRUE(e->crv_hdr_geom_ptr[0] == t || e->crv_hdr_geom_ptr[1] == t);
        }
    }
    EXPECT_EQ(targets[0]->next_geom_ptr, targets[1]);
    // The targets are in no key table: free them as copies.
    free_srf_copies_2(&edge_map, &srf_map);
    EXPECT_EQ(copy_srf_n_crv(nullptr, nullptr, nullptr, nullptr, 0, 0), K_INVALID_INPUT);
    release_copies({in_part[0], in_part[1]}, old);
}

TEST_F(SrfCopyInPart, CopyEdgeInFeatNotesFixupsAndRestoresTheContext) {
    box_solid s(0, 0, 0, 1, 1, 1);
    edge_record* src = s.edges[0];
    edge_record* t = alloc_edge();
    edge_link_fixup* efix = nullptr;
    edge_link_fixup* sfix = nullptr;
    fid_tab* tab_before = nullptr;
    int32_t mode_before = 0, feat_before = 0;
    get_fid_mode(&mode_before, &tab_before, &feat_before);
    EXPECT_EQ(copy_edge_in_feat(t, src, 0, &efix, &sfix, 1), 0);
    EXPECT_EQ(xar_count(&efix), 2); // two neighbours
    EXPECT_EQ(xar_count(&sfix), 2); // two surfaces
    fid_tab* tab_after = nullptr;
    int32_t mode_after = 0, feat_after = 0;
    get_fid_mode(&mode_after, &tab_after, &feat_after);
    EXPECT_EQ(tab_after, tab_before);
    EXPECT_EQ(feat_after, feat_before);
    EXPECT_EQ(t->crv_hdr_geom_ptr[0], src->crv_hdr_geom_ptr[0]);
    EXPECT_NE(t->crv_pnt_arr, src->crv_pnt_arr);
    EXPECT_EQ(copy_edge_in_feat(nullptr, src, 0, &efix, &sfix, 1), K_INVALID_INPUT);
    xar_free(&efix);
    xar_free(&sfix);
    free_edge_rec(&t);
}

int g_derived_edges = 0;
edge_record* fake_make_edge_w_geoms(int32_t type, int32_t key1, int32_t, int32_t*) {
    ++g_derived_edges;
    return make_edge(type, key1, 7, 0);
}

// By history: surfaces under the next free keys, edges through the feature services' derived keys
// when those are bound.
TEST_F(SrfCopyInPart, ByHistoryDerivesEdgeKeys) {
    box_solid s(0, 0, 0, 1, 1, 1);
    const std::set<const void*> old = owned_blocks(s);
    geom_record* top = s.face[5];
    copy_descr d;
    ref_type_descr(COPY_SRF_HIST, &d);
    g_derived_edges = 0;
    tal_bind(COPY_MAP_MAKE_EDGE_W_GEOMS, reinterpret_cast<tal_func>(&fake_make_edge_w_geoms));
    geom_record* a = collect_srfs_edges_low(1, &top, &d, nullptr, 1);
    geom_record* b = collect_srfs_edges_low(1, &top, &d, nullptr, 1);
    tal_bind(COPY_MAP_MAKE_EDGE_W_GEOMS, tal_call_get_default());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_derived_edges, 8); // four edges, twice
    EXPECT_NE(a->geom_id, b->geom_id);
    // Without history the services are not asked.
    geom_record* c = collect_srfs_edges(1, &top, &d, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_derived_edges, 8);
    release_copies({a}, old);
    release_copies({b}, old);
    release_copies({c}, old);
}

// Whole solids copied under new histories (by code): the copies share nothing with the sources;
// the sources freed first, the copies stay whole on the closed-form surfaces.
TEST_F(SrfCopyInPart, WholeSolidsCopiedByCodeShareNothing) {
    for (const solid_case& sc : solid_cases()) {
        std::unique_ptr<solid> s = sc.make();
        // The solid's ids apart from the part's keys.
        for (geom_record* g : s->faces)
            g->geom_id += 5000;
        const std::set<const void*> old = owned_blocks(*s);
        geom_record* copy = copy_geom_list_by_code(s->first(), 2036, 0, 0);
        ASSERT_NE(copy, nullptr) << sc.name;
        const std::vector<geom_record*> copies = chain(copy);
        ASSERT_EQ(copies.size(), s->faces.size()) << sc.name;
        std::set<edge_record*> edges;
        for (geom_record* g : copies) {
            EXPECT_EQ(old.count(g), 0u);
            EXPECT_EQ(old.count(g->srf_prim_ptr), 0u);
            EXPECT_EQ(dbkey_get(part, g->geom_id), g);
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                EXPECT_EQ(old.count(c), 0u);
            for (edge_record* e : ring_edges(g)) {
                edges.insert(e);
                EXPECT_EQ(old.count(e), 0u) << sc.name;
                EXPECT_EQ(old.count(e->crv_pnt_arr), 0u) << sc.name;
                for (int side = 0; side < 2; ++side) {
                    EXPECT_EQ(old.count(e->crv_hdr_geom_ptr[side]), 0u) << sc.name;
                    EXPECT_EQ(old.count(e->next_crv_hdr_ptr[side]), 0u) << sc.name;
                }
            }
        }
        EXPECT_EQ(edges.size(), s->edges.size()) << sc.name;
        s.reset();
        expect_whole(copy, sc.off, std::string(sc.name) + " by code, source freed");
        for (edge_record* e : edges)
            release_edge(e);
        for (geom_record* g : copies)
            release_geom(g);
    }
}

// The copy for shells and offsets: edges of reference kind 230, copied with copy mode 1, under
// which the edge copy makes no reference geometries of its own: the copy has none and the
// source keeps its own.
TEST_F(SrfCopyInPart, OffsetCopyKeepsReferenceGeometries) {
    box_solid s(0, 0, 0, 1, 1, 1);
    const std::set<const void*> old = owned_blocks(s);
    geom_record* top = s.face[5];
    edge_record* e0 = ring_edges(top)[0];
    const int free_side = e0->crv_hdr_geom_ptr[0] == top ? 1 : 0;
    geom_record* ref = alloc_geom();
    e0->ref_geom[free_side] = ref;
    geom_record* copy = offset_ref_geom_copy(1, &top, COPY_SRF_HIST, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    edge_record* c0 = ring_edges(copy)[0];
    EXPECT_EQ(c0->ref_geom[free_side], nullptr);
    EXPECT_EQ(e0->ref_geom[free_side], ref);
    e0->ref_geom[free_side] = nullptr;
    free_geom_record(ref);
    release_copies({copy}, old);
}

// Map mode 1 looks a surface up by the source of its COPY history; mode 2 takes the part's record
// of the mapped id.
TEST_F(SrfCopyInPart, RemapOneSidedEdgesByHistoryAndByThePartsRecord) {
    box_solid s(0, 0, 0, 1, 1, 1);
    for (geom_record* g : s.faces)
        g->geom_id += 5000;
    copy_map_entry* edge_map = nullptr;
    copy_map_entry* srf_map = nullptr;
    geom_record* copy = copy_geom_list_same_ids(s.face[5], &edge_map, &srf_map, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    edge_record* e = ring_edges(copy)[0];
    geom_record* old_side = e->crv_hdr_geom_ptr[0];
    ASSERT_NE(old_side, copy);
    geom_record* stand_in = alloc_geom();
    copy_map_entry map[1] = {{old_side->geom_id, 0, stand_in}};
    copy_descr d = {};
    // Mode 1: neither the old face nor the copy has a COPY history: nothing qualifies.
    d.map_mode = 1;
    EXPECT_EQ(remap_one_sided_edges(part, copy, map, 1, &d), 0);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], old_side);
    // A COPY of the old face in the part stands on side 0: its source id is mapped.
    geom_record* hist_copy = make_geom_copy(old_side, 0);
    ASSERT_NE(hist_copy, nullptr);
    e->crv_hdr_geom_ptr[0] = hist_copy;
    EXPECT_EQ(remap_one_sided_edges(part, copy, map, 1, &d), 1);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], stand_in);
    EXPECT_EQ(e->next_crv_hdr_ptr[0], nullptr);
    // Mode 2: the part's record of the id in the map.
    e->crv_hdr_geom_ptr[0] = old_side;
    d.map_mode = 2;
    map[0].id = old_side->geom_id;
    const int32_t saved_id = old_side->geom_id;
    old_side->geom_id = hist_copy->geom_id; // the id the part knows
    map[0].id = hist_copy->geom_id;
    EXPECT_EQ(remap_one_sided_edges(part, copy, map, 1, &d), 1);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], hist_copy);
    old_side->geom_id = saved_id;
    release_geom(hist_copy);
    free_geom_record(stand_in);
    free_srf_copies_2(&edge_map, &srf_map);
}

// ---- Record copies and fixups -------------------------------------------------------------------

TEST(CopyRecords, GeomRecordKeepsWhatItIsAsked) {
    box_solid s(0, 0, 0, 1, 1, 1);
    geom_record* src = s.face[0];
    src->feat_id = 12;
    geom_record* t = alloc_geom();
    t->geom_id = 99;
    t->feat_id = 3;
    auto* topol = reinterpret_cast<topol_ref_rec*>(0x1000);
    t->topol_ref_data = topol;
    ASSERT_EQ(copy_geom_rec(src, t, 0), K_OK);
    EXPECT_EQ(t->geom_id, src->geom_id);
    EXPECT_EQ(t->feat_id, 12);
    EXPECT_EQ(t->topol_ref_data, topol);
    EXPECT_EQ(t->srf_prim_ptr, src->srf_prim_ptr);
    t->geom_id = 99;
    t->feat_id = 3;
    ASSERT_EQ(copy_geom_keep_ids(src, t), K_OK);
    EXPECT_EQ(t->geom_id, 99);
    EXPECT_EQ(t->feat_id, 3);
    EXPECT_EQ(t->topol_ref_data, topol);
    EXPECT_EQ(t->frst_cntr_ptr, src->frst_cntr_ptr);
    EXPECT_EQ(copy_geom_rec(nullptr, t, 1), K_INVALID_INPUT);
    EXPECT_EQ(copy_geom_rec(src, nullptr, 1), K_INVALID_INPUT);
    std::memset(static_cast<void*>(t), 0, sizeof(*t));
    rlsmem(t);
}

TEST(CopyRecords, EdgeRecordModes) {
    box_solid s(0, 0, 0, 1, 1, 1);
    edge_record* src = s.edges[2];
    src->feat_id = 21;
    geom_record* ref = reinterpret_cast<geom_record*>(0x2000);
    src->ref_geom[1] = ref;
    struct row {
        int mode;
        bool keeps_refs, keeps_ids;
    };
    for (const row r : {row{-1, true, false}, row{0, false, false}, row{1, false, true}}) {
        edge_record t{};
        t.crv_id = 500;
        t.feat_id = 6;
        auto* topol = reinterpret_cast<topol_ref_rec*>(0x3000);
        t.topol_ref_data = topol;
        EXPECT_EQ(copy_edge_rec(&t, src, r.mode), 0);
        EXPECT_EQ(t.ref_geom[1], r.keeps_refs ? ref : nullptr) << r.mode;
        EXPECT_EQ(t.crv_id, r.keeps_ids ? 500 : src->crv_id) << r.mode;
        EXPECT_EQ(t.feat_id, r.keeps_ids ? 6 : 21) << r.mode;
        EXPECT_EQ(t.topol_ref_data, topol);
        EXPECT_EQ(t.crv_pnt_arr, src->crv_pnt_arr);
        EXPECT_EQ(t.crv_hdr_geom_ptr[0], src->crv_hdr_geom_ptr[0]);
    }
    src->ref_geom[1] = nullptr;
    edge_record t{};
    EXPECT_EQ(copy_edge_rec(nullptr, src, 0), K_INVALID_INPUT);
    EXPECT_EQ(copy_edge_rec(&t, nullptr, 0), K_INVALID_INPUT);
}

TEST(UpdateCopiedPointers, ResolvesByIdAndKeyAndLeavesTheRest) {
    int a = 0, b = 0, c = 0, x = 0, old = 0;
    copy_map_entry srfs[] = {{7, 0, &c}, {5, 1, &b}, {5, 0, &a}};
    void* p = &old;
    void* q = &old;
    void* r = &old;
    void* t = &old;
    void* u = &old;
    edge_link_fixup* fixups =
        static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), 4));
    const edge_link_fixup rows[] = {{5, 1, &p}, {5, 0, &q}, {7, 2, &r}, {9, 0, &t}, {7, 0, &u}};
    xar_append(&fixups, 5, rows);
    copy_map_entry edges[] = {{3, 0, &x}};
    edge_link_fixup* efix = static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), 4));
    void* e1 = &old;
    const edge_link_fixup erow = {3, 0, &e1};
    xar_append(&efix, 1, &erow);
    EXPECT_EQ(update_copied_pointers(1, edges, 3, srfs, efix, fixups, nullptr), K_OK);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(q, &a);
    EXPECT_EQ(r, &old); // key 2 has no copy
    EXPECT_EQ(t, &old); // id 9 has no copy
    EXPECT_EQ(u, &c);
    EXPECT_EQ(e1, &x);
    // Both edge maps: reported as a conflict, the array is used.
    void* har = har_alloc(sizeof(copy_map_entry), 4);
    int y = 0;
    const copy_map_entry from_har = {3, 0, &y};
    har_append(har, 1, &from_har);
    e1 = &old;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    update_copied_pointers(1, edges, 0, nullptr, efix, nullptr, har);
    const std::string said =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("data conflict"), std::string::npos) << said;
    EXPECT_EQ(e1, &x);
    // The hash array alone.
    e1 = &old;
    update_copied_pointers(0, nullptr, 0, nullptr, efix, nullptr, har);
    EXPECT_EQ(e1, &y);
    har_free(&har);
    xar_free(&fixups);
    xar_free(&efix);
    EXPECT_EQ(update_copied_pointers(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr), K_OK);
}

TEST(SrfCopyBadInput, NullsAndCountsAnswerWithoutChanges) {
    box_solid s(0, 0, 0, 1, 1, 1);
    geom_record* g = alloc_geom();
    EXPECT_EQ(copy_geom_w_contours(nullptr, g, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(copy_geom_w_contours(s.face[0], nullptr, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(copy_geom_w_contours(s.face[0], s.face[0], nullptr, nullptr), K_OK);
    EXPECT_EQ(g->srf_prim_ptr, nullptr);
    free_geom_record(g);
    copy_map_entry* em = nullptr;
    copy_map_entry* sm = nullptr;
    EXPECT_EQ(copy_geom_list_same_ids(nullptr, &em, &sm, 0, nullptr), nullptr);
    EXPECT_EQ(em, nullptr);
    EXPECT_EQ(sm, nullptr);
    EXPECT_EQ(copy_srf_array_same_ids(-1, s.faces.data(), nullptr, &em, &sm, nullptr), nullptr);
    EXPECT_EQ(copy_srf_array_same_ids(2, nullptr, nullptr, &em, &sm, nullptr), nullptr);
    free_srf_copies(nullptr, nullptr, nullptr);
    free_srf_copies(&em, &sm, nullptr);
    EXPECT_EQ(copy_srfs_edges_same_ids(s.faces.data(), -1, nullptr, 0, nullptr, &em, &sm, nullptr,
                                       nullptr),
              K_INVALID_INPUT);
    copy_map_entry map[1] = {{1, 0, nullptr}};
    EXPECT_EQ(remap_one_sided_edges(nullptr, s.first(), map, -3, nullptr), 0);
    EXPECT_EQ(update_copied_pointers(-2, map, -5, map, nullptr, nullptr, nullptr), K_OK);
    EXPECT_EQ(copy_geom_list_w_edges(nullptr, nullptr), nullptr);
    EXPECT_EQ(copy_srfs_by_code(0, nullptr, COPY_SRF_HIST, 0, nullptr), nullptr);
}

TEST(CompareIdToRec, SearchesATableOfRecordsByTheirIds) {
    struct rec {
        int32_t id;
        int32_t other;
    };
    rec r[4] = {{3, 0}, {8, 0}, {15, 0}, {40, 0}};
    rec* table[4] = {&r[0], &r[1], &r[2], &r[3]};
    const int32_t id8 = 8, id9 = 9, id1 = 1, id40 = 40;
    EXPECT_EQ(compare_id_to_rec(&id8, &table[1]), 0);
    EXPECT_EQ(compare_id_to_rec(&id9, &table[1]), 1);
    EXPECT_EQ(compare_id_to_rec(&id1, &table[2]), -14);
    int32_t pos = -1;
    EXPECT_EQ(binary_srch_array(&id8, table, 4, sizeof(rec*), &compare_id_to_rec, &pos), &table[1]);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(binary_srch_array(&id40, table, 4, sizeof(rec*), &compare_id_to_rec, &pos),
              &table[3]);
    EXPECT_EQ(binary_srch_array(&id9, table, 4, sizeof(rec*), &compare_id_to_rec, &pos), nullptr);
    EXPECT_EQ(pos, 2);
}

// The keyed copy: two copies of one surface under two keys resolve their own links.
TEST(CopySrfsEdgesSameIds, KeysKeepTwoCopiesApart) {
    box_solid s(0, 0, 0, 1, 1, 1);
    geom_record* top = s.face[5];
    std::vector<edge_record*> edges = ring_edges(top);
    copy_map_entry* edge_map = nullptr;
    copy_map_entry* srf_map = nullptr;
    edge_link_fixup* efix = nullptr;
    edge_link_fixup* sfix = nullptr;
    copy_descr d = {0, COPY_EDGE_REF_KIND, 0, 0, 0, 1, 0, 0};
    // Key 1 for the top and its edges' side-0 faces, then key 2.
    for (geom_record* g : s.faces)
        g->geom_mark = 1;
    ASSERT_EQ(
        copy_srfs_edges_same_ids(&top, 1, edges.data(), 4, &d, &edge_map, &srf_map, &efix, &sfix),
        K_OK);
    for (geom_record* g : s.faces)
        g->geom_mark = 2;
    ASSERT_EQ(
        copy_srfs_edges_same_ids(&top, 1, edges.data(), 4, &d, &edge_map, &srf_map, &efix, &sfix),
        K_OK);
    for (geom_record* g : s.faces)
        g->geom_mark = 0;
    ASSERT_EQ(xar_count(&srf_map), 2);
    ASSERT_EQ(xar_count(&edge_map), 8);
    EXPECT_EQ(srf_map[0].key, 1);
    EXPECT_EQ(srf_map[1].key, 2);
    auto* c1 = static_cast<geom_record*>(srf_map[0].rec);
    auto* c2 = static_cast<geom_record*>(srf_map[1].rec);
    update_copied_pointers(xar_count(&edge_map), edge_map, xar_count(&srf_map), srf_map, efix, sfix,
                           nullptr);
    xar_free(&efix);
    xar_free(&sfix);
    // Each copy's ring runs through edges of its own key, each pointing back at that copy.
    for (geom_record* c : {c1, c2}) {
        const std::vector<edge_record*> r = ring_edges(c);
        ASSERT_EQ(r.size(), 4u);
        for (edge_record* e : r)
            EXPECT_EQ(e->crv_hdr_geom_ptr[1], c);
    }
    std::set<edge_record*> r1, r2;
    for (edge_record* e : ring_edges(c1))
        r1.insert(e);
    for (edge_record* e : ring_edges(c2))
        r2.insert(e);
    for (edge_record* e : r1)
        EXPECT_EQ(r2.count(e), 0u);
    free_srf_copies_2(&edge_map, &srf_map);
    EXPECT_EQ(
        copy_srfs_edges_same_ids(nullptr, 1, nullptr, 0, &d, &edge_map, &srf_map, &efix, &sfix),
        K_INVALID_INPUT);
}

TEST(RemapOneSidedEdges, TheFreeSideTakesTheMappedSurface) {
    box_solid s(0, 0, 0, 1, 1, 1);
    copy_map_entry* edge_map = nullptr;
    copy_map_entry* srf_map = nullptr;
    geom_record* copy = copy_geom_list_same_ids(s.face[5], &edge_map, &srf_map, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    // The copied top's edges keep the old side faces on side 0: all four are one-sided in the
    // list of the copy alone. Map the -x face's id to a stand-in.
    geom_record* stand_in = alloc_geom();
    copy_map_entry map[2] = {{s.face[0]->geom_id, 0, stand_in}, {999, 0, nullptr}};
    copy_descr d = {};
    EXPECT_EQ(remap_one_sided_edges(nullptr, copy, map, 2, &d), 1);
    int remapped = 0;
    for (edge_record* e : ring_edges(copy))
        if (e->crv_hdr_geom_ptr[0] == stand_in) {
            ++remapped;
            EXPECT_EQ(e->next_crv_hdr_ptr[0], nullptr);
        }
    EXPECT_EQ(remapped, 1);
    EXPECT_EQ(remap_one_sided_edges(nullptr, nullptr, map, 2, &d), 0);
    EXPECT_EQ(remap_one_sided_edges(nullptr, copy, nullptr, 2, &d), 0);
    free_geom_record(stand_in);
    free_srf_copies_2(&edge_map, &srf_map);
}

} // namespace
