// Hash tables, the string pool, attribute keys and attribute sets.
#include "jpg/jpg_attr.h"

#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Block classes of the fixed-size records.
const int kJattrEntryClass = (int)((sizeof(jpgHashEntry) + 7) / 8);
const int kJattrKeyClass = (int)((sizeof(jpgAttrKey) + 7) / 8);

jpgHashTable* g_jattr_pool = nullptr;
jpgHashTable* g_jattr_keys = nullptr;
jpgAttrKey* g_jattr_layer = nullptr;

int jattr_string_compare(const void* entry_key, const void* key) {
    return strcmp((const char*)entry_key, (const char*)key);
}

int jattr_pointer_compare(const void* entry_key, const void* key) {
    return entry_key == key ? 0 : 1;
}

int jattr_bucket(const jpgHashTable* table, const void* key) {
    int b = table->hash(key, table->count);
    return b >= 0 && b < table->count ? b : 0;
}

size_t jattr_size(int room) {
    return offsetof(jpgAttr, values) + sizeof(const char*) * (size_t)(room < 1 ? 1 : room);
}

jpgAttr* jattr_new(jpgAttrKey* key) {
    jpgAttr* a = (jpgAttr*)jpgMalloc(jattr_size(1));
    a->key = key;
    a->count = 0;
    a->values[0] = nullptr;
    return a;
}

// Reallocates an attribute to `room` values and puts the new address into the set.
jpgAttr* jattr_resize(jpgAttrSet* set, jpgAttr* attr, int room) {
    jpgAttr* moved = (jpgAttr*)jpgRealloc(attr, jattr_size(room));
    if (moved != attr && set)
        for (int i = 0; i < set->count; ++i)
            if (set->attrs[i] == attr)
                set->attrs[i] = moved;
    return moved;
}

void jattr_append(jpgAttrSet* set, jpgAttr* attr) {
    if (set->count % 16 == 0)
        set->attrs =
            (jpgAttr**)jpgRealloc(set->attrs, sizeof(jpgAttr*) * (size_t)(set->count + 16));
    set->attrs[set->count++] = attr;
}

jpgAttr* jattr_find_or_append(jpgAttrSet* set, jpgAttrKey* key) {
    jpgAttr* a = jpgAttrFind(set, key, 0);
    if (!a) {
        a = jattr_new(key);
        jattr_append(set, a);
    }
    return a;
}

jpgAttr* jattr_find_const(const jpgAttrSet* set, const jpgAttrKey* key) {
    for (int i = set->count - 1; i >= 0; --i)
        if (set->attrs[i]->key == key)
            return set->attrs[i];
    return nullptr;
}

} // namespace

// ---- Hash tables -----------------------------------------------------------------------------

jpgHashTable* jpgHashCreate(int count, jpgHashFunction hash, jpgHashCompare compare) {
    if (count < 1 || !hash || !compare)
        return nullptr;
    jpgHashTable* t = (jpgHashTable*)jpgMalloc(sizeof(jpgHashTable));
    t->hash = hash;
    t->compare = compare;
    t->count = count;
    t->buckets = (jpgHashEntry**)jpgCalloc((size_t)count, sizeof(jpgHashEntry*));
    return t;
}

jpgHashEntry* jpgHashFindEntry(jpgHashTable* table, const void* key) {
    if (!table)
        return nullptr;
    for (jpgHashEntry* e = table->buckets[jattr_bucket(table, key)]; e; e = e->next)
        if (table->compare(e->key, key) == 0)
            return e;
    return nullptr;
}

void* jpgHashFind(jpgHashTable* table, const void* key) {
    jpgHashEntry* e = jpgHashFindEntry(table, key);
    return e ? e->value : nullptr;
}

void jpgHashAdd(jpgHashTable* table, const void* key, void* value) {
    if (!table)
        return;
    jpgHashEntry* e = (jpgHashEntry*)jpgBlockAlloc(kJattrEntryClass, 0);
    if (!e)
        return;
    int b = jattr_bucket(table, key);
    e->key = key;
    e->value = value;
    e->next = table->buckets[b];
    table->buckets[b] = e;
}

void* jpgHashRemove(jpgHashTable* table, const void* key, const void* value, const void** key_out) {
    if (!table)
        return nullptr;
    jpgHashEntry** link = &table->buckets[jattr_bucket(table, key)];
    for (; *link; link = &(*link)->next) {
        jpgHashEntry* e = *link;
        if (table->compare(e->key, key) != 0 || (value && e->value != value))
            continue;
        *link = e->next;
        void* found = e->value;
        if (key_out)
            *key_out = e->key;
        jpgBlockFree(e, kJattrEntryClass);
        return found;
    }
    return nullptr;
}

void jpgHashDestroy(jpgHashTable* table) {
    if (!table)
        return;
    for (int i = 0; i < table->count; ++i) {
        jpgHashEntry* e = table->buckets[i];
        while (e) {
            jpgHashEntry* next = e->next;
            jpgBlockFree(e, kJattrEntryClass);
            e = next;
        }
    }
    free(table->buckets);
    free(table);
}

int jpgHashString(const void* text, int count) {
    if (count < 1)
        return 0;
    uint32_t h = 0;
    for (const signed char* p = (const signed char*)text; p && *p; ++p) {
        h = (h << 4) + (uint32_t)(int32_t)*p;
        uint32_t top = h & 0xF0000000u;
        if (top) {
            h ^= top >> 24;
            h &= ~top;
        }
    }
    return (int)(h % (uint32_t)count);
}

int jpgHashPointer(const void* key, int count) {
    if (count < 1)
        return 0;
    return (int)((uintptr_t)key % (uintptr_t)count);
}

// ---- String pool and keys --------------------------------------------------------------------

jpgHashTable* jpgAttrInit(void) {
    if (!g_jattr_pool) {
        g_jattr_pool = jpgHashCreate(JPG_STRING_POOL_BUCKETS, jpgHashString, jattr_string_compare);
        g_jattr_keys = jpgHashCreate(JPG_ATTR_KEY_BUCKETS, jpgHashPointer, jattr_pointer_compare);
        g_jattr_layer = jpgAttrKeyGet("Layer", 1);
    }
    return g_jattr_pool;
}

jpgAttrKey* jpgAttrLayerKey(void) {
    jpgAttrInit();
    return g_jattr_layer;
}

const char* jpgStrIntern(const char* text, int create) {
    if (!text)
        return nullptr;
    jpgAttrInit();
    jpgHashEntry* e = jpgHashFindEntry(g_jattr_pool, text);
    if (e)
        return (const char*)e->key;
    if (!create)
        return nullptr;
    char* copy = jpgStrdup(text);
    jpgHashAdd(g_jattr_pool, copy, nullptr);
    return copy;
}

jpgAttrKey* jpgAttrKeyGet(const char* name, int create) {
    jpgAttrInit();
    const char* pooled = jpgStrIntern(name, create);
    if (!pooled)
        return nullptr;
    jpgAttrKey* key = (jpgAttrKey*)jpgHashFind(g_jattr_keys, pooled);
    if (!key && create) {
        key = (jpgAttrKey*)jpgBlockAlloc(kJattrKeyClass, 1);
        key->name = pooled;
        jpgHashAdd(g_jattr_keys, pooled, key);
    }
    return key;
}

// ---- Attribute sets --------------------------------------------------------------------------

void jpgAttrSetClear(jpgAttrSet* set) {
    if (!set)
        return;
    for (int i = 0; i < set->count; ++i)
        free(set->attrs[i]);
    free(set->attrs);
    set->attrs = nullptr;
    set->count = 0;
}

jpgAttr* jpgAttrFind(jpgAttrSet* set, jpgAttrKey* key, int flags) {
    if (!set || !key)
        return nullptr;
    for (int i = set->count - 1; i >= 0; --i) {
        jpgAttr* a = set->attrs[i];
        if (a->key != key)
            continue;
        if (flags & 1)
            a->count = 0;
        return a;
    }
    if (!flags)
        return nullptr;
    jpgAttr* a = jattr_new(key);
    jattr_append(set, a);
    return a;
}

jpgAttr* jpgAttrFindByName(jpgAttrSet* set, const char* name) {
    jpgAttrKey* key = jpgAttrKeyGet(name, 0);
    return key ? jpgAttrFind(set, key, 0) : nullptr;
}

void jpgAttrSetSingle(jpgAttrSet* set, jpgAttrKey* key, const char* value) {
    jpgAttr* a = jpgAttrFind(set, key, 1);
    if (!a)
        return;
    a->values[0] = value;
    a->count = 1;
}

void jpgAttrSetValues(jpgAttrSet* set, jpgAttrKey* key, int count, const char* const* values) {
    if (!set || !key || count < 0 || (count > 0 && !values))
        return;
    jpgAttr* a = jattr_find_or_append(set, key);
    if (count > 1 && count > a->count) {
        int m = (count + 14) / 16 * 16;
        a = jattr_resize(set, a, m + 2);
    }
    memmove(a->values, values, sizeof(const char*) * (size_t)count);
    a->count = count;
}

jpgAttr* jpgAttrAddValue(jpgAttrSet* set, jpgAttr* attr, const char* value) {
    if (!attr)
        return nullptr;
    for (int i = 0; i < attr->count; ++i)
        if (attr->values[i] == value)
            return attr;
    if (attr->count % 16 == 1)
        attr = jattr_resize(set, attr, attr->count + 17);
    attr->values[attr->count++] = value;
    return attr;
}

void jpgAttrAdd(jpgAttrSet* set, jpgAttrKey* key, const char* value) {
    if (!set || !key)
        return;
    jpgAttrAddValue(set, jattr_find_or_append(set, key), value);
}

void jpgAttrSetCopy(jpgAttrSet* dst, const jpgAttrSet* src) {
    if (!dst || dst == src)
        return;
    jpgAttrSetClear(dst);
    if (!src)
        return;
    for (int i = src->count - 1; i >= 0; --i)
        jpgAttrSetValues(dst, src->attrs[i]->key, src->attrs[i]->count, src->attrs[i]->values);
}

void jpgAttrSetMerge(jpgAttrSet* dst, const jpgAttrSet* src) {
    if (!dst || !src || dst == src)
        return;
    for (int i = 0; i < src->count; ++i) {
        const jpgAttr* s = src->attrs[i];
        jpgAttr* d = jpgAttrFind(dst, s->key, 0);
        if (d && d->count > 0)
            continue;
        jpgAttrSetValues(dst, s->key, s->count, s->values);
    }
}

void jpgAttrSetUnion(jpgAttrSet* dst, const jpgAttrSet* src) {
    if (!dst || !src || dst == src)
        return;
    for (int i = 0; i < src->count; ++i) {
        const jpgAttr* s = src->attrs[i];
        jpgAttr* d = jattr_find_or_append(dst, s->key);
        for (int v = s->count - 1; v >= 0; --v)
            d = jpgAttrAddValue(dst, d, s->values[v]);
    }
}

int jpgAttrSetCompare(const jpgAttrSet* a, const jpgAttrSet* b) {
    if (a == b)
        return 0;
    if (!a || !b) {
        const jpgAttrSet* other = a ? a : b;
        return other->count == 0 ? 0 : 1;
    }
    if (a->count != b->count)
        return 1;
    for (int i = a->count - 1; i >= 0; --i) {
        const jpgAttr* x = a->attrs[i];
        const jpgAttr* y = jattr_find_const(b, x->key);
        if (!y || x->count != y->count)
            return 1;
        for (int v = 0; v < x->count; ++v) {
            bool seen = false;
            for (int w = 0; w < y->count && !seen; ++w)
                seen = x->values[v] == y->values[w];
            if (!seen)
                return 1;
        }
    }
    return 0;
}

const char* jpgAttrSetZrId(jpgAttrSet* set, const char* text) {
    const char* pooled = jpgStrIntern(text, 1);
    if (set && pooled)
        jpgAttrSetSingle(set, jpgAttrKeyGet("!zrId", 1), pooled);
    return pooled;
}

const char* jpgAttrGetZrId(jpgAttrSet* set) {
    jpgAttr* a = jpgAttrFindByName(set, "!zrId");
    return a && a->count > 0 ? a->values[0] : nullptr;
}

const char* jpgAttrSetZrSId(jpgAttrSet* set, const char* text) {
    const char* pooled = jpgStrIntern(text, 1);
    if (set && pooled)
        jpgAttrSetSingle(set, jpgAttrKeyGet("!zrSId", 1), pooled);
    return pooled;
}

const char* jpgAttrGetZrSId(jpgAttrSet* set) {
    jpgAttr* a = jpgAttrFindByName(set, "!zrSId");
    return a && a->count > 0 ? a->values[0] : nullptr;
}
