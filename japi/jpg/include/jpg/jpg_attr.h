// Hash tables, the string pool and attribute sets of the visualisation libraries.
//
// Every attribute name and value is interned in one process-wide string pool, so that they are
// compared by pointer; each name has exactly one key record. An object's attributes are an
// attribute set embedded in the object: a small array of (key, values) entries. Pooled texts and
// keys live to the end of the process.
//
// A generic chained hash table serves both: entries are block-pool records, new entries go to
// the front of their chain, and equal keys may coexist (the newest is found first).
//
// All state is process-wide and unsynchronised.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JPG_STRING_POOL_BUCKETS 49157
#define JPG_ATTR_KEY_BUCKETS 1543

typedef int (*jpgHashFunction)(const void* key, int count);            // bucket index
typedef int (*jpgHashCompare)(const void* entry_key, const void* key); // 0 when equal

typedef struct jpgHashEntry {
    struct jpgHashEntry* next;
    const void* key;
    void* value;
} jpgHashEntry;

typedef struct jpgHashTable {
    jpgHashFunction hash;
    jpgHashCompare compare;
    int32_t count; // buckets
    jpgHashEntry** buckets;
} jpgHashTable;

// Null for a count below 1 or a missing function.
jpgHashTable* jpgHashCreate(int count, jpgHashFunction hash, jpgHashCompare compare);
void* jpgHashFind(jpgHashTable* table, const void* key);
jpgHashEntry* jpgHashFindEntry(jpgHashTable* table, const void* key);
void jpgHashAdd(jpgHashTable* table, const void* key, void* value);
// Removes the first entry with an equal key (and, when `value` is not null, that value); its
// key goes to `key_out` when given. Answers the removed value, or null.
void* jpgHashRemove(jpgHashTable* table, const void* key, const void* value, const void** key_out);
void jpgHashDestroy(jpgHashTable* table);
int jpgHashString(const void* text, int count);
int jpgHashPointer(const void* key, int count);

// The key of an attribute name: one per name.
typedef struct jpgAttrKey {
    const char* name; // pooled
} jpgAttrKey;

typedef struct jpgAttr {
    jpgAttrKey* key;
    int32_t count;         // values
    const char* values[1]; // pooled texts; the record grows to hold more
} jpgAttr;

typedef struct jpgAttrSet {
    jpgAttr** attrs;
    int32_t count;
} jpgAttrSet;

// Creates the string pool and the key table on the first call, with the key "Layer"; answers
// the string pool. The other functions call it when needed.
jpgHashTable* jpgAttrInit(void);
jpgAttrKey* jpgAttrLayerKey(void);
const char* jpgStrIntern(const char* text, int create);
jpgAttrKey* jpgAttrKeyGet(const char* name, int create);

void jpgAttrSetClear(jpgAttrSet* set);
// Flags bit 0: a found attribute loses its values; any flag: a missing one is appended.
jpgAttr* jpgAttrFind(jpgAttrSet* set, jpgAttrKey* key, int flags);
jpgAttr* jpgAttrFindByName(jpgAttrSet* set, const char* name);
void jpgAttrSetSingle(jpgAttrSet* set, jpgAttrKey* key, const char* value);
void jpgAttrSetValues(jpgAttrSet* set, jpgAttrKey* key, int count, const char* const* values);
// Answers the attribute, which may have moved.
jpgAttr* jpgAttrAddValue(jpgAttrSet* set, jpgAttr* attr, const char* value);
void jpgAttrAdd(jpgAttrSet* set, jpgAttrKey* key, const char* value);
void jpgAttrSetCopy(jpgAttrSet* dst, const jpgAttrSet* src);
void jpgAttrSetMerge(jpgAttrSet* dst, const jpgAttrSet* src);
void jpgAttrSetUnion(jpgAttrSet* dst, const jpgAttrSet* src);
// 0 equal, 1 different; values compare by pointer, in any order.
int jpgAttrSetCompare(const jpgAttrSet* a, const jpgAttrSet* b);
const char* jpgAttrSetZrId(jpgAttrSet* set, const char* text);
const char* jpgAttrGetZrId(jpgAttrSet* set);
const char* jpgAttrSetZrSId(jpgAttrSet* set, const char* text);
const char* jpgAttrGetZrSId(jpgAttrSet* set);

#ifdef __cplusplus
}
#endif
