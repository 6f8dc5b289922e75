// What the start-up leaves behind, run with QUARNEL_NO_MODULES set and with host bindings made
// before the first session request. Start-up runs once per process, so this is an executable of
// its own; every test asks for the session, and the first request of the process starts it.
#include <zk/KWSession_i.h>
#include <zk/kkStartKernel.h>

#include <hooks/kernel_library.h>
#include <quarnel.h>
#include <regen/regen_switches.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <units/unit_db.h>
#include <units/units.h>

#include <qb/env.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <qb_test/kx_thrown.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

int host_quilt_displayed(void*, void*) {
    return 5;
}
int host_regen_status(void*, void*) {
    return 6;
}

const std::string module_folder = ANNOT_DIR "/full";
// The line's type record as it was before this process started the kernel.
const ent_type_info* line_type_before_start = nullptr;

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (kkGetSession_i() == nullptr) {
            // The module would be found along PATH, were modules not switched off.
            btk_putenv("PATH", module_folder.c_str());
            btk_putenv("QUARNEL_NO_MODULES", "1");
            tal_bind("is_quilt_displayed", reinterpret_cast<tal_func>(&host_quilt_displayed));
            tal_bind("check_regen_status", reinterpret_cast<tal_func>(&host_regen_status));
            // Off, so that the start-up's setting shows.
            swap_topology_check_mode(TOPOLOGY_CHECK_OFF);
            line_type_before_start = get_ent_info_by_type(SEC_ENT_LINE);
        }
        session_ = KGetSession();
        ASSERT_FALSE(session_.IsNull());
    }
    xrchandle<KSession> session_;
};

TEST_F(StartUp, WithModulesSwitchedOffTheAnnotationNamesStayUnbound) {
    EXPECT_EQ(kkGetAnnotationModule(), nullptr);
    for (const char* name :
         {"init_fulldata_geom_ddt_bind", "postread_aux_sections_bind", "ddf_largetext_bind",
          "ddi_gmodel_fulldata_bind", "post_read_gtol_bind", "getmem_for_old_dim_text_bind"})
        EXPECT_FALSE(tal_is_bound(name)) << name;
}

TEST_F(StartUp, HostBindingsMadeBeforeWinAndTheLibraryBindsTheRest) {
    EXPECT_EQ(tal_call("is_quilt_displayed"), reinterpret_cast<tal_func>(&host_quilt_displayed));
    EXPECT_EQ(tal_call("check_regen_status"), reinterpret_cast<tal_func>(&host_regen_status));
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call("get_quarnel_product_id"))(), 32);
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call("running_quarnel_application"))(), 1);
}

TEST_F(StartUp, UnitsAndTheTopologyCheckModeAreSet) {
    EXPECT_EQ(get_user_unit_mass(), 12); // kilogram
    EXPECT_EQ(um_get_units_file_mode(), 1);
    EXPECT_EQ(swap_topology_check_mode(TOPOLOGY_CHECK_ON), TOPOLOGY_CHECK_ON);
    // The standard table is read; "units.sup" is not, so the file database stays empty.
    EXPECT_EQ(um_std_initiated(), 1);
    EXPECT_GT(xar_count(&um_std_db()->units), 0);
    EXPECT_EQ(xar_count(&um_file_db()->units), 0);
    EXPECT_EQ(xar_count(&um_file_db()->systems), 0);
}

TEST_F(StartUp, TheKernelLibraryRegistersTheEntityTypes) {
    EXPECT_EQ(line_type_before_start, nullptr);
    const ent_type_info* line = get_ent_info_by_type(SEC_ENT_LINE);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(get_ent_size(SEC_ENT_LINE), static_cast<int32_t>(sizeof(sec_line)));
}

TEST_F(StartUp, TheLibraryDefaultsAndTheInterfaceSurfaceBinderRun) {
    EXPECT_EQ(intf_eval_functions_bound(), 1);
    // Without an id context every switch reads as on.
    ASSERT_TRUE(tal_is_bound("conic_to_poly_fix"));
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call("conic_to_poly_fix"))(), 1);
    int32_t corrected = 0;
    EXPECT_EQ(reinterpret_cast<int (*)(int32_t*)>(tal_call("correctfile_main"))(&corrected), 0);
    EXPECT_EQ(corrected, 1);
    // Both ran during the start-up: a later call finds them done.
    EXPECT_EQ(init_geomtools_lib(), 0);
}

TEST_F(StartUp, OneSessionForEveryRequestAndNoSecondOne) {
    EXPECT_EQ(KGetSession().GetPtr(), session_.GetPtr());
    KSession_i* alive = kkGetSession_i();
    EXPECT_EQ(dynamic_cast<KSession_i*>(session_.GetPtr()), alive);
    EXPECT_EQ(thrown_by([] { xrchandle<KWSession_i> another(new KWSession_i()); }),
              kx_thrown::kernel_error(10003));
    EXPECT_EQ(kkGetSession_i(), alive);
    EXPECT_EQ(session_->GetLinearTolerance(), 0.00001);
}

TEST_F(StartUp, AnalysisObjectsAreNewOnEveryRequest) {
    xrchandle<KAnalysis> a = KGetAnalysis();
    xrchandle<KAnalysis> b = KGetAnalysis();
    ASSERT_FALSE(a.IsNull());
    EXPECT_NE(a.GetPtr(), b.GetPtr());
}

} // namespace
