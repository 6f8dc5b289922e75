// The direction where two surfaces touch: the choice between the second-order solver (fix 1493)
// and the older branch method, the kind-3 form with its flag, what each answers unbound, and the
// numeric intersection's evaluation reaching it at the point where a sphere sits on a plane.
#include <topology/srf_pair_tangent_dir.h>

#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/touching_pairs.h"
#include "store_test/feature_part.h"

namespace {

namespace gt = geometry_test;
constexpr double HALF_PI = 1.5707963267948966;

// Stand-ins with known answers; they record what they were asked.
struct fakes {
    static inline std::vector<int> kinds;
    static inline int32_t types[2] = {0, 0};
    static inline double normal_z[2] = {0, 0};
    static int solver(int kind, const double*, const double*, const double* normals, double* dir,
                      int32_t* status2) {
        kinds.push_back(kind);
        normal_z[0] = normals[2];
        normal_z[1] = normals[5];
        if (kind != 3 && kind != 1)
            return 2;
        const double e[4] = {1, 0, 1, 0};
        std::memcpy(dir, e, sizeof e);
        if (status2 != nullptr)
            *status2 = kind == 3 ? -2 : 0;
        return 0;
    }
    static int branch(int kind, int32_t t1, int32_t t2, const double*, const double*, const double*,
                      double* uv_dir, double* dir3, int32_t*) {
        kinds.push_back(kind);
        types[0] = t1;
        types[1] = t2;
        const double e[4] = {0, 1, 0, 1};
        std::memcpy(uv_dir, e, sizeof e);
        dir3[0] = dir3[1] = dir3[2] = 0;
        return 0;
    }
};

// A unit sphere (a torus without a hole) resting on the plane z = 0 at the origin.
struct SrfPairTangentDir : store_test::feature_part_test {
    gt::srf_handle plane, sphere;
    gt::tangent_dir_bindings bound;
    const double touch[4] = {0, 0, 0, -HALF_PI};
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(feature_part_test::SetUp());
        bound.save();
        for (const char* name : bound.names)
            tal_bind(name, tal_call_get_default());
        fakes::kinds.clear();
        plane = gt::make_plane(gt::identity_frame());
        gt::frame up = gt::identity_frame();
        up.o[2] = 1.0;
        sphere = gt::make_torus(up, 0.0, 1.0, -HALF_PI, HALF_PI);
    }
    void TearDown() override {
        bound.restore();
        feature_part_test::TearDown();
    }
    void fix(bool on) { feature_part_test::fix(1493, on); }
};

TEST_F(SrfPairTangentDir, TheFixChoosesTheSolver) {
    tal_bind(NINT_SOLVE_TANGENT_DIR_NAME, reinterpret_cast<tal_func>(&fakes::solver));
    tal_bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME, reinterpret_cast<tal_func>(&fakes::branch));
    double e[4] = {};
    fix(true);
    ASSERT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 1), 0);
    EXPECT_EQ(e[0], 1.0);
    EXPECT_EQ(e[1], 0.0);
    EXPECT_EQ(fakes::kinds, std::vector<int>{1});
    // The solver sees the unit normals with their orientations: up for the plane, down for the
    // sphere's outside at its bottom.
    EXPECT_NEAR(fakes::normal_z[0], 1.0, 1e-12);
    EXPECT_NEAR(fakes::normal_z[1], -1.0, 1e-12);
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, nullptr, 2), 2);

    fakes::kinds.clear();
    fix(false);
    ASSERT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 2), 0);
    EXPECT_EQ(e[1], 1.0);
    EXPECT_EQ(e[3], 1.0);
    EXPECT_EQ(fakes::kinds, std::vector<int>{2});
    EXPECT_EQ(fakes::types[0], PLANE);
    EXPECT_EQ(fakes::types[1], TORUS);

    // Kind 3 with its flag: raised when the solver's second word is -2.
    int flag = 7;
    ASSERT_EQ(srf_srf_tangent_dir_k3(plane.get(), sphere.get(), touch, e, &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(SrfPairTangentDir, UnboundMethodsAndBadInputGetAStatus) {
    double e[4];
    int flag = 7;
    fix(true);
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 1), K_NOT_IMPLEMENTED);
    EXPECT_EQ(srf_srf_tangent_dir_k3(plane.get(), sphere.get(), touch, e, &flag),
              K_NOT_IMPLEMENTED);
    EXPECT_EQ(flag, 0);
    fix(false);
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 1), K_NOT_IMPLEMENTED);
    EXPECT_EQ(srf_pair_tangent_dir_sel(nullptr, sphere.get(), touch, e, 1), K_INVALID_INPUT);
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 0), K_INVALID_INPUT);
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), touch, e, 4), K_INVALID_INPUT);
    const double bad[4] = {0, NAN, 0, 0};
    EXPECT_EQ(srf_pair_tangent_dir_sel(plane.get(), sphere.get(), bad, e, 1), K_INVALID_INPUT);
    EXPECT_EQ(srf_srf_tangent_dir_k3(plane.get(), sphere.get(), bad, e, &flag), K_INVALID_INPUT);
    EXPECT_EQ(srf_srf_tangent_dir_k3(plane.get(), nullptr, touch, e, &flag), K_INVALID_INPUT);
}

// The evaluation of the pair at the touching point: the normals are parallel, so the direction
// comes from the kind-3 analysis: (1, 0, 1, 0) in parameters is the plane's x axis (153); the
// solver's flag makes type 5 answer 134.
TEST_F(SrfPairTangentDir, EvaluationOfATouchingPairReachesTheAnalysis) {
    tal_bind(NINT_SOLVE_TANGENT_DIR_NAME, reinterpret_cast<tal_func>(&fakes::solver));
    tal_bind(NINT_SRV_TANGENT_DIR_K3, reinterpret_cast<tal_func>(&srf_srf_tangent_dir_k3));
    tal_bind(NINT_SRV_TANGENT_DIR_SEL, reinterpret_cast<tal_func>(&srf_pair_tangent_dir_sel));
    fix(true);
    ASSERT_EQ(set_nint_fcn_std(plane.get(), sphere.get(), 1e-7), 0);
    double dir[3], pd[4], pnt[3];
    EXPECT_EQ(nint_fcn_eval(touch, pd, nullptr, nullptr, pnt, dir, NINT_EVAL_DIR),
              NINT_TANGENT_CONTACT);
    EXPECT_NEAR(dir[0], 1.0, 1e-12);
    EXPECT_NEAR(dir[1], 0.0, 1e-12);
    EXPECT_NEAR(dir[2], 0.0, 1e-12);
    EXPECT_NEAR(pd[0], 1.0, 1e-12);
    EXPECT_NEAR(pd[2], 1.0, 1e-12);
    EXPECT_NEAR(pnt[2], 0.0, 1e-12);
    EXPECT_EQ(nint_fcn_eval(touch, pd, nullptr, nullptr, pnt, dir, NINT_EVAL_DIR_ISOLATED),
              NINT_ISOLATED_TANGENT);
    // Types 2 and 3 ask the selection with kinds 1 and 2; the stand-in sends kind 2 on to 3.
    fakes::kinds.clear();
    EXPECT_EQ(nint_fcn_eval(touch, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_TANGENT_DIR_2),
              NINT_TANGENT_CONTACT);
    EXPECT_EQ(fakes::kinds, (std::vector<int>{2, 3}));
}

} // namespace
