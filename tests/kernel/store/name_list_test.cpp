// The session's model name lists with a host bound before the first call: item ids and slot
// reuse, look-up by type, name and path, the in-session location, the notification, refused and
// unknown names, and removal.
#include <store/name_list.h>
#include <store/part.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/tfa.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qb_test::stderr_of;

constexpr int32_t kPart = 2;     // model type of a part: list 2
constexpr int32_t kAssembly = 1; // model type of an assembly: list 4
constexpr int32_t kPartList = 2;
constexpr int32_t kAsmList = 4;

// ---- The host -------------------------------------------------------------------------------

struct event_rec {
    int32_t event, list, id;
    std::u16string name, new_name;
};

struct host_state {
    std::vector<event_rec> events;
    std::vector<std::string> calls; // hook name, in call order
    int32_t metas_made = 0;
    int32_t metas_freed = 0;
    int32_t replace_id = -1;
    std::vector<int32_t> promoted_ids;
};

host_state host;

int32_t host_notification(int32_t event, int32_t list, int32_t id, const char16_t* name,
                          const char16_t* new_name) {
    host.events.push_back({event, list, id, name ? name : u"", new_name ? new_name : u""});
    return 0;
}
void* host_make_meta() {
    ++host.metas_made;
    host.calls.push_back("make_new_meta_data");
    return getmem(16);
}
int host_free_meta(void** meta) {
    ++host.metas_freed;
    host.calls.push_back("pmeta_free");
    rlsmem(*meta);
    *meta = nullptr;
    return 0;
}
int host_deps_erase(sld_part*) {
    host.calls.push_back("pmeta_update_deps_on_erase");
    return 0;
}
int host_deps_retr(sld_part*) {
    host.calls.push_back("pmeta_update_deps_on_retr");
    return 0;
}
int host_close_app(sld_part*) {
    host.calls.push_back("talappdata_close_for_namelist");
    return 0;
}
int host_dwg_erase(sld_part*, int32_t) {
    host.calls.push_back("update_dwg_deps_on_erase");
    return 0;
}
int host_promote(sld_part*, int32_t id, const char16_t*) {
    host.promoted_ids.push_back(id);
    return 0;
}
int host_sub_class(int32_t list, int32_t) {
    return list == kPartList ? 7 : 3;
}
int host_replace(int32_t* id) {
    if (host.replace_id < 0)
        return 0;
    *id = host.replace_id;
    host.replace_id = -1;
    return 1;
}

template <class F>
void bind(const char* name, F* fn) {
    tal_bind(name, reinterpret_cast<tal_func>(fn));
}

// The hooks look their names up once: bind before anything runs.
const int host_bound = [] {
    bind("namelist_notification", &host_notification);
    bind("make_new_meta_data", &host_make_meta);
    bind("pmeta_free", &host_free_meta);
    bind("pmeta_update_deps_on_erase", &host_deps_erase);
    bind("pmeta_update_deps_on_retr", &host_deps_retr);
    bind("talappdata_close_for_namelist", &host_close_app);
    bind("update_dwg_deps_on_erase", &host_dwg_erase);
    bind("promote_inst_to_namelist", &host_promote);
    bind("get_name_list_sub_class_type", &host_sub_class);
    bind("TalMdlReplace_is_set", &host_replace);
    return 1;
}();

const int32_t kLists[] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18};

sld_part models[4] = {};

std::string temp_folder() {
    return "/tmp/nl_test_" + std::to_string(getpid());
}

// A file record of a model file; the file need not exist.
tal_file* file_record(const std::string& path) {
    tal_file* file = tfa_alloc_tal_file();
    EXPECT_EQ(tfa_parse_to_tal_file(file, path.c_str()), TFA_OK) << path;
    return file;
}

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class NameLists : public testing::Test {
protected:
    void SetUp() override {
        (void)host_bound;
        bind_name_list_funcs();
        host.events.clear();
        host.calls.clear();
        host.promoted_ids.clear();
    }
    // Every item goes, so that the next test starts with empty lists.
    void TearDown() override {
        stderr_of([] {
            for (int32_t list : kLists)
                for (int32_t index = 0; index < name_list_count(list); ++index)
                    if (get_name_list_item(list, index)->name[0] != 0)
                        remove_name_list_static(list, index, 0);
        });
        nl_name_cache_clear();
        ASSERT_EQ(name_list_item_total(), 0);
    }

    // A loaded part read from `<temp>/<name>.prt.<version>`, with its origin.
    int32_t add_read(const char16_t* name, sld_part* model, int32_t type, int32_t version) {
        const std::string ext = type == kAssembly ? ".asm" : ".prt";
        std::string leaf(name, name + std::char_traits<char16_t>::length(name));
        tal_file* file =
            file_record(temp_folder() + "/" + leaf + ext + "." + std::to_string(version));
        const int32_t id =
            add_object_to_namelist_full(name, model, 0, type, file, file, nullptr, -1, 0);
        tfa_dispose(file);
        return id;
    }
};

// ---- Ids and lists --------------------------------------------------------------------------

TEST_F(NameLists, ListCodesAnswerOrReportTheirList) {
    for (int32_t list : kLists) {
        std::string err = stderr_of([&] { EXPECT_EQ(name_list_count(list), 0) << list; });
        EXPECT_EQ(err, "") << list;
    }
    // No list at all is quiet; a code that is no list is reported, whatever the id.
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(get_name_list_item(-1, 0), nullptr); }), "");
    for (int32_t code : {0, 1, 3, 12, 19, -2, 1000}) {
        std::string err = stderr_of([&] { EXPECT_EQ(get_name_list_item(code, -1), nullptr); });
        EXPECT_NE(err.find("failed to find name list."), std::string::npos) << code;
    }
}

// Tests that count on the slots of a list use a list no other test fills: the lists live for
// the process, and emptied slots stay.
TEST_F(NameLists, NoIdAndIndexesPastTheEnd) {
    constexpr int32_t type = 4, list = 5;
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(get_name_list_item(list, -1), nullptr); }), "");
    // An empty list answers quietly; a list with items reports the index.
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(get_name_list_item(list, 5), nullptr); }), "");
    const int32_t id = add_read(u"PIN", &models[0], type, 1);
    ASSERT_EQ(id, 0);
    std::string err = stderr_of([] { EXPECT_EQ(get_name_list_item(list, 5), nullptr); });
    EXPECT_NE(err.find("index 5 is out of range <0-0>; id 5, name list 5"), std::string::npos)
        << err;
    err = stderr_of([] { EXPECT_EQ(std::u16string(get_name_list_item_name(list, 7)), u""); });
    EXPECT_NE(err.find("index 7 is out of range"), std::string::npos);
    EXPECT_EQ(get_name_list_item_name(list, -1)[0], 0);
}

TEST_F(NameLists, AReusedSlotAnswersANewIdThatSharesItsIndex) {
    constexpr int32_t type = 121, list = 14;
    int32_t ids[4];
    for (int32_t i = 0; i < 4; ++i)
        ids[i] = add_read((std::u16string(u"P") + char16_t(u'0' + i)).c_str(), &models[0], type, 1);
    EXPECT_EQ(ids[3], 3);
    ASSERT_EQ(remove_name_list_item(list, 3), 1);
    const int32_t again = add_read(u"Q3", &models[1], type, 1);
    EXPECT_EQ(again, 3 + (1 << 19));
    // The index bits alone reach the slot.
    EXPECT_EQ(get_name_list_item(list, 3), get_name_list_item(list, again));
    EXPECT_EQ(std::u16string(get_name_list_item_name(list, again)), u"Q3");
    EXPECT_EQ(get_name_list_id(list, u"q3"), again);
    EXPECT_EQ(get_name_list_item(list, again)->reuse_count, 1);
    EXPECT_EQ(name_list_count(list), 4);
}

TEST_F(NameLists, ASlotReusedToTheLimitIsLeftForANewOne) {
    constexpr int32_t type = 122, list = 15;
    ASSERT_EQ(add_read(u"KEEP", &models[0], type, 1), 0);
    int32_t id = add_read(u"CYCLE", &models[1], type, 1);
    ASSERT_EQ(id, 1);
    for (int32_t round = 1; round <= NL_MAX_REUSE; ++round) {
        ASSERT_EQ(remove_name_list_item(list, id), 1);
        id = add_read(u"CYCLE", &models[1], type, 1);
        ASSERT_EQ(id, 1 + round * (1 << 19)) << round;
    }
    ASSERT_EQ(remove_name_list_item(list, id), 1);
    EXPECT_EQ(add_read(u"CYCLE", &models[1], type, 1), 2);
    EXPECT_EQ(name_list_count(list), 3);
}

TEST_F(NameLists, TheHostsModelReplaceNamesTheIdOfAFreeSlot) {
    constexpr int32_t type = 303, list = 17;
    add_read(u"A", &models[0], type, 1);
    add_read(u"B", &models[0], type, 1);
    ASSERT_EQ(remove_name_list_item(list, 0), 1);
    host.replace_id = 0 + (7 << 19);
    EXPECT_EQ(add_read(u"A2", &models[1], type, 1), 7 << 19);
    EXPECT_EQ(host.replace_id, -1);
    EXPECT_EQ(get_name_list_item(list, 0)->reuse_count, 7);
    // A slot still in use is not taken: the item goes to a new slot.
    host.replace_id = 1;
    std::string err = stderr_of([&] { EXPECT_EQ(add_read(u"C", &models[1], type, 1), 2); });
    EXPECT_NE(err.find("not a free slot"), std::string::npos);
    EXPECT_EQ(std::u16string(get_name_list_item_name(list, 1)), u"B");
}

// ---- Names ----------------------------------------------------------------------------------

TEST_F(NameLists, ModelsAreFoundByTypeAndNameInAnyCase) {
    add_read(u"Bracket", &models[0], kPart, 3);
    add_read(u"Frame", &models[1], kAssembly, 2);
    struct row {
        int32_t type;
        const char16_t* name;
        sld_part* model;
    } rows[] = {
        {kPart, u"BRACKET", &models[0]},     {kPart, u"bracket", &models[0]},
        {kPart, u"bracket.prt", &models[0]}, {kPart, u"bracket.prt.3", &models[0]},
        {kAssembly, u"frame", &models[1]},   {kAssembly, u"bracket", nullptr},
        {kPart, u"frame", nullptr},          {kPart, u"brack", nullptr},
        {kPart, u"bracket2", nullptr},       {629, u"bracket", nullptr},
        {10017, u"Bracket", &models[0]},     {10016, u"FRAME", &models[1]},
    };
    for (const row& r : rows) {
        std::string err;
        err = stderr_of([&] { EXPECT_EQ(find_session_model(r.type, r.name), r.model); });
        EXPECT_EQ(name_known(r.type, r.name), r.model != nullptr ? 1 : 0);
    }
    // Names are kept in upper case, with the version and folder of the file.
    EXPECT_EQ(std::u16string(get_name_list_item_name(kPartList, 0)), u"BRACKET");
    EXPECT_EQ(get_name_list_version(kPartList, 0), 3);
    EXPECT_EQ(get_name_list_item(kPartList, 0)->location_kind, NL_LOC_PATH);
    EXPECT_EQ(nl_match_path(get_name_list_item(kPartList, 0), wide(temp_folder()).c_str()), 1);
}

TEST_F(NameLists, APathMustMatchTheFolderUnlessItIsInSession) {
    add_read(u"HUB", &models[2], kPart, 1);
    const std::u16string folder = wide(temp_folder());
    EXPECT_EQ(model_by_path(kPartList, (folder + u"/hub.prt").c_str()), &models[2]);
    EXPECT_EQ(model_by_path(kPartList, (folder + u"/HUB.PRT.9").c_str()), &models[2]);
    EXPECT_EQ(model_by_path(kPartList, u"/elsewhere/hub.prt"), nullptr);
    EXPECT_EQ(model_by_path(kPartList, u"insession:hub.prt"), &models[2]);
    EXPECT_EQ(model_by_path(kPartList, u"insession:/hub.prt"), &models[2]);
    // name_in_list asks for the name alone.
    EXPECT_EQ(name_in_list(kPartList, u"/elsewhere/hub.prt"), 1);
    EXPECT_EQ(name_in_list(kPartList, u"/elsewhere/hubs.prt"), 0);
}

TEST_F(NameLists, NamedButNotLoadedItemsAreKnownButHaveNoModel) {
    tal_file* file = file_record(temp_folder() + "/ghost.prt.1");
    const int32_t id =
        add_object_to_namelist_full(u"GHOST", nullptr, 0, kPart, file, file, nullptr, -1, 0);
    tfa_dispose(file);
    EXPECT_EQ(find_session_model(kPart, u"ghost"), nullptr);
    EXPECT_EQ(name_known(kPart, u"ghost"), 1);
    EXPECT_EQ(item_is_loaded_named(kPartList, id), 0);
    EXPECT_EQ(next_loaded_item(kPartList, 0), -1);
}

TEST_F(NameLists, UnknownAndRefusedNames) {
    add_read(u"KNOWN", &models[0], kPart, 1);
    EXPECT_EQ(get_name_list_id(kPartList, u"unknown"), -1);
    EXPECT_EQ(get_list_item_by_name(u"unknown", kPartList), nullptr);
    EXPECT_EQ(name_known(kPart, u""), 0);
    EXPECT_EQ(name_known(kPart, nullptr), 0);
    EXPECT_EQ(find_session_model(kPart, nullptr), nullptr);
    std::string err =
        stderr_of([] { EXPECT_EQ(get_list_item_by_name(u"KNOWN<GEN>", kPartList), nullptr); });
    EXPECT_NE(err.find("Family names not allowed at this level."), std::string::npos);
    // A type without a list, an empty name and a name too long add nothing.
    struct row {
        int32_t type;
        const char16_t* name;
        const char* report;
    } rows[] = {
        {629, u"THIRD", "no name list"},
        {kPart, u"", "no name"},
        {kPart, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "name too long"},
    };
    for (const row& r : rows) {
        err = stderr_of(
            [&] { EXPECT_EQ(add_new_object_to_namelist(r.name, &models[1], 0, r.type), -1); });
        EXPECT_NE(err.find(r.report), std::string::npos) << err;
    }
    EXPECT_EQ(name_list_item_total(), 1);
    EXPECT_EQ(host.metas_made, host.metas_freed + 1); // the refused add gave its meta data back
    // Renaming an id without an item, or an unnamed slot, is refused.
    EXPECT_EQ(
        stderr_of([] { EXPECT_EQ(put_name_list_name(kPartList, 9, u"X"), K_NOT_FOUND); }).empty(),
        false);
}

TEST_F(NameLists, AnItemWithoutOriginOrFlagsIsReportedWhenItsIdIsAsked) {
    const int32_t id = add_object_to_namelist_tfa(u"BARE", &models[0], 0, kPart, nullptr);
    int32_t got = -2;
    std::string err = stderr_of([&] { got = get_name_list_id(kPartList, u"bare"); });
    EXPECT_EQ(got, id);
    EXPECT_NE(err.find("no origin in item"), std::string::npos);
    set_name_list_flag80(kPartList, id, 1);
    EXPECT_EQ(stderr_of([&] { got = get_name_list_id(kPartList, u"bare"); }), "");
    EXPECT_EQ(get_name_list_item(kPartList, id)->flags, NL_FLAG_80);
    set_name_list_flag100(kPartList, id, 1);
    set_name_list_flag80(kPartList, id, 0);
    EXPECT_EQ(get_name_list_item(kPartList, id)->flags, NL_FLAG_100);
}

// ---- Item fields ----------------------------------------------------------------------------

TEST_F(NameLists, GenericNamesAreCutUpperCasedAndLendTheirVersion) {
    const int32_t generic = add_read(u"GEN", &models[0], kPart, 8);
    const int32_t inst = add_read(u"INST", &models[1], kPart, 2);
    put_name_list_generic(kPartList, inst, u"gen");
    EXPECT_EQ(std::u16string(get_name_list_generic(kPartList, inst)), u"GEN");
    EXPECT_EQ(get_name_list_version(kPartList, inst), 8);
    EXPECT_EQ(get_name_list_version(kPartList, generic), 8);
    put_name_list_generic(kPartList, inst, u"abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(std::u16string(get_name_list_generic(kPartList, inst)),
              u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(get_name_list_version(kPartList, inst), 2); // no item of that generic name
    put_name_list_generic(kPartList, inst, nullptr);
    EXPECT_EQ(get_name_list_generic(kPartList, inst), nullptr);
}

TEST_F(NameLists, TheFamilyFullNameIsBuiltThroughTheRegistry) {
    const int32_t inst = add_read(u"INST", &models[1], kPart, 2);
    put_name_list_generic(kPartList, inst, u"gen");
    auto build =
        reinterpret_cast<int (*)(char16_t*, size_t)>(tal_call("add_generic_to_inst_nameext"));
    char16_t path[64] = u"/work/inst.prt";
    EXPECT_EQ(build(path, 64), 1);
    EXPECT_EQ(std::u16string(path), u"/work/INST<GEN>.prt");
    char16_t lower[64] = u"insession:inst.prt";
    EXPECT_EQ(build(lower, 64), 1);
    EXPECT_EQ(std::u16string(lower), u"insession:INST<GEN>.prt");
    char16_t small[12] = u"inst.prt";
    EXPECT_EQ(build(small, 12), 0); // does not fit: left as it was
    EXPECT_EQ(std::u16string(small), u"inst.prt");
    for (const char16_t* other : {u"inst", u"inst.asm", u"other.prt", u"inst.txt"}) {
        char16_t buffer[64];
        std::u16string(other).copy(buffer, 63);
        buffer[std::u16string(other).size()] = 0;
        EXPECT_EQ(build(buffer, 64), 0);
    }
}

TEST_F(NameLists, UnnamedVersionsAndStoreIndexes) {
    const int32_t id = add_read(u"V", &models[0], kPart, 4);
    EXPECT_EQ(get_name_list_store_idx(kPartList, id), -1);
    put_name_list_version(kPartList, id, 6);
    EXPECT_EQ(get_name_list_version(kPartList, id), 6);
    ASSERT_EQ(remove_name_list_item(kPartList, id), 1);
    // The free slot has no name: no version, a report when one is set.
    EXPECT_EQ(get_name_list_version(kPartList, id), -1);
    std::string err = stderr_of([&] { put_name_list_version(kPartList, id, 2); });
    EXPECT_NE(err.find("no name"), std::string::npos);
    EXPECT_EQ(get_name_list_item(kPartList, id)->version, 2);
    EXPECT_TRUE(is_valid_language(0));
    EXPECT_FALSE(is_valid_language(-1));
}

TEST_F(NameLists, MetaDataIsReplacedFreedAndMadeThroughTheHost) {
    const int32_t id = add_read(u"M", &models[0], kPart, 1);
    void* first = nullptr;
    ASSERT_EQ(get_name_list_meta(kPartList, id, &first), K_OK);
    ASSERT_NE(first, nullptr); // made at the add
    host.calls.clear();
    put_name_list_meta(kPartList, id, first); // the same one: kept
    EXPECT_EQ(host.calls, std::vector<std::string>{"pmeta_update_deps_on_retr"});
    host.calls.clear();
    put_name_list_meta(kPartList, id, nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pmeta_free", "make_new_meta_data"}));
    void* given = getmem(8);
    host.calls.clear();
    put_name_list_meta(kPartList, id, given);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pmeta_free", "pmeta_update_deps_on_retr"}));
    void* got = nullptr;
    EXPECT_EQ(get_name_list_meta(kPartList, id, &got), K_OK);
    EXPECT_EQ(got, given);
    EXPECT_EQ(
        stderr_of([&] { EXPECT_EQ(get_name_list_meta(kPartList, 40, &got), K_NOT_FOUND); }).empty(),
        false);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(get_name_list_meta(kPartList, id, nullptr), K_NULL_POINTER);
}

TEST_F(NameLists, OriginsAndTheNewMark) {
    const int32_t id = add_new_object_to_namelist(u"FRESH", &models[0], 0, kPart);
    name_list_item* item = get_name_list_item(kPartList, id);
    EXPECT_EQ(item->flags, NL_FLAG_NEW);
    EXPECT_EQ(item->origin_file, nullptr);
    std::string err =
        stderr_of([&] { EXPECT_EQ(set_name_list_origin_to_new(kPartList, id, 0), 0); });
    EXPECT_NE(err.find("already has new flag"), std::string::npos);
    // Given an origin, the item is no longer new.
    tal_file* origin = file_record(temp_folder() + "/fresh.prt.5");
    put_name_list_origin(kPartList, id, origin, nullptr, 0);
    tfa_dispose(origin);
    ASSERT_NE(item->origin_file, nullptr);
    EXPECT_EQ(tfa_get_version(item->origin_file), 5);
    EXPECT_EQ(item->flags & NL_FLAG_NEW, 0);
    // Dropping the origin makes it new again: quietly with the drop flag, reported without it.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(set_name_list_origin_to_new(kPartList, id, 1), 1); }), "");
    EXPECT_EQ(item->origin_file, nullptr);
    EXPECT_EQ(item->flags & NL_FLAG_NEW, NL_FLAG_NEW);
    // Setting no origin over none is reported; the item stays as it was.
    err = stderr_of([&] { put_name_list_origin(kPartList, id, nullptr, nullptr, 0); });
    EXPECT_NE(err.find("setting origin to NULL"), std::string::npos);
    EXPECT_EQ(item->flags & NL_FLAG_NEW, NL_FLAG_NEW);
}

TEST_F(NameLists, TheOriginMayComeFromTheGenericItem) {
    const int32_t generic = add_read(u"GEN", &models[0], kPart, 4);
    const int32_t inst = add_new_object_to_namelist(u"INST", &models[1], 0, kPart);
    put_name_list_generic(kPartList, inst, u"GEN");
    put_name_list_origin(kPartList, inst, nullptr, nullptr, 1);
    const name_list_item* item = get_name_list_item(kPartList, inst);
    ASSERT_NE(item->origin_file, nullptr);
    EXPECT_NE(item->origin_file, get_name_list_item(kPartList, generic)->origin_file);
    EXPECT_EQ(tfa_get_version(item->origin_file), 4);
    EXPECT_EQ(item->flags & NL_FLAG_NEW, 0);
}

TEST_F(NameLists, LanguageAndMetaOfAFullAdd) {
    void* meta = getmem(8);
    tal_file* file = file_record(temp_folder() + "/lang.prt.1");
    const int32_t id =
        add_object_to_namelist_full(u"LANG", &models[0], 0, kPart, file, nullptr, meta, 3, 1);
    tfa_dispose(file);
    const name_list_item* item = get_name_list_item(kPartList, id);
    EXPECT_EQ(item->language, 3);
    EXPECT_EQ(item->meta, meta);
    EXPECT_EQ(item->flags, NL_FLAG_NEW);
    EXPECT_EQ(host.promoted_ids, std::vector<int32_t>{id});
}

TEST_F(NameLists, ChangesAreLoggedWhileALogIsRecorded) {
    int32_t* log = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    nl_record_changes(&log);
    const int32_t a = add_read(u"LOG1", &models[0], kPart, 1);
    const int32_t b = add_read(u"LOG2", &models[1], kAssembly, 1);
    nl_record_changes(nullptr);
    add_read(u"LOG3", &models[2], kPart, 1);
    ASSERT_EQ(xar_count(&log), 4);
    EXPECT_EQ(std::vector<int32_t>(log, log + 4),
              (std::vector<int32_t>{kPartList, a, kAsmList, b}));
    xar_free(&log);
}

// ---- The notification -----------------------------------------------------------------------

TEST_F(NameLists, AddingRenamingAndRemovingAreToldInOrder) {
    const int32_t id = add_read(u"NOTE", &models[0], kPart, 1);
    ASSERT_EQ(put_name_list_name(kPartList, id, u"/new/place/renamed.prt.4"), K_OK);
    EXPECT_EQ(std::u16string(get_name_list_item_name(kPartList, id)), u"RENAMED");
    EXPECT_EQ(get_name_list_version(kPartList, id), 4);
    EXPECT_EQ(nl_match_path(get_name_list_item(kPartList, id), u"/NEW/place"), 1);
    ASSERT_EQ(remove_name_list_item(kPartList, id), 1);
    std::vector<std::vector<int32_t>> seen;
    for (const event_rec& e : host.events)
        seen.push_back({e.event, e.list, e.id});
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{NL_EVENT_STORED, kPartList, id},
                                                       {NL_EVENT_ADDED, kPartList, id},
                                                       {NL_EVENT_RENAMED, kPartList, id},
                                                       {NL_EVENT_REMOVED, kPartList, id},
                                                       {NL_EVENT_EMPTY, -1, -1}}));
    EXPECT_EQ(host.events[2].name, u"NOTE");
    EXPECT_EQ(host.events[2].new_name, u"RENAMED");
    EXPECT_EQ(host.events[3].name, u"RENAMED");
}

TEST_F(NameLists, OnlyTheLastRemovalAndAnEmptyCheckTellThatTheListsAreEmpty) {
    const int32_t a = add_read(u"E1", &models[0], kPart, 1);
    const int32_t b = add_read(u"E2", &models[1], kAssembly, 1);
    nl_check_empty();
    auto empties = [] {
        int n = 0;
        for (const event_rec& e : host.events)
            n += e.event == NL_EVENT_EMPTY;
        return n;
    };
    EXPECT_EQ(empties(), 0);
    remove_name_list_item(kPartList, a);
    EXPECT_EQ(empties(), 0);
    remove_name_list_item(kAsmList, b);
    EXPECT_EQ(empties(), 1);
    EXPECT_EQ(name_list_item_total(), 0);
    reinterpret_cast<void (*)()>(tal_call("nl_check_empty"))();
    EXPECT_EQ(empties(), 2);
}

TEST_F(NameLists, NoLocationPutsTheItemInTheCurrentFolder) {
    const int32_t id = add_read(u"HERE", &models[0], kPart, 1);
    host.events.clear();
    nl_item_desc desc{};
    desc.name = u"here";
    desc.model = &models[0];
    desc.location_kind = NL_LOC_NONE;
    desc.store_idx = 5;
    ASSERT_EQ(put_name_list_item(kPartList, id, &desc), K_OK);
    const name_list_item* item = get_name_list_item(kPartList, id);
    EXPECT_EQ(item->location_kind, NL_LOC_CURRENT);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(nl_match_path(item, wide(cwd).c_str()), 1);
    EXPECT_EQ(get_name_list_store_idx(kPartList, id), 5);
    ASSERT_GE(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].event, NL_EVENT_LOCATION_CURRENT);
    EXPECT_EQ(host.events[1].event, NL_EVENT_STORED);
    // Another kind is refused.
    desc.location_kind = 3;
    std::string err = stderr_of([&] { put_name_list_item(kPartList, id, &desc); });
    EXPECT_NE(err.find("Invalid args"), std::string::npos);
}

TEST_F(NameLists, FillingAFreeSlotDirectlyCountsItOnce) {
    constexpr int32_t type = 105, list = 11;
    const int32_t id = add_read(u"SLOT", &models[0], type, 1);
    ASSERT_EQ(remove_name_list_item(list, id), 1);
    EXPECT_EQ(name_list_item_total(), 0);
    nl_item_desc desc{};
    desc.name = u"REFILLED";
    desc.model = &models[1];
    desc.location_kind = NL_LOC_PATH;
    desc.flags = NL_FLAG_NEW;
    ASSERT_EQ(put_name_list_item(list, id, &desc), K_OK);
    ASSERT_EQ(put_name_list_item(list, id, &desc), K_OK); // refilling a used slot adds nothing
    EXPECT_EQ(name_list_item_total(), 1);
    host.events.clear();
    ASSERT_EQ(remove_name_list_item(list, id), 1);
    EXPECT_EQ(name_list_item_total(), 0);
    EXPECT_EQ(host.events.back().event, NL_EVENT_EMPTY);
}

// ---- Removal --------------------------------------------------------------------------------

TEST_F(NameLists, RemovalReleasesThroughTheHostInOrder) {
    const int32_t made = host.metas_made;
    const int32_t freed = host.metas_freed;
    const int32_t id = add_read(u"GONE", &models[0], kPart, 1);
    host.calls.clear();
    ASSERT_EQ(remove_name_list_static(kPartList, id, 0), 1);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"update_dwg_deps_on_erase", "pmeta_update_deps_on_erase",
                                        "pmeta_free", "talappdata_close_for_namelist"}));
    EXPECT_EQ(find_session_model(kPart, u"gone"), nullptr);
    EXPECT_EQ(get_name_list_item(kPartList, id)->model, nullptr);
    // Keeping the application data leaves the drawing dependencies and the data alone.
    const int32_t kept = add_read(u"KEPT", &models[1], kPart, 1);
    host.calls.clear();
    ASSERT_EQ(remove_name_list_static(kPartList, kept, 1), 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pmeta_update_deps_on_erase", "pmeta_free"}));
    EXPECT_EQ(host.metas_made - made, host.metas_freed - freed);
}

TEST_F(NameLists, RefusedRemovalsChangeNothing) {
    const int32_t id = add_read(u"STAY", &models[0], kPart, 1);
    ASSERT_EQ(remove_name_list_item(kPartList, id), 1);
    const int32_t other = add_read(u"OTHER", &models[1], kAssembly, 1);
    host.events.clear();
    struct row {
        int32_t list, id;
        const char* report;
    } rows[] = {
        {kPartList, 5, "Trying to remove non-existent id 5 from namelist 2"},
        {kPartList, id, "Trying to remove unnamed id"},
        {8, 0, "Trying to remove non-existent id 0 from namelist 8"},
        {3, 0, "failed to find name list."},
    };
    for (const row& r : rows) {
        std::string err = stderr_of([&] { EXPECT_EQ(remove_name_list_item(r.list, r.id), 0); });
        EXPECT_NE(err.find(r.report), std::string::npos) << err;
    }
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(name_list_item_total(), 1);
    EXPECT_EQ(find_session_model(kAssembly, u"other"), &models[1]);
    EXPECT_EQ(remove_name_list_item(kAsmList, other), 1);
}

TEST_F(NameLists, AnItemWithoutOriginIsRemovedWithAReport) {
    const int32_t id = add_object_to_namelist_tfa(u"LOOSE", &models[0], 0, kPart, nullptr);
    std::string err = stderr_of([&] { EXPECT_EQ(remove_name_list_item(kPartList, id), 1); });
    EXPECT_NE(err.find("no origin to free 2 " + std::to_string(id) + " LOOSE"), std::string::npos)
        << err;
    const int32_t fresh = add_new_object_to_namelist(u"FRESH", &models[0], 0, kPart);
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(remove_name_list_item(kPartList, fresh), 1); }), "");
}

TEST_F(NameLists, RemovedModelsLeaveTheNameCacheOfTheirList) {
    nl_name_cache_add(u"SHAFT", u"X", NL_CACHE_PART);
    nl_name_cache_add(u"Y", u"SHAFT", NL_CACHE_PART);
    nl_name_cache_add(u"SHAFT", u"Z", NL_CACHE_ASSEMBLY); // of an assembly: stays
    nl_name_cache_add(u"OTHER", u"W", NL_CACHE_PART);
    const int32_t part = add_read(u"SHAFT", &models[0], kPart, 1);
    ASSERT_EQ(remove_name_list_item(kPartList, part), 1);
    EXPECT_EQ(nl_name_cache_count(), 2);
    const int32_t assembly = add_read(u"SHAFT", &models[1], kAssembly, 1);
    ASSERT_EQ(remove_name_list_item(kAsmList, assembly), 1);
    EXPECT_EQ(nl_name_cache_count(), 1);
}

TEST_F(NameLists, UnnamedObjectsOfListEightHoldTheirSlot) {
    // Model type 7 lives in list 8, where an object may have no name.
    const int32_t a = add_new_object_to_namelist(u"", &models[0], 0, 7);
    const int32_t b = add_new_object_to_namelist(u"", &models[1], 0, 7);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(get_name_list_item(8, a)->model, &models[0]);
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(add_new_object_to_namelist(u"", nullptr, 0, 7), -1); }), "");
    EXPECT_EQ(remove_name_list_item(8, a), 1);
    EXPECT_EQ(remove_name_list_item(8, b), 1);
    EXPECT_EQ(name_list_item_total(), 0);
}

// ---- The in-session location ----------------------------------------------------------------

struct listing {
    std::vector<std::string> names;
    std::vector<int32_t> versions;
};

int32_t skip_gear(const char* entry, void*) {
    return std::string(entry) == "gear.prt" ? 0 : 1;
}

listing list_in_session(nl_listing_filter filter) {
    auto open = reinterpret_cast<nl_listing_method>(tfa_loc_get_method(5, NL_LOC_LIST_OPEN));
    auto next = reinterpret_cast<nl_listing_method>(tfa_loc_get_method(5, NL_LOC_LIST_NEXT));
    auto close = reinterpret_cast<nl_list_close_method>(tfa_loc_get_method(5, NL_LOC_LIST_CLOSE));
    listing out;
    tal_file* folder = file_record("insession:");
    void* it = nullptr;
    EXPECT_EQ(open(folder, &it, nullptr, nullptr), TFA_OK);
    tal_file* entry = tfa_alloc_tal_file();
    while (next(entry, &it, filter, nullptr) == TFA_OK) {
        char full[256];
        tfa_get_full_name(entry, full, sizeof full);
        out.names.push_back(full);
        out.versions.push_back(tfa_get_version(entry));
        EXPECT_EQ(tfa_get_location(entry), NL_INSESSION_LOCATION);
    }
    EXPECT_EQ(close(&it), TFA_OK);
    EXPECT_EQ(close(&it), K_NO_OUTPUT);
    tfa_dispose(entry);
    tfa_dispose(folder);
    return out;
}

TEST_F(NameLists, TheInSessionFolderListsLoadedModelsPartsFirst) {
    add_read(u"FRAME", &models[0], kAssembly, 2);
    add_read(u"GEAR", &models[1], kPart, 3);
    add_read(u"AXLE", &models[2], kPart, 1);
    const int32_t hidden = add_read(u"HIDDEN", &models[3], kPart, 1);
    get_name_list_item(kPartList, hidden)->flags |= NL_FLAG_NOT_WALKED;
    tal_file* file = file_record(temp_folder() + "/unloaded.prt.1");
    add_object_to_namelist_full(u"UNLOADED", nullptr, 0, kPart, file, file, nullptr, -1, 0);
    tfa_dispose(file);

    listing all = list_in_session(nullptr);
    EXPECT_EQ(all.names, (std::vector<std::string>{"insession:gear.prt.3", "insession:axle.prt.1",
                                                   "insession:frame.asm.2"}));
    EXPECT_EQ(all.versions, (std::vector<int32_t>{3, 1, 2}));
    listing filtered = list_in_session(&skip_gear);
    EXPECT_EQ(filtered.names,
              (std::vector<std::string>{"insession:axle.prt.1", "insession:frame.asm.2"}));
    // Only an in-session folder is listed.
    auto open = reinterpret_cast<nl_listing_method>(tfa_loc_get_method(5, NL_LOC_LIST_OPEN));
    tal_file* plain = file_record("/tmp/");
    void* it = nullptr;
    EXPECT_EQ(open(plain, &it, nullptr, nullptr), K_NO_OUTPUT);
    EXPECT_EQ(it, nullptr);
    tfa_dispose(plain);
}

TEST_F(NameLists, InSessionPathsReachTheItems) {
    add_read(u"GEAR", &models[1], kPart, 3);
    struct row {
        const char* path;
        int exists;
        int is_dir;
    } rows[] = {
        {"insession:gear.prt", 1, 0}, {"insession:GEAR.PRT", 1, 0},  {"insession:/gear.prt", 1, 0},
        {"insession:gear.asm", 0, 0}, {"insession:wheel.prt", 0, 0}, {"insession:", 1, 1},
    };
    for (const row& r : rows) {
        tal_file* file = file_record(r.path);
        EXPECT_EQ(tfa_get_location(file), NL_INSESSION_LOCATION) << r.path;
        EXPECT_EQ(tfa_access(file, TFA_ACCESS_EXISTS), r.exists) << r.path;
        EXPECT_EQ(tfa_is_dir(file), r.is_dir) << r.path;
        tfa_dispose(file);
    }
    tal_file* gear = file_record("insession:gear.prt");
    int32_t list = -9, id = -9;
    EXPECT_EQ(name_list_of_file(gear, &list, &id), 1);
    EXPECT_EQ(list, kPartList);
    EXPECT_EQ(id, get_name_list_id(kPartList, u"gear"));
    EXPECT_GE(id, 0);
    int32_t version = 0;
    EXPECT_EQ(tfa_get_file_vers(gear, TFA_VERS_LATEST, &version), TFA_OK);
    EXPECT_EQ(version, 3);
    std::string err =
        stderr_of([&] { EXPECT_EQ(tfa_get_file_vers(gear, TFA_VERS_NEXT, &version), TFA_OK); });
    EXPECT_EQ(version, 4);
    EXPECT_NE(err.find("Do we really want to write?"), std::string::npos);
    auto version_method = reinterpret_cast<int32_t (*)(const tal_file*, int32_t, int32_t*)>(
        tfa_loc_get_method(5, TFA_LOC_VERSION));
    err = stderr_of([&] { EXPECT_EQ(version_method(gear, 0, &version), TFA_BAD_ARG); });
    EXPECT_NE(err.find("Should never get here"), std::string::npos);
    // The host's sub-class type, 2 where there is no item.
    auto sub_class = reinterpret_cast<int32_t (*)(const tal_file*)>(tfa_loc_get_method(5, 63));
    EXPECT_EQ(sub_class(gear), 7);
    tal_file* wheel = file_record("insession:wheel.prt");
    EXPECT_EQ(sub_class(wheel), 2);
    EXPECT_EQ(name_list_of_file(wheel, &list, &id), 0);
    EXPECT_EQ(list, -1);
    EXPECT_EQ(tfa_get_file_vers(wheel, TFA_VERS_LATEST, &version), TFA_NO_VERSION);
    auto fixed = [](int32_t method) {
        return reinterpret_cast<int32_t (*)(const tal_file*)>(tfa_loc_get_method(5, method));
    };
    EXPECT_EQ(fixed(86)(gear), 0);
    EXPECT_EQ(fixed(88)(gear), 2);
    tfa_dispose(wheel);
    tfa_dispose(gear);
}

TEST_F(NameLists, TheSchemeClaimsItsPrefixAndAppendsComponents) {
    auto parse = reinterpret_cast<int32_t (*)(const char*)>(tfa_loc_get_method(5, TFA_LOC_PARSE));
    EXPECT_EQ(parse("insession:gear.prt"), 10);
    EXPECT_EQ(parse("insession:/gear.prt"), 11);
    EXPECT_EQ(parse("/tmp/insession:gear.prt"), 0);
    EXPECT_EQ(parse("session:gear.prt"), 0);
    auto append = reinterpret_cast<nl_append_method>(tfa_loc_get_method(5, NL_LOC_APPEND));
    char path[32] = "insession:";
    EXPECT_EQ(append(path, sizeof path, "gear.prt"), TFA_OK);
    EXPECT_STREQ(path, "insession:gear.prt");
    char tight[12] = "insession:";
    EXPECT_EQ(append(tight, sizeof tight, "gear.prt"), TFA_BAD_ARG);
    EXPECT_STREQ(tight, "insession:");
    EXPECT_EQ(tfa_loc_get_method(5, NL_LOC_APPEND_2), tfa_loc_get_method(5, NL_LOC_APPEND));
}

} // namespace
