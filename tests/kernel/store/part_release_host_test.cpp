// A feature record goes with everything it owns (its section entities, its increment, its data
// record), and a part model with its merged-surface lists: what a read gives a part, its release
// gives back. The increment release is the regeneration support's, bound as the kernel library
// binds it.
#include <store/part_model.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <qb_test/alloc_counter.h>
#include <regen/part_backup.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/feat_create.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>

#include <gtest/gtest.h>

namespace {

class ReleaseEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        tal_bind("release_part_backup", reinterpret_cast<tal_func>(&release_part_backup));
    }
};
const ::testing::Environment* const g_release_env =
    ::testing::AddGlobalTestEnvironment(new ReleaseEnvironment);

// A feature record outside any part, holding two entities, an increment and a component's data
// with its model's name record.
td_feature_record* full_feature() {
    auto* f = static_cast<td_feature_record*>(getmem_for_feat(sizeof(td_feature_record)));
    f->feat_type_ptr = alloc_feat_type_data();
    sec_entity* first = nullptr;
    sec_entity* second = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &first), K_OK);
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &second), K_OK);
    first->next_line_ptr = second;
    second->prev_line_ptr = first;
    f->entity = first;
    f->topology_increment = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    auto* data = static_cast<comp_data*>(getmem(sizeof(comp_data)));
    data->type = FEAT_DAT_COMPONENT;
    data->model_ptr = static_cast<object_name*>(getmem(sizeof(object_name)));
    f->dat_ptr = data;
    return f;
}

} // namespace

TEST(FeatureRelease, FeatureGoesWithItsEntitiesIncrementAndData) {
    // Pools and tables made on first use stay: one feature first.
    release_feat_record(full_feature());
    long live = 0;
    {
        qb_test::alloc_window window;
        release_feat_record(full_feature());
        live = window.live();
    }
    EXPECT_EQ(live, 0);
}

TEST(FeatureRelease, DataOfACopyIsOneBlock) {
    release_feat_record(full_feature());
    long live = 0;
    {
        qb_test::alloc_window window;
        td_feature_record* f = full_feature();
        relmem(&static_cast<comp_data*>(f->dat_ptr)->model_ptr);
        relmem(&f->dat_ptr);
        f->dat_ptr = getmem(sizeof(cutcpy_data));
        static_cast<cutcpy_data*>(f->dat_ptr)->type = 7;
        release_feat_record(f);
        live = window.live();
    }
    EXPECT_EQ(live, 0);
}

TEST(PartRelease, MergedSurfaceListsGoWithThePart) {
    sld_part* kept = get_cur_part();
    free_g_model(alloc_part_model());
    long live = 0;
    {
        qb_test::alloc_window window;
        sld_part* part = alloc_part_model();
        auto* list = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 4));
        const merged_srf entry{7, 1, {{0.0, 1.0}, {0.0, 1.0}}};
        xar_append(&list, 1, &entry);
        part->merged_srfs = static_cast<merged_srf**>(xar_alloc(0, sizeof(merged_srf*), 2));
        xar_append(&part->merged_srfs, 1, &list);
        free_g_model(part);
        live = window.live();
    }
    EXPECT_EQ(live, 0);
    set_cur_part(kept);
}
