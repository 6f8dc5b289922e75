// The library's own item names and user parameters of a model, and the hooks that fall back on
// them.
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <qb/text.h>
#include <qb/xar.h>
#include <store/feat_list.h>

#include <string.h>
#include <string>
#include <vector>

#include "neutral_test_support.h"

namespace {

using NeutralNames = NeutralModel;
using NeutralParams = NeutralModel;

std::u16string text_of(const char16_t* t) {
    return t ? std::u16string(t) : std::u16string(u"<null>");
}

std::string narrow(const char16_t* t) {
    char buffer[128];
    return wstostr(t, buffer, sizeof buffer);
}

// An interface parameter value: its type, then a number.
struct param_value {
    unsigned char bytes[NEUT_PARAM_VALUE_SIZE];
};
param_value value_of(int32_t type, double number) {
    param_value v{};
    memcpy(v.bytes, &type, sizeof type);
    memcpy(v.bytes + 8, &number, sizeof number);
    return v;
}
double number_in(const param_value& v) {
    double d;
    memcpy(&d, v.bytes + 8, sizeof d);
    return d;
}

// Names the visitor saw, and the name it stops at.
struct visit_log {
    std::vector<std::u16string> names;
    std::u16string stop_at;
};
int log_visitor(sld_part*, int32_t, const char16_t* name, void*, void*, void* user) {
    auto* log = static_cast<visit_log*>(user);
    log->names.push_back(name);
    return log->stop_at == name ? 1 : 0;
}
// Lets through the parameters whose value number is positive.
int positive_filter(sld_part*, int32_t, const char16_t*, void* value, void*, void*) {
    double d;
    memcpy(&d, static_cast<unsigned char*>(value) + 8, sizeof d);
    return d > 0 ? 1 : 0;
}

} // namespace

TEST_F(NeutralNames, NamesAreStoredUpperCasedCutAndSortedByTypeThenObject) {
    sld_part* model = make_model();
    EXPECT_EQ(add_item_name(model, 7, 66, u"pnt_b"), 0);
    EXPECT_EQ(add_item_name(model, 3, 66, u"pnt_a"), 0);   // before object 7
    EXPECT_EQ(add_item_name(model, 9, 5, u"dtm1"), 0);     // type 5 before type 66
    EXPECT_EQ(add_item_name(model, 3, 66, u"another"), 1); // the key is there: not added
    EXPECT_EQ(add_item_name(model, 4, 66, u"  "), -1);     // blank
    const char16_t* long_name = u"a_name_that_is_far_longer_than_thirty_one";
    EXPECT_EQ(add_item_name(model, 8, 66, long_name), 3);
    neut_item_name** names = get_model_neutral_part(model, 0)->item_names;
    ASSERT_EQ(xar_count(&names), 4);
    struct {
        int32_t type, object;
        const char16_t* text;
    } want[] = {{5, 9, u"DTM1"},
                {66, 3, u"PNT_A"},
                {66, 7, u"PNT_B"},
                {66, 8, u"A_NAME_THAT_IS_FAR_LONGER_THAN_"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(names[i]->obj_type, want[i].type) << i;
        EXPECT_EQ(names[i]->obj_id, want[i].object) << i;
        EXPECT_EQ(text_of(names[i]->name), text_of(want[i].text)) << i;
    }
    int found = 0;
    EXPECT_EQ(find_item_name_position(names, 7, 66, &found), 2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(find_item_name_position(names, 5, 66, &found), 2); // insertion position
    EXPECT_EQ(found, 0);
    // An explicit position inserts there, even for a key that is present.
    EXPECT_EQ(insert_item_name(model, 7, 66, u"second", 3), 3);
    EXPECT_EQ(collect_item_names(model, 7, 66, nullptr, nullptr), 2);
}

TEST_F(NeutralNames, ReadingFindingAndRemoving) {
    sld_part* model = make_model();
    char16_t out[NEUT_ITEM_NAME_UNITS] = u"junk";
    EXPECT_EQ(get_item_name_text(model, 1, 66, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(model->neut_part, nullptr); // reading makes nothing
    add_item_name(model, 1, 66, u"Top");
    add_item_name(model, 2, 21, u"axis");
    EXPECT_EQ(get_item_name_text(model, 1, 66, out), 1);
    EXPECT_EQ(text_of(out), u"TOP");
    EXPECT_EQ(text_of(first_item_name(model, 2, 21)), u"AXIS");
    EXPECT_EQ(first_item_name(model, 2, 66), nullptr);

    // Search by name (compared upper-cased), by type or by object alone.
    EXPECT_EQ(collect_item_names(model, -1, -1, u"top", nullptr), 1);
    EXPECT_EQ(collect_item_names(model, -1, 21, nullptr, nullptr), 1);
    EXPECT_EQ(collect_item_names(model, 1, -1, nullptr, nullptr), 1);
    neut_item_name** hits = nullptr;
    EXPECT_EQ(collect_item_names(model, -1, -1, nullptr, &hits), 2);
    EXPECT_EQ(xar_count(&hits), 2);
    xar_free(&hits);

    int32_t type = -1, object = 0;
    EXPECT_EQ(find_named_item(model, u"axis", &type, &object), 1);
    EXPECT_EQ(type, 21);
    EXPECT_EQ(object, 2);
    type = 66;
    EXPECT_EQ(find_named_item(model, u"axis", &type, &object), 0); // not of that type
    EXPECT_EQ(type, -1);
    EXPECT_EQ(object, -1);

    EXPECT_EQ(find_item_name(get_model_neutral_part(model, 0)->item_names, 1, 66, u"TOP"), 1);
    EXPECT_EQ(remove_item_name(model, 1, 66, u"NOPE"), -1);
    EXPECT_EQ(remove_item_name(model, 1, 66, u"TOP"), 1); // one entry left
    EXPECT_EQ(get_item_name_text(model, 1, 66, out), 0);
}

TEST_F(NeutralNames, ChangingANameRefusesTakenAndSameNames) {
    sld_part* model = make_model();
    add_item_name(model, 1, 66, u"PNT0");
    add_item_name(model, 2, 66, u"PNT1");
    char16_t out[NEUT_ITEM_NAME_UNITS];
    struct {
        int32_t object;
        const char16_t* name;
        int want;
        const char16_t* after; // the object's name afterwards
    } cases[] = {
        {1, u"PNT1", 0, u"PNT0"},                             // another object carries it
        {1, u"PNT0", 0, u"PNT0"},                             // its own name
        {1, u"Corner", 1, u"Corner"},                         // renamed as given, not upper-cased
        {3, u"edge", 1, u"EDGE"},                             // no name yet: added, upper-cased
        {2, u"x_name_of_thirty_two_characters_", 0, u"PNT1"}, // too long for a rename
    };
    for (const auto& c : cases) {
        EXPECT_EQ(change_item_name(model, c.object, 66, c.name), c.want) << narrow(c.name);
        get_item_name_text(model, c.object, 66, out);
        EXPECT_EQ(text_of(out), text_of(c.after)) << narrow(c.name);
    }
    EXPECT_EQ(change_item_name(nullptr, 1, 66, u"A"), 0);
    EXPECT_EQ(change_item_name(model, 1, 66, nullptr), 0);
    EXPECT_EQ(rename_item_name(model, 3, 66, u"EDGE", u" "), -1);
    EXPECT_EQ(rename_item_name(model, 3, 66, u"EDGE", u"EDGE2"), 2); // the entry's index
}

TEST_F(NeutralNames, DefaultNamesAndMovedNames) {
    sld_part* model = make_model();
    EXPECT_EQ(add_default_item_name(nullptr, 1, 66, u"A"), NEUT_REFUSED);
    EXPECT_EQ(add_default_item_name(model, 1, 66, nullptr), NEUT_REFUSED);
    EXPECT_EQ(add_default_item_name(model, 1, 66, u"hole"), 0);
    char16_t out[NEUT_ITEM_NAME_UNITS];
    get_item_name_text(model, 1, 66, out);
    EXPECT_EQ(text_of(out), u"HOLE");
    // A name another object of the type carries, or a blank one, asks for the type's default
    // name, which the datum naming of the store is to give: until then the object stays unnamed.
    EXPECT_EQ(add_default_item_name(model, 2, 66, u"HOLE"), 0);
    EXPECT_EQ(add_default_item_name(model, 3, 66, u""), 0);
    EXPECT_EQ(get_item_name_text(model, 2, 66, out), 0);
    EXPECT_EQ(get_item_name_text(model, 3, 66, out), 0);

    // Moving a name and the parameters to another object.
    const param_value v = value_of(50, 2.5);
    ASSERT_EQ(put_param_value(model, 1, 66, u"DEPTH", &v), 1);
    EXPECT_EQ(move_item_name_and_params(model, 1, 4, 66), 0);
    EXPECT_EQ(get_item_name_text(model, 1, 66, out), 0);
    get_item_name_text(model, 4, 66, out);
    EXPECT_EQ(text_of(out), u"HOLE");
    EXPECT_EQ(get_param_value(model, 4, 66, u"DEPTH", nullptr), 1);
    EXPECT_EQ(get_param_value(model, 1, 66, u"DEPTH", nullptr), 0);
    // Nothing left to move: both parts fail.
    EXPECT_EQ(move_item_name_and_params(model, 1, 5, 66), NEUT_REFUSED);
    EXPECT_EQ(move_item_name(9, 66, model, 10), 0);
}

TEST_F(NeutralNames, CopiesGoToAnotherNeutralPart) {
    sld_part* model = make_model();
    add_item_name(model, 1, 66, u"ONE");
    add_item_name(model, 2, 66, u"TWO");
    Neutral_part target{};
    append_item_name_entry(u"OLD", 9, 5, &target);
    EXPECT_EQ(copy_item_names(model, &target), 2);
    ASSERT_EQ(xar_count(&target.item_names), 2); // replaced, not added to
    EXPECT_EQ(text_of(target.item_names[1]->name), u"TWO");
    const param_value v = value_of(51, 1.0);
    put_param_value(model, -1, MODEL_TYPE_PART,
                    u"A_PARAMETER_NAME_LONGER_THAN_THIRTY_ONE_CHARACTERS", &v);
    EXPECT_EQ(copy_attributes(model, &target), 1);
    ASSERT_EQ(xar_count(&target.attributes), 1);
    EXPECT_EQ(wslen(target.attributes[0]->name), 31);
    EXPECT_EQ(target.attributes[0]->ref_id, -1);
    EXPECT_EQ(number_in(*static_cast<param_value*>(target.attributes[0]->value)), 1.0);
    // Released through a model that owns the record.
    sld_part* holder = make_model();
    auto* record = get_model_neutral_part(holder, 1);
    *record = target;
}

TEST_F(NeutralParams, StoreReadAndDelete) {
    sld_part* model = make_model();
    const param_value a = value_of(50, 1.5), b = value_of(54, -3.0);
    EXPECT_EQ(put_param_value(model, 12, 34, u"LENGTH", &a), 1);
    EXPECT_EQ(put_param_value(model, 12, 34, u" \t\\LENGTH", &b), 1); // same name: replaced
    param_value got{};
    EXPECT_EQ(get_param_value(model, 12, 34, u"LENGTH", &got), 1);
    EXPECT_EQ(number_in(got), -3.0);
    EXPECT_EQ(xar_count(&get_model_neutral_part(model, 0)->attributes), 1);
    EXPECT_EQ(get_param_value(model, 12, 35, u"LENGTH", &got), 0); // another object type
    EXPECT_EQ(get_param_value(model, 12, 34, u"length", &got), 0); // compared exactly
    EXPECT_EQ(delete_param_value(model, 12, 34, u"LENGTH"), 1);
    EXPECT_EQ(delete_param_value(model, 12, 34, u"LENGTH"), 0);
}

TEST_F(NeutralParams, RefusedParameters) {
    sld_part* model = make_model();
    const param_value ok = value_of(57, 1);
    struct {
        sld_part* model;
        int32_t id, type;
        const char16_t* name;
        int32_t value_type;
        int want;
    } cases[] = {
        {model, 5, MODEL_TYPE_PART, u"P", 50, 0},  // a sub-model of the model's own type
        {model, -1, MODEL_TYPE_PART, u"P", 50, 1}, // the model itself
        {model, 5, 34, u"  ", 50, 0},              // blank name
        {model, 5, 34, u"\\\\", 50, 0},            // nothing but skipped characters
        {model, 5, 34, u"P", 55, 0},               // value types 55 and 56 do not exist
        {model, 5, 34, u"P", 49, 0},
        {model, 5, 34, u"P", 59, 1},
        {nullptr, 5, 34, u"P", 50, 0},
    };
    for (const auto& c : cases) {
        const param_value v = value_of(c.value_type, 1);
        EXPECT_EQ(put_param_value(c.model, c.id, c.type, c.name, &v), c.want)
            << c.id << " " << c.type << " " << c.value_type;
    }
    EXPECT_EQ(put_param_value(model, 5, 34, u"P", nullptr), 0);
    sld_part* gmodel = make_model(MODEL_TYPE_GMODEL);
    EXPECT_EQ(put_param_value(gmodel, 5, 34, u"P", &ok), 0);
    EXPECT_EQ(gmodel->neut_part, nullptr);
}

TEST_F(NeutralParams, VisitFiltersAndStops) {
    sld_part* model = make_model();
    const param_value pos = value_of(50, 1), neg = value_of(50, -1);
    put_param_value(model, 3, 34, u"A", &pos);
    put_param_value(model, 3, 34, u"B", &neg);
    put_param_value(model, 4, 34, u"OTHER", &pos);
    put_param_value(model, 3, 34, u"C", &pos);
    put_param_value(model, 3, 34, u"D", &pos);
    struct {
        hk_param_visit_fn filter;
        const char16_t* stop_at;
        int want;
        std::vector<std::u16string> seen;
    } cases[] = {
        {nullptr, u"", 4, {u"A", u"B", u"C", u"D"}},
        {positive_filter, u"", 3, {u"A", u"C", u"D"}},
        {nullptr, u"C", 2, {u"A", u"B", u"C"}}, // C stops the walk and does not count
    };
    for (const auto& c : cases) {
        visit_log log;
        log.stop_at = c.stop_at;
        EXPECT_EQ(visit_param_values(model, 3, 34, c.filter, log_visitor, nullptr, &log), c.want);
        EXPECT_EQ(log.names, c.seen);
    }
    EXPECT_EQ(visit_param_values(model, 3, 34, nullptr, nullptr, nullptr, nullptr), 0);
    visit_log log;
    EXPECT_EQ(visit_param_values(make_model(), 3, 34, nullptr, log_visitor, nullptr, &log), 0);
    // Through the hook, with nothing bound.
    EXPECT_EQ(visit_obj_usr_params(model, 3, 34, positive_filter, log_visitor, nullptr, &log), 3);
    EXPECT_EQ(visit_obj_usr_params(model, 3, 47, nullptr, log_visitor, nullptr, &log), 1);
}

TEST_F(NeutralParams, OwnerMovesOnlyToAnObjectWithoutParameters) {
    sld_part* model = make_model();
    const param_value v = value_of(52, 7);
    put_param_value(model, 1, 34, u"X", &v);
    put_param_value(model, 1, 34, u"Y", &v);
    put_param_value(model, 2, 34, u"Z", &v);
    int moved = -1;
    EXPECT_EQ(move_param_owner(model, 34, 1, 2, &moved), 1); // 2 has parameters already
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(get_param_value(model, 1, 34, u"X", nullptr), 1);
    EXPECT_EQ(move_param_owner(model, 34, 1, 3, &moved), 1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(get_param_value(model, 3, 34, u"X", nullptr), 1);
    EXPECT_EQ(get_param_value(model, 3, 34, u"Y", nullptr), 1);
    EXPECT_EQ(move_param_owner(make_model(), 34, 1, 3, &moved), 0);
    EXPECT_EQ(moved, 0);
}

TEST_F(NeutralParams, UnboundHooksStoreAndMarkTheModel) {
    sld_part* model = make_model();
    param_value v = value_of(50, 4.25);
    EXPECT_EQ(get_part_attr(model, 235), 0);
    EXPECT_EQ(add_intf_param_w_unit(model, -1, MODEL_TYPE_PART, u"MASS", v.bytes, nullptr), 1);
    EXPECT_EQ(get_part_attr(model, 235), 1); // marked as having new parameters
    param_value got{};
    EXPECT_EQ(get_obj_usr_param_val(model, -1, MODEL_TYPE_PART, u"MASS", got.bytes), 1);
    EXPECT_EQ(number_in(got), 4.25);
    // A refused parameter does not mark a model.
    sld_part* other = make_model();
    EXPECT_EQ(add_intf_param_w_unit(other, 5, MODEL_TYPE_PART, u"MASS", v.bytes, nullptr), 0);
    EXPECT_EQ(get_part_attr(other, 235), 0);
    // Names through their hooks.
    EXPECT_EQ(set_item_name(model, 8, 66, u"pin"), 1);
    char16_t out[NEUT_ITEM_NAME_UNITS];
    EXPECT_EQ(get_item_name(model, 8, 66, out), 1);
    EXPECT_EQ(text_of(out), u"PIN");
    EXPECT_EQ(intf_add_db_name(model, 9, 66, u"pin"), 0); // taken: left to the default name
    EXPECT_EQ(get_item_name(model, 9, 66, out), 0);
    // The model has parameters (none of object 8, so none move) and object 8 a name: both steps
    // succeed.
    EXPECT_EQ(update_intf_name_n_parm(model, 8, 10, 66), 0);
    EXPECT_EQ(get_item_name(model, 10, 66, out), 1);
    EXPECT_EQ(get_item_name(model, 8, 66, out), 0);
    // A model without parameters fails the first step.
    sld_part* bare = make_model();
    set_item_name(bare, 1, 66, u"solo");
    EXPECT_EQ(update_intf_name_n_parm(bare, 1, 2, 66), NEUT_REFUSED);
}
