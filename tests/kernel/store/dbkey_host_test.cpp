// Database keys with the host's functions bound before the first call: the key layer tells the
// host about item states, item changes, new keys and key-count changes through the registry.
#include <store/dbkey.h>

#include <kernel/status.h>
#include <store/part.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct state_call {
    void* item;
    int32_t state;
};
std::vector<state_call> g_states;
std::vector<void*> g_changed;
struct notice {
    int32_t event;
    sld_part* model;
    void* item;
    int32_t flags, extra;
};
std::vector<notice> g_notices;
std::vector<int32_t> g_alloc_keys;
std::vector<sld_part*> g_cleared;
int g_new_item;

int host_update_state(void* item, int32_t state) {
    g_states.push_back({item, state});
    return 0;
}
int host_item_changed(void* item) {
    g_changed.push_back(item);
    return 0;
}
void* host_item_init_alloc(int32_t a, int32_t key, int32_t c, int32_t d, int32_t flags) {
    EXPECT_EQ(a, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(flags, 2099200);
    g_alloc_keys.push_back(key);
    return &g_new_item;
}
int host_notify(int32_t event, sld_part* model, void* item, int32_t flags, int32_t extra) {
    g_notices.push_back({event, model, item, flags, extra});
    return 0;
}
int host_clear_owner_cache(sld_part* model) {
    g_cleared.push_back(model);
    return 0;
}

template <class F>
tal_func as_tal(F* f) {
    return reinterpret_cast<tal_func>(f);
}

// Bound before any test runs: the hooks keep what they find at their first call.
struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("talkernel_update_state", as_tal(&host_update_state));
        tal_bind("talkernel_update_talvex_item", as_tal(&host_item_changed));
        tal_bind("UItemInitAlloc", as_tal(&host_item_init_alloc));
        tal_bind("MTrackNotifyBasic", as_tal(&host_notify));
        tal_bind("clear_id_owner_cache", as_tal(&host_clear_owner_cache));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

void clear_calls() {
    g_states.clear();
    g_changed.clear();
    g_notices.clear();
    g_alloc_keys.clear();
    g_cleared.clear();
}

} // namespace

TEST(DbkeyHost, NotifiedAddAnnouncesTheNewKey) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 0, 'H'), K_OK);
    clear_calls();
    int record = 0;
    EXPECT_EQ(dbkey_add_default(&part, &record), 0);
    EXPECT_EQ(dbkey_add(&part, &record, 0, -1), 1); // without notification
    ASSERT_EQ(g_alloc_keys.size(), 1u);
    EXPECT_EQ(g_alloc_keys[0], 0);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].event, 5065);
    EXPECT_EQ(g_notices[0].model, &part);
    EXPECT_EQ(g_notices[0].item, &g_new_item);
    EXPECT_EQ(g_notices[0].flags, 2099200 | 4);
    EXPECT_EQ(g_notices[0].extra, 1028);
    dbkey_release(&part);
}

TEST(DbkeyHost, ItemStatesAndChangesReachTheHost) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
    ASSERT_EQ(dbkey_create_item_table(&part), K_OK);
    int records[3];
    int items[3];
    for (int i = 0; i < 3; ++i) {
        dbkey_add(&part, &records[i], 0, -1);
        dbkey_put_item(&part, i, &items[i]);
    }
    clear_calls();
    EXPECT_EQ(dbkey_item_set_state(&part, 1, 3), K_OK);
    ASSERT_EQ(g_states.size(), 1u);
    EXPECT_EQ(g_states[0].item, &items[1]);
    EXPECT_EQ(g_states[0].state, 3);
    EXPECT_EQ(dbkey_item_changed(&part, 2), K_OK);
    ASSERT_EQ(g_changed.size(), 1u);
    EXPECT_EQ(g_changed[0], &items[2]);

    // A put tells the host the key's item changed.
    clear_calls();
    EXPECT_EQ(dbkey_put(&part, nullptr, 0), K_OK);
    ASSERT_EQ(g_changed.size(), 1u);
    EXPECT_EQ(g_changed[0], &items[0]);

    // Shrinking marks the items of the keys that go away deleted (state 4), announces the new
    // count after resizing an 'X' table, and clears the host's owner cache.
    clear_calls();
    EXPECT_EQ(dbkey_resize(&part, 1), K_OK);
    ASSERT_EQ(g_states.size(), 2u);
    EXPECT_EQ(g_states[0].item, &items[1]);
    EXPECT_EQ(g_states[0].state, 4);
    EXPECT_EQ(g_states[1].item, &items[2]);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].event, 5065);
    ASSERT_EQ(g_cleared.size(), 1u);
    EXPECT_EQ(g_cleared[0], &part);
    // Same length: nothing announced.
    clear_calls();
    EXPECT_EQ(dbkey_resize(&part, 1), K_OK);
    EXPECT_TRUE(g_notices.empty());
    dbkey_release(&part);
}
