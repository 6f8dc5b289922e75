// The library's own layers of a model: creation under a database key, items put on and taken
// off, nesting, blanking, and the hooks that fall back on them.
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <qb/text.h>
#include <qb/xar.h>
#include <store/dbkey.h>

#include <string.h>
#include <string>
#include <vector>

#include "neutral_test_support.h"

namespace {

using NeutralLayers = NeutralModel;

std::vector<int32_t> ids_of(const intf_layer* layer) {
    std::vector<int32_t> out;
    for (int32_t i = 0, n = xar_count(&layer->ids); i < n; ++i)
        out.push_back(layer->ids[i]);
    return out;
}

// A layer of the model by name (the name is copied into a writable buffer).
int32_t make_layer(sld_part* model, const char16_t* name) {
    char16_t buffer[128];
    wscpy(buffer, name);
    return create_named_layer(model, buffer);
}

intf_layer* layer_of(sld_part* model, int32_t id) {
    return static_cast<intf_layer*>(dbkey_get(model, id));
}

struct seen_items {
    std::vector<int32_t> ids;
    int32_t stop_at = -2;
};
int record_item(sld_part*, intf_layer*, void*, void*, void*, int32_t, int32_t id, void*,
                void* user) {
    auto* seen = static_cast<seen_items*>(user);
    seen->ids.push_back(id);
    return id == seen->stop_at ? 7 : 0;
}

} // namespace

TEST_F(NeutralLayers, LayersAreMadeUnderAKeyOnceTheRecordExists) {
    sld_part* model = make_model();
    EXPECT_EQ(make_layer(model, u"HOLES"), -1); // no neutral-part record yet
    intf_layer*** list = nullptr;
    EXPECT_EQ(get_layer_list(model, &list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(get_layer_list(nullptr, &list), NEUT_REFUSED);
    // Layers suit no item type before the model keeps a layer list, and any type after.
    EXPECT_EQ(check_layer_type_compat(model, 57, 0), 0);
    EXPECT_EQ(check_layer_type_compat(nullptr, 57, 0), 0);

    get_model_neutral_part(model, 1);
    EXPECT_EQ(check_layer_type_compat(model, 57, 0), 1);
    EXPECT_EQ(check_layer_type_compat(model, 3, 0), 1);
    const int32_t id = make_layer(model, u"HOLES");
    ASSERT_GE(id, 0);
    intf_layer* layer = layer_of(model, id);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->id, id);
    EXPECT_EQ(layer->db_type, 641);
    EXPECT_EQ(layer->operation, 1);
    EXPECT_EQ(std::u16string(layer->name), u"HOLES");
    EXPECT_EQ(make_layer(model, u"HOLES"), id); // the same name: the same layer
    EXPECT_EQ(make_layer(model, u" "), -1);
    const int32_t second = make_layer(model, u"RIBS");
    EXPECT_NE(second, id);
    ASSERT_EQ(get_layer_list(model, &list), 0);
    ASSERT_EQ(xar_count(list), 2);
    EXPECT_EQ((*list)[1]->id, second);
    EXPECT_EQ(find_layer_named(model, u"RIBS"), layer_of(model, second));
    EXPECT_EQ(find_layer_named(model, u"ribs"), nullptr);
    EXPECT_EQ(find_layer_named(nullptr, u"RIBS"), nullptr);
    // The layer hooks with nothing bound.
    EXPECT_EQ(find_layer(model, second), layer_of(model, second));
    EXPECT_EQ(find_layer_by_name(model, u"HOLES"), layer);
    EXPECT_EQ(get_id_of_layer(layer), id);
    EXPECT_EQ(std::u16string(get_name_of_layer(layer)), u"HOLES");
    EXPECT_EQ(get_model_layer_array_ptr(model, &list), 0);
}

TEST_F(NeutralLayers, NamesMatchInTheirFirst32CharactersAndLongNamesAreCut) {
    sld_part* model = make_model();
    get_model_neutral_part(model, 1);
    const int32_t id = make_layer(model, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345_first");
    // A name that differs only after 32 characters names the same layer.
    EXPECT_EQ(make_layer(model, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345_second"), id);

    char16_t name[128];
    for (int i = 0; i < 90; ++i)
        name[i] = u'L';
    name[90] = 0;
    testing::internal::CaptureStderr();
    const int32_t long_id = create_named_layer(model, name);
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_GE(long_id, 0);
    EXPECT_NE(report.find("to long"), std::string::npos) << report;
    EXPECT_EQ(wslen(name), 80); // cut in the caller's buffer
    EXPECT_EQ(wslen(layer_of(model, long_id)->name), 80);
    intf_layer* layer = layer_of(model, long_id);
    char16_t short_name[] = u"SHORT";
    EXPECT_EQ(name_layer(layer, short_name), 1);
    EXPECT_EQ(std::u16string(layer->name), u"SHORT");
    EXPECT_EQ(name_layer_nl(nullptr, short_name), 0);
}

TEST_F(NeutralLayers, ItemsAreAddedRemovedOrKeptByOperation) {
    sld_part* model = make_model();
    char16_t name[] = u"PARTS";
    EXPECT_EQ(put_item_on_named_layer(model, 40, name, 3), 0); // makes record and layer
    const int32_t id = find_layer_named(model, u"PARTS")->id;
    intf_layer* layer = layer_of(model, id);
    EXPECT_EQ(layer->user_id, 3);
    layer_items_operate(model, 41, &id, 1, 1);
    layer_items_operate(model, 40, &id, 1, 1);
    EXPECT_EQ(ids_of(layer), (std::vector<int32_t>{40, 41, 40}));
    struct {
        int32_t operation;
        int want;
        std::vector<int32_t> after;
    } cases[] = {
        {7, NEUT_REFUSED, {40, 41, 40}}, // unknown: refused, nothing changes
        {10, 0, {40, 41, 40}},           // accepted, items left as they are
        {2, 0, {41}},                    // every occurrence goes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layer_items_operate(model, 40, &id, 1, c.operation), c.want) << c.operation;
        EXPECT_EQ(ids_of(layer), c.after) << c.operation;
    }
    // Ids that are no layer of the model are passed over.
    const int32_t ids[] = {id, 9999, -1};
    EXPECT_EQ(layer_items_operate(model, 42, ids, 3, 1), 0);
    EXPECT_EQ(ids_of(layer), (std::vector<int32_t>{41, 42}));
    EXPECT_EQ(layer_items_operate(nullptr, 42, ids, 3, 7), 0);
    EXPECT_EQ(layer_items_operate(model, 42, nullptr, 3, 7), 0);
    EXPECT_EQ(object_layer_operate(model, 41, &id, 1, 2, nullptr, nullptr), 0);
    EXPECT_EQ(ids_of(layer), (std::vector<int32_t>{42}));
}

TEST_F(NeutralLayers, LayersOfAnItemAndTheFirstLayerDecides) {
    sld_part* model = make_model();
    get_model_neutral_part(model, 1);
    const int32_t a = make_layer(model, u"A"), b = make_layer(model, u"B"),
                  c = make_layer(model, u"C");
    layer_items_operate(model, 5, &a, 1, 1);
    layer_items_operate(model, 5, &a, 1, 1); // twice on A
    layer_items_operate(model, 5, &c, 1, 1);
    layer_items_operate(model, 6, &b, 1, 1);
    put_layer_operation(layer_of(model, a), 2);
    put_layer_operation(layer_of(model, c), 3);

    int32_t* found = nullptr;
    EXPECT_EQ(list_layers_of_item(model, 5, &found), 2); // once per layer, in layer order
    ASSERT_EQ(xar_count(&found), 2);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], c);
    EXPECT_EQ(list_layers_of_item(model, 99, &found), 0);
    EXPECT_EQ(xar_count(&found), 0); // emptied
    xar_free(&found);

    struct {
        int32_t item, operation;
        intf_layer* layer;
        int want;
    } cases[] = {
        {5, -1, nullptr, 1},
        {5, 2, nullptr, 1},
        {5, 3, nullptr, 0}, // A holds it first and decides, though C has operation 3
        {5, 3, layer_of(model, c), 1},
        {6, 1, nullptr, 1},
        {7, -1, nullptr, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(item_on_layer(model, k.item, k.operation, k.layer), k.want)
            << k.item << " " << k.operation;
    EXPECT_EQ(search_layer_for_object_id(model, 5, 3, nullptr), 0);

    // Blanked: not on an operation-2 layer first, but on an operation-3 one.
    EXPECT_EQ(item_blanked_by_layer(model, 5), 0);
    layer_items_operate(model, 8, &c, 1, 1);
    EXPECT_EQ(item_blanked_by_layer(model, 8), 1);
    EXPECT_EQ(get_object_layers_by_id(model, 8, nullptr), 1);
}

TEST_F(NeutralLayers, NestedLayersAreFollowedAndCyclesEnd) {
    sld_part* model = make_model();
    get_model_neutral_part(model, 1);
    const int32_t outer = make_layer(model, u"OUTER"), inner = make_layer(model, u"INNER");
    put_layer_operation(layer_of(model, outer), 3);
    layer_items_operate(model, 77, &inner, 1, 1);       // item 77 on INNER (operation 1)
    layer_items_operate(model, inner, &outer, 1, 1);    // INNER on OUTER (operation 3)
    EXPECT_EQ(item_on_layer(model, 77, 3, nullptr), 1); // through INNER's own id
    EXPECT_EQ(item_on_layer(model, 77, 3, layer_of(model, inner)), 0); // one layer alone
    EXPECT_EQ(item_on_layer(model, 77, 5, nullptr), 0);
    // OUTER on INNER as well: the walk ends.
    layer_items_operate(model, outer, &inner, 1, 1);
    EXPECT_EQ(item_on_layer(model, 77, 5, nullptr), 0);
}

TEST_F(NeutralLayers, IntfLayersByNumberThroughTheHooks) {
    sld_part* model = make_model();
    EXPECT_EQ(set_object_layer(model, 70, 1, 8), 0);
    intf_layer* layer = find_intf_layer(model, 8);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::u16string(layer->name), u"INTF_8");
    EXPECT_EQ(get_user_id_of_layer_(layer), 8);
    EXPECT_EQ(ids_of(layer), (std::vector<int32_t>{70}));
    EXPECT_EQ(find_intf_layer(model, 9), nullptr);
    EXPECT_EQ(set_object_layer(nullptr, 70, 1, 8), NEUT_REFUSED);
    // The operation through put_layer_type and put_layer_type_low.
    EXPECT_EQ(put_layer_type(model, 0, layer->id, 3), 1);
    EXPECT_EQ(get_operation_of_layer(layer), 3);
    EXPECT_EQ(get_saved_operation_of_layer(layer), 3);
    EXPECT_EQ(put_layer_type_low(model, nullptr, 0, 3), 0);
    EXPECT_EQ(set_user_id_of_layer(layer, 12), 1);
    EXPECT_EQ(layer->user_id, 12);
    EXPECT_EQ(get_first_obj_id_intf_layer(model, 70, 57, 0), 12);
    char16_t name[] = u"MORE";
    EXPECT_EQ(set_object_named_layer_(model, 70, name, 20), 0);
    // The largest user id of the layers holding the item, whatever the item type.
    EXPECT_EQ(get_first_obj_id_intf_layer(model, 70, 3, 0), 20);
    EXPECT_EQ(get_first_obj_id_intf_layer(model, 71, 57, 0), -1);
    EXPECT_EQ(get_first_obj_id_intf_layer(nullptr, 70, 57, 0), -1);
    EXPECT_EQ(layer_has_single_assem_memb(layer, 70), 1);
    EXPECT_EQ(layer_has_single_assem_memb(layer, 71), 0);
    char16_t made[] = u"LOW";
    EXPECT_GE(create_named_layer_low(model, made), 0);
    // Named items of type 117 are layers: found by name, never with an object.
    int32_t type = 117, object = 5;
    EXPECT_EQ(find_named_item(model, u"LOW", &type, &object), 1);
    EXPECT_EQ(type, 117);
    EXPECT_EQ(object, -1);
    type = 117;
    EXPECT_EQ(find_named_item(model, u"NONE", &type, &object), 0);
    EXPECT_EQ(type, -1);
}

TEST_F(NeutralLayers, VisitOfALayersItemsAndCopies) {
    sld_part* model = make_model();
    get_model_neutral_part(model, 1);
    const int32_t holder = make_layer(model, u"HOLDER"), a = make_layer(model, u"A"),
                  b = make_layer(model, u"B");
    // The items are the two other layers (records under their keys) and an id with no record.
    for (int32_t item : {a, 4000, b})
        layer_items_operate(model, item, &holder, 1, 1);
    seen_items seen;
    // Kind 4 is not checked beyond the record being there.
    EXPECT_EQ(layer_items_visit_nl(model, layer_of(model, holder), 4, record_item, &seen), 0);
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{a, b}));
    seen = {};
    seen.stop_at = a;
    EXPECT_EQ(layer_items_visit_nl(model, layer_of(model, holder), 4, record_item, &seen), 7);
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{a}));
    EXPECT_EQ(layer_items_visit_nl(model, layer_of(model, holder), 4, record_item, nullptr), 0);
    // The same walk through the host hook with nothing bound.
    seen = {};
    EXPECT_EQ(LayerItemsVisit(model, layer_of(model, holder), 4, record_item, &seen), 0);
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{a, b}));

    put_layer_operation(layer_of(model, a), 2);
    set_layer_user_id_nl(layer_of(model, a), 6);
    Neutral_part target{};
    EXPECT_EQ(copy_layers_out(model, &target), 1);
    ASSERT_EQ(xar_count(&target.layers), 3);
    const intf_layer* copy = target.layers[1];
    EXPECT_EQ(copy->id, a);
    EXPECT_EQ(copy->db_type, 641);
    EXPECT_EQ(copy->operation, 2);
    EXPECT_EQ(copy->user_id, 0); // not copied
    EXPECT_EQ(std::u16string(copy->name), u"A");
    EXPECT_NE(copy->name, layer_of(model, a)->name);
    EXPECT_EQ(ids_of(target.layers[0]), (std::vector<int32_t>{a, 4000, b}));
    // The copies belong to the target; released here by hand.
    for (int32_t i = 0; i < xar_count(&target.layers); ++i) {
        rlsmem(target.layers[i]->name);
        xar_free(&target.layers[i]->ids);
        rlsmem(target.layers[i]);
    }
    xar_free(&target.layers);
}

TEST_F(NeutralLayers, ModelsOfAnotherTypeHaveNoLayers) {
    sld_part* other = make_model(MODEL_TYPE_GMODEL);
    char16_t name[] = u"L";
    EXPECT_EQ(create_named_layer(other, name), -1);
    EXPECT_EQ(put_item_on_named_layer(other, 1, name, 0), NEUT_REFUSED);
    EXPECT_EQ(list_layers_of_item(other, 1, nullptr), 0);
    EXPECT_EQ(item_on_layer(other, 1, -1, nullptr), 0);
    EXPECT_EQ(find_layer_named(other, name), nullptr);
    intf_layer*** list = nullptr;
    EXPECT_EQ(get_layer_list(other, &list), -1);
    EXPECT_EQ(other->neut_part, nullptr);
}

TEST_F(NeutralLayers, ReleaseEmptiesTheStoresFieldsAndFreesTheKeys) {
    sld_part* model = make_model();
    char16_t name[] = u"GONE";
    put_item_on_named_layer(model, 3, name, 1);
    const int32_t id = find_layer_named(model, u"GONE")->id;
    add_item_name(model, 3, 66, u"P");
    const double rgb[3] = {0.5, 0.5, 0.5};
    tal_ref_color* colour = talRefColorAlloc();
    talRefColorSetRGB(colour, rgb);
    set_element_color(colour, get_color_table_slot(model), 3, 0);
    talRefColorFree(colour);
    Neutral_part* record = get_model_neutral_part(model, 0);
    release_neutral_defaults(model);
    EXPECT_EQ(record->layers, nullptr);
    EXPECT_EQ(record->item_names, nullptr);
    EXPECT_EQ(record->colors, nullptr);
    EXPECT_EQ(record->attributes, nullptr);
    EXPECT_EQ(dbkey_get(model, id), nullptr);            // the key no longer leads to a freed layer
    EXPECT_EQ(get_model_neutral_part(model, 0), record); // the record itself stays
    release_neutral_defaults(nullptr);
}
