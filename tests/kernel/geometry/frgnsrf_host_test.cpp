// Foreign surface kinds of the host: with the host's kind tests and services bound (before the
// kernel's hooks first look them up), the dispatchers, the release and the copy hand each kind
// to its own service with the arguments they were given.
#include <geometry/frgnsrf.h>
#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <topology/srf_domain.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry_test/foreign.h"

namespace {

namespace gt = geometry_test;

// The host marks the kind of its surfaces in the first word of their data; the kind test of a
// primitive reads the same word.
enum host_kind : intptr_t {
    KIND_NONE = 0,
    KIND_REPARM = 1,
    KIND_OFFSET = 2,
    KIND_FILLET = 3,
    KIND_DEFORM = 4,
    KIND_SUM = 5,
    KIND_TRAJ = 6,
    KIND_MERGE = 7,
};

struct host_data {
    intptr_t kind;
};

intptr_t kind_of(const srf_prim* prim) {
    if (prim == nullptr || prim->frgn_srf.frgn_id == 0)
        return KIND_NONE;
    const intptr_t word = prim->frgn_srf.frgn_id;
    return word < 100 ? word : KIND_NONE; // a real address: a kernel kind or a base
}
intptr_t kind_of(const geom_record* srf) {
    return srf == nullptr ? KIND_NONE : kind_of(srf->srf_prim_ptr);
}

// What the host's services were called with.
std::vector<std::string> g_calls;
double g_factor = 0.0;

int is_reparm(const geom_record* s) {
    return kind_of(s) == KIND_REPARM;
}
int is_offset(const geom_record* s) {
    // An offset surface's data is its base surface's address, kept in a host_data-like record.
    return s != nullptr && s->srf_prim_ptr != nullptr && s->feat_id == KIND_OFFSET;
}
void* is_fillet(const geom_record* s) {
    return kind_of(s) == KIND_FILLET ? const_cast<geom_record*>(s) : nullptr;
}
int is_deform(const geom_record* s) {
    return kind_of(s) == KIND_DEFORM;
}
int is_sum(const geom_record* s) {
    return kind_of(s) == KIND_SUM;
}
int is_traj(const geom_record* s, double* box) {
    if (kind_of(s) != KIND_TRAJ)
        return 0;
    box[0] = 0, box[1] = 0, box[2] = 2, box[3] = 1; // u in [0, 2], v in [0, 1]
    return 1;
}
int is_reparm_prim(const srf_prim* p) {
    return kind_of(p) == KIND_REPARM;
}
int is_fillet_prim(const srf_prim* p) {
    return kind_of(p) == KIND_FILLET;
}
int is_merge_prim(const srf_prim* p) {
    return kind_of(p) == KIND_MERGE;
}

int release_host(srf_prim* p) {
    g_calls.push_back("release " + std::to_string(kind_of(p)));
    rlsmem(p);
    return 40;
}
srf_prim* copy_merge(const srf_prim* p) {
    g_calls.push_back("copy merge");
    srf_prim* copy = alloc_frgnsrf_prim();
    copy->frgn_srf = p->frgn_srf;
    return copy;
}
int max_grid(geom_record*, int32_t n) {
    return 2 * n;
}
int periodic(const geom_record*, int32_t* flags, double* periods) {
    flags[1] = 1;
    periods[1] = 5.0;
    return 1;
}
int mesh_step(const geom_record*, double chord, double* steps) {
    steps[0] = steps[1] = chord;
    return 0;
}
void num_params(const geom_record*, int32_t* nu, int32_t* nv) {
    *nu = 3;
    *nv = 4;
}
int reparm_outline(const geom_record*, const double* lo, const double* hi, double* box,
                   int32_t refine) {
    box[0] = lo[0], box[3] = hi[1], box[5] = refine;
    return 99; // not what the dispatcher answers
}
int fillet_outline(const geom_record*, const double*, const double*, double* box) {
    box[1] = 8.0;
    return 3;
}
int trouble_reparm(const geom_record*, const double*, double factor) {
    g_factor = factor;
    return 1;
}
int fillet_limits(const geom_record*, const double*, double* limits, int32_t* flags) {
    limits[0] = -1.0;
    flags[0] = 1;
    return 0;
}
int trouble_base(const geom_record*, const double*, double factor) {
    g_factor = factor;
    return 1;
}

template <typename F>
void bind(const char* name, F* fn) {
    tal_bind(name, reinterpret_cast<tal_func>(fn));
}

class FrgnsrfHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gt::bind_frgnsrf_store();
        bind("is_reparm_split_srf", &is_reparm);
        bind("is_geom_proc_offset_srf", &is_offset);
        bind("is_intf_fillet_srf", &is_fillet);
        bind("is_deform_srf", &is_deform);
        bind("is_sum_of_curves_srf", &is_sum);
        bind("is_traj_proc_srf", &is_traj);
        bind("is_reparm_split_frgnsrf", &is_reparm_prim);
        bind("is_intf_fillet_frgnsrf", &is_fillet_prim);
        bind("is_merge_frgnsrf", &is_merge_prim);
        bind("release_reparm_split_srf", &release_host);
        bind("release_merge_srf", &release_host);
        bind("copy_merge_srf", &copy_merge);
        bind("get_reparm_split_srf_max_grid", &max_grid);
        bind("periodic_reparm_srf", &periodic);
        bind("periodic_intf_fillet_srf", &periodic);
        bind("deform_srf_mesh_step", &mesh_step);
        bind("get_sum_of_curves_srf_num_params", &num_params);
        bind("reparm_split_srf_outline", &reparm_outline);
        bind("intf_fillet_srf_outline", &fillet_outline);
        bind("trouble_to_eval_reparm_srf", &trouble_reparm);
        bind("intf_fillet_srf_limits_of_move", &fillet_limits);
        bind("trouble_to_evaluate", &trouble_base);
    }
    void SetUp() override { g_calls.clear(); }
};

geom_record* host_surface(host_kind kind) {
    return gt::foreign_surface(nullptr, reinterpret_cast<void*>(kind));
}

void free_host_surface(geom_record* srf) {
    srf->srf_prim_ptr->frgn_srf.frgn_id = 0; // the marker is no kernel data
    free_geom_record(srf);
}

TEST_F(FrgnsrfHostTest, DispatchersAskTheHostsKind) {
    geom_record* reparm = host_surface(KIND_REPARM);
    geom_record* fillet = host_surface(KIND_FILLET);
    geom_record* deform = host_surface(KIND_DEFORM);
    geom_record* sum = host_surface(KIND_SUM);
    EXPECT_EQ(frgnsrf_max_grid(reparm, 30), 60);
    EXPECT_EQ(frgnsrf_max_grid(fillet, 30), 30);
    int32_t flags[2] = {7, 7};
    double periods[2] = {7, 7};
    EXPECT_EQ(frgnsrf_periodicity(fillet, flags, periods), 1);
    EXPECT_EQ(flags[0], 0); // cleared before the host wrote its own
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(periods[1], 5.0);
    double steps[2] = {0, 0};
    EXPECT_EQ(frgnsrf_mesh_step(deform, 0.25, steps), 0);
    EXPECT_EQ(steps[0], 0.25);
    // No generic step computation is bound in this process: no step.
    EXPECT_EQ(frgnsrf_mesh_step(sum, 0.25, steps), 0);
    EXPECT_EQ(steps[0], -1.0);
    EXPECT_EQ(steps[1], -1.0);
    int32_t nu = 0, nv = 0;
    frgnsrf_num_params(sum, &nu, &nv);
    EXPECT_EQ(nu, 3);
    EXPECT_EQ(nv, 4);
    // The patch counts of a surface's definition domain take the same host answer.
    nu = nv = 0;
    EXPECT_EQ(srf_num_patches(sum, &nu, &nv), K_OK);
    EXPECT_EQ(nu, 3);
    EXPECT_EQ(nv, 4);
    const double lo[2] = {0.5, 0.1}, hi[2] = {1.5, 0.9};
    double box[2][3] = {};
    EXPECT_EQ(frgnsrf_outline(reparm, lo, hi, box, 1), 0);
    EXPECT_EQ(box[0][0], 0.5);
    EXPECT_EQ(box[1][0], 0.9);
    EXPECT_EQ(box[1][2], 1.0);
    EXPECT_EQ(frgnsrf_outline(fillet, lo, hi, box, 1), 3);
    EXPECT_EQ(box[0][1], 8.0);
    EXPECT_EQ(frgnsrf_outline(deform, lo, hi, box, 1), K_NOT_IMPLEMENTED);
    double limits[4] = {0, 0, 0, 0};
    int32_t angle_flags[2] = {5, 5};
    EXPECT_EQ(frgnsrf_limits_of_move(fillet, lo, limits, angle_flags), 0);
    EXPECT_EQ(limits[0], -1.0);
    EXPECT_EQ(angle_flags[0], 1);
    EXPECT_EQ(angle_flags[1], 0);
    for (geom_record* s : {reparm, fillet, deform, sum})
        free_host_surface(s);
}

TEST_F(FrgnsrfHostTest, FarOutFactorBelowOneIsTen) {
    geom_record* reparm = host_surface(KIND_REPARM);
    const double uv[2] = {0, 0};
    EXPECT_EQ(frgnsrf_uv_far_out(reparm, uv, 0.5), 1);
    EXPECT_EQ(g_factor, 10.0);
    EXPECT_EQ(frgnsrf_uv_far_out(reparm, uv, 3.0), 1);
    EXPECT_EQ(g_factor, 3.0);
    free_host_surface(reparm);
}

TEST_F(FrgnsrfHostTest, TrajectorySurfaceFarOutsideItsBox) {
    geom_record* traj = host_surface(KIND_TRAJ);
    // Box u in [0, 2], v in [0, 1]: far out beyond one box width from the middle.
    struct row {
        double u, v;
        int far;
    } rows[] = {{1.0, 0.5, 0}, {2.9, 0.5, 0}, {3.1, 0.5, 1}, {1.0, -0.6, 1}, {-0.9, 1.4, 0}};
    for (const row& r : rows) {
        const double uv[2] = {r.u, r.v};
        EXPECT_EQ(frgnsrf_uv_far_out(traj, uv, 0.0), r.far) << r.u << " " << r.v;
    }
    free_host_surface(traj);
}

TEST_F(FrgnsrfHostTest, OffsetSurfaceAnswersForItsBaseButNotForAnOffsetBase) {
    geom_record* base = gt::xy_plane();
    geom_record* offset = gt::foreign_surface(nullptr, nullptr);
    offset->feat_id = KIND_OFFSET;
    geom_record** data = static_cast<geom_record**>(getmem(sizeof(geom_record*)));
    *data = base;
    offset->srf_prim_ptr->frgn_srf.frgn_id = reinterpret_cast<intptr_t>(data);
    const double uv[2] = {0, 0};
    g_factor = 0.0;
    EXPECT_EQ(frgnsrf_uv_far_out(offset, uv, 0.0), 1);
    EXPECT_EQ(g_factor, 10.0);
    // An offset of an offset is refused.
    base->feat_id = KIND_OFFSET;
    g_factor = 0.0;
    EXPECT_EQ(frgnsrf_uv_far_out(offset, uv, 2.0), 0);
    EXPECT_EQ(g_factor, 0.0);
    int32_t flags[2] = {4, 4};
    double limits[4] = {9, 9, 9, 9};
    EXPECT_EQ(frgnsrf_limits_of_move(offset, uv, limits, flags), 0);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(limits[0], 9.0);
    rlsmem(data);
    offset->srf_prim_ptr->frgn_srf.frgn_id = 0;
    free_geom_record(offset);
    free_geom_record(base);
}

TEST_F(FrgnsrfHostTest, HostKindsAreReleasedAndCopiedByTheHost) {
    srf_prim* reparm = alloc_frgnsrf_prim();
    reparm->frgn_srf.frgn_id = KIND_REPARM;
    EXPECT_EQ(release_frgnsrf_prim(reparm), 40);
    srf_prim* merge = alloc_frgnsrf_prim();
    merge->frgn_srf.frgn_id = KIND_MERGE;
    srf_prim* copy = copy_frgnsrf_prim(merge);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frgn_srf.frgn_id, KIND_MERGE);
    EXPECT_EQ(release_frgnsrf_prim(merge), 40);
    EXPECT_EQ(release_frgnsrf_prim(copy), 40);
    // An interference fillet without a copy service has no copy; a reparametrised split surface
    // is copied byte for byte.
    srf_prim* fillet = alloc_frgnsrf_prim();
    fillet->frgn_srf.frgn_id = KIND_FILLET;
    EXPECT_EQ(copy_frgnsrf_prim(fillet), nullptr);
    reparm = alloc_frgnsrf_prim();
    reparm->frgn_srf.frgn_id = KIND_REPARM;
    copy = copy_frgnsrf_prim(reparm);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frgn_srf.frgn_id, KIND_REPARM);
    const std::vector<std::string> calls = {"release 1", "copy merge", "release 7", "release 7"};
    EXPECT_EQ(g_calls, calls);
    // Without their markers the blocks are plain foreign primitives the kernel frees.
    fillet->frgn_srf.frgn_id = 0;
    EXPECT_EQ(release_frgnsrf_prim(fillet), 1);
    reparm->frgn_srf.frgn_id = copy->frgn_srf.frgn_id = 0;
    release_frgnsrf_prim(reparm);
    release_frgnsrf_prim(copy);
}

} // namespace
