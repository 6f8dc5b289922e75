// Unique object ids, persistent-object metadata and their schema records.
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <kernel/status.h>
#include <qb/mem.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An id whose three words differ in every byte, so that a swapped or partial copy shows.
constexpr uobj_id kSample = {0x01020304, 0x05060708, 0x090a0b0c};

bool same_bytes(const uobj_id& a, const uobj_id& b) {
    return std::memcmp(&a, &b, sizeof(uobj_id)) == 0;
}

// ---- Missing pointers ---------------------------------------------------------------------------

TEST(PobjNullPointers, EveryMissingPointerAnswers99AndChangesNothing) {
    uobj_id source = kSample;
    uobj_id* slot = nullptr;
    pobj_meta meta = {};
    struct row {
        const char* call;
        int status;
    };
    const row rows[] = {
        {"uobj_copy without target", uobj_copy(&source, nullptr)},
        {"uobj_copy without source", uobj_copy(nullptr, &slot)},
        {"uobj_free of null", uobj_free(nullptr)},
        {"uobj_generate without target", uobj_generate(nullptr)},
        {"copy_persistent_id without out", copy_persistent_id(&source, nullptr)},
        {"alloc_and_load_pmeta without out", alloc_and_load_pmeta(&source, nullptr)},
        {"unload_pmeta without record", unload_pmeta(nullptr, &slot)},
        {"unload_pmeta without out", unload_pmeta(&meta, nullptr)},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.status, K_NULL_POINTER) << r.call;
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(same_bytes(source, kSample));
}

// ---- Copies -------------------------------------------------------------------------------------

TEST(UobjCopy, AllocatesAnEmptyTargetAndCopiesByteForByte) {
    uobj_id* copy = nullptr;
    ASSERT_EQ(uobj_copy(&kSample, &copy), K_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &kSample);
    EXPECT_TRUE(same_bytes(*copy, kSample));
    EXPECT_EQ(uobj_free(copy), K_OK);
}

TEST(UobjCopy, FillsAGivenTargetInPlace) {
    uobj_id target = {-1, -1, -1};
    uobj_id* slot = &target;
    ASSERT_EQ(uobj_copy(&kSample, &slot), K_OK);
    EXPECT_EQ(slot, &target);
    EXPECT_TRUE(same_bytes(target, kSample));
}

TEST(CopyPersistentId, WithoutAnIdNothingHappens) {
    uobj_id* empty = nullptr;
    EXPECT_EQ(copy_persistent_id(nullptr, &empty), K_OK);
    EXPECT_EQ(empty, nullptr);

    uobj_id kept = kSample;
    uobj_id* slot = &kept;
    EXPECT_EQ(copy_persistent_id(nullptr, &slot), K_OK);
    EXPECT_EQ(slot, &kept);
    EXPECT_TRUE(same_bytes(kept, kSample));
}

TEST(CopyPersistentId, AllocatesWhenEmptyAndCopies) {
    uobj_id* out = nullptr;
    ASSERT_EQ(copy_persistent_id(&kSample, &out), K_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same_bytes(*out, kSample));
    rlsmem(out);
}

// ---- Generation ---------------------------------------------------------------------------------

TEST(UobjGenerate, MakesAnIdFromTheTimeOfDay) {
    const auto before = std::chrono::system_clock::now();
    uobj_id* id = nullptr;
    ASSERT_EQ(uobj_generate(&id), K_OK);
    const auto after = std::chrono::system_clock::now();
    ASSERT_NE(id, nullptr);

    const auto seconds = [](std::chrono::system_clock::time_point t) {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    };
    const uint32_t stamped = static_cast<uint32_t>(id->time_sec);
    EXPECT_GE(stamped, seconds(before));
    EXPECT_LE(stamped, seconds(after));
    EXPECT_GE(id->time_usec, 0);
    EXPECT_LE(id->time_usec, 999999);
    EXPECT_EQ(uobj_free(id), K_OK);
}

TEST(UobjGenerate, IdsMadeBackToBackDiffer) {
    // Made within the same microsecond, only the random word can tell them apart.
    std::vector<uobj_id*> ids(64, nullptr);
    for (uobj_id*& id : ids)
        ASSERT_EQ(uobj_generate(&id), K_OK);
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_FALSE(same_bytes(*ids[i], *ids[j])) << i << " and " << j;
    for (uobj_id* id : ids)
        EXPECT_EQ(uobj_free(id), K_OK);
}

TEST(UobjGenerate, RenewsAGivenIdInPlace) {
    uobj_id held = kSample;
    uobj_id* slot = &held;
    ASSERT_EQ(uobj_generate(&slot), K_OK);
    EXPECT_EQ(slot, &held);
    EXPECT_FALSE(same_bytes(held, kSample));
}

// ---- Metadata -----------------------------------------------------------------------------------

TEST(PobjMeta, RoundTripKeepsTheIdInACopyOfItsOwn) {
    uobj_id source = kSample;
    pobj_meta* meta = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(&source, &meta), K_OK);
    ASSERT_NE(meta, nullptr);
    ASSERT_NE(meta->persistent_id, nullptr);
    EXPECT_NE(meta->persistent_id, &source);

    // The record does not depend on the caller's id once loaded.
    source = {};
    uobj_id* out = nullptr;
    ASSERT_EQ(unload_pmeta(meta, &out), K_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, meta->persistent_id);
    EXPECT_TRUE(same_bytes(*out, kSample));

    // Read again into the same block: filled in place.
    uobj_id* again = out;
    *out = {};
    ASSERT_EQ(unload_pmeta(meta, &again), K_OK);
    EXPECT_EQ(again, out);
    EXPECT_TRUE(same_bytes(*again, kSample));

    EXPECT_EQ(uobj_free(out), K_OK);
    free_pmeta(&meta);
    EXPECT_EQ(meta, nullptr);
}

TEST(PobjMeta, ARecordWithoutIdAnswers4OnUnload) {
    pobj_meta* meta = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(nullptr, &meta), K_OK);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->persistent_id, nullptr);

    uobj_id kept = kSample;
    uobj_id* slot = &kept;
    EXPECT_EQ(unload_pmeta(meta, &slot), K_NOT_FOUND);
    EXPECT_EQ(slot, &kept);
    EXPECT_TRUE(same_bytes(kept, kSample));
    free_pmeta(&meta);
}

TEST(PobjMeta, LoadingIntoAFilledSlotIsRefusedAndKeepsTheRecord) {
    pobj_meta* meta = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(&kSample, &meta), K_OK);
    pobj_meta* const first = meta;
    const uobj_id other = {7, 8, 9};
    EXPECT_EQ(alloc_and_load_pmeta(&other, &meta), K_INVALID_INPUT);
    EXPECT_EQ(meta, first);
    EXPECT_TRUE(same_bytes(*meta->persistent_id, kSample));
    free_pmeta(&meta);
}

TEST(PobjMeta, FreeAcceptsNullAndAnEmptySlot) {
    free_pmeta(nullptr);
    pobj_meta* empty = nullptr;
    free_pmeta(&empty);
    EXPECT_EQ(empty, nullptr);
}

// ---- Schema records -----------------------------------------------------------------------------

struct field_row {
    const char* name;
    int32_t offset;
};

// Checks a record entry for an optional record of 32-bit integer fields, each "0" by default.
void expect_int_record(const ugc_dd_entry* record, int32_t size,
                       const std::vector<field_row>& fields) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, UGC_K_PTR);
    ASSERT_NE(record->default_text, nullptr);
    EXPECT_STREQ(record->default_text, "NULL");
    EXPECT_EQ(record->elem_size, size);
    ASSERT_EQ(record->member_count, static_cast<int32_t>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const ugc_dd_entry& member = record->members[i];
        ASSERT_NE(member.name, nullptr);
        EXPECT_STREQ(member.name, fields[i].name);
        EXPECT_EQ(member.kind, UGC_K_INT32) << fields[i].name;
        ASSERT_NE(member.default_text, nullptr);
        EXPECT_STREQ(member.default_text, "0") << fields[i].name;
        EXPECT_EQ(member.mem_offset, fields[i].offset) << fields[i].name;
    }
}

TEST(PobjSchema, UniqueIdRecordIsThreeIntsIn12Bytes) {
    expect_int_record(ddf_uobj_id(), 12, {{"time_sec", 0}, {"time_usec", 4}, {"rand_num", 8}});
    EXPECT_EQ(ddf_uobj_id(), ddf_uobj_id());
}

TEST(PobjSchema, TimeStampRecordIsSixIntsOfACalendarTime) {
    expect_int_record(pobj_time_stamp_entry(), 24,
                      {{"tm_sec", 0},
                       {"tm_min", 4},
                       {"tm_hour", 8},
                       {"tm_mday", 12},
                       {"tm_mon", 16},
                       {"tm_year", 20}});
}

// A stored record that keeps a unique id under its field "time_stamp", as the feature increments
// do: the field takes the id's definition and keeps its own name and place.
TEST(PobjSchema, PlacesAsTheTimeStampFieldOfAnotherRecord) {
    struct stamped {
        int32_t id;
        uobj_id* time_stamp;
    };
    ugc_dd_entry fields[2] = {{.name = "id", .kind = UGC_K_INT32}, {.name = "time_stamp"}};
    ugc_dd_entry record = {.name = "stamped",
                           .kind = UGC_K_PTR,
                           .elem_size = sizeof(stamped),
                           .members = fields,
                           .member_count = 2};
    ugc_dd_entry* field =
        ugc_replace_entry(&record, "time_stamp", ddf_uobj_id(), offsetof(stamped, time_stamp));
    ASSERT_EQ(field, &fields[1]);
    EXPECT_STREQ(field->name, "time_stamp");
    EXPECT_EQ(field->mem_offset, static_cast<int32_t>(offsetof(stamped, time_stamp)));
    EXPECT_EQ(field->kind, UGC_K_PTR);
    EXPECT_EQ(field->elem_size, 12);
    EXPECT_EQ(field->members, ddf_uobj_id()->members);
    EXPECT_EQ(ugc_need_to_replace_entry(field), 0);
    // The shared definition itself is untouched.
    EXPECT_STREQ(ddf_uobj_id()->name, "uobj_id");
    EXPECT_EQ(ddf_uobj_id()->mem_offset, 0);
}

// ---- The persistent-object switch ---------------------------------------------------------------

TEST(PobjSwitch, StartsOnAndAnswersThePreviousValue) {
    EXPECT_EQ(set_pobj_switch(0), 1);
    EXPECT_EQ(set_pobj_switch(0), 0);
    EXPECT_EQ(set_pobj_switch(1), 0);
    EXPECT_EQ(set_pobj_switch(1), 1);
}

} // namespace
