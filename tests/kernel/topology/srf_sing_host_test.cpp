// Singular lines of foreign surfaces come from the host: a reparametrised split surface through
// "calc_all_sing_eps_rprmsrf", an interface fillet through "calc_all_sing_eps_intf_fillet_srf",
// with the caller's tolerance and mode handed on. The kind tests are host hooks that read their
// binding once, so this file binds them before anything runs, in a process of its own.
#include <topology/srf_sing_find.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "geometry_test/analytic.h"

using namespace geometry_test;

namespace {

constexpr intptr_t kSplitId = 1, kFilletId = 2, kPlainId = 3;

int host_is_split(const geom_record* g) {
    return g->srf_prim_ptr->frgn_srf.frgn_id == kSplitId ? 1 : 0;
}

void* host_is_fillet(const geom_record* g) {
    return g->srf_prim_ptr->frgn_srf.frgn_id == kFilletId ? const_cast<geom_record*>(g) : nullptr;
}

double seen_e = 0.0;
int seen_mode = -1;

// Five lines u = 0.1 .. 0.5 (directions alternating), widths e times 1 .. 5.
int host_split_lines(const geom_record*, const double*, double* params, int32_t* dirs, double* tols,
                     double e, int mode) {
    seen_e = e;
    seen_mode = mode;
    for (int i = 0; i < 5; ++i) {
        params[i] = 0.1 * (i + 1);
        dirs[i] = i % 2;
        tols[i] = e * (i + 1);
    }
    return 5;
}

// One line v = 0.75.
int host_fillet_lines(const geom_record*, const double*, double* params, int32_t* dirs,
                      double* tols, double e, int) {
    params[0] = 0.75;
    dirs[0] = 0;
    tols[0] = 2 * e;
    return 1;
}

class sing_host_binding : public testing::Environment {
public:
    void SetUp() override {
        tal_bind("is_reparm_split_srf", reinterpret_cast<tal_func>(&host_is_split));
        tal_bind("is_intf_fillet_srf", reinterpret_cast<tal_func>(&host_is_fillet));
        tal_bind("calc_all_sing_eps_rprmsrf", reinterpret_cast<tal_func>(&host_split_lines));
        tal_bind("calc_all_sing_eps_intf_fillet_srf",
                 reinterpret_cast<tal_func>(&host_fillet_lines));
    }
};
testing::Environment* const sing_host_env =
    testing::AddGlobalTestEnvironment(new sing_host_binding);

int plain_eval(intptr_t, const double uv[2], double* p, double (*)[3], double (*)[3], double*) {
    if (p != nullptr) {
        p[0] = uv[0];
        p[1] = uv[1];
        p[2] = 0.0;
    }
    return 0;
}

TEST(HostSingLines, FiveLinesKeepTheFirstFourInOrder) {
    srf_handle split = make_frgnsrf(identity_frame(), &plain_eval, kSplitId);
    srf_sing_lines rec;
    ASSERT_EQ(calc_sing(split.get(), nullptr, &rec), 4);
    EXPECT_EQ(rec.count, 4);
    const double e = get_new_part_eps();
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(rec.param[i], 0.1 * (i + 1));
        EXPECT_EQ(rec.dir[i], i % 2);
        EXPECT_DOUBLE_EQ(rec.tol[i], e * (i + 1));
    }
    EXPECT_EQ(seen_mode, 0);
    EXPECT_EQ(seen_e, e);
    ASSERT_EQ(calc_sing_all(split.get(), nullptr, &rec), 4);
    EXPECT_EQ(seen_mode, 1);
    // All five through the arrays; the box filter keeps those whose fixed parameter it meets:
    // v lines at 0.1, 0.3, 0.5 against v [0.2, 0.4], u lines at 0.2, 0.4 against u [0, 1].
    double p[SRF_SING_FIND_MAX], t[SRF_SING_FIND_MAX];
    int32_t d[SRF_SING_FIND_MAX];
    EXPECT_EQ(all_srf_sing_lines(split.get(), p, d, t), 5);
    const double box[4] = {0.0, 0.2, 1.0, 0.4};
    ASSERT_EQ(find_srf_sing_lines(split.get(), box, p, d, t, 1e-3, 0), 3);
    EXPECT_DOUBLE_EQ(p[0], 0.2);
    EXPECT_DOUBLE_EQ(p[1], 0.3);
    EXPECT_DOUBLE_EQ(p[2], 0.4);
}

TEST(HostSingLines, FilletAndPlainForeignSurfaces) {
    srf_handle fillet = make_frgnsrf(identity_frame(), &plain_eval, kFilletId);
    srf_sing_lines rec;
    ASSERT_EQ(calc_sing(fillet.get(), nullptr, &rec), 1);
    EXPECT_EQ(rec.param[0], 0.75);
    EXPECT_DOUBLE_EQ(rec.tol[0], 2 * get_new_part_eps());
    srf_handle plain = make_frgnsrf(identity_frame(), &plain_eval, kPlainId);
    EXPECT_EQ(calc_sing(plain.get(), nullptr, &rec), 0);
}

} // namespace
