// The entity lists of features around a write and after a read: composite curves' components
// become entities of the list with their slots naming them by id, and come back afterwards; a
// composite whose components cannot be found is removed with its report. The section-entity type
// table is built once for this executable.
#include <store/dbkey.h>
#include <store/incr_schema.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <qb/ugc_file.h>
#include <regen/part_backup.h>

#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class ent_types : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
    }
};
const testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new ent_types);

sec_entity* make_ent(int32_t type, int32_t id) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(type, &e), K_OK);
    if (e != nullptr)
        e->id = id;
    return e;
}

sec_compcrv* as_comp(sec_entity* e) {
    return reinterpret_cast<sec_compcrv*>(e);
}

void add_slot(sec_entity* composite, sec_entity* component, int32_t flip, int32_t copied) {
    sec_compcrv* c = as_comp(composite);
    const sec_compref slot = {component, flip, copied};
    if (c->comprefs == nullptr)
        c->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 2));
    xar_append(&c->comprefs, 1, &slot);
}

std::vector<int32_t> ids_of(const sec_entity* first) {
    std::vector<int32_t> ids;
    for (const sec_entity* e = first; e != nullptr; e = e->next_line_ptr)
        ids.push_back(e->id);
    return ids;
}

bool back_links_hold(const sec_entity* first) {
    const sec_entity* before = nullptr;
    for (const sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        if (e->prev_line_ptr != before)
            return false;
        before = e;
    }
    return true;
}

intptr_t word(const sec_compref& slot) {
    return reinterpret_cast<intptr_t>(slot.component_ptr);
}

// A list: line 5, composite 6 with owned components 7 and 8, line 9; a part whose key table holds
// every entity under its id.
struct ent_fixture : testing::Test {
    sld_part part{};
    sec_entity* list = nullptr;
    sec_entity* line5 = nullptr;
    sec_entity* comp6 = nullptr;
    sec_entity* arc7 = nullptr;
    sec_entity* arc8 = nullptr;
    sec_entity* line9 = nullptr;

    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&part, 20, DBKEY_KIND_PLAIN), K_OK);
        line5 = make_ent(SEC_ENT_LINE, 5);
        comp6 = make_ent(SEC_ENT_COMPCRV, 6);
        arc7 = make_ent(SEC_ENT_ARC, 7);
        arc8 = make_ent(SEC_ENT_ARC, 8);
        line9 = make_ent(SEC_ENT_LINE, 9);
        add_slot(comp6, arc7, 1, 1);
        add_slot(comp6, arc8, -1, 1);
        sec_entity* tail = nullptr;
        for (sec_entity* e : {line5, comp6, line9})
            link_entity(&list, &tail, e, ENT_LINK_ENTITY);
        for (sec_entity* e : {line5, comp6, arc7, arc8, line9})
            dbkey_put(&part, e, e->id);
    }
    void TearDown() override {
        release_entity_list(list);
        dbkey_release(&part);
    }
};

TEST_F(ent_fixture, PrewriteLinksOwnedComponentsAfterTheirCompositeAndNamesThemById) {
    ASSERT_EQ(feat_ents_prewrite(&list, 0), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_TRUE(back_links_hold(list));
    EXPECT_EQ(word(as_comp(comp6)->comprefs[0]), 7);
    EXPECT_EQ(word(as_comp(comp6)->comprefs[1]), 8);
    // The post-write gives everything back as it was.
    ASSERT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 9}));
    EXPECT_TRUE(back_links_hold(list));
    EXPECT_EQ(as_comp(comp6)->comprefs[0].component_ptr, arc7);
    EXPECT_EQ(as_comp(comp6)->comprefs[1].component_ptr, arc8);
    EXPECT_EQ(as_comp(comp6)->comprefs[1].component_flip, -1);
    EXPECT_EQ(arc7->next_line_ptr, nullptr);
}

TEST_F(ent_fixture, ComponentsNotOwnedStayOutOfTheListUnlessAllAreAsked) {
    as_comp(comp6)->comprefs[1].copied = 0;
    ASSERT_EQ(feat_ents_prewrite(&list, 0), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 7, 9}));
    EXPECT_EQ(word(as_comp(comp6)->comprefs[1]), 8);
    ASSERT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 9}));
    EXPECT_EQ(as_comp(comp6)->comprefs[1].component_ptr, arc8);
    // arc8 is not the composite's: released here.
    release_sec_entity(arc8);
}

TEST_F(ent_fixture, AllFlagLinksEveryComponent) {
    as_comp(comp6)->comprefs[1].copied = 0;
    ASSERT_EQ(feat_ents_prewrite(&list, 1), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    // Restore the owned flag so that the post-write takes both out again.
    as_comp(comp6)->comprefs[1].copied = 1;
    ASSERT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK);
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 6, 9}));
}

TEST_F(ent_fixture, CompositeWhoseComponentsAllFailIsRemovedWithItsReport) {
    ASSERT_EQ(feat_ents_prewrite(&list, 0), K_OK);
    // The ids name nothing any more (beyond the key table, second words cleared).
    for (sec_compref& slot :
         {std::ref(as_comp(comp6)->comprefs[0]), std::ref(as_comp(comp6)->comprefs[1])}) {
        slot.component_ptr = reinterpret_cast<sec_entity*>(static_cast<intptr_t>(500));
        slot.component_flip = 0;
    }
    // The components linked in are entities of the list now.
    as_comp(comp6)->comprefs[0].copied = 0;
    as_comp(comp6)->comprefs[1].copied = 0;
    const std::string out =
        qb_test::stderr_of([&] { EXPECT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK); });
    EXPECT_NE(out.find("postwrite_feat_ents"), std::string::npos) << out;
    EXPECT_NE(out.find("Composite curve has NULL component pointers."), std::string::npos) << out;
    EXPECT_NE(out.find("zero size composite curve 6 removed"), std::string::npos) << out;
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 7, 8, 9}));
    EXPECT_TRUE(back_links_hold(list));
    comp6 = nullptr;
}

TEST_F(ent_fixture, CompositeWithoutComponentsIsRemovedWithTheSecondReportOnly) {
    xar_resize(&as_comp(comp6)->comprefs, 0);
    release_sec_entity(arc7);
    release_sec_entity(arc8);
    const std::string out =
        qb_test::stderr_of([&] { EXPECT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK); });
    EXPECT_EQ(out.find("NULL component pointers"), std::string::npos) << out;
    EXPECT_NE(out.find("zero size composite curve 6 removed"), std::string::npos) << out;
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{5, 9}));
}

TEST_F(ent_fixture, ComponentHeldInTwoSlotsComesBackAsACopyInTheSecond) {
    // Both slots name arc 7; the second one is not owned and not linked.
    as_comp(comp6)->comprefs[1].component_ptr = arc7;
    as_comp(comp6)->comprefs[1].copied = 0;
    ASSERT_EQ(feat_ents_prewrite(&list, 0), K_OK);
    ASSERT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK);
    sec_entity* first = as_comp(comp6)->comprefs[0].component_ptr;
    sec_entity* second = as_comp(comp6)->comprefs[1].component_ptr;
    EXPECT_EQ(first, arc7);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, arc7);
    EXPECT_EQ(get_entity_type(second), SEC_ENT_ARC);
    // The copy is the composite's own from now on.
    as_comp(comp6)->comprefs[1].copied = 1;
    release_sec_entity(arc8);
}

// An entity-restore element of an increment: its lists go through the same steps.
TEST_F(ent_fixture, EntityRestoreListsAreWrittenAndPutBack) {
    incr_ent_restore element{};
    element.feat_id = 3;
    element.entity_ptr = list;
    sld_part* previous = get_cur_part();
    set_cur_part(&part);
    EXPECT_EQ(incr_ent_restore_before_write(&element, nullptr, nullptr), 0);
    EXPECT_EQ(ids_of(element.entity_ptr), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(element.entity_ptr2, nullptr);
    EXPECT_EQ(incr_ent_restore_after_write(&element, nullptr, nullptr), 0);
    EXPECT_EQ(ids_of(element.entity_ptr), (std::vector<int32_t>{5, 6, 9}));
    EXPECT_EQ(as_comp(comp6)->comprefs[0].component_ptr, arc7);
    set_cur_part(previous);
    list = element.entity_ptr;
}

TEST_F(ent_fixture, OldFilesDropARestoreListThatStartsWithAComposite) {
    const struct {
        int32_t version;
        bool dropped;
    } rows[] = {{916, true}, {917, false}};
    for (const auto& r : rows) {
        sec_entity* comp = make_ent(SEC_ENT_COMPCRV, 40);
        sec_entity* line = make_ent(SEC_ENT_LINE, 41);
        incr_ent_restore element{};
        element.entity_ptr = comp;
        element.entity_ptr2 = line;
        ugc_file* file = ugc_file_create(UGC_FILE_INPUT, r.version, -1, 0);
        sld_part* previous = get_cur_part();
        set_cur_part(&part);
        const std::string out = qb_test::stderr_of(
            [&] { EXPECT_EQ(incr_ent_restore_after_read(&element, nullptr, file), 0); });
        set_cur_part(previous);
        ugc_file_dispose(&file);
        // From 917 on the composite is post-read: without components it goes too, reported.
        EXPECT_EQ(element.entity_ptr, nullptr) << r.version;
        EXPECT_EQ(out.find("zero size composite curve 40 removed") != std::string::npos, !r.dropped)
            << r.version;
        EXPECT_EQ(element.entity_ptr2, line) << r.version;
        release_entity_list(element.entity_ptr);
        release_entity_list(element.entity_ptr2);
    }
}

TEST(FeatEntsWrite, NullArgumentsAnswerAStatus) {
    sld_part part{};
    sec_entity* list = nullptr;
    EXPECT_EQ(feat_ents_prewrite(nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(postwrite_feat_ents(nullptr, &list, nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(postwrite_feat_ents(&part, nullptr, nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(feat_ents_prewrite(&list, 0), K_OK);
    EXPECT_EQ(postwrite_feat_ents(&part, &list, nullptr, 0), K_OK);
}

} // namespace
