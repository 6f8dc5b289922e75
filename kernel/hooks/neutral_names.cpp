// Item names and user parameters of a model, kept in its neutral-part record
// (hooks/neutral_defaults.h).
#include <hooks/neutral_defaults.h>

#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <string.h>

#include <store/dbkey.h>
#include <store/part.h>

namespace {

constexpr int32_t nnam_names_growth = 100;
constexpr int32_t nnam_collect_growth = 5;
constexpr int32_t nnam_attr_growth = 100;
// Characters an item name, or a copied parameter name, keeps (the terminator aside).
constexpr int nnam_name_chars = NEUT_ITEM_NAME_UNITS - 1;

bool nnam_model_ok(const sld_part* model) {
    return model != nullptr &&
           (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART);
}

int32_t nnam_count(neut_item_name* const* names) {
    return xar_count(&names);
}

int nnam_key_compare(int32_t type_a, int32_t id_a, int32_t type_b, int32_t id_b) {
    if (type_a != type_b)
        return type_a < type_b ? -1 : 1;
    if (id_a != id_b)
        return id_a < id_b ? -1 : 1;
    return 0;
}

// Copies at most `chars` characters of `text` into `out` (chars + 1 units) and terminates it.
void nnam_copy_cut(char16_t* out, const char16_t* text, int chars) {
    int n = 0;
    if (text != nullptr) {
        for (; n < chars && text[n] != 0; ++n)
            out[n] = text[n];
    }
    out[n] = 0;
}

char16_t* nnam_dup_cut(const char16_t* text, int chars) {
    if (text == nullptr)
        return nullptr;
    int n = wslen(text);
    if (n > chars)
        n = chars;
    auto* copy = static_cast<char16_t*>(getmem((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
    if (copy != nullptr)
        nnam_copy_cut(copy, text, n);
    return copy;
}

// A name upper-cased for comparison with the stored names; an owned getmem copy, null for null.
char16_t* nnam_upper_copy(const char16_t* name) {
    char16_t* copy = wsdup(name);
    if (copy != nullptr)
        wcnvrt_to_upper(copy);
    return copy;
}

// The first name text of an object: the one process-wide buffer that first_item_name answers.
char16_t nnam_first_buffer[NEUT_ITEM_NAME_UNITS];

// The default name of an object's type comes from the store's datum naming, which waits for its
// own family: until then it answers the failure -1 and writes nothing.
int32_t nnam_default_db_name(sld_part*, int32_t, char16_t*) {
    return -1;
}

// ---- Parameters ----

// Leading tabs, blanks and backslashes of a parameter name do not count.
const char16_t* nnam_param_name(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    while (*name == u'\t' || *name == u' ' || *name == u'\\')
        ++name;
    return name;
}

// A model holds no parameters of its own sub-models: an object of the model's type is only the
// model itself (id -1).
bool nnam_param_owner_ok(const sld_part* model, int32_t id, int32_t type) {
    return nnam_model_ok(model) && !(type == model->type && id != -1);
}

bool nnam_value_type_ok(const void* value) {
    int32_t type = 0;
    memcpy(&type, value, sizeof type);
    return (type >= 50 && type <= 54) || (type >= 57 && type <= 59);
}

int32_t nnam_find_param(neut_attribute* const* attributes, int32_t id, int32_t type,
                        const char16_t* name) {
    for (int32_t i = 0, n = xar_count(&attributes); i < n; ++i) {
        const neut_attribute* a = attributes[i];
        if (a != nullptr && a->ref_id == id && a->ref_type == type && wscmp(a->name, name) == 0)
            return i;
    }
    return -1;
}

void nnam_release_attribute(neut_attribute* a) {
    if (a == nullptr)
        return;
    if (a->name)
        rlsmem(a->name);
    if (a->value)
        rlsmem(a->value);
    if (a->ref_name)
        rlsmem(a->ref_name);
    rlsmem(a);
}

void nnam_release_attributes(neut_attribute*** attributes) {
    for (int32_t i = 0, n = xar_count(attributes); i < n; ++i)
        nnam_release_attribute((*attributes)[i]);
    xar_free(attributes);
}

void nnam_release_names(neut_item_name*** names) {
    for (int32_t i = 0, n = xar_count(names); i < n; ++i) {
        if ((*names)[i] != nullptr)
            rlsmem((*names)[i]);
    }
    xar_free(names);
}

} // namespace

int compare_item_name_keys(const neut_item_name* a, const neut_item_name* b) {
    return nnam_key_compare(a->obj_type, a->obj_id, b->obj_type, b->obj_id);
}

int32_t find_item_name_position(neut_item_name* const* names, int32_t object, int32_t type,
                                int* found) {
    int32_t low = 0;
    int32_t high = nnam_count(names);
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (nnam_key_compare(names[mid]->obj_type, names[mid]->obj_id, type, object) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    const bool hit =
        low < nnam_count(names) && names[low]->obj_type == type && names[low]->obj_id == object;
    if (found)
        *found = hit ? 1 : 0;
    return low;
}

int32_t find_item_name(neut_item_name* const* names, int32_t object, int32_t type,
                       const char16_t* name) {
    int found = 0;
    const int32_t n = nnam_count(names);
    for (int32_t i = find_item_name_position(names, object, type, &found); found && i < n; ++i) {
        if (names[i]->obj_type != type || names[i]->obj_id != object)
            break;
        if (wscmp(names[i]->name, name) == 0)
            return i;
    }
    return -1;
}

int32_t remove_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return -1;
    const int32_t at = find_item_name(part->item_names, object, type, name);
    if (at < 0)
        return -1;
    rlsmem(part->item_names[at]);
    xar_remove(&part->item_names, at, 1);
    return xar_count(&part->item_names);
}

int32_t collect_item_names(sld_part* model, int32_t object, int32_t type, const char16_t* name,
                           neut_item_name*** out) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return 0;
    neut_item_name* const* names = part->item_names;
    const int32_t n = nnam_count(names);
    if (n == 0)
        return 0;
    char16_t* wanted = nnam_upper_copy(name);
    int32_t begin = 0;
    int32_t end = n;
    const bool keyed = object != -1 && type != -1;
    if (keyed) {
        int found = 0;
        begin = find_item_name_position(names, object, type, &found);
        end = found ? n : begin;
    }
    int32_t matches = 0;
    for (int32_t i = begin; i < end; ++i) {
        neut_item_name* entry = names[i];
        if (keyed && (entry->obj_type != type || entry->obj_id != object))
            break;
        if (!keyed &&
            ((object != -1 && entry->obj_id != object) || (type != -1 && entry->obj_type != type)))
            continue;
        if (wanted != nullptr && wscmp(entry->name, wanted) != 0)
            continue;
        ++matches;
        if (out != nullptr) {
            if (*out == nullptr)
                *out = static_cast<neut_item_name**>(
                    xar_alloc(0, sizeof(neut_item_name*), nnam_collect_growth));
            xar_append(out, 1, &entry);
        }
    }
    if (wanted != nullptr)
        rlsmem(wanted);
    return matches;
}

const char16_t* first_item_name(sld_part* model, int32_t object, int32_t type) {
    neut_item_name** found = nullptr;
    const char16_t* answer = nullptr;
    if (collect_item_names(model, object, type, nullptr, &found) > 0) {
        nnam_copy_cut(nnam_first_buffer, found[0]->name, nnam_name_chars);
        answer = nnam_first_buffer;
    }
    xar_free(&found);
    return answer;
}

int get_item_name_text(sld_part* model, int32_t object, int32_t type, char16_t* out) {
    if (out != nullptr)
        out[0] = 0;
    const char16_t* name = first_item_name(model, object, type);
    if (name == nullptr)
        return 0;
    if (out != nullptr)
        wscpy(out, name);
    return 1;
}

int find_named_item(sld_part* model, const char16_t* name, int32_t* type, int32_t* object) {
    const int32_t in_type = type != nullptr ? *type : -1;
    if (object != nullptr)
        *object = -1;
    if (in_type == NEUT_LAYER_OBJ_TYPE) {
        const bool hit = find_layer_named(model, name) != nullptr;
        *type = hit ? NEUT_LAYER_OBJ_TYPE : -1;
        return hit ? 1 : 0;
    }
    if (type != nullptr)
        *type = -1;
    if (name == nullptr)
        return 0;
    neut_item_name** found = nullptr;
    int answer = 0;
    if (collect_item_names(model, -1, in_type, name, &found) > 0) {
        if (object != nullptr)
            *object = found[0]->obj_id;
        if (type != nullptr)
            *type = found[0]->obj_type;
        answer = 1;
    }
    xar_free(&found);
    return answer;
}

int32_t insert_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name,
                         int32_t position) {
    Neutral_part* part = get_model_neutral_part(model, 1);
    if (part == nullptr || blankstr(name))
        return -1;
    if (part->item_names == nullptr) {
        part->item_names =
            static_cast<neut_item_name**>(xar_alloc(0, sizeof(neut_item_name*), nnam_names_growth));
        if (part->item_names == nullptr)
            return -1;
    }
    if (position == -1) {
        int found = 0;
        position = find_item_name_position(part->item_names, object, type, &found);
        if (found)
            return position;
    }
    if (position < 0 || position > xar_count(&part->item_names))
        return -1;
    auto* entry = static_cast<neut_item_name*>(getmem(sizeof(neut_item_name)));
    if (entry == nullptr)
        return -1;
    memset(entry, 0, sizeof *entry);
    nnam_copy_cut(entry->name, name, nnam_name_chars);
    wcnvrt_to_upper(entry->name);
    entry->obj_id = object;
    entry->obj_type = type;
    if (xar_insert(&part->item_names, position, 1, &entry) == nullptr) {
        rlsmem(entry);
        return -1;
    }
    return position;
}

int32_t add_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name) {
    return insert_item_name(model, object, type, name, -1);
}

int32_t rename_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* old_name,
                         const char16_t* new_name) {
    if (blankstr(old_name) || blankstr(new_name) || wslen(new_name) >= NEUT_ITEM_NAME_UNITS)
        return -1;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return -1;
    const int32_t at = find_item_name(part->item_names, object, type, old_name);
    if (at < 0)
        return -1;
    wscpy(part->item_names[at]->name, new_name);
    return at;
}

int change_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* new_name) {
    if (model == nullptr || new_name == nullptr)
        return 0;
    char16_t current[NEUT_ITEM_NAME_UNITS];
    const bool named = get_item_name_text(model, object, type, current) != 0;
    if (named && wscmp(current, new_name) == 0)
        return 0;
    if (collect_item_names(model, -1, -1, new_name, nullptr) > 0)
        return 0;
    if (!named)
        return add_item_name(model, object, type, new_name) >= 0 ? 1 : 0;
    return rename_item_name(model, object, type, current, new_name) >= 0 ? 1 : 0;
}

int add_default_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name) {
    if (model == nullptr || name == nullptr)
        return NEUT_REFUSED;
    bool use_default = blankstr(name) != 0;
    if (!use_default) {
        int32_t found_type = type;
        int32_t found_object = -1;
        if (find_named_item(model, name, &found_type, &found_object) && found_object != object)
            use_default = true;
    }
    if (!use_default && insert_item_name(model, object, type, name, -1) < 0)
        use_default = true;
    if (use_default) {
        char16_t fallback[NEUT_ITEM_NAME_UNITS] = {};
        if (nnam_default_db_name(model, type, fallback) >= 0)
            insert_item_name(model, object, type, fallback, -1);
    }
    return 0;
}

int append_item_name_entry(const char16_t* text, int32_t object, int32_t type,
                           Neutral_part* target) {
    if (target == nullptr)
        return 0;
    if (target->item_names == nullptr)
        target->item_names =
            static_cast<neut_item_name**>(xar_alloc(0, sizeof(neut_item_name*), nnam_names_growth));
    auto* entry = static_cast<neut_item_name*>(getmem(sizeof(neut_item_name)));
    if (entry == nullptr)
        return 0;
    memset(entry, 0, sizeof *entry);
    nnam_copy_cut(entry->name, text, nnam_name_chars);
    entry->obj_id = object;
    entry->obj_type = type;
    if (xar_append(&target->item_names, 1, &entry) == nullptr) {
        rlsmem(entry);
        return 0;
    }
    return 1;
}

int32_t copy_item_names(sld_part* model, Neutral_part* target) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (target == nullptr || part == target)
        return 0;
    nnam_release_names(&target->item_names);
    int32_t copied = 0;
    if (part == nullptr)
        return 0;
    for (int32_t i = 0, n = xar_count(&part->item_names); i < n; ++i) {
        const neut_item_name* entry = part->item_names[i];
        copied += append_item_name_entry(entry->name, entry->obj_id, entry->obj_type, target);
    }
    return copied;
}

int move_item_name(int32_t old_object, int32_t type, sld_part* model, int32_t new_object) {
    const char16_t* first = first_item_name(model, old_object, type);
    if (first == nullptr)
        return 0;
    char16_t name[NEUT_ITEM_NAME_UNITS];
    wscpy(name, first);
    if (remove_item_name(model, old_object, type, name) < 0)
        return 0;
    return change_item_name(model, new_object, type, name);
}

int move_item_name_and_params(sld_part* model, int32_t old_object, int32_t new_object,
                              int32_t type) {
    int moved = 0;
    const int params = move_param_owner(model, type, old_object, new_object, &moved);
    const int name = move_item_name(old_object, type, model, new_object);
    return params && name ? 0 : NEUT_REFUSED;
}

int put_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name,
                    const void* value) {
    name = nnam_param_name(name);
    if (!nnam_param_owner_ok(model, id, type) || blankstr(name) || value == nullptr ||
        !nnam_value_type_ok(value))
        return 0;
    Neutral_part* part = get_model_neutral_part(model, 1);
    if (part == nullptr)
        return 0;
    const int32_t at = nnam_find_param(part->attributes, id, type, name);
    if (at >= 0) {
        memcpy(part->attributes[at]->value, value, NEUT_PARAM_VALUE_SIZE);
        return 1;
    }
    if (part->attributes == nullptr) {
        part->attributes =
            static_cast<neut_attribute**>(xar_alloc(0, sizeof(neut_attribute*), nnam_attr_growth));
        if (part->attributes == nullptr)
            return 0;
    }
    auto* entry = static_cast<neut_attribute*>(getmem(sizeof(neut_attribute)));
    if (entry == nullptr)
        return 0;
    memset(entry, 0, sizeof *entry);
    entry->name = wsdup(name);
    entry->value = getmem(NEUT_PARAM_VALUE_SIZE);
    entry->ref_id = id;
    entry->ref_type = type;
    if (entry->name == nullptr || entry->value == nullptr ||
        xar_append(&part->attributes, 1, &entry) == nullptr) {
        nnam_release_attribute(entry);
        return 0;
    }
    memcpy(entry->value, value, NEUT_PARAM_VALUE_SIZE);
    return 1;
}

int get_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name, void* out) {
    name = nnam_param_name(name);
    if (!nnam_param_owner_ok(model, id, type) || blankstr(name))
        return 0;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return 0;
    const int32_t at = nnam_find_param(part->attributes, id, type, name);
    if (at < 0)
        return 0;
    if (out != nullptr)
        memcpy(out, part->attributes[at]->value, NEUT_PARAM_VALUE_SIZE);
    return 1;
}

int delete_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name) {
    name = nnam_param_name(name);
    if (!nnam_param_owner_ok(model, id, type) || blankstr(name))
        return 0;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return 0;
    const int32_t at = nnam_find_param(part->attributes, id, type, name);
    if (at < 0)
        return 0;
    nnam_release_attribute(part->attributes[at]);
    xar_remove(&part->attributes, at, 1);
    return 1;
}

int visit_param_values(sld_part* model, int32_t id, int32_t type, hk_param_visit_fn filter,
                       hk_param_visit_fn visitor, void* data, void* user_data) {
    if (visitor == nullptr || !nnam_param_owner_ok(model, id, type))
        return 0;
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return 0;
    int visited = 0;
    // The count is read on every step: a visitor may add parameters of its own.
    for (int32_t i = 0; i < xar_count(&part->attributes); ++i) {
        neut_attribute* a = part->attributes[i];
        if (a == nullptr || a->ref_id != id || a->ref_type != type || blankstr(a->name))
            continue;
        if (filter != nullptr && filter(model, 0, a->name, a->value, data, user_data) == 0)
            continue;
        if (visitor(model, 0, a->name, a->value, data, user_data) != 0)
            break;
        ++visited;
    }
    return visited;
}

int move_param_owner(sld_part* model, int32_t type, int32_t old_object, int32_t new_object,
                     int* moved) {
    if (moved != nullptr)
        *moved = 0;
    Neutral_part* part = get_model_neutral_part(model, 0);
    const int32_t n = part != nullptr ? xar_count(&part->attributes) : 0;
    if (n == 0)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const neut_attribute* a = part->attributes[i];
        if (a != nullptr && a->ref_id == new_object && a->ref_type == type)
            return 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        neut_attribute* a = part->attributes[i];
        if (a != nullptr && a->ref_id == old_object && a->ref_type == type) {
            a->ref_id = new_object;
            if (moved != nullptr)
                *moved = 1;
        }
    }
    return 1;
}

int append_attribute_entry(const neut_attribute* source, Neutral_part* target) {
    if (source == nullptr || target == nullptr)
        return 0;
    if (target->attributes == nullptr)
        target->attributes =
            static_cast<neut_attribute**>(xar_alloc(0, sizeof(neut_attribute*), nnam_attr_growth));
    auto* entry = static_cast<neut_attribute*>(getmem(sizeof(neut_attribute)));
    if (entry == nullptr)
        return 0;
    memset(entry, 0, sizeof *entry);
    entry->name = nnam_dup_cut(source->name, nnam_name_chars);
    entry->ref_name = nnam_dup_cut(source->ref_name, nnam_name_chars);
    entry->ref_id = source->ref_id;
    entry->ref_type = source->ref_type;
    if (source->value != nullptr) {
        entry->value = getmem(NEUT_PARAM_VALUE_SIZE);
        if (entry->value != nullptr)
            memcpy(entry->value, source->value, NEUT_PARAM_VALUE_SIZE);
    }
    if (xar_append(&target->attributes, 1, &entry) == nullptr) {
        nnam_release_attribute(entry);
        return 0;
    }
    return 1;
}

int32_t copy_attributes(sld_part* model, Neutral_part* target) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (target == nullptr || part == target)
        return 0;
    nnam_release_attributes(&target->attributes);
    if (part == nullptr)
        return 0;
    int32_t copied = 0;
    for (int32_t i = 0, n = xar_count(&part->attributes); i < n; ++i)
        copied += append_attribute_entry(part->attributes[i], target);
    return copied;
}

void release_neutral_defaults(sld_part* model) {
    Neutral_part* part = get_model_neutral_part(model, 0);
    if (part == nullptr)
        return;
    free_color_record(&part->colors);
    nnam_release_attributes(&part->attributes);
    nnam_release_names(&part->item_names);
    for (int32_t i = 0, n = xar_count(&part->layers); i < n; ++i) {
        intf_layer* layer = part->layers[i];
        if (layer == nullptr)
            continue;
        // The key keeps no pointer to a freed layer.
        if (dbkey_get(model, layer->id) == layer)
            dbkey_put(model, nullptr, layer->id);
        if (layer->name)
            rlsmem(layer->name);
        xar_free(&layer->ids);
        rlsmem(layer);
    }
    xar_free(&part->layers);
}
