// The callbacks the start-up binds: what each answers through the registry, that a host's earlier
// binding wins, and how the item state callback maps the kernel's codes onto an item.
#include <zk/kkStartKernel.h>

#include <cmath>
#include <kernel/status.h>
#include <qb/mem.h>
#include <store/intf_data.h>
#include <store/part.h>
#include <store/part_subrecords.h>
#include <store/place_rec_schema.h>
#include <xml/pobj.h>

#include <qb/kexceptions.h>
#include <qb/kimpl.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

namespace {

using int_of_nothing = int (*)(void);
using int_of_one = int (*)(void*);
using int_of_two = int (*)(void*, void*);
using update_state_fn = int (*)(void*, int32_t);

int host_regen_status(void*, void*) {
    return 7;
}

TEST(KernelCallbacks, EachConstantRowAnswersItsValueThroughTheRegistry) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    int probe = 0;
    struct Row {
        const char* name;
        int answer;
        int expected;
    };
    const Row rows[] = {
        {"feat_can_change_prev_feats",
         reinterpret_cast<int_of_one>(tal_call("feat_can_change_prev_feats"))(&probe), 1},
        {"rmv_sweep_zero_cntrs",
         reinterpret_cast<int_of_nothing>(tal_call("rmv_sweep_zero_cntrs"))(), 0},
        {"check_regen_status",
         reinterpret_cast<int_of_two>(tal_call("check_regen_status"))(&probe, &probe), 1},
        {"running_quarnel_application",
         reinterpret_cast<int_of_nothing>(tal_call("running_quarnel_application"))(), 1},
        {"get_quarnel_product_id",
         reinterpret_cast<int_of_nothing>(tal_call("get_quarnel_product_id"))(), 32},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(tal_is_bound(row.name)) << row.name;
        EXPECT_EQ(row.answer, row.expected) << row.name;
    }
    // The registry's default entry also answers 0; a bound row must not be it.
    EXPECT_NE(tal_call("rmv_sweep_zero_cntrs"), tal_call_get_default());
}

TEST(KernelCallbacks, PersistentObjectRowsBindTheUniqueIdAndMetadataFunctions) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    const struct {
        const char* name;
        tal_func function;
    } rows[] = {
        {"alloc_and_load_pmeta", reinterpret_cast<tal_func>(&alloc_and_load_pmeta)},
        {"unload_pmeta", reinterpret_cast<tal_func>(&unload_pmeta)},
        {"uobj_copy", reinterpret_cast<tal_func>(&uobj_copy)},
        {"uobj_free", reinterpret_cast<tal_func>(&uobj_free)},
        {"ddf_uobj_id", reinterpret_cast<tal_func>(&ddf_uobj_id)},
        {"uobj_generate", reinterpret_cast<tal_func>(&uobj_generate)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tal_call(row.name), row.function) << row.name;
    // Called by name as the kernel calls it: a null id is refused with 99.
    EXPECT_EQ(reinterpret_cast<int (*)(uobj_id*)>(tal_call("uobj_free"))(nullptr), 99);
}

TEST(KernelCallbacks, PlacementSchemaRowsBindTheStoresEntries) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    EXPECT_EQ(tal_call("init_place_rec_ptr_ddt_g"),
              reinterpret_cast<tal_func>(&init_place_rec_ptr_ddt));
    EXPECT_EQ(tal_call("ugc_re_place_rec_ptr_entry_aux"),
              reinterpret_cast<tal_func>(&ugc_re_place_rec_ptr_entry_aux));
}

TEST(KernelCallbacks, InterfaceDataRowBindsTheRecordOfImportedGeometry) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    ASSERT_TRUE(tal_is_bound("ddi_intf_dat_ptr_bind"));
    // Called as the feature record's adjust calls it: the record entry of the interface data.
    auto bound = reinterpret_cast<ugc_dd_entry* (*)(void)>(tal_call("ddi_intf_dat_ptr_bind"));
    ugc_dd_entry* record = bound();
    ASSERT_EQ(record, intf_data_entry());
    EXPECT_STREQ(record->name, "(intf_data)");
    EXPECT_EQ(record->elem_size, static_cast<int32_t>(sizeof(intf_data)));
}

TEST(KernelCallbacks, RowsWhoseCodeIsNotInTheLibraryBindNothing) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    for (const char* name :
         {"eval_frgnsrf_limit", "talkernel_update_talvex_item", "save_intf_geom_list",
          "prepare_second_split_srf_list", "is_quilt_displayed", "one_sided_edge_on_plane_is_arc"})
        EXPECT_FALSE(tal_is_bound(name)) << name;
}

TEST(KernelCallbacks, ThePartDensityRowRecordsTheDensityInTheMassProperties) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    ASSERT_TRUE(tal_is_bound("set_part_density_"));
    auto bound = reinterpret_cast<int (*)(sld_part*, double)>(tal_call("set_part_density_"));
    sld_part part{};
    ASSERT_EQ(bound(&part, 7850.0), K_OK);
    ASSERT_NE(part.mass_prop_ptr, nullptr);
    EXPECT_EQ(part.mass_prop_ptr->density, 7850.0);
    EXPECT_EQ(part.mass_prop_ptr->init_dens, 1);
    EXPECT_EQ(part.mass_prop_ptr->type, 1); // the update mode 2 is density type 1
    // A second density replaces the first in the same record.
    mass_prop* record = part.mass_prop_ptr;
    ASSERT_EQ(bound(&part, 2700.0), K_OK);
    EXPECT_EQ(part.mass_prop_ptr, record);
    EXPECT_EQ(record->density, 2700.0);
    const double bad[] = {0.0, -1.0, std::nan(""), HUGE_VAL};
    for (double d : bad)
        EXPECT_EQ(bound(&part, d), K_INVALID_INPUT) << d;
    EXPECT_EQ(record->density, 2700.0);
    EXPECT_EQ(bound(nullptr, 1.0), K_INVALID_INPUT);
    rlsmem(part.mass_prop_ptr);
}

TEST(KernelCallbacks, AHostBindingMadeBeforeKeepsItsFunction) {
    ASSERT_TRUE(tal_bind("check_regen_status", reinterpret_cast<tal_func>(&host_regen_status)));
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    EXPECT_EQ(tal_call("check_regen_status"), reinterpret_cast<tal_func>(&host_regen_status));
    // Binding again changes nothing either.
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    EXPECT_EQ(tal_call("check_regen_status"), reinterpret_cast<tal_func>(&host_regen_status));
    // Give the library's own back for the other tests of this process.
    tal_bind("check_regen_status", reinterpret_cast<tal_func>(&check_regen_status));
}

// An item whose state update fails.
class RefusingItem : public KObj_i {
public:
    RefusingItem() : KObj_i(KOBJ_ACTIVE) {}
    void SetObjState(KObjState) override { ThrowKernelError(92); }
};

struct StateCase {
    int32_t kernel_code;
    int32_t item_state;
};
// The kernel's record states: 1 live, 3 without a record, 4 deleted; every other code is 3.
const StateCase state_cases[] = {{1, 0}, {3, 1}, {4, 2}, {0, 3}, {2, 3}, {5, 3}, {-1, 3}};

TEST(KernelCallbacks, ItemStateMapsEachKernelCodeWithOrWithoutAnItem) {
    ASSERT_EQ(kkBindKernelCallbacks(), 0);
    auto update = reinterpret_cast<update_state_fn>(tal_call("talkernel_update_state"));
    ASSERT_EQ(update, &talkernel_update_state);
    for (const StateCase& c : state_cases) {
        EXPECT_EQ(update(nullptr, c.kernel_code), c.item_state) << c.kernel_code;
        // The item starts in a state the mapping cannot give, so a missed update shows.
        KObj_i item(static_cast<KObjState>(7));
        void* entry = static_cast<KObj_i*>(&item);
        EXPECT_EQ(update(entry, c.kernel_code), c.item_state) << c.kernel_code;
        EXPECT_EQ(item.GetObjState(), c.item_state) << c.kernel_code;
    }
}

TEST(KernelCallbacks, ItemStateThatCannotBeSetAnswersFailureAndThrowsNothing) {
    RefusingItem item;
    void* entry = static_cast<KObj_i*>(&item);
    int answer = -1;
    EXPECT_NO_THROW(answer = talkernel_update_state(entry, 4));
    EXPECT_EQ(answer, 26);
    EXPECT_EQ(item.GetObjState(), KOBJ_ACTIVE);
}

} // namespace
