// Ordered queue of the octree clean-up operations: a skip list keyed by a float, smallest key
// first; the items of one key share one node, newest first. One queue exists at a time.
#include "jot_internal.h"

#include <stdlib.h>

namespace {

jotQueue g_jot_queue = {{}, -1, 0, 0, 0};

int jot_queue_item_class() {
    return (g_jot_queue.item_size + 7) / 8;
}

// Levels grow with probability 1/4 each: two random bits at a time, 00 climbs.
int ijotQueueRandomLevel() {
    jotQueue& q = g_jot_queue;
    int level = 0;
    for (;;) {
        int pair = (int)(q.bits & 3u);
        q.bits >>= 2;
        if (--q.draws_left <= 0) {
            q.bits = (uint32_t)rand();
            q.draws_left = 15;
        }
        if (pair != 0)
            break;
        ++level;
    }
    return level > JOT_QUEUE_LEVELS - 1 ? JOT_QUEUE_LEVELS - 1 : level;
}

// Forward slot of the header or of a node at a level.
jotQueueNode** jot_queue_slot(jotQueueNode* node, int level) {
    return node ? &node->forward[level] : &g_jot_queue.forward[level];
}

} // namespace

extern "C" {

jotQueue* jotQueueGet(void) {
    return &g_jot_queue;
}

void jotQueueCreate(int item_size) {
    jotQueue& q = g_jot_queue;
    for (jotQueueNode*& f : q.forward)
        f = nullptr;
    q.level = -1;
    q.item_size = item_size < (int)sizeof(jotQueueItem) ? (int)sizeof(jotQueueItem) : item_size;
    q.bits = (uint32_t)rand();
    q.draws_left = 15;
}

jotQueueItem* jotQueueItemAlloc(void) {
    return (jotQueueItem*)jpgBlockAlloc(jot_queue_item_class(), 0);
}

jotQueueItem* jotQueueInsert(jotQueueItem* item, float key) {
    jotQueue& q = g_jot_queue;
    jotQueueNode* update[JOT_QUEUE_LEVELS] = {};
    jotQueueNode* at = nullptr; // null: the header
    for (int lv = q.level; lv >= 0; --lv) {
        while (*jot_queue_slot(at, lv) && (*jot_queue_slot(at, lv))->key < key)
            at = *jot_queue_slot(at, lv);
        update[lv] = at;
    }
    jotQueueNode* node = q.level >= 0 ? *jot_queue_slot(at, 0) : nullptr;
    if (!node || node->key != key) {
        node = (jotQueueNode*)jpgBlockAlloc(JOT_CLASS(jotQueueNode), 1);
        node->key = key;
        int lv = ijotQueueRandomLevel();
        if (lv > q.level) {
            lv = q.level + 1;
            update[lv] = nullptr;
            q.level = lv;
        }
        for (int i = 0; i <= lv; ++i) {
            jotQueueNode** slot = jot_queue_slot(update[i], i);
            node->forward[i] = *slot;
            *slot = node;
        }
    }
    item->node = node;
    item->next = node->items;
    node->items = item;
    return item;
}

void jotQueueRemove(jotQueueItem* item) {
    jotQueue& q = g_jot_queue;
    jotQueueNode* node = item->node;
    if (!node)
        return;
    for (jotQueueItem** at = &node->items; *at; at = &(*at)->next) {
        if (*at == item) {
            *at = item->next;
            break;
        }
    }
    item->node = nullptr;
    item->next = nullptr;
    if (node->items)
        return;
    jotQueueNode* at = nullptr;
    for (int lv = q.level; lv >= 0; --lv) {
        while (*jot_queue_slot(at, lv) && (*jot_queue_slot(at, lv))->key < node->key)
            at = *jot_queue_slot(at, lv);
        jotQueueNode** slot = jot_queue_slot(at, lv);
        if (*slot == node)
            *slot = node->forward[lv];
    }
    while (q.level >= 0 && !q.forward[q.level])
        --q.level;
    jpgBlockFree(node, JOT_CLASS(jotQueueNode));
}

void jotQueueFree(void) {
    jotQueue& q = g_jot_queue;
    int cls = jot_queue_item_class();
    jotQueueNode* node = q.forward[0];
    while (node) {
        jotQueueNode* next = node->forward[0];
        while (jotQueueItem* item = node->items) {
            node->items = item->next;
            jpgBlockFree(item, cls);
        }
        jpgBlockFree(node, JOT_CLASS(jotQueueNode));
        node = next;
    }
    for (jotQueueNode*& f : q.forward)
        f = nullptr;
    q.level = -1;
}

jotQueueItem* jotQueueFirst(void) {
    jotQueueNode* node = g_jot_queue.forward[0];
    return node ? node->items : nullptr;
}

} // extern "C"
