// Hash tables, the string pool and attribute sets. Hash values are worked out by hand from the
// ELF string hash; set results follow the set rules.
#include "jpg/jpg_attr.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace {

int text_hash(const void* key, int count) {
    return jpgHashString(key, count);
}

int text_compare(const void* a, const void* b) {
    return std::string((const char*)a) == (const char*)b ? 0 : 1;
}

TEST(JpgAttr, StringHashFollowsTheElfRule) {
    // "abc": ((97 * 16) + 98) * 16 + 99.
    EXPECT_EQ(26499, jpgHashString("abc", 49157));
    EXPECT_EQ(26499 % 1543, jpgHashString("abc", 1543));
    EXPECT_EQ(0, jpgHashString("", 49157));
    // Byte 0xE9 taken as -23: 0xFFFFFFE9, whose top bits fold back as 0xF0 and are cleared,
    // 0x0FFFFF19 = 268435225, and 268435225 mod 49157 = 38005.
    EXPECT_EQ(38005, jpgHashString("\xe9", 49157));
    // Eight characters push bits into the top nibble: "abcdefgh" by hand.
    uint32_t h = 0;
    for (const char* p = "abcdefgh"; *p; ++p) {
        h = h * 16 + (uint32_t)*p;
        if (h & 0xF0000000u) {
            h ^= (h & 0xF0000000u) >> 24;
            h &= 0x0FFFFFFFu;
        }
    }
    EXPECT_EQ((int)(h % 49157), jpgHashString("abcdefgh", 49157));
    EXPECT_EQ(7, jpgHashPointer((const void*)(uintptr_t)(1543 * 3 + 7), 1543));
}

TEST(JpgAttr, TableKeepsEqualKeysNewestFirst) {
    jpgHashTable* t = jpgHashCreate(7, text_hash, text_compare);
    ASSERT_NE(nullptr, t);
    int one = 1, two = 2, three = 3;
    jpgHashAdd(t, "k", &one);
    jpgHashAdd(t, "k", &two);
    jpgHashAdd(t, "other", &three);
    EXPECT_EQ(&two, jpgHashFind(t, "k"));
    EXPECT_EQ(&three, jpgHashFind(t, "other"));
    EXPECT_EQ(nullptr, jpgHashFind(t, "none"));
    const char* stored = "k";
    EXPECT_EQ(stored, jpgHashFindEntry(t, std::string("k").c_str())->key);
    // Remove by key and value: the older entry goes, the newer stays.
    const void* key_out = nullptr;
    EXPECT_EQ(&one, jpgHashRemove(t, "k", &one, &key_out));
    EXPECT_STREQ("k", (const char*)key_out);
    EXPECT_EQ(&two, jpgHashFind(t, "k"));
    EXPECT_EQ(nullptr, jpgHashRemove(t, "k", &one, nullptr));
    EXPECT_EQ(&two, jpgHashRemove(t, "k", nullptr, nullptr));
    EXPECT_EQ(nullptr, jpgHashFind(t, "k"));
    jpgHashDestroy(t);
    EXPECT_EQ(nullptr, jpgHashCreate(0, text_hash, text_compare));
    EXPECT_EQ(nullptr, jpgHashFind(nullptr, "k"));
    jpgHashAdd(nullptr, "k", nullptr);
    jpgHashDestroy(nullptr);
}

TEST(JpgAttr, InterningAndKeys) {
    ASSERT_NE(nullptr, jpgAttrInit());
    EXPECT_EQ(jpgAttrInit(), jpgAttrInit());
    std::string a = "interned text", b = "interned text";
    const char* pa = jpgStrIntern(a.c_str(), 1);
    EXPECT_NE(a.c_str(), pa);
    EXPECT_EQ(pa, jpgStrIntern(b.c_str(), 0));
    EXPECT_EQ(nullptr, jpgStrIntern("never pooled 1", 0));
    EXPECT_EQ(nullptr, jpgStrIntern(nullptr, 1));
    jpgAttrKey* layer = jpgAttrLayerKey();
    ASSERT_NE(nullptr, layer);
    EXPECT_STREQ("Layer", layer->name);
    EXPECT_EQ(layer, jpgAttrKeyGet("Layer", 0));
    jpgAttrKey* k = jpgAttrKeyGet("Colour", 1);
    EXPECT_EQ(k, jpgAttrKeyGet(std::string("Colour").c_str(), 1));
    EXPECT_EQ(jpgStrIntern("Colour", 0), k->name);
    // Looking up by a name never used creates nothing.
    jpgAttrSet set = {};
    EXPECT_EQ(nullptr, jpgAttrFindByName(&set, "never a key 2"));
    EXPECT_EQ(nullptr, jpgAttrKeyGet("never a key 2", 0));
    EXPECT_EQ(nullptr, jpgStrIntern("never a key 2", 0));
}

std::vector<std::string> values_of(const jpgAttr* a) {
    std::vector<std::string> v;
    for (int i = 0; i < a->count; ++i)
        v.push_back(a->values[i]);
    return v;
}

TEST(JpgAttr, ValuesAreKeptOnceAndGrowInPlace) {
    jpgAttrSet set = {};
    jpgAttrKey* before = jpgAttrKeyGet("Before", 1);
    jpgAttrKey* many = jpgAttrKeyGet("Many", 1);
    jpgAttrKey* after = jpgAttrKeyGet("After", 1);
    const char* x = jpgStrIntern("x", 1);
    jpgAttrSetSingle(&set, before, x);
    jpgAttrAdd(&set, many, x);
    jpgAttrAdd(&set, many, x);
    ASSERT_EQ(2, set.count);
    EXPECT_EQ(1, set.attrs[1]->count);
    jpgAttrSetSingle(&set, after, x);
    std::vector<const char*> pooled;
    for (int i = 0; i < 40; ++i)
        pooled.push_back(jpgStrIntern(("v" + std::to_string(i)).c_str(), 1));
    for (int i = 0; i < 40; ++i)
        jpgAttrAdd(&set, many, pooled[i]);
    ASSERT_EQ(3, set.count);
    EXPECT_EQ(before, set.attrs[0]->key);
    EXPECT_EQ(many, set.attrs[1]->key);
    EXPECT_EQ(after, set.attrs[2]->key);
    ASSERT_EQ(41, set.attrs[1]->count);
    EXPECT_EQ(x, set.attrs[1]->values[0]);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(pooled[i], set.attrs[1]->values[i + 1]);
    // Setting fewer values keeps the attribute's place.
    jpgAttrSetValues(&set, many, 2, pooled.data());
    EXPECT_EQ((std::vector<std::string>{"v0", "v1"}), values_of(set.attrs[1]));
    jpgAttrSetValues(&set, many, 18, pooled.data());
    EXPECT_EQ(18, set.attrs[1]->count);
    EXPECT_EQ(pooled[17], set.attrs[1]->values[17]);
    jpgAttrSetSingle(&set, many, x);
    EXPECT_EQ((std::vector<std::string>{"x"}), values_of(set.attrs[1]));
    // Clearing through a find with flag 1.
    EXPECT_EQ(set.attrs[0], jpgAttrFind(&set, before, 1));
    EXPECT_EQ(0, set.attrs[0]->count);
    jpgAttrSetClear(&set);
    EXPECT_EQ(0, set.count);
    EXPECT_EQ(nullptr, set.attrs);
}

TEST(JpgAttr, SetsGrowPastSixteenAttributes) {
    jpgAttrSet set = {};
    std::vector<jpgAttrKey*> keys;
    for (int i = 0; i < 35; ++i) {
        keys.push_back(jpgAttrKeyGet(("key" + std::to_string(i)).c_str(), 1));
        jpgAttrSetSingle(&set, keys.back(), keys.back()->name);
    }
    ASSERT_EQ(35, set.count);
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(keys[i], set.attrs[i]->key);
        EXPECT_EQ(set.attrs[i], jpgAttrFindByName(&set, ("key" + std::to_string(i)).c_str()));
    }
    // A missing key with flag 0 appends nothing; with flag 2 it appends an empty attribute.
    jpgAttrKey* extra = jpgAttrKeyGet("extra", 1);
    EXPECT_EQ(nullptr, jpgAttrFind(&set, extra, 0));
    jpgAttr* e = jpgAttrFind(&set, extra, 2);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0, e->count);
    EXPECT_EQ(36, set.count);
    jpgAttrSetClear(&set);
}

TEST(JpgAttr, ComparisonIgnoresOrder) {
    jpgAttrKey* ka = jpgAttrKeyGet("A", 1);
    jpgAttrKey* kb = jpgAttrKeyGet("B", 1);
    const char* x = jpgStrIntern("x", 1);
    const char* y = jpgStrIntern("y", 1);
    jpgAttrSet s1 = {}, s2 = {}, s3 = {}, empty = {};
    jpgAttrAdd(&s1, ka, x);
    jpgAttrAdd(&s1, ka, y);
    jpgAttrSetSingle(&s1, kb, x);
    jpgAttrSetSingle(&s2, kb, x);
    jpgAttrAdd(&s2, ka, y);
    jpgAttrAdd(&s2, ka, x);
    EXPECT_EQ(0, jpgAttrSetCompare(&s1, &s2));
    EXPECT_EQ(0, jpgAttrSetCompare(&s1, &s1));
    jpgAttrSetSingle(&s3, ka, x);
    jpgAttrSetSingle(&s3, kb, x);
    EXPECT_EQ(1, jpgAttrSetCompare(&s1, &s3)); // {A: x, y} against {A: x}
    EXPECT_EQ(1, jpgAttrSetCompare(&s3, &s1));
    jpgAttrSetSingle(&s3, ka, y);
    EXPECT_EQ(1, jpgAttrSetCompare(&s3, &s2));
    EXPECT_EQ(0, jpgAttrSetCompare(nullptr, &empty));
    EXPECT_EQ(0, jpgAttrSetCompare(&empty, nullptr));
    EXPECT_EQ(1, jpgAttrSetCompare(nullptr, &s1));
    EXPECT_EQ(1, jpgAttrSetCompare(&empty, &s1));
    jpgAttrSetClear(&s1);
    jpgAttrSetClear(&s2);
    jpgAttrSetClear(&s3);
}

TEST(JpgAttr, CopyMergeAndUnion) {
    jpgAttrKey* ka = jpgAttrKeyGet("A", 1);
    jpgAttrKey* kb = jpgAttrKeyGet("B", 1);
    jpgAttrKey* kc = jpgAttrKeyGet("C", 1);
    const char* x = jpgStrIntern("x", 1);
    const char* y = jpgStrIntern("y", 1);
    const char* z = jpgStrIntern("z", 1);
    jpgAttrSet src = {}, dst = {};
    jpgAttrAdd(&src, ka, x);
    jpgAttrAdd(&src, ka, y);
    jpgAttrSetSingle(&src, kb, z);
    // A copy runs from the last attribute to the first.
    jpgAttrSetSingle(&dst, kc, x);
    jpgAttrSetCopy(&dst, &src);
    ASSERT_EQ(2, dst.count);
    EXPECT_EQ(kb, dst.attrs[0]->key);
    EXPECT_EQ(ka, dst.attrs[1]->key);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), values_of(dst.attrs[1]));
    EXPECT_EQ(0, jpgAttrSetCompare(&src, &dst));
    jpgAttrSetClear(&dst);

    // Merge: values already there stay; empty or missing ones are taken.
    jpgAttrSetSingle(&dst, ka, z);
    jpgAttrFind(&dst, kb, 2);
    jpgAttrSetMerge(&dst, &src);
    ASSERT_EQ(2, dst.count);
    EXPECT_EQ((std::vector<std::string>{"z"}), values_of(dst.attrs[0]));
    EXPECT_EQ((std::vector<std::string>{"z"}), values_of(dst.attrs[1]));
    EXPECT_EQ(kb, dst.attrs[1]->key);
    jpgAttrSetClear(&dst);

    // Union: every value once, from the last to the first.
    jpgAttrSetSingle(&dst, ka, y);
    jpgAttrSetUnion(&dst, &src);
    ASSERT_EQ(2, dst.count);
    EXPECT_EQ((std::vector<std::string>{"y", "x"}), values_of(dst.attrs[0]));
    EXPECT_EQ((std::vector<std::string>{"z"}), values_of(dst.attrs[1]));
    jpgAttrSetUnion(&dst, &dst);
    EXPECT_EQ(2, dst.attrs[0]->count);
    jpgAttrSetClear(&dst);
    jpgAttrSetClear(&src);
}

TEST(JpgAttr, IdentifierAttributes) {
    jpgAttrSet set = {};
    EXPECT_EQ(nullptr, jpgAttrGetZrId(&set));
    EXPECT_EQ(nullptr, jpgAttrGetZrSId(&set));
    std::string id = "id-17";
    const char* pooled = jpgAttrSetZrId(&set, id.c_str());
    EXPECT_EQ(jpgStrIntern("id-17", 0), pooled);
    EXPECT_EQ(pooled, jpgAttrGetZrId(&set));
    jpgAttrSetZrId(&set, "id-18");
    EXPECT_STREQ("id-18", jpgAttrGetZrId(&set));
    EXPECT_EQ(1, set.count);
    EXPECT_EQ(1, set.attrs[0]->count);
    jpgAttrSetZrSId(&set, "s-1");
    EXPECT_STREQ("s-1", jpgAttrGetZrSId(&set));
    EXPECT_STREQ("id-18", jpgAttrGetZrId(&set));
    // An identifier attribute without a value answers none.
    jpgAttrFind(&set, jpgAttrKeyGet("!zrId", 0), 1);
    EXPECT_EQ(nullptr, jpgAttrGetZrId(&set));
    jpgAttrSetClear(&set);
}

} // namespace
