// Layers of a model, kept in its neutral-part record and under their ids in the model's database
// keys (hooks/neutral_defaults.h).
#include <hooks/neutral_defaults.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <string.h>

#include <store/dbkey.h>
#include <store/part.h>
#include <store/record_checks.h>

namespace {

constexpr int32_t nlay_layers_growth = 1;
constexpr int32_t nlay_ids_growth = 10;
constexpr int32_t nlay_list_growth = 8;
// Characters of a layer name that tell layers apart.
constexpr int nlay_compare_chars = 32;

constexpr int32_t nlay_op_add = 1;
constexpr int32_t nlay_op_remove = 2;
constexpr int32_t nlay_op_keep = 10;
constexpr int32_t nlay_op_blank = 2;
constexpr int32_t nlay_op_blank_other = 3;

bool nlay_model_ok(const sld_part* model) {
    return model != nullptr &&
           (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART);
}

intf_layer** nlay_layers(sld_part* model) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    return part != nullptr ? part->layers : nullptr;
}

bool nlay_holds(const intf_layer* layer, int32_t item) {
    for (int32_t i = 0, n = xar_count(&layer->ids); i < n; ++i) {
        if (layer->ids[i] == item)
            return true;
    }
    return false;
}

// A layer of the model under its key; null when the key holds something else.
intf_layer* nlay_by_key(sld_part* model, int32_t id) {
    auto* layer = static_cast<intf_layer*>(dbkey_get(model, id));
    return layer != nullptr && layer->db_type == INTF_LAYER_DB_TYPE ? layer : nullptr;
}

// The first layer holding the item decides. Layers may hold each other: a layer's own id is
// followed onto the layers that hold it, at most as deep as there are layers, so a cycle ends.
int nlay_item_on_any(sld_part* model, int32_t item, int32_t operation, int32_t depth) {
    intf_layer** layers = nlay_layers(model);
    const int32_t n = xar_count(&layers);
    if (depth > n)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const intf_layer* layer = layers[i];
        if (layer == nullptr || !nlay_holds(layer, item))
            continue;
        if (operation == -1 || operation == layer->operation)
            return 1;
        return nlay_item_on_any(model, layer->id, operation, depth + 1);
    }
    return 0;
}

} // namespace

int get_layer_list(sld_part* model, intf_layer**** out) {
    if (out != nullptr)
        *out = nullptr;
    if (model == nullptr)
        return NEUT_REFUSED;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return -1;
    if (out != nullptr)
        *out = &part->layers;
    return 0;
}

int name_layer_nl(intf_layer* layer, char16_t* name) {
    if (layer == nullptr)
        return 0;
    if (name != nullptr && wslen(name) > INTF_LAYER_NAME_MAX) {
        dbg_print_info("name_layer_nl", "name %ws to long.", name);
        name[INTF_LAYER_NAME_MAX] = 0;
    }
    char16_t* copy = wsdup(name);
    if (layer->name != nullptr)
        rlsmem(layer->name);
    layer->name = copy;
    return 1;
}

intf_layer* find_layer_named(sld_part* model, const char16_t* name) {
    if (name == nullptr || !nlay_model_ok(model))
        return nullptr;
    intf_layer** layers = nlay_layers(model);
    for (int32_t i = 0, n = xar_count(&layers); i < n; ++i) {
        if (layers[i] != nullptr && layers[i]->name != nullptr &&
            wu_strncmp(layers[i]->name, name, nlay_compare_chars) == 0)
            return layers[i];
    }
    return nullptr;
}

int32_t create_named_layer(sld_part* model, char16_t* name) {
    if (blankstr(name) || !nlay_model_ok(model))
        return -1;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return -1;
    if (const intf_layer* existing = find_layer_named(model, name))
        return existing->id;
    auto* layer = static_cast<intf_layer*>(getmem(sizeof(intf_layer)));
    if (layer == nullptr)
        return -1;
    memset(layer, 0, sizeof *layer);
    if (part->layers == nullptr)
        part->layers =
            static_cast<intf_layer**>(xar_alloc(0, sizeof(intf_layer*), nlay_layers_growth));
    if (part->layers == nullptr || xar_append(&part->layers, 1, &layer) == nullptr) {
        rlsmem(layer);
        return -1;
    }
    layer->id = dbkey_add_default(model, layer);
    if (layer->id < 0) {
        xar_shrink(&part->layers, 1);
        rlsmem(layer);
        return -1;
    }
    layer->db_type = INTF_LAYER_DB_TYPE;
    name_layer_nl(layer, name);
    layer->operation = nlay_op_add;
    return layer->id;
}

int layer_items_operate(sld_part* model, int32_t item, const int32_t* layer_ids, int32_t count,
                        int32_t operation) {
    if (model == nullptr || layer_ids == nullptr)
        return 0;
    int result = 0;
    for (int32_t i = 0; i < count; ++i) {
        intf_layer* layer = nlay_by_key(model, layer_ids[i]);
        if (layer == nullptr)
            continue;
        if (operation == nlay_op_add) {
            if (layer->ids == nullptr)
                layer->ids = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), nlay_ids_growth));
            xar_append(&layer->ids, 1, &item);
        } else if (operation == nlay_op_remove) {
            for (int32_t j = xar_count(&layer->ids) - 1; j >= 0; --j) {
                if (layer->ids[j] == item)
                    xar_remove(&layer->ids, j, 1);
            }
        } else if (operation != nlay_op_keep) {
            result = NEUT_REFUSED;
        }
    }
    return result;
}

int put_item_on_named_layer(sld_part* model, int32_t item, char16_t* name, int32_t user_id) {
    if (!nlay_model_ok(model) || blankstr(name))
        return NEUT_REFUSED;
    if (get_model_neutral_part(model, 1) == nullptr)
        return NEUT_REFUSED;
    intf_layer* layer = find_layer_named(model, name);
    int32_t id = layer != nullptr ? layer->id : create_named_layer(model, name);
    if (layer == nullptr)
        layer = nlay_by_key(model, id);
    if (layer == nullptr)
        return NEUT_REFUSED;
    layer->user_id = user_id;
    return layer_items_operate(model, item, &id, 1, nlay_op_add);
}

int put_layer_operation(intf_layer* layer, int32_t operation) {
    if (layer == nullptr)
        return 0;
    layer->operation = operation;
    return 1;
}

int32_t list_layers_of_item(sld_part* model, int32_t item, int32_t** out) {
    if (out != nullptr) {
        if (*out == nullptr)
            *out = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), nlay_list_growth));
        else
            xar_resize(out, 0);
    }
    if (!nlay_model_ok(model))
        return 0;
    intf_layer** layers = nlay_layers(model);
    int32_t found = 0;
    for (int32_t i = 0, n = xar_count(&layers); i < n; ++i) {
        if (layers[i] == nullptr || !nlay_holds(layers[i], item))
            continue;
        ++found;
        if (out != nullptr)
            xar_append(out, 1, &layers[i]->id);
    }
    return found;
}

int item_on_layer(sld_part* model, int32_t item, int32_t operation, intf_layer* layer) {
    if (!nlay_model_ok(model))
        return 0;
    if (layer != nullptr) {
        if (!nlay_holds(layer, item))
            return 0;
        return operation == -1 || operation == layer->operation ? 1 : 0;
    }
    return nlay_item_on_any(model, item, operation, 0);
}

int item_blanked_by_layer(sld_part* model, int32_t item) {
    return !item_on_layer(model, item, nlay_op_blank, nullptr) &&
                   item_on_layer(model, item, nlay_op_blank_other, nullptr)
               ? 1
               : 0;
}

int copy_layers_out(sld_part* model, Neutral_part* target) {
    if (target == nullptr)
        return 1;
    intf_layer** layers = nlay_layers(model);
    for (int32_t i = 0, n = xar_count(&layers); i < n; ++i) {
        const intf_layer* source = layers[i];
        if (source == nullptr)
            continue;
        auto* copy = static_cast<intf_layer*>(getmem(sizeof(intf_layer)));
        if (copy == nullptr)
            continue;
        memset(copy, 0, sizeof *copy);
        copy->id = source->id;
        copy->db_type = INTF_LAYER_DB_TYPE;
        copy->name = wsdup(source->name);
        copy->operation = source->operation;
        xar_copy(&source->ids, &copy->ids);
        if (target->layers == nullptr)
            target->layers =
                static_cast<intf_layer**>(xar_alloc(0, sizeof(intf_layer*), nlay_layers_growth));
        if (xar_append(&target->layers, 1, &copy) == nullptr) {
            if (copy->name)
                rlsmem(copy->name);
            xar_free(&copy->ids);
            rlsmem(copy);
        }
    }
    return 1;
}

int layer_items_visit_nl(sld_part* model, intf_layer* layer, int32_t kind,
                         neut_layer_item_fn visitor, void* user_data) {
    if (model == nullptr || layer == nullptr || user_data == nullptr || visitor == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(&layer->ids); ++i) {
        const int32_t id = layer->ids[i];
        const void* record = id >= 0 ? dbkey_get(model, id) : nullptr;
        if (record == nullptr || !obj_matches_type(kind, record, id))
            continue;
        if (const int answer =
                visitor(model, layer, nullptr, nullptr, nullptr, kind, id, nullptr, user_data))
            return answer;
    }
    return 0;
}

int32_t first_intf_layer_user_id(sld_part* model, int32_t item) {
    if (!nlay_model_ok(model))
        return -1;
    intf_layer** layers = nlay_layers(model);
    int32_t best = -1;
    bool any = false;
    for (int32_t i = 0, n = xar_count(&layers); i < n; ++i) {
        if (layers[i] == nullptr || !nlay_holds(layers[i], item))
            continue;
        if (!any || layers[i]->user_id > best)
            best = layers[i]->user_id;
        any = true;
    }
    return any ? best : -1;
}

int32_t first_intf_layer_of_item(sld_part* model, int32_t item, int32_t, int32_t) {
    return first_intf_layer_user_id(model, item);
}

int layer_type_compat_nl(sld_part* model, int32_t, int32_t) {
    intf_layer*** list = nullptr;
    return get_layer_list(model, &list) == 0 && list != nullptr ? 1 : 0;
}

int layer_has_single_item(const intf_layer* layer, int32_t item) {
    return layer != nullptr && xar_count(&layer->ids) == 1 && layer->ids[0] == item ? 1 : 0;
}

const char16_t* get_layer_name_nl(const intf_layer* layer) {
    return layer != nullptr ? layer->name : nullptr;
}

int32_t get_layer_operation_nl(const intf_layer* layer) {
    return layer != nullptr ? layer->operation : -1;
}

int32_t get_layer_user_id_nl(const intf_layer* layer) {
    return layer != nullptr ? layer->user_id : -1;
}

int set_layer_user_id_nl(intf_layer* layer, int32_t user_id) {
    if (layer == nullptr)
        return 0;
    layer->user_id = user_id;
    return 1;
}

int32_t get_layer_id_nl(const intf_layer* layer) {
    return layer != nullptr ? layer->id : -1;
}
