// The kernel start-up: one sequence, run at the first session request. No step's result is tested
// and no step is skipped because an earlier one failed; only the session's construction can end
// it early, by throwing.
#include <zk/kkStartKernel.h>

#include <hooks/kernel_library.h>
#include <regen/regen_switches.h>
#include <sectools/gsec_schema.h>
#include <units/unit_db.h>
#include <units/units.h>
#include <zk/KWSession_i.h>

#include <qb/env.h>
#include <qb/mem.h>
#include <qb/tfa.h>

namespace {

// One step of the start-up; `session` receives the session when its step makes it. A step whose
// code comes with a later part of the library has its name and no function, and is passed over.
struct kk_start_step {
    const char* name;
    void (*run)(xrchandle<KSession>& session);
};

// Units: mode 1 makes the first standard system the principal system of a new model.
constexpr int32_t start_units_file_mode = 1;
// The library-wide default mass unit: kilogram.
constexpr int32_t start_mass_unit = 12;

const kk_start_step start_steps[] = {
    {"kkLoadAnnotationModule",
     [](xrchandle<KSession>&) {
         // The module is optional; without it its hooks keep their defaults.
         if (btk_getenv("QUARNEL_NO_MODULES") == nullptr)
             kkLoadAnnotationModule();
     }},
    {"init_memory", [](xrchandle<KSession>&) { init_memory(); }},
    {"kkSetUnitsFileMode", [](xrchandle<KSession>&) { kkSetUnitsFileMode(start_units_file_mode); }},
    {"set_user_unit_mass", [](xrchandle<KSession>&) { set_user_unit_mass(start_mass_unit); }},
    {"kkBindKernelCallbacks", [](xrchandle<KSession>&) { kkBindKernelCallbacks(); }},
    {"zk_tfa_register_uni_filesystem",
     [](xrchandle<KSession>&) { zk_tfa_register_uni_filesystem(); }},
    {"init_geomtools_lib", [](xrchandle<KSession>&) { init_geomtools_lib(); }},
    {"bind_neutral_ddf_functions", nullptr},
    {"bind_neutral_asm_functions", nullptr},
    {"bind_intf_eval_functions", [](xrchandle<KSession>&) { bind_intf_eval_functions(); }},
    {"bind_sectools_exp_functions", [](xrchandle<KSession>&) { bind_sectools_exp_functions(); }},
    {"swap_topology_check_mode",
     [](xrchandle<KSession>&) { swap_topology_check_mode(TOPOLOGY_CHECK_ON); }},
    // Throws for a second session (kernel error 10003), which ends the start-up here.
    {"KWSession_i",
     [](xrchandle<KSession>& session) { session = static_cast<KSession*>(new KWSession_i()); }},
    // The built-in standard units table only: "units.sup" is not read.
    {"um_initiate_std", [](xrchandle<KSession>&) { um_initiate_std(0); }},
};

} // namespace

xrchandle<KSession>& kkStartKernel(xrchandle<KSession>& session) {
    xrchandle<KSession> made;
    for (const kk_start_step& step : start_steps) {
        if (step.run != nullptr)
            step.run(made);
    }
    session = made;
    return session;
}
