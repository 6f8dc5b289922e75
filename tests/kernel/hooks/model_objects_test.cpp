// Model objects, assembly trees, default names and import-feature steps through their hooks with
// nothing bound: the library's own defaults answer. Models are made by the hook create_object on
// the store's records; members are added through add_intf_assem_component.
#include <hooks/hooks.h>
#include <hooks/intf_feat_defaults.h>
#include <hooks/model_objects.h>
#include <hooks/neutral_defaults.h>
#include <neutral/neut_assem.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/intf_data.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/place_rec.h>
#include <units/model_units.h>
#include <units/units.h>
#include <xml/pobj.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The item-name store keeps names in a model's neutral-part record, which nothing releases with
// the model yet; the tests release it (release_neutral_defaults) as the session will.

namespace {

constexpr int32_t kAsm = MODEL_TYPE_ASSEMBLY;
constexpr int32_t kPrt = MODEL_TYPE_PART;

std::u16string w(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// For messages: the ASCII of a wide name.
std::string a8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Models made by create_object, freed at the end of each test with what the session would free.
struct ModelObjects : ::testing::Test {
    std::vector<sld_part*> made;

    // As at start-up: the standard units table read, units file mode 1.
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        // The section entity types, as the kernel library's initialisation registers them.
        register_all_ent_types();
        build_ent_type_table();
    }
    void SetUp() override { bind_name_list_funcs(); }

    void TearDown() override {
        set_cur_part_and_solid(nullptr, nullptr);
        qb_test::stderr_of([&] {
            for (sld_part* model : made) {
                delete_object(model->type, narrow(model_session_name(model)).c_str());
                release_neutral_defaults(model);
                if (model->neut_assem != nullptr) {
                    void* top = nullptr;
                    memcpy(&top, model->neut_assem, sizeof top);
                    rlsmem(top);
                }
                relmem(&model->neut_part);
                release_neut_assem(static_cast<Neutral_assem*>(model->neut_assem));
                model->neut_assem = nullptr;
                free_g_model(model);
            }
            for (int32_t type : {kPrt, kAsm, NEUT_ASSEM_TYPE}) {
                const int32_t list = name_list_of_model_type(type);
                for (int32_t i = 0; i < name_list_count(list); ++i)
                    if (get_name_list_item(list, i)->name[0] != 0)
                        remove_name_list_static(list, i, 0);
            }
        });
    }

    static std::string narrow(const char16_t* text) {
        std::string out;
        for (; text && *text; ++text)
            out += static_cast<char>(*text);
        return out;
    }

    sld_part* make(int32_t type, const char* name) {
        EXPECT_EQ(create_object(type, name), 1);
        sld_part* model = type == kAsm ? get_cur_solid_part() : get_cur_part();
        EXPECT_NE(model, nullptr);
        if (model)
            made.push_back(model);
        return model;
    }

    component_record* add(sld_part* assembly, sld_part* component, const double origin[3],
                          const double x[3] = nullptr, const double y[3] = nullptr) {
        component_record* member = nullptr;
        double* placement = nullptr;
        EXPECT_EQ(add_intf_assem_component(assembly, component, 0, &member, &placement), K_OK);
        EXPECT_NE(member, nullptr);
        if (member == nullptr)
            return nullptr;
        EXPECT_EQ(placement, &member->vectors[0][0]);
        for (int j = 0; j < 3; ++j) {
            member->vectors[3][j] = origin[j];
            if (x)
                member->vectors[0][j] = x[j];
            if (y)
                member->vectors[1][j] = y[j];
        }
        if (x && y) { // z = x cross y
            member->vectors[2][0] = x[1] * y[2] - x[2] * y[1];
            member->vectors[2][1] = x[2] * y[0] - x[0] * y[2];
            member->vectors[2][2] = x[0] * y[1] - x[1] * y[0];
        }
        return member;
    }
};

// ---- Default names ----------------------------------------------------------------------------

TEST_F(ModelObjects, DefaultNamesNumberPastTheLargestOfTheirPattern) {
    make(kPrt, "prt0001");
    make(kPrt, "PRT0007");
    make(kPrt, "PRTX");    // no number: not counted
    make(kPrt, "BRACKET"); // another pattern
    make(kAsm, "ASM0041");
    char16_t name[MODEL_DEF_NAME_LEN] = u"junk";
    EXPECT_EQ(get_def_name(name, kPrt), K_OK);
    EXPECT_EQ(w(name), u"PRT0008");
    EXPECT_EQ(get_def_name(name, kAsm), K_OK);
    EXPECT_EQ(w(name), u"ASM0042");
    // Another type has no default name.
    EXPECT_EQ(get_def_name(name, MODEL_TYPE_GMODEL), K_NONE_FOUND);
    EXPECT_EQ(get_def_name(name, 3), K_NONE_FOUND);
    EXPECT_EQ(w(name), u"");
}

TEST_F(ModelObjects, DefaultNameOfAnEmptyListIsTheFirst) {
    char16_t name[MODEL_DEF_NAME_LEN] = {};
    EXPECT_EQ(get_def_name(name, kAsm), K_OK);
    EXPECT_EQ(w(name), u"ASM0001");
    EXPECT_EQ(get_def_name(name, kPrt), K_OK);
    EXPECT_EQ(w(name), u"PRT0001");
}

TEST_F(ModelObjects, MenuTextsOfModelTypes) {
    const struct {
        int32_t type;
        const char16_t* text;
    } rows[] = {{1, u"ASSEMBLY"}, {2, u"PART"}, {629, u"GMODEL"}, {3, u""},
                {0, u""},         {-1, u""},    {634, u""}};
    for (const auto& row : rows)
        EXPECT_EQ(w(talmenu_type_string(row.type)), w(row.text)) << row.type;
}

// ---- Model objects ----------------------------------------------------------------------------

TEST_F(ModelObjects, ANewPartIsCurrentAndNamedInUpperCase) {
    sld_part* part = make(kPrt, "Bracket");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(get_cur_part(), part);
    EXPECT_EQ(part->type, kPrt);
    const int32_t list = name_list_of_model_type(kPrt);
    EXPECT_EQ(part->id, get_name_list_id(list, u"BRACKET"));
    EXPECT_EQ(w(get_model_name(part)), u"BRACKET");
    EXPECT_EQ(part->neut_assem, nullptr);
    // The (id, type) pair of the model answers its name too.
    const int32_t key[2] = {part->id, kPrt};
    EXPECT_EQ(w(get_model_user_name(key)), u"BRACKET");
    const int32_t no_list[2] = {0, 3};
    EXPECT_EQ(get_model_user_name(no_list), nullptr);
    EXPECT_EQ(get_model_user_name(nullptr), nullptr);
    EXPECT_EQ(w(get_model_name(nullptr)), u"");
    // No name: nothing made, the current part stays.
    EXPECT_EQ(create_object(kPrt, nullptr), 0);
    EXPECT_EQ(get_cur_part(), part);
}

TEST_F(ModelObjects, ANewAssemblyIsTheCurrentSolidAndNoPartIsCurrent) {
    sld_part* part = make(kPrt, "P");
    ASSERT_EQ(get_cur_part(), part);
    sld_part* assembly = make(kAsm, "top");
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(get_cur_solid_part(), assembly);
    EXPECT_EQ(assembly->type, kAsm);
    EXPECT_EQ(assembly->id, get_name_list_id(name_list_of_model_type(kAsm), u"TOP"));
    // Its neutral-assembly record is registered under its name with type 634.
    const int32_t shadow = name_list_of_model_type(NEUT_ASSEM_TYPE);
    const int32_t id = get_name_list_id(shadow, u"TOP");
    ASSERT_GE(id, 0);
    ASSERT_NE(assembly->neut_assem, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(get_name_list_item_model(shadow, id)), assembly->neut_assem);
}

TEST_F(ModelObjects, NamesAreCutToEightyCharactersBeforeTheListsSeeThem) {
    // The lists take 31 characters: a longer name gives the model no id, whatever its length.
    const std::string long_name(100, 'a');
    int answer = 0;
    qb_test::stderr_of([&] { answer = create_object(kPrt, long_name.c_str()); });
    EXPECT_EQ(answer, 1);
    sld_part* part = get_cur_part();
    ASSERT_NE(part, nullptr);
    made.push_back(part);
    EXPECT_EQ(part->id, -1);
}

TEST_F(ModelObjects, RenamingAnExistingAssemblyRegistersItsRecord) {
    sld_part* assembly = alloc_part_model();
    assembly->type = kAsm;
    made.push_back(assembly);
    set_cur_part(assembly);
    EXPECT_EQ(set_model_object_name(assembly, "frame"), 1);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(get_cur_solid_part(), assembly);
    EXPECT_EQ(w(get_model_name(assembly)), u"FRAME");
    const int32_t shadow = name_list_of_model_type(NEUT_ASSEM_TYPE);
    EXPECT_GE(get_name_list_id(shadow, u"FRAME"), 0);
    EXPECT_EQ(set_model_object_name(nullptr, "x"), 1);
}

// An assembly A with a part P1 and a sub-assembly B, which holds a part P2.
struct ModelTree : ModelObjects {
    sld_part* a = nullptr;
    sld_part* b = nullptr;
    sld_part* p1 = nullptr;
    sld_part* p2 = nullptr;
    component_record* a1 = nullptr;
    component_record* a2 = nullptr;
    component_record* b1 = nullptr;

    void SetUp() override {
        ModelObjects::SetUp();
        p1 = make(kPrt, "P1");
        p2 = make(kPrt, "P2");
        b = make(kAsm, "B");
        a = make(kAsm, "A");
        const double o1[3] = {1, 0, 0};
        const double o2[3] = {0, 2, 0};
        const double rx[3] = {0, 1, 0}; // B turned a quarter about z
        const double ry[3] = {-1, 0, 0};
        const double o3[3] = {3, 0, 0};
        a1 = add(a, p1, o1);
        a2 = add(a, b, o2, rx, ry);
        b1 = add(b, p2, o3);
    }
};

struct visit_entry {
    sld_part* model;
    std::vector<int32_t> path;
    std::array<double, 3> origin;
    std::array<double, 3> x_axis;
};

struct visit_log {
    std::vector<visit_entry> pre;
    std::vector<sld_part*> post;
    sld_part* stop_at = nullptr;
};

std::vector<int32_t> path_of(int32_t** path) {
    std::vector<int32_t> out;
    if (path)
        for (int32_t i = 0; i < xar_count(path); ++i)
            out.push_back((*path)[i]);
    return out;
}

int log_pre(sld_part* model, sld_part*, int32_t** path, hk_xform_row* t, void* data, sld_part*,
            component_record*) {
    auto* log = static_cast<visit_log*>(data);
    visit_entry e{model, path_of(path), {}, {}};
    if (t)
        e = {model, path_of(path), {t[3][0], t[3][1], t[3][2]}, {t[0][0], t[1][0], t[2][0]}};
    log->pre.push_back(e);
    return model != nullptr && model == log->stop_at ? 1 : 0;
}

int log_post(sld_part* model, sld_part*, int32_t**, hk_xform_row*, void* data, sld_part*,
             component_record*) {
    static_cast<visit_log*>(data)->post.push_back(model);
    return 0;
}

void expect_near3(const std::array<double, 3>& got, double x, double y, double z) {
    EXPECT_NEAR(got[0], x, 1e-12);
    EXPECT_NEAR(got[1], y, 1e-12);
    EXPECT_NEAR(got[2], z, 1e-12);
}

TEST_F(ModelTree, TheWalkVisitsEveryMemberWithItsPathAndComposedPlacement) {
    ASSERT_NE(a1, nullptr);
    visit_log log;
    int32_t* path = nullptr;
    double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(traverse_all_intf_assembly(a, nullptr, log_pre, log_post, nullptr, &path, identity,
                                         &log, 0, 0),
              0);
    ASSERT_EQ(log.pre.size(), 4u);
    EXPECT_EQ(log.pre[0].model, a);
    EXPECT_TRUE(log.pre[0].path.empty());
    EXPECT_EQ(log.pre[1].model, p1);
    EXPECT_EQ(log.pre[1].path, (std::vector<int32_t>{1}));
    expect_near3(log.pre[1].origin, 1, 0, 0);
    EXPECT_EQ(log.pre[2].model, b);
    EXPECT_EQ(log.pre[2].path, (std::vector<int32_t>{2}));
    expect_near3(log.pre[2].origin, 0, 2, 0);
    expect_near3(log.pre[2].x_axis, 0, 1, 0);
    // P2 at (3, 0, 0) in B: turned a quarter about z and moved by (0, 2, 0) gives (0, 5, 0).
    EXPECT_EQ(log.pre[3].model, p2);
    EXPECT_EQ(log.pre[3].path, (std::vector<int32_t>{2, 1}));
    expect_near3(log.pre[3].origin, 0, 5, 0);
    expect_near3(log.pre[3].x_axis, 0, 1, 0);
    // Post-visits come children first; the path is back to empty.
    EXPECT_EQ(log.post, (std::vector<sld_part*>{p1, p2, b, a}));
    EXPECT_EQ(xar_count(&path), 0);
    xar_free(&path);
}

TEST_F(ModelTree, APreVisitThatStopsEndsTheWholeWalk) {
    visit_log log;
    log.stop_at = b;
    int32_t* path = nullptr;
    EXPECT_EQ(traverse_all_intf_assembly(a, nullptr, log_pre, log_post, nullptr, &path, nullptr,
                                         &log, 0, 0),
              1);
    ASSERT_EQ(log.pre.size(), 3u); // A, P1, B; nothing below B
    EXPECT_EQ(log.post, (std::vector<sld_part*>{p1}));
    EXPECT_EQ(xar_count(&path), 0);
    xar_free(&path);
    // Nothing to visit.
    EXPECT_EQ(traverse_all_intf_assembly(nullptr, nullptr, log_pre, log_post, nullptr, nullptr,
                                         nullptr, &log, 0, 0),
              0);
}

int refuse_all(sld_part*, sld_part*, int32_t**, hk_xform_row*, void*, sld_part*,
               component_record*) {
    return 0;
}

TEST_F(ModelTree, AChildFilterThatRefusesKeepsTheWalkAtTheTop) {
    visit_log log;
    EXPECT_EQ(traverse_all_intf_assembly(a, nullptr, log_pre, log_post, refuse_all, nullptr,
                                         nullptr, &log, 0, 0),
              0);
    ASSERT_EQ(log.pre.size(), 1u);
    EXPECT_EQ(log.post, (std::vector<sld_part*>{a}));
}

TEST_F(ModelTree, AChildVisitorChoosesTheMembersDescendedInto) {
    visit_log log;
    // Only P1's member answers non-zero: B is never entered.
    auto only_parts = [](sld_part* child, sld_part*, int32_t**, hk_xform_row*, void*, sld_part*,
                         component_record*) { return child && child->type == kPrt ? 1 : 0; };
    EXPECT_EQ(visit_model_tree(a, nullptr, log_pre, nullptr, only_parts, nullptr, nullptr, nullptr,
                               &log, a, nullptr),
              0);
    ASSERT_EQ(log.pre.size(), 2u);
    EXPECT_EQ(log.pre[1].model, p1);
}

TEST_F(ModelTree, ModelsAreFoundAtAnyDepth) {
    const struct {
        sld_part* model;
        sld_part* assembly;
        int found;
    } rows[] = {{p1, a, 1}, {p2, a, 1}, {b, a, 1},  {a, a, 1},       {p2, b, 1},
                {p1, b, 0}, {a, b, 0},  {a, p1, 0}, {nullptr, a, 0}, {p1, nullptr, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(model_in_assem(row.model, row.assembly), row.found)
            << a8(get_model_name(row.model)) << " in " << a8(get_model_name(row.assembly));
}

TEST_F(ModelTree, ATreeThatContainsItselfEnds) {
    // B also holds A: A -> B -> A would never end.
    const double o[3] = {0, 0, 0};
    add(b, a, o);
    visit_log log;
    EXPECT_EQ(traverse_all_intf_assembly(a, nullptr, log_pre, nullptr, nullptr, nullptr, nullptr,
                                         &log, 0, 0),
              0);
    EXPECT_EQ(log.pre.size(), 4u);
    EXPECT_EQ(model_in_assem(p2, a), 1);
    sld_part* other = make(kPrt, "Q");
    EXPECT_EQ(model_in_assem(other, a), 0);
}

TEST_F(ModelTree, PlacementsOfMembers) {
    double m[4][3] = {};
    EXPECT_EQ(get_comp_local_sys_low(a, nullptr, 0, a2, m), 1);
    // The axes are the columns of rows 0 to 2, the origin row 3.
    EXPECT_DOUBLE_EQ(m[0][0], 0.0);
    EXPECT_DOUBLE_EQ(m[1][0], 1.0);
    EXPECT_DOUBLE_EQ(m[0][1], -1.0);
    EXPECT_DOUBLE_EQ(m[2][2], 1.0);
    EXPECT_DOUBLE_EQ(m[3][1], 2.0);
    // No member: the identity, 0; no matrix: whether a member is given.
    EXPECT_EQ(get_comp_local_sys_low(a, nullptr, 0, nullptr, m), 0);
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], identity[i][j]);
    EXPECT_EQ(get_comp_local_sys_low(a, nullptr, 0, a1, nullptr), 1);
    EXPECT_EQ(get_comp_local_sys_low(a, nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(ModelTree, MembersAreNumberedAndNamedAfterTheirModels) {
    EXPECT_EQ(a1->memb_id, 1);
    EXPECT_EQ(a2->memb_id, 2);
    EXPECT_EQ(b1->memb_id, 1);
    EXPECT_EQ(a2->model_type, kAsm);
    EXPECT_EQ(w(a2->model_name), u"B");
    EXPECT_EQ(w(get_model_disp_name(a2)), u"B");
    // Only an assembly with its record takes members.
    component_record* member = reinterpret_cast<component_record*>(1);
    EXPECT_EQ(add_intf_assem_component(p1, p2, 0, &member, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(member, nullptr);
    EXPECT_EQ(add_intf_assem_component(nullptr, p2, 0, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(add_intf_assem_component(a, nullptr, 0, nullptr, nullptr), K_INVALID_INPUT);
}

TEST_F(ModelTree, DeletingAnAssemblyTakesItsTreeOutOfTheSession) {
    sld_part* other = make(kPrt, "KEEP");
    EXPECT_EQ(delete_object(kAsm, "a"), 0);
    for (const char16_t* name : {u"A", u"B"}) {
        EXPECT_EQ(find_session_model(kAsm, name), nullptr) << a8(name);
        EXPECT_LT(get_name_list_id(name_list_of_model_type(NEUT_ASSEM_TYPE), name), 0) << a8(name);
    }
    EXPECT_EQ(find_session_model(kPrt, u"P1"), nullptr);
    EXPECT_EQ(find_session_model(kPrt, u"P2"), nullptr);
    EXPECT_EQ(find_session_model(kPrt, u"KEEP"), other);
    // The records lost their members.
    EXPECT_EQ(xar_count(&static_cast<Neutral_assem*>(a->neut_assem)->members), 0);
    EXPECT_EQ(xar_count(&static_cast<Neutral_assem*>(b->neut_assem)->members), 0);
    // A part goes by its own name alone; an unknown name changes nothing.
    EXPECT_EQ(delete_object(kPrt, "keep"), 0);
    EXPECT_EQ(find_session_model(kPrt, u"KEEP"), nullptr);
    EXPECT_EQ(delete_object(kPrt, "nothing"), 0);
    EXPECT_EQ(delete_object(kPrt, nullptr), 0);
}

// ---- Member scaling ---------------------------------------------------------------------------

TEST_F(ModelTree, ScalingAMemberKeepsUnitAxesAndScalesItsOrigin) {
    for (int j = 0; j < 3; ++j) {
        a1->vectors[0][j] = j == 0 ? 2.0 : 0.0;
        a1->vectors[1][j] = j == 1 ? 3.0 : 0.0;
        a1->vectors[2][j] = j == 2 ? 4.0 : 0.0;
        a1->vectors[3][j] = j + 1.0;
    }
    // Models without units: ratio 1. With the flag the origin takes the factor.
    EXPECT_EQ(apply_memb_scale_low(a, a1, 1, 10.0), K_OK);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(a1->vectors[i][j], i == j ? 1.0 : 0.0);
    expect_near3({a1->vectors[3][0], a1->vectors[3][1], a1->vectors[3][2]}, 10, 20, 30);
    EXPECT_EQ(apply_memb_scale_low(a, a1, 0, 10.0), K_OK);
    expect_near3({a1->vectors[3][0], a1->vectors[3][1], a1->vectors[3][2]}, 10, 20, 30);
    EXPECT_EQ(apply_memb_scale_low(nullptr, a1, 0, 1.0), K_INVALID_INPUT);
    EXPECT_EQ(apply_memb_scale_low(a, nullptr, 0, 1.0), K_INVALID_INPUT);
}

TEST_F(ModelTree, AMemberInMillimetresIsScaledIntoAnAssemblyInInches) {
    // P1 in millimetres, A in inches.
    unit_rec mm{};
    build_unit_rec(&mm, 11);
    set_model_unit_ptr(p1, &mm);
    unit_rec inch{};
    build_unit_rec(&inch, 1);
    set_model_unit_ptr(a, &inch);
    a1->vectors[3][0] = 25.4;
    a1->vectors[3][1] = 0.0;
    a1->vectors[3][2] = -50.8;
    EXPECT_EQ(apply_memb_scale_low(a, a1, 0, 1.0), K_OK);
    expect_near3({a1->vectors[3][0], a1->vectors[3][1], a1->vectors[3][2]}, 1, 0, -2);
    EXPECT_NEAR(a1->vectors[0][0], 1.0, 1e-15);
}

// ---- Import-feature steps ---------------------------------------------------------------------

struct ImportSteps : ModelObjects {
    sld_part* part = nullptr;
    td_feature_record* feature = nullptr;

    void SetUp() override {
        ModelObjects::SetUp();
        part = make(kPrt, "IMPORTED");
        feature = create_default_feat(part);
        ASSERT_NE(feature, nullptr);
        ASSERT_NE(feature->feat_type_ptr, nullptr);
    }
};

TEST_F(ImportSteps, TheFeatureTypeIsStoredAndACsysFeatureFound) {
    EXPECT_EQ(model_has_active_csys(part), 0);
    feature->feat_type_ptr->type = 4711;
    EXPECT_EQ(set_feature_type(feature, INTF_FORM_CSYS), 4711);
    EXPECT_EQ(model_has_active_csys(part), 1);
    EXPECT_EQ(set_feature_type(feature, 926), INTF_FORM_CSYS);
    EXPECT_EQ(feature->feat_type_ptr->type, 926);
    EXPECT_EQ(model_has_active_csys(part), 0);
    EXPECT_EQ(model_has_active_csys(nullptr), 0);
    td_feature_record bare{};
    EXPECT_EQ(set_feature_type(&bare, 5), -1);
    EXPECT_EQ(set_feature_type(nullptr, 5), -1);
}

TEST_F(ImportSteps, PlacementInstructionsAreAppendedWithTheirEmptyReferences) {
    place_rec* placement = alloc_place_rec();
    place_instr* first = nullptr;
    place_instr* second = nullptr;
    EXPECT_EQ(allplins(placement, &first), 0);
    EXPECT_EQ(allplins(placement, &second), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(xar_count(&placement->place_instruction_ptrs), 2);
    EXPECT_EQ(placement->place_instruction_ptrs[0], first);
    EXPECT_EQ(placement->place_instruction_ptrs[1], second);
    EXPECT_EQ(first->type, -1);
    EXPECT_EQ(first->dim_id, -1);
    EXPECT_EQ(first->geometry1_id, -1);
    EXPECT_EQ(first->geometry2_id, -1);
    EXPECT_EQ(first->ref_id, -1);
    EXPECT_EQ(first->offset, 0.0);
    EXPECT_EQ(first->memb_num1, 0);
    EXPECT_EQ(first->attr[0], 0);
    place_instr* none = first;
    EXPECT_EQ(allplins(nullptr, &none), K_INVALID_INPUT);
    EXPECT_EQ(none, nullptr);
    free_place_rec(placement);
}

// Surfaces with only their outline: what the list outlines read.
struct boxed_surfaces {
    std::vector<geom_record*> records;
    geom_record* make(double lx, double ly, double lz, double ux, double uy, double uz,
                      geom_record* next = nullptr) {
        auto* g = static_cast<geom_record*>(getmem(sizeof(geom_record)));
        const double box[2][3] = {{lx, ly, lz}, {ux, uy, uz}};
        memcpy(g->outline, box, sizeof box);
        g->next_geom_ptr = next;
        records.push_back(g);
        return g;
    }
    ~boxed_surfaces() {
        for (geom_record* g : records)
            rlsmem(g);
    }
};

TEST_F(ImportSteps, TheOutlineIsTheUnionOfGeometryActiveQuiltsAndTheBox) {
    boxed_surfaces s;
    geom_record* list = s.make(0, 0, 0, 1, 1, 1, s.make(-1, 0, 0, 0, 0.5, 0.5));
    quilt_record active{};
    active.used_by_feat_id = -1;
    active.first_geom_ptr = s.make(0, 0, 0, 0.5, 4, 0.5);
    quilt_record used{};
    used.used_by_feat_id = 7; // consumed by a feature: left out
    used.first_geom_ptr = s.make(-100, -100, -100, 100, 100, 100);
    active.next_quilt_ptr = &used;
    part->frst_geom_ptr = list;
    part->first_quilt_ptr = &active;

    double outline[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, nullptr, nullptr, outline), 0);
    const double expected[6] = {-1, 0, 0, 1, 4, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(outline[k], expected[k]) << k;
    // A box long enough widens it; one too small does not.
    const double big[6] = {0, 0, 0, 0, 0, 9};
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, nullptr, big, outline), 0);
    EXPECT_DOUBLE_EQ(outline[5], 9.0);
    const double tiny[6] = {0, 0, 5, 0, 0, 5 + 1e-10};
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, nullptr, tiny, outline), 0);
    EXPECT_DOUBLE_EQ(outline[5], 1.0);
    // Starting from the consumed quilt: no active quilt is left, so no y of 4.
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, &used, nullptr, outline), 0);
    EXPECT_DOUBLE_EQ(outline[4], 1.0);

    // The outline recomputed becomes the part's, and its diagonal the accuracy size.
    EXPECT_EQ(reset_part_outline(part), 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ((&part->outline[0][0])[k], expected[k]) << k;
    EXPECT_NEAR(get_accuracy_size(), sqrt(4.0 + 16.0 + 1.0), 1e-12);
    EXPECT_NEAR(part->max_part_size, sqrt(21.0), 1e-12);

    double copy[6] = {};
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}};
    EXPECT_EQ(get_model_outline(part, copy, shift), 0);
    EXPECT_DOUBLE_EQ(copy[0], 9.0);
    EXPECT_DOUBLE_EQ(copy[3], 11.0);
    EXPECT_DOUBLE_EQ(copy[4], 4.0);
    part->frst_geom_ptr = nullptr;
    part->first_quilt_ptr = nullptr;
}

// A line entity from a to b as a feature's section entities.
void give_line(td_feature_record* f, std::array<double, 3> a, std::array<double, 3> b) {
    sec_entity* ent = nullptr;
    ASSERT_EQ(alloc_entity(2, &ent), K_OK);
    auto* line = reinterpret_cast<sec_line*>(ent);
    for (int j = 0; j < 3; ++j) {
        line->end1[j] = a[j];
        line->end2[j] = b[j];
    }
    f->entity_ptr = reinterpret_cast<sec_entity_ptr*>(ent);
}

TEST_F(ImportSteps, SectionEntitiesWidenTheOutlineUpToTheGivenFeature) {
    give_line(feature, {0, 0, 0}, {2, 3, 4});
    td_feature_record* excluded = create_default_feat(part);
    ASSERT_NE(excluded, nullptr);
    set_feature_type(excluded, 926);
    give_line(excluded, {-5, -5, -5}, {0, 0, 0});
    td_feature_record* later = create_default_feat(part);
    ASSERT_NE(later, nullptr);
    give_line(later, {0, 0, 0}, {10, 0, 0});
    double outline[6] = {};
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, nullptr, nullptr, outline), 0);
    const double all[6] = {0, 0, 0, 10, 3, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(outline[k], all[k], 1e-9) << k;
    // Up to the first feature only.
    EXPECT_EQ(compute_intf_feat_outline(part, feature, nullptr, nullptr, outline), 0);
    const double first[6] = {0, 0, 0, 2, 3, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(outline[k], first[k], 1e-9) << k;
}

TEST_F(ImportSteps, OutlinesOfNothingAndOfForeignModels) {
    double outline[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(compute_intf_feat_outline(part, nullptr, nullptr, nullptr, outline), 0);
    for (double v : outline)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(compute_intf_feat_outline(nullptr, nullptr, nullptr, nullptr, outline),
              K_INVALID_INPUT);
    double box[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(create_empty_part_outline(part, box), 0);
    for (double v : box)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(create_empty_part_outline(part, nullptr), 0);
    EXPECT_EQ(get_model_outline(nullptr, box, nullptr), K_NOT_FOUND);
    sld_part third{};
    third.type = MODEL_TYPE_GMODEL;
    EXPECT_EQ(get_model_outline(&third, box, nullptr), K_NOT_FOUND);
    EXPECT_EQ(reset_part_outline(&third), K_INVALID_INPUT);
    // Every step does nothing for the third kind of model.
    EXPECT_EQ(compute_intf_feat_outline(&third, nullptr, nullptr, nullptr, outline),
              K_INVALID_INPUT);
    EXPECT_EQ(model_has_active_csys(&third), 0);
    sec_entity* csys = nullptr;
    EXPECT_EQ(csys_for_intf_feat(&third, &csys, nullptr), K_NONE_FOUND);
    EXPECT_EQ(csys, nullptr);
    EXPECT_EQ(get_intf_feattop(&third, feature, 0), nullptr);
    component_record member{};
    member.vectors[3][0] = 5.0;
    EXPECT_EQ(apply_memb_scale_low(&third, &member, 1, 2.0), K_INVALID_INPUT);
    EXPECT_EQ(member.vectors[3][0], 5.0);
    EXPECT_EQ(reset_part_outline(nullptr), K_INVALID_INPUT);
}

std::u16string csys_name(sld_part* part, const sec_entity* csys) {
    char16_t name[64] = {};
    get_item_name(part, csys->id, INTF_CSYS_ITEM_TYPE, name);
    return name;
}

TEST_F(ImportSteps, AnImportCoordinateSystemIsANamedCsysFeatureAtTheEnd) {
    td_feature_record* current = get_cur_feat();
    sec_entity* entity = nullptr;
    ASSERT_EQ(csys_for_intf_feat(part, &entity, nullptr), 0);
    ASSERT_NE(entity, nullptr);
    td_feature_record* csys_feat = part->last_feat_ptr;
    ASSERT_NE(csys_feat, feature);
    EXPECT_EQ(feat_form_type(csys_feat), INTF_FORM_CSYS);
    EXPECT_EQ(model_has_active_csys(part), 1);
    EXPECT_EQ(reinterpret_cast<sec_entity*>(csys_feat->entity_ptr), entity);
    EXPECT_EQ(entity->type & 0xff, INTF_CSYS_ENTITY_TYPE);
    const auto* csys = reinterpret_cast<const sec_coord_sys*>(entity);
    EXPECT_EQ(csys->feat_id, csys_feat->id);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(csys->local_sys[i][j], i == j ? 1.0 : 0.0);
    EXPECT_EQ(dbkey_get(part, entity->id), entity);
    // Without import data it is named after the model; the current feature is as before.
    EXPECT_EQ(csys_name(part, entity), u"IMPORTED");
    EXPECT_EQ(get_cur_feat(), current);
}

TEST_F(ImportSteps, TheImportDataNamesTheCoordinateSystemAfterItsFile) {
    auto* data = static_cast<intf_data*>(getmem(sizeof(intf_data)));
    const char16_t file[] = u"/tmp/in\\bracket_v2.igs";
    memcpy(data->filename, file, sizeof file);
    sec_entity* entity = nullptr;
    ASSERT_EQ(csys_for_intf_feat(part, &entity, data), 0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(csys_name(part, entity), u"BRACKET_V2");
    // The default coordinate system takes no import data: the model's name.
    sec_entity* other = nullptr;
    ASSERT_EQ(add_intf_default_csys(part, data, &other), 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, entity);
    EXPECT_NE(csys_name(part, other), u"BRACKET_V2");
    EXPECT_EQ(csys_name(part, other).substr(0, 8), u"IMPORTED");
    rlsmem(data);
    sec_entity* none = reinterpret_cast<sec_entity*>(1);
    EXPECT_EQ(csys_for_intf_feat(nullptr, &none, nullptr), K_NONE_FOUND);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ImportSteps, AFeatureWithoutImportGeometryJoinsTheFeatureList) {
    td_feature_record* other = nullptr;
    ASSERT_EQ(init_tal_feat(part, &other, 0, -1, FEAT_NEW_ID, 1), K_OK);
    EXPECT_EQ(get_intf_feattop(part, other, 0), nullptr);
    EXPECT_EQ(part->last_feat_ptr, other);
    EXPECT_EQ(get_intf_feattop(nullptr, other, 0), nullptr);
}

} // namespace
