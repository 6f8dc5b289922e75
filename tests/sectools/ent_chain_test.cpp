// A feature's entity chain: back links rebuilt from the forward links, and the chain's release,
// also when a chain handed over runs into itself.
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<sec_entity*> chain_released;
void note_chain_release(sec_entity* e) {
    chain_released.push_back(e);
}

std::vector<sec_entity*> new_lines(int n) {
    std::vector<sec_entity*> ents;
    for (int i = 0; i < n; ++i) {
        sec_entity* e = nullptr;
        EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), 0);
        e->id = 10 + i;
        ents.push_back(e);
    }
    return ents;
}

// Forward links only, in the order given; back links left as garbage-free nulls.
void forward_links(const std::vector<sec_entity*>& ents) {
    for (size_t i = 0; i + 1 < ents.size(); ++i)
        ents[i]->next_line_ptr = ents[i + 1];
}

} // namespace

TEST(EntChain, BackLinksFollowTheForwardLinks) {
    std::vector<sec_entity*> e = new_lines(4);
    forward_links(e);
    // Stale back links of another order are replaced.
    e[0]->prev_line_ptr = e[3];
    e[2]->prev_line_ptr = e[0];
    relink_entity_back_links(e[0]);
    EXPECT_EQ(e[0]->prev_line_ptr, nullptr);
    EXPECT_EQ(e[1]->prev_line_ptr, e[0]);
    EXPECT_EQ(e[2]->prev_line_ptr, e[1]);
    EXPECT_EQ(e[3]->prev_line_ptr, e[2]);
    EXPECT_EQ(e[3]->next_line_ptr, nullptr);
    relink_entity_back_links(nullptr);
    EXPECT_EQ(release_sec_entities(e[0]), 0);
}

// Each chain runs into itself at a different place: a -> b -> c -> d -> (back to index k).
class EntChainCycle : public testing::TestWithParam<int> {};

TEST_P(EntChainCycle, IsCutWhereItComesBackAndReported) {
    const int back_to = GetParam();
    std::vector<sec_entity*> e = new_lines(4);
    forward_links(e);
    e[3]->next_line_ptr = e[back_to];
    testing::internal::CaptureStderr();
    relink_entity_back_links(e[0]);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("runs into itself"), std::string::npos) << out;
    // Every entity stays in the chain, in its order, and the last one ends it.
    EXPECT_EQ(e[0]->next_line_ptr, e[1]);
    EXPECT_EQ(e[2]->next_line_ptr, e[3]);
    EXPECT_EQ(e[3]->next_line_ptr, nullptr);
    EXPECT_EQ(e[3]->prev_line_ptr, e[2]);
    EXPECT_EQ(e[0]->prev_line_ptr, nullptr);
    EXPECT_EQ(release_sec_entities(e[0]), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryReturnPoint, EntChainCycle, testing::Values(0, 1, 2, 3));

TEST(EntChain, ACyclicChainIsReleasedWholeFromItsLastEntity) {
    std::vector<sec_entity*> e = new_lines(3);
    forward_links(e);
    e[2]->next_line_ptr = e[1];
    chain_released.clear();
    set_sec_entity_release_hook(note_chain_release);
    testing::internal::CaptureStderr();
    EXPECT_EQ(release_sec_entities(e[0]), 0);
    testing::internal::GetCapturedStderr();
    set_sec_entity_release_hook(nullptr);
    EXPECT_EQ(chain_released, (std::vector<sec_entity*>{e[2], e[1], e[0]}));
}

TEST(EntChain, ReleaseOfNothingIsFine) {
    EXPECT_EQ(release_sec_entities(nullptr), 0);
}
