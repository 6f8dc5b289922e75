// A model's persistent id, read from the metadata of its name-list item through the metadata
// reader a host binds (here the persistent-object layer's own).
#include <store/model_pobj.h>
#include <store/name_list.h>
#include <store/part.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

namespace {

int free_meta_of_item(void** meta) {
    auto* m = static_cast<pobj_meta*>(*meta);
    free_pmeta(&m);
    *meta = nullptr;
    return 0;
}

template <class F>
void bind_fn(const char* name, F* fn) {
    ASSERT_TRUE(tal_bind(name, reinterpret_cast<tal_func>(fn)));
}

constexpr int32_t k_part_list = 2;

} // namespace

TEST(ModelPersistentId, ReadFromTheMetadataOfTheModelsItem) {
    bind_fn("pmeta_free", &free_meta_of_item);
    bind_fn("unload_pmeta", &unload_pmeta);
    bind_name_list_funcs();
    sld_part model{};
    model.type = MODEL_TYPE_PART;
    nl_item_desc desc{};
    desc.name = u"BRACKET";
    desc.model = &model;
    desc.store_idx = -1;
    const uobj_id stamp = {1700000000, 250000, 77};
    pobj_meta* meta = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(&stamp, &meta), 0);
    desc.meta = meta;
    model.id = add_name_list_item(k_part_list, &desc);
    ASSERT_GE(model.id, 0);

    uobj_id* out = nullptr;
    ASSERT_EQ(get_model_persistent_id(&model, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, meta->persistent_id); // a copy of its own
    EXPECT_EQ(out->time_sec, 1700000000);
    EXPECT_EQ(out->time_usec, 250000);
    EXPECT_EQ(out->rand_num, 77);
    uobj_free(out);

    // Metadata without an id.
    pobj_meta* empty = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(nullptr, &empty), 0);
    put_name_list_meta(k_part_list, model.id, empty);
    out = nullptr;
    EXPECT_EQ(get_model_persistent_id(&model, &out), K_NOT_FOUND);
    EXPECT_EQ(out, nullptr);

    // A model whose type has a list but no item in it, a type without a list.
    sld_part stranger{};
    stranger.type = MODEL_TYPE_PART;
    stranger.id = model.id + 1000;
    EXPECT_EQ(get_model_persistent_id(&stranger, &out), K_NONE_FOUND);
    sld_part third_kind = model;
    third_kind.type = MODEL_TYPE_GMODEL;
    EXPECT_EQ(get_model_persistent_id(&third_kind, &out), K_NONE_FOUND);
    EXPECT_EQ(get_model_persistent_id(nullptr, &out), K_NULL_POINTER);
    EXPECT_EQ(get_model_persistent_id(&model, nullptr), K_NULL_POINTER);

    EXPECT_EQ(remove_name_list_item(k_part_list, model.id), 1);
}
