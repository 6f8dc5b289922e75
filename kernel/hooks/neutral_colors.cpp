// The model's neutral-part record and its appearance store (hooks/neutral_defaults.h).
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <math.h>
#include <string.h>

#include <store/geom_records.h>
#include <store/part.h>

namespace {

constexpr int32_t ncol_tab_growth = 10;
constexpr int32_t ncol_elem_growth = 100;
constexpr int32_t ncol_list_growth = 10;
constexpr double ncol_snap_tol = 1e-9;
constexpr int32_t ncol_walk_max = 100;

// Object kinds tal_update_object_color_nl tells apart.
constexpr int32_t ncol_kind_assembly = 1;
constexpr int32_t ncol_kind_part = 2;
constexpr int32_t ncol_kind_surface_group = 5;
constexpr int32_t ncol_kind_surface = 34;
constexpr int32_t ncol_kind_quilt = 57;

bool ncol_model_ok(const sld_part* model) {
    return model != nullptr &&
           (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART);
}

bool ncol_side_ok(int32_t side) {
    return side == 0 || side == 1;
}

int ncol_compare_elements(const void* a, const void* b) {
    const int32_t x = static_cast<const neut_element_color*>(a)->element_id;
    const int32_t y = static_cast<const neut_element_color*>(b)->element_id;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Key against an element: the key is an element id.
int ncol_compare_key_element(const void* key, const void* element) {
    const int32_t x = *static_cast<const int32_t*>(key);
    const int32_t y = static_cast<const neut_element_color*>(element)->element_id;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Key against a pointer to an element.
int ncol_compare_key_element_ptr(const void* key, const void* pointer) {
    return ncol_compare_key_element(key, pointer);
}

// The element's index in a sorted element-colour array, or -1; *position gets the insertion
// position when it is missing.
int32_t ncol_lookup(const neut_element_color* colors, int32_t element_id, int32_t* position) {
    int32_t where = 0;
    const int32_t n = xar_count(&colors);
    const void* hit = n > 0 ? binary_srch_array(&element_id, colors, n, sizeof(neut_element_color),
                                                ncol_compare_key_element, &where)
                            : nullptr;
    if (position)
        *position = where;
    return hit ? static_cast<int32_t>(static_cast<const neut_element_color*>(hit) - colors) : -1;
}

// The element's index, or -1 when the record has no entries, the id lies outside the ids held,
// or it is missing.
int32_t ncol_find_in_record(const neut_colors* record, int32_t element_id) {
    if (record == nullptr)
        return -1;
    const neut_element_color* colors = record->element_colors;
    const int32_t n = xar_count(&colors);
    if (n == 0 || element_id < colors[0].element_id || element_id > colors[n - 1].element_id)
        return -1;
    return ncol_lookup(colors, element_id, nullptr);
}

void ncol_release_block(void** slot) {
    if (*slot != nullptr)
        rlsmem(*slot);
    *slot = nullptr;
}

void ncol_release_images(neut_color_tab* entry) {
    ncol_release_block(reinterpret_cast<void**>(&entry->bump));
    ncol_release_block(reinterpret_cast<void**>(&entry->decal));
    ncol_release_block(reinterpret_cast<void**>(&entry->texture));
}

neut_texture_name* ncol_copy_image(const neut_texture_name* image) {
    if (image == nullptr)
        return nullptr;
    auto* copy = static_cast<neut_texture_name*>(getmem(sizeof(neut_texture_name)));
    if (copy != nullptr)
        memcpy(copy, image, sizeof *copy);
    return copy;
}

neut_texture_name* ncol_new_image(const char* text) {
    auto* image = static_cast<neut_texture_name*>(getmem(sizeof(neut_texture_name)));
    if (image == nullptr)
        return nullptr;
    memset(image, 0, sizeof *image);
    tal_get_texture_name(text, image);
    return image;
}

const char* ncol_image_name(const neut_texture_name* image) {
    return image != nullptr && image->name[0] != '\0' ? image->name : nullptr;
}

// Loads a colour entry into a scratch colour when the element has one on the side.
bool ncol_load_element(const neut_colors* record, int32_t element_id, int32_t side,
                       tal_ref_color* scratch) {
    if (!element_has_color(record, element_id, side))
        return false;
    neut_color_tab entry;
    get_element_color_entry(record, element_id, &entry, side);
    ref_color_from_color_entry(scratch, &entry);
    return true;
}

// The quilts of a model that use a surface, and the surfaces reached from a surface across its
// edges, belong to families above this store; they are reached by the names their families
// bind. Unbound: no quilt uses the surface, and the walk reaches the surface alone.
using ncol_quilts_using_fn = quilt_record** (*)(sld_part*, geom_record*);
using ncol_connected_fn = int32_t (*)(geom_record*, int32_t, geom_record**, int32_t);

quilt_record* ncol_quilt_using_surface(sld_part* model, geom_record* surface) {
    if (!tal_is_bound("qlt_list_using_geom"))
        return nullptr;
    auto fn = reinterpret_cast<ncol_quilts_using_fn>(tal_call("qlt_list_using_geom"));
    quilt_record** quilts = fn(model, surface);
    quilt_record* first = xar_count(&quilts) > 0 ? quilts[0] : nullptr;
    xar_free(&quilts);
    return first;
}

int32_t ncol_connected_surfaces(geom_record* seed, geom_record** out) {
    if (!tal_is_bound("collect_connected_surfaces")) {
        out[0] = seed;
        return 1;
    }
    auto fn = reinterpret_cast<ncol_connected_fn>(tal_call("collect_connected_surfaces"));
    const int32_t n = fn(seed, ncol_walk_max, out, 1);
    return n < 0 ? 0 : (n > ncol_walk_max ? ncol_walk_max : n);
}

} // namespace

Neutral_part* get_model_neutral_part(sld_part* model, int create) {
    if (!ncol_model_ok(model))
        return nullptr;
    // An assembly's neutral part is the first field (assem_top) of its neutral-assembly record,
    // which the neutral file's family owns; it is read and written here as that one word.
    void* record = model->neut_assem != nullptr ? nullptr : model->neut_part;
    if (model->neut_assem != nullptr)
        memcpy(&record, model->neut_assem, sizeof record);
    if (record == nullptr && create) {
        record = getmem(sizeof(Neutral_part));
        if (record == nullptr)
            return nullptr;
        memset(record, 0, sizeof(Neutral_part));
        if (model->neut_assem != nullptr)
            memcpy(model->neut_assem, &record, sizeof record);
        else
            model->neut_part = record;
    }
    return static_cast<Neutral_part*>(record);
}

neut_colors** get_color_table_slot(sld_part* model) {
    Neutral_part* record = get_model_neutral_part(model, 1);
    return record != nullptr ? &record->colors : nullptr;
}

neut_colors* ensure_color_table(neut_colors** slot) {
    if (slot == nullptr)
        return nullptr;
    if (*slot == nullptr) {
        auto* record = static_cast<neut_colors*>(getmem(sizeof(neut_colors)));
        if (record == nullptr)
            return nullptr;
        memset(record, 0, sizeof *record);
        record->color_tab =
            static_cast<neut_color_tab*>(xar_alloc(0, sizeof(neut_color_tab), ncol_tab_growth));
        record->element_colors = static_cast<neut_element_color*>(
            xar_alloc(0, sizeof(neut_element_color), ncol_elem_growth));
        *slot = record;
    }
    return *slot;
}

int color_entry_from_ref_color(neut_color_tab* entry, const tal_ref_color* color) {
    if (color == nullptr || entry == nullptr)
        return 0;
    const char* names[3] = {};
    talRefColorGetValues(color, entry->color_rgb, entry->highlight, &entry->ambient,
                         &entry->diffuse, &entry->specular, &entry->spec_coef, &entry->transmission,
                         &entry->reflection, &names[0], &names[1], &names[2]);
    neut_texture_name** slots[3] = {&entry->bump, &entry->decal, &entry->texture};
    for (int i = 0; i < 3; ++i) {
        if (names[i] != nullptr)
            *slots[i] = ncol_new_image(names[i]);
    }
    return 1;
}

int ref_color_from_color_entry(tal_ref_color* color, neut_color_tab* entry) {
    if (entry == nullptr || color == nullptr)
        return 0;
    for (double& c : entry->color_rgb) {
        if (fabs(c) < ncol_snap_tol)
            c = 0.0;
        else if (fabs(c - 1.0) < ncol_snap_tol)
            c = 1.0;
        // Written so that NaN counts as out of range too.
        if (!(c >= 0.0 && c <= 1.0))
            return 0;
    }
    talRefColorSetRGB(color, entry->color_rgb);
    if (entry->ambient < -1.0)
        return 1;
    talRefColorSetValues(color, entry->highlight, entry->ambient, entry->diffuse, entry->specular,
                         entry->spec_coef, entry->transmission, entry->reflection,
                         ncol_image_name(entry->bump), ncol_image_name(entry->decal),
                         ncol_image_name(entry->texture));
    return 1;
}

int32_t find_element_color(const neut_element_color* colors, int32_t element_id) {
    return ncol_lookup(colors, element_id, nullptr);
}

int32_t find_equal_color(const tal_ref_color* color, const neut_colors* record) {
    if (color == nullptr || record == nullptr)
        return -1;
    const int32_t n = xar_count(&record->color_tab);
    if (n == 0)
        return -1;
    tal_ref_color* scratch = talRefColorAlloc();
    if (scratch == nullptr)
        return -1;
    color_copy(scratch, color);
    int32_t found = -1;
    for (int32_t i = 0; i < n && found < 0; ++i) {
        ref_color_from_color_entry(scratch, &record->color_tab[i]);
        if (is_same_material(scratch, color))
            found = i;
    }
    talRefColorFree(scratch);
    return found;
}

void put_element_color_index(int32_t index, neut_element_color** colors, int32_t element_id,
                             int32_t side, void** placement_owner) {
    if (colors == nullptr || !ncol_side_ok(side))
        return;
    if (*colors == nullptr) {
        *colors = static_cast<neut_element_color*>(
            xar_alloc(0, sizeof(neut_element_color), ncol_elem_growth));
        if (*colors == nullptr)
            return;
    }
    int32_t position = 0;
    int32_t at = ncol_lookup(*colors, element_id, &position);
    if (at < 0) {
        const neut_element_color fresh = {element_id, {-1, -1}, {nullptr, nullptr}};
        if (xar_insert(colors, position, 1, &fresh) == nullptr)
            return;
        at = position;
    }
    neut_element_color& entry = (*colors)[at];
    entry.color_inds[side] = index;
    if (placement_owner != nullptr) {
        if (entry.surf_pl[side] != *placement_owner)
            ncol_release_block(&entry.surf_pl[side]);
        entry.surf_pl[side] = *placement_owner;
        *placement_owner = nullptr;
    } else {
        ncol_release_block(&entry.surf_pl[side]);
    }
}

int clear_element_color(neut_colors* record, int32_t element_id, int32_t side, int release) {
    const int32_t at = ncol_find_in_record(record, element_id);
    if (at < 0 || !ncol_side_ok(side))
        return 0;
    neut_element_color* colors = record->element_colors;
    const int32_t n = xar_count(&colors);
    const int32_t index = colors[at].color_inds[side];
    if (index != -1) {
        int32_t uses = 0;
        for (int32_t i = 0; i < n; ++i)
            uses += (colors[i].color_inds[0] == index) + (colors[i].color_inds[1] == index);
        const int32_t last = xar_count(&record->color_tab) - 1;
        if (uses == 1 && index >= 0 && index <= last) {
            // The colour entry goes; the last one takes its place.
            ncol_release_images(&record->color_tab[index]);
            if (index != last) {
                record->color_tab[index] = record->color_tab[last];
                for (int32_t i = 0; i < n; ++i) {
                    for (int32_t s = 0; s < 2; ++s) {
                        if (colors[i].color_inds[s] == last)
                            colors[i].color_inds[s] = index;
                    }
                }
            }
            xar_shrink(&record->color_tab, 1);
        }
    }
    colors[at].color_inds[side] = -1;
    if (release) {
        ncol_release_block(&colors[at].surf_pl[0]);
        ncol_release_block(&colors[at].surf_pl[1]);
        if (colors[at].color_inds[0] == -1 && colors[at].color_inds[1] == -1)
            xar_remove(&record->element_colors, at, 1);
    }
    return 0;
}

int set_element_color_placement(const tal_ref_color* color, neut_colors** slot, int32_t element_id,
                                int32_t side, void** placement_owner) {
    if (color == nullptr || slot == nullptr || !ncol_side_ok(side))
        return NEUT_REFUSED;
    neut_colors* record = ensure_color_table(slot);
    if (record == nullptr)
        return NEUT_REFUSED;
    clear_element_color(record, element_id, side, 1);
    int32_t index = find_equal_color(color, record);
    if (index < 0) {
        neut_color_tab entry;
        memset(&entry, 0, sizeof entry);
        color_entry_from_ref_color(&entry, color);
        if (record->color_tab == nullptr)
            record->color_tab =
                static_cast<neut_color_tab*>(xar_alloc(0, sizeof(neut_color_tab), ncol_tab_growth));
        if (xar_append(&record->color_tab, 1, &entry) == nullptr) {
            ncol_release_images(&entry);
            return NEUT_REFUSED;
        }
        index = xar_count(&record->color_tab) - 1;
    }
    put_element_color_index(index, &record->element_colors, element_id, side, placement_owner);
    return 0;
}

int set_element_color(const tal_ref_color* color, neut_colors** slot, int32_t element_id,
                      int32_t side) {
    return set_element_color_placement(color, slot, element_id, side, nullptr);
}

int element_has_color(const neut_colors* record, int32_t element_id, int32_t side) {
    const int32_t at = ncol_find_in_record(record, element_id);
    if (at < 0)
        return 0;
    if (side == -1)
        return 1;
    if (!ncol_side_ok(side))
        return 0;
    return record->element_colors[at].color_inds[side] != -1 ? 1 : 0;
}

int get_element_color_entry(const neut_colors* record, int32_t element_id, neut_color_tab* out,
                            int32_t side) {
    if (out == nullptr)
        return 0;
    memset(out, 0, sizeof *out);
    const int32_t at = ncol_find_in_record(record, element_id);
    if (at < 0 || !ncol_side_ok(side))
        return 0;
    const int32_t index = record->element_colors[at].color_inds[side];
    if (index >= 0 && index < xar_count(&record->color_tab))
        *out = record->color_tab[index];
    return 0;
}

int spread_quilt_color(quilt_record* quilt, const tal_ref_color* color, sld_part* model,
                       int32_t side, int32_t) {
    neut_colors** slot = get_color_table_slot(model);
    neut_colors* record = ensure_color_table(slot);
    if (quilt == nullptr || record == nullptr)
        return 0;
    tal_ref_color* quilt_color = talRefColorAlloc();
    tal_ref_color* surface_color = talRefColorAlloc();
    if (quilt_color != nullptr && surface_color != nullptr) {
        const bool quilt_had = ncol_load_element(record, quilt->quilt_id, side, quilt_color);
        for (geom_record* g = quilt->first_geom_ptr; g != nullptr; g = g->next_geom_ptr) {
            const bool own = ncol_load_element(record, g->geom_id, side, surface_color);
            if (color != nullptr &&
                (!own || (quilt_had && is_same_material(surface_color, quilt_color))))
                set_element_color(color, slot, g->geom_id, side);
        }
        set_element_color(color, slot, quilt->quilt_id, side);
    }
    talRefColorFree(quilt_color);
    talRefColorFree(surface_color);
    return 0;
}

int list_sorted_element_colors(neut_colors* record, neut_element_color*** out) {
    if (record == nullptr)
        return 0;
    const int32_t n = xar_count(&record->element_colors);
    if (n > 1)
        sort_objects(record->element_colors, n, sizeof(neut_element_color), ncol_compare_elements);
    if (out == nullptr)
        return 1;
    if (xar_alloc_or_resize(out, n, sizeof(neut_element_color*), ncol_list_growth) == nullptr)
        return 1;
    for (int32_t i = 0; i < n; ++i)
        (*out)[i] = &record->element_colors[i];
    return 1;
}

int update_colored_element_id(int32_t old_id, int32_t new_id, neut_element_color*** list) {
    if (list == nullptr || *list == nullptr)
        return 0;
    const int32_t n = xar_count(list);
    // Sorted by element id: a lower-bound search over the pointers.
    int32_t low = 0;
    int32_t high = n;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (ncol_compare_key_element_ptr(&old_id, (*list)[mid]) > 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low >= n || (*list)[low]->element_id != old_id)
        return 0;
    (*list)[low]->element_id = new_id;
    xar_remove(list, low, 1);
    return 1;
}

tal_ref_color* get_model_color(sld_part* model) {
    const Neutral_part* part = get_model_neutral_part(model, 0);
    const neut_colors* record = part != nullptr ? part->colors : nullptr;
    if (!element_has_color(record, -1, 0))
        return nullptr;
    tal_ref_color* color = talRefColorAlloc();
    if (color == nullptr)
        return nullptr;
    neut_color_tab entry;
    get_element_color_entry(record, -1, &entry, 0);
    ref_color_from_color_entry(color, &entry);
    return color;
}

neut_colors* copy_model_colors(sld_part* model) {
    const Neutral_part* part = get_model_neutral_part(model, 0);
    neut_colors* source = part != nullptr ? part->colors : nullptr;
    if (source == nullptr)
        return nullptr;
    auto* copy = static_cast<neut_colors*>(getmem(sizeof(neut_colors)));
    if (copy == nullptr)
        return nullptr;
    memset(copy, 0, sizeof *copy);
    xar_copy(&source->color_tab, &copy->color_tab);
    for (int32_t i = 0, n = xar_count(&copy->color_tab); i < n; ++i) {
        neut_color_tab& entry = copy->color_tab[i];
        entry.bump = ncol_copy_image(entry.bump);
        entry.decal = ncol_copy_image(entry.decal);
        entry.texture = ncol_copy_image(entry.texture);
    }
    xar_copy(&source->element_colors, &copy->element_colors);
    for (int32_t i = 0, n = xar_count(&source->element_colors); i < n; ++i) {
        source->element_colors[i].surf_pl[0] = nullptr;
        source->element_colors[i].surf_pl[1] = nullptr;
    }
    return copy;
}

void free_color_record(neut_colors** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    neut_colors* record = *slot;
    xar_free(&record->color_rgb);
    for (int32_t i = 0, n = xar_count(&record->color_tab); i < n; ++i)
        ncol_release_images(&record->color_tab[i]);
    xar_free(&record->color_tab);
    for (int32_t i = 0, n = xar_count(&record->element_colors); i < n; ++i) {
        ncol_release_block(&record->element_colors[i].surf_pl[0]);
        ncol_release_block(&record->element_colors[i].surf_pl[1]);
    }
    xar_free(&record->element_colors);
    rlsmem(record);
    *slot = nullptr;
}

int intf_number_of_colors_nl(const neut_colors* record) {
    return record != nullptr ? xar_count(&record->color_tab) : 0;
}

int intf_number_of_coloreds_nl(const neut_colors* record) {
    return record != nullptr ? xar_count(&record->element_colors) : 0;
}

int intf_get_color_rgb_nl(const neut_colors* record, int32_t n, double rgb[3]) {
    if (record == nullptr || rgb == nullptr || n < 0 || n >= xar_count(&record->color_tab))
        return 0;
    for (int i = 0; i < 3; ++i)
        rgb[i] = record->color_tab[n].color_rgb[i];
    return 1;
}

int intf_get_ref_color_values_nl(const neut_colors* record, int32_t n, double rgb[3],
                                 double highlight[3], double* ambient, double* diffuse,
                                 double* specular, double* spec_coef, double* transmission,
                                 double* reflection, neut_texture_name* bump,
                                 neut_texture_name* decal, neut_texture_name* texture) {
    if (record == nullptr || n < 0 || n >= xar_count(&record->color_tab))
        return 0;
    const neut_color_tab& entry = record->color_tab[n];
    for (int i = 0; i < 3; ++i) {
        if (rgb)
            rgb[i] = entry.color_rgb[i];
        if (highlight)
            highlight[i] = entry.highlight[i];
    }
    if (ambient)
        *ambient = entry.ambient;
    if (diffuse)
        *diffuse = entry.diffuse;
    if (specular)
        *specular = entry.specular;
    if (spec_coef)
        *spec_coef = entry.spec_coef;
    if (transmission)
        *transmission = entry.transmission;
    if (reflection)
        *reflection = entry.reflection;
    neut_texture_name* outs[3] = {bump, decal, texture};
    const neut_texture_name* images[3] = {entry.bump, entry.decal, entry.texture};
    for (int i = 0; i < 3; ++i) {
        if (outs[i] == nullptr)
            continue;
        memset(outs[i], 0, sizeof(neut_texture_name));
        if (images[i] != nullptr)
            memcpy(outs[i], images[i], sizeof(neut_texture_name));
    }
    return 1;
}

int32_t intf_get_colored_id_nl(const neut_colors* record, int32_t n) {
    if (record == nullptr || n < 0 || n >= xar_count(&record->element_colors))
        return -1;
    return record->element_colors[n].element_id;
}

int32_t intf_get_colored_color_index_nl(const neut_colors* record, int32_t n, int32_t side) {
    if (record == nullptr || n < 0 || n >= xar_count(&record->element_colors) ||
        !ncol_side_ok(side))
        return -1;
    return record->element_colors[n].color_inds[side];
}

int sort_surf_ind_tab_nl(neut_colors* record) {
    if (record == nullptr)
        return 0;
    const int32_t n = xar_count(&record->element_colors);
    if (n > 1)
        sort_objects(record->element_colors, n, sizeof(neut_element_color), ncol_compare_elements);
    return n;
}

int tal_update_object_color_nl(sld_part* model, int32_t kind, const tal_ref_color* color,
                               int32_t flag, void* item, int32_t side) {
    neut_colors** slot = get_color_table_slot(model);
    if (slot == nullptr)
        return 0;
    switch (kind) {
    case ncol_kind_assembly:
    case ncol_kind_part:
        set_element_color(color, slot, -1, 0);
        break;
    case ncol_kind_surface:
        if (item != nullptr)
            set_element_color(color, slot, static_cast<geom_record*>(item)->geom_id, 0);
        break;
    case ncol_kind_quilt:
        spread_quilt_color(static_cast<quilt_record*>(item), color, model, side, flag);
        break;
    case ncol_kind_surface_group: {
        auto* surface = static_cast<geom_record*>(item);
        if (surface == nullptr)
            break;
        if (quilt_record* quilt = ncol_quilt_using_surface(model, surface)) {
            spread_quilt_color(quilt, color, model, side, flag);
            break;
        }
        geom_record* reached[ncol_walk_max] = {};
        const int32_t n = ncol_connected_surfaces(surface, reached);
        for (int32_t i = 0; i < n; ++i) {
            if (reached[i] != nullptr)
                set_element_color(color, slot, reached[i]->geom_id, side);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int tal_get_texture_name_nl(const char* text, neut_texture_name* record) {
    if (record == nullptr)
        return 1;
    record->name[sizeof record->name - 1] = '\0';
    record->name[0] = '\0';
    if (text != nullptr) {
        size_t n = strlen(text);
        if (n > sizeof record->name - 1)
            n = sizeof record->name - 1;
        memcpy(record->name, text, n);
        record->name[n] = '\0';
    }
    return 1;
}
