// The contour curve record: one evaluation slot per spline point, the records in the slots
// released with the curve (the spline is not), and the accessors' answers for a null curve.
#include <intersect/cntr_crv.h>

#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/spline.h>

#include <gtest/gtest.h>

#include <string>

#include "qb_test/stderr_capture.h"

namespace {

TEST(CntrCrv, SlotsFollowTheSplinesPointsAndGoWithTheCurve) {
    spl_data* spl = alloc_spl_data();
    spl->dim = 4;
    xar_free(&spl->pnts);
    spl->pnts = static_cast<double*>(xar_alloc(3 * 4, sizeof(double), 4));
    cntr_crv* crv = cntr_crv_alloc(spl);
    ASSERT_NE(crv, nullptr);
    EXPECT_EQ(cntr_crv_get_spl(crv), spl);
    ASSERT_EQ(xar_count(crv->pnt_data), 3);
    EXPECT_EQ((*crv->pnt_data)[0], nullptr);
    EXPECT_EQ(get_extra_fine_step_flag(crv), 0);
    EXPECT_EQ(get_step_decr_flag(crv), 0);
    EXPECT_EQ(get_allow_glob_sint(crv), 0);
    set_step_decr_flag(crv, 1);
    set_allow_glob_sint(crv, 1);
    set_extra_check_flag(crv, 1);
    EXPECT_EQ(get_step_decr_flag(crv), 1);
    EXPECT_EQ(get_allow_glob_sint(crv), 1);
    EXPECT_EQ(crv->extra_check_flag, 1);
    // A stored evaluation record belongs to the curve (the leak checker sees it freed).
    (*crv->pnt_data)[1] = getmem(36 * sizeof(double));
    cntr_crv_free(&crv);
    EXPECT_EQ(crv, nullptr);
    // The spline outlives its curve.
    EXPECT_EQ(xar_count(&spl->pnts), 12);
    release_spl_data(spl);

    cntr_crv* empty = cntr_crv_alloc(nullptr);
    EXPECT_EQ(xar_count(empty->pnt_data), 0);
    cntr_crv_free(&empty);
    cntr_crv_free(&empty);
    cntr_crv_free(nullptr);
}

TEST(CntrCrv, NullCurveIsReportedAndAnswersZero) {
    const std::string err = qb_test::stderr_of([] {
        EXPECT_EQ(cntr_crv_get_spl(nullptr), nullptr);
        EXPECT_EQ(get_extra_fine_step_flag(nullptr), 0);
        EXPECT_EQ(get_step_decr_flag(nullptr), 0);
        EXPECT_EQ(get_allow_glob_sint(nullptr), 0);
        set_extra_check_flag(nullptr, 1);
        set_step_decr_flag(nullptr, 1);
        set_allow_glob_sint(nullptr, 1);
    });
    for (const char* name :
         {"cntr_crv_get_spl", "get_extra_fine_step_flag", "set_extra_check_flag",
          "get_step_decr_flag", "set_step_decr_flag", "get_allow_glob_sint", "set_allow_glob_sint"})
        EXPECT_NE(err.find(name), std::string::npos) << name;
    EXPECT_NE(err.find("NULL"), std::string::npos);
}

} // namespace
