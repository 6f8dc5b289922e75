// The order of the start-up's steps, seen from two points inside it. A host function bound
// before the first session request under "init_place_rec_ptr_ddt_g" is called while the kernel
// library initialises the stored records' schema: it records what the steps before it left and
// what the steps after it have not yet done. A session made outside the start-up makes the
// start-up's own session construction throw: what follows it must not have run, what precedes
// it must have. The annotation module is on, found along PATH. Start-up runs once per process,
// so this is an executable of its own.
#include <zk/KSession_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkStartKernel.h>

#include <hooks/kernel_library.h>
#include <regen/regen_switches.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <units/unit_db.h>
#include <units/units.h>

#include <qb/env.h>
#include <qb/registry.h>
#include <qb_test/kx_thrown.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

// What one observation point saw; -1 where it was not looked at.
struct Seen {
    int calls = 0;
    int annotation_module_loaded = -1; // step 1
    int annotation_name_bound = -1;    // step 1
    int units_file_mode = -1;          // step 3
    int mass_unit = -1;                // step 4
    int kernel_callbacks_bound = -1;   // step 5
    int entity_types_registered = -1;  // step 7, before the schema
    int intf_eval_bound = -1;          // step 10
    int topology_check_mode = -1;      // step 12
    int session_made = -1;             // step 13
    int std_units_read = -1;           // step 14
};

Seen snapshot() {
    Seen s;
    s.annotation_module_loaded = kkGetAnnotationModule() != nullptr;
    s.annotation_name_bound = tal_is_bound("init_fulldata_geom_ddt_bind") != 0;
    s.units_file_mode = um_get_units_file_mode();
    s.mass_unit = get_user_unit_mass();
    s.kernel_callbacks_bound = tal_is_bound("talkernel_update_state") != 0 &&
                               tal_is_bound("get_quarnel_product_id") != 0 &&
                               tal_is_bound("running_quarnel_application") != 0;
    s.entity_types_registered = get_ent_info_by_type(SEC_ENT_LINE) != nullptr;
    s.intf_eval_bound = intf_eval_functions_bound();
    // Read without changing it: put the value back at once.
    s.topology_check_mode = swap_topology_check_mode(TOPOLOGY_CHECK_OFF);
    swap_topology_check_mode(s.topology_check_mode);
    s.session_made = kkGetSession_i() != nullptr;
    s.std_units_read = um_std_initiated();
    return s;
}

Seen at_schema_setup;

void record_schema_setup(void*) {
    const int calls = at_schema_setup.calls;
    at_schema_setup = snapshot();
    at_schema_setup.calls = calls + 1;
}

// The values of the units and mode words before the start-up, chosen apart from what the
// start-up sets, so that a step that has run shows.
constexpr int32_t mass_unit_before = 3;
constexpr int32_t units_file_mode_before = 0;

TEST(StartUpOrder, EachStepRunsAfterThoseBeforeItAndBeforeThoseAfterIt) {
    btk_putenv("QUARNEL_NO_MODULES", nullptr);
    btk_putenv("PATH", ANNOT_DIR "/full");
    ASSERT_TRUE(
        tal_bind("init_place_rec_ptr_ddt_g", reinterpret_cast<tal_func>(&record_schema_setup)));
    set_user_unit_mass(mass_unit_before);
    kkSetUnitsFileMode(units_file_mode_before);
    swap_topology_check_mode(TOPOLOGY_CHECK_OFF);

    // Nothing of the start-up has run yet.
    const Seen before = snapshot();
    ASSERT_EQ(before.annotation_module_loaded, 0);
    ASSERT_EQ(before.annotation_name_bound, 0);
    ASSERT_EQ(before.kernel_callbacks_bound, 0);
    ASSERT_EQ(before.entity_types_registered, 0);
    ASSERT_EQ(before.intf_eval_bound, 0);
    ASSERT_EQ(before.std_units_read, 0);

    {
        // The process's one session is taken: the start-up's own construction throws.
        xrchandle<KWSession_i> outside(new KWSession_i());
        xrchandle<KSession> session;
        EXPECT_EQ(thrown_by([&session] { kkStartKernel(session); }),
                  kx_thrown::kernel_error(10003));
        EXPECT_TRUE(session.IsNull());

        // While the schema was set up: the module loader, the units settings and the callback
        // binder had run; the interface-surface binder, the topology mode, the session and the
        // standard units had not.
        EXPECT_EQ(at_schema_setup.calls, 1);
        EXPECT_EQ(at_schema_setup.annotation_module_loaded, 1);
        EXPECT_EQ(at_schema_setup.annotation_name_bound, 1);
        EXPECT_EQ(at_schema_setup.units_file_mode, 1);
        EXPECT_EQ(at_schema_setup.mass_unit, 12);
        EXPECT_EQ(at_schema_setup.kernel_callbacks_bound, 1);
        EXPECT_EQ(at_schema_setup.entity_types_registered, 1);
        EXPECT_EQ(at_schema_setup.intf_eval_bound, 0);
        EXPECT_EQ(at_schema_setup.topology_check_mode, TOPOLOGY_CHECK_OFF);
        EXPECT_EQ(at_schema_setup.session_made, 1); // the one made outside
        EXPECT_EQ(at_schema_setup.std_units_read, 0);

        // Where the session's construction threw: every step before it had run, the standard
        // units after it had not.
        const Seen at_throw = snapshot();
        EXPECT_EQ(at_throw.intf_eval_bound, 1);
        EXPECT_EQ(at_throw.topology_check_mode, TOPOLOGY_CHECK_ON);
        EXPECT_EQ(at_throw.std_units_read, 0);
        EXPECT_EQ(kkGetSession_i(), outside.GetPtr());
    }
    ASSERT_EQ(kkGetSession_i(), nullptr);

    // The next start-up runs every step again and finishes: the standard units come last.
    swap_topology_check_mode(TOPOLOGY_CHECK_OFF);
    xrchandle<KSession> session;
    kkStartKernel(session);
    ASSERT_FALSE(session.IsNull());
    const Seen after = snapshot();
    EXPECT_EQ(after.session_made, 1);
    EXPECT_EQ(after.std_units_read, 1);
    EXPECT_EQ(after.topology_check_mode, TOPOLOGY_CHECK_ON);
    // The schema is set up once per process: the second run does not call the host again.
    EXPECT_EQ(at_schema_setup.calls, 1);
}

} // namespace
