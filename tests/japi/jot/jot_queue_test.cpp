// Ordered queue: the level-0 chain against std::sort of the keys entered, items of one key
// sharing a node newest first, and removal keeping the skip-list ordering at every level.
#include "jot/jot.h"

#include "jpg/jpg_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <random>
#include <stdlib.h>
#include <vector>

namespace {

struct Item {
    jotQueueItem head;
    int payload;
};

// Every level is in strictly ascending key order and only holds nodes of level 0.
void check_levels() {
    jotQueue* q = jotQueueGet();
    std::vector<jotQueueNode*> level0;
    for (jotQueueNode* n = q->forward[0]; n; n = n->forward[0])
        level0.push_back(n);
    for (int lv = 0; lv <= q->level; ++lv) {
        float last = -INFINITY;
        for (jotQueueNode* n = q->forward[lv]; n; n = n->forward[lv]) {
            EXPECT_GT(n->key, last) << "level " << lv;
            last = n->key;
            EXPECT_NE(std::find(level0.begin(), level0.end(), n), level0.end());
            EXPECT_NE(n->items, nullptr);
        }
    }
    for (int lv = q->level + 1; lv < JOT_QUEUE_LEVELS; ++lv)
        EXPECT_EQ(q->forward[lv], nullptr);
}

std::vector<float> level0_keys() {
    std::vector<float> keys;
    for (jotQueueNode* n = jotQueueGet()->forward[0]; n; n = n->forward[0])
        keys.push_back(n->key);
    return keys;
}

Item* make(int payload) {
    Item* it = (Item*)jotQueueItemAlloc();
    it->payload = payload;
    return it;
}

TEST(JotQueue, SmallOrderAndSharedNode) {
    jotQueueCreate(sizeof(Item));
    EXPECT_EQ(jotQueueGet()->level, -1);
    jotQueueInsert(&make(3)->head, 3.0f);
    jotQueueInsert(&make(1)->head, 1.0f);
    jotQueueInsert(&make(2)->head, 2.0f);
    EXPECT_EQ(level0_keys(), (std::vector<float>{1, 2, 3}));
    Item* a = make(10);
    Item* b = make(11);
    jotQueueInsert(&a->head, 2.0f);
    jotQueueInsert(&b->head, 2.0f);
    EXPECT_EQ(level0_keys(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(a->head.node, b->head.node);
    EXPECT_EQ(b->head.node->items, &b->head);
    // Removing an item that shares its node keeps the node and the order.
    jotQueueRemove(&b->head);
    EXPECT_EQ(level0_keys(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(a->head.node->items, &a->head);
    jpgBlockFree(b, (int)((sizeof(Item) + 7) / 8));
    // Removing the only item of the smallest key makes the next key first.
    Item* first = (Item*)jotQueueFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->payload, 1);
    jotQueueRemove(&first->head);
    jpgBlockFree(first, (int)((sizeof(Item) + 7) / 8));
    EXPECT_EQ(level0_keys(), (std::vector<float>{2, 3}));
    EXPECT_EQ(((Item*)jotQueueFirst())->payload, 10);
    check_levels();
    jotQueueFree();
    EXPECT_EQ(jotQueueGet()->level, -1);
    EXPECT_EQ(jotQueueFirst(), nullptr);
}

TEST(JotQueue, DrainMatchesSortAndEmptiesToLevelMinusOne) {
    srand(12345);
    jotQueueCreate(sizeof(Item));
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> key(0, 400);
    std::vector<std::pair<float, int>> entered;
    std::vector<Item*> items;
    for (int i = 0; i < 3000; ++i) {
        float k = key(rng) * 0.5f;
        Item* it = make(i);
        jotQueueInsert(&it->head, k);
        entered.push_back({k, i});
        items.push_back(it);
    }
    check_levels();
    std::vector<float> distinct;
    for (auto& e : entered)
        distinct.push_back(e.first);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(level0_keys(), distinct);
    EXPECT_GT(jotQueueGet()->level, 0);
    // Remove a third at random from the middle, then drain: smallest key first and, within a
    // key, newest first.
    std::vector<bool> removed(items.size(), false);
    for (size_t i = 0; i < items.size(); i += 3) {
        jotQueueRemove(&items[i]->head);
        removed[i] = true;
    }
    check_levels();
    std::vector<std::pair<float, int>> want;
    for (auto& e : entered)
        if (!removed[e.second])
            want.push_back({e.first, -e.second});
    std::sort(want.begin(), want.end());
    std::vector<std::pair<float, int>> got;
    while (jotQueueItem* head = jotQueueFirst()) {
        Item* it = (Item*)head;
        got.push_back({head->node->key, -it->payload});
        jotQueueRemove(head);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(jotQueueGet()->level, -1);
    for (int lv = 0; lv < JOT_QUEUE_LEVELS; ++lv)
        EXPECT_EQ(jotQueueGet()->forward[lv], nullptr);
    for (Item* it : items)
        jpgBlockFree(it, (int)((sizeof(Item) + 7) / 8));
    jotQueueFree();
}

TEST(JotQueue, FreeReturnsEverythingStillQueued) {
    jotQueueCreate(sizeof(Item));
    for (int i = 0; i < 100; ++i)
        jotQueueInsert(&make(i)->head, (float)(i % 7));
    jotQueueFree();
    EXPECT_EQ(jotQueueGet()->level, -1);
    EXPECT_EQ(jotQueueFirst(), nullptr);
    // The queue is usable again afterwards.
    jotQueueCreate(sizeof(Item));
    jotQueueInsert(&make(5)->head, 0.5f);
    EXPECT_EQ(((Item*)jotQueueFirst())->payload, 5);
    jotQueueFree();
}

} // namespace
