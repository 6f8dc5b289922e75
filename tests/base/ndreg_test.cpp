// The base library's side of the persistent-object registry: the plain-function binding is
// taken whole or not at all, is a copy of the caller's table, and can be withdrawn; the registry
// handed over is the one answered.
#include <qb/ndreg.h>

#include <gtest/gtest.h>

namespace {

int fake_alloc(const uobj_id*, pobj_meta**) {
    return 1;
}
int fake_unload(const pobj_meta*, uobj_id**) {
    return 2;
}
int fake_copy(const uobj_id*, uobj_id**) {
    return 3;
}
int fake_free(uobj_id*) {
    return 4;
}
ugc_dd_entry* fake_ddf() {
    return nullptr;
}
int fake_generate(uobj_id**) {
    return 6;
}
int fake_copy_id(const uobj_id*, uobj_id**) {
    return 7;
}
int fake_model_id(const sld_part*, uobj_id**) {
    return 8;
}
int32_t fake_list(int32_t type) {
    return type + 9;
}
int fake_path(const char*, char16_t*, size_t) {
    return 0;
}
int other_path(const char*, char16_t*, size_t) {
    return 2;
}

ndreg_capi complete_table() {
    return ndreg_capi{fake_alloc,    fake_unload,  fake_copy,     fake_free, fake_ddf,
                      fake_generate, fake_copy_id, fake_model_id, fake_list};
}

class NdregBinding : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(ndreg_bind_capi_impl(nullptr, nullptr), NDREG_OK);
        talvex_set_ndreg(nullptr);
    }
};

TEST_F(NdregBinding, ACompleteTableIsBoundAsACopy) {
    ASSERT_EQ(ndreg_get_capi(), nullptr);
    ASSERT_EQ(ndreg_get_path_fn(), nullptr);
    ndreg_capi table = complete_table();
    ASSERT_EQ(ndreg_bind_capi_impl(fake_path, &table), NDREG_OK);
    table.uobj_free = nullptr; // the caller's table is not the one bound
    const ndreg_capi* bound = ndreg_get_capi();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->uobj_free(nullptr), 4);
    EXPECT_EQ(bound->alloc_and_load_pmeta(nullptr, nullptr), 1);
    EXPECT_EQ(bound->get_model_persistent_id(nullptr, nullptr), 8);
    EXPECT_EQ(bound->name_list_index_of_type(1), 10);
    EXPECT_EQ(ndreg_get_path_fn(), &fake_path);
}

TEST_F(NdregBinding, AMissingCallbackIsRefusedAndKeepsWhatWasBound) {
    const ndreg_capi table = complete_table();
    ASSERT_EQ(ndreg_bind_capi_impl(fake_path, &table), NDREG_OK);

    // Each of the nine entries missing in turn, then the path function, then the table.
    for (int missing = 0; missing < 9; ++missing) {
        ndreg_capi partial = complete_table();
        switch (missing) {
        case 0:
            partial.alloc_and_load_pmeta = nullptr;
            break;
        case 1:
            partial.unload_pmeta = nullptr;
            break;
        case 2:
            partial.uobj_copy = nullptr;
            break;
        case 3:
            partial.uobj_free = nullptr;
            break;
        case 4:
            partial.ddf_uobj_id = nullptr;
            break;
        case 5:
            partial.uobj_generate = nullptr;
            break;
        case 6:
            partial.copy_persistent_id = nullptr;
            break;
        case 7:
            partial.get_model_persistent_id = nullptr;
            break;
        case 8:
            partial.name_list_index_of_type = nullptr;
            break;
        }
        EXPECT_EQ(ndreg_bind_capi_impl(other_path, &partial), NDREG_E_MISSING) << missing;
    }
    EXPECT_EQ(ndreg_bind_capi_impl(nullptr, &table), NDREG_E_MISSING);
    EXPECT_EQ(ndreg_bind_capi_impl(other_path, nullptr), NDREG_E_MISSING);

    ASSERT_NE(ndreg_get_capi(), nullptr);
    EXPECT_EQ(ndreg_get_capi()->uobj_free(nullptr), 4);
    EXPECT_EQ(ndreg_get_path_fn(), &fake_path);
}

TEST_F(NdregBinding, BothNullUnbinds) {
    const ndreg_capi table = complete_table();
    ASSERT_EQ(ndreg_bind_capi_impl(fake_path, &table), NDREG_OK);
    EXPECT_EQ(ndreg_bind_capi_impl(nullptr, nullptr), NDREG_OK);
    EXPECT_EQ(ndreg_get_capi(), nullptr);
    EXPECT_EQ(ndreg_get_path_fn(), nullptr);
}

TEST_F(NdregBinding, TheRegistryHandedOverIsTheOneAnswered) {
    EXPECT_EQ(talvex_get_ndreg(), nullptr);
    alignas(8) char storage[8];
    auto* registry = reinterpret_cast<ndregistry*>(storage); // never looked into
    talvex_set_ndreg(registry);
    EXPECT_EQ(talvex_get_ndreg(), registry);
    talvex_set_ndreg(nullptr);
    EXPECT_EQ(talvex_get_ndreg(), nullptr);
}

} // namespace
