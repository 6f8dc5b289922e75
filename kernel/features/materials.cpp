// Materials of a part (features/materials.h).
#include <features/materials.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <charconv>
#include <string.h>

namespace {

struct material_vocab_row {
    const char* name;
    int32_t kind;
};

const material_vocab_row kMaterialVocab[MATERIAL_PROP_COUNT] = {
    {"YOUNG_MODULUS", MATERIAL_PROP_REAL},
    {"POISSON_RATIO", MATERIAL_PROP_REAL},
    {"SHEAR_MODULUS", MATERIAL_PROP_REAL},
    {"MASS_DENSITY", MATERIAL_PROP_REAL},
    {"THERMAL_EXPANSION_COEFFICIENT", MATERIAL_PROP_REAL},
    {"THERM_EXPANSION_REF_TEMPERATURE", MATERIAL_PROP_REAL},
    {"STRUCTURAL_DAMPING_COEFFICIENT", MATERIAL_PROP_REAL},
    {"STRESS_LIMIT_FOR_TENSION", MATERIAL_PROP_REAL},
    {"STRESS_LIMIT_FOR_COMPRESSION", MATERIAL_PROP_REAL},
    {"STRESS_LIMIT_FOR_SHEAR", MATERIAL_PROP_REAL},
    {"THERMAL_CONDUCTIVITY", MATERIAL_PROP_REAL},
    {"EMISSIVITY", MATERIAL_PROP_REAL},
    {"SPECIFIC_HEAT", MATERIAL_PROP_REAL},
    {"HARDNESS", MATERIAL_PROP_REAL},
    {"CONDITION", MATERIAL_PROP_TEXT},
    {"INITIAL_BEND_Y_FACTOR", MATERIAL_PROP_REAL},
    {"BEND_TABLE", MATERIAL_PROP_TEXT},
    {"TAL_UNIT_MASS", MATERIAL_PROP_TEXT},
    {"TAL_UNIT_LENGTH", MATERIAL_PROP_TEXT},
    {"TAL_UNIT_SYS", MATERIAL_PROP_TEXT},
};

constexpr int32_t kMaterialArrayGrowth = 4;
constexpr int32_t kMaterialSetGrowth = 2;
constexpr int32_t kMaterialPropGrowth = 10;
constexpr int32_t kMaterialValueGrowth = 3;

char16_t* material_wdup(const char16_t* text) {
    const int n = wslen(text);
    auto* copy = static_cast<char16_t*>(getmem((n + 1) * sizeof(char16_t)));
    memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}

void material_upper(char16_t* name) {
    for (; *name; ++name)
        if (*name >= u'a' && *name <= u'z')
            *name = static_cast<char16_t>(*name - u'a' + u'A');
}

void material_copy_name(const char16_t* source, char16_t* target) {
    int32_t i = 0;
    for (; i < MATERIAL_TEXT_LEN - 1 && source[i] != 0; ++i)
        target[i] = source[i];
    target[i] = 0;
}

// The material of a name (compared upper-cased), or null.
material_rec* material_find(const sld_part* model, const char16_t* name) {
    if (model == nullptr || name == nullptr)
        return nullptr;
    char16_t upper[MATERIAL_TEXT_LEN];
    material_copy_name(name, upper);
    material_upper(upper);
    const int32_t n = xar_count(&model->material_arr);
    for (int32_t i = 0; i < n; ++i)
        if (model->material_arr[i] != nullptr && wscmp(model->material_arr[i]->name, upper) == 0)
            return model->material_arr[i];
    return nullptr;
}

// The first property set of a material, made when it has none.
material_temp_prop* material_first_set(material_rec* material) {
    if (xar_count(&material->temp_prop_arr) == 0) {
        auto* set = static_cast<material_temp_prop*>(getmem(sizeof(material_temp_prop)));
        set->property_arr = static_cast<material_property**>(
            xar_alloc(0, sizeof(material_property*), kMaterialPropGrowth));
        if (material->temp_prop_arr == nullptr)
            material->temp_prop_arr = static_cast<material_temp_prop**>(
                xar_alloc(0, sizeof(material_temp_prop*), kMaterialSetGrowth));
        xar_append(&material->temp_prop_arr, 1, &set);
    }
    return material->temp_prop_arr[0];
}

int32_t material_prop_index(const material_temp_prop* set, const char16_t* name) {
    const int32_t n = xar_count(&set->property_arr);
    for (int32_t i = 0; i < n; ++i)
        if (set->property_arr[i] != nullptr && set->property_arr[i]->name != nullptr &&
            wscmp(set->property_arr[i]->name, name) == 0)
            return i;
    return -1;
}

void material_prop_release(material_property* property) {
    relmem(&property->name);
    relmem(&property->descriptions);
    xar_free(&property->values);
    rlsmem(property);
}

void material_prop_add(material_temp_prop* set, const char16_t* name, const char16_t* text,
                       const double* number) {
    auto* property = static_cast<material_property*>(getmem(sizeof(material_property)));
    property->name = material_wdup(name);
    if (text != nullptr)
        property->descriptions = material_wdup(text);
    if (number != nullptr) {
        property->values = static_cast<double*>(xar_alloc(0, sizeof(double), kMaterialValueGrowth));
        xar_append(&property->values, 1, number);
    }
    xar_append(&set->property_arr, 1, &property);
}

// A number as "%lf" reads it: leading blanks, then the longest number; 0 when there is none.
int material_read_number(const char16_t* text, double* out) {
    char narrow[4 * MATERIAL_TEXT_LEN];
    wstostr(text, narrow, sizeof narrow);
    const char* p = narrow;
    while (*p == ' ' || *p == '\t' || *p == '\n')
        ++p;
    if (*p == '+')
        ++p;
    const char* end = narrow + strlen(narrow);
    const auto result = std::from_chars(p, end, *out);
    return result.ec == std::errc() ? 1 : 0;
}

} // namespace

const char* material_prop_name(int32_t index) {
    return index >= 0 && index < MATERIAL_PROP_COUNT ? kMaterialVocab[index].name : nullptr;
}

int32_t material_prop_type(const char* name) {
    if (name == nullptr)
        return MATERIAL_PROP_UNKNOWN;
    for (const material_vocab_row& row : kMaterialVocab)
        if (strcmp(row.name, name) == 0)
            return row.kind;
    return MATERIAL_PROP_UNKNOWN;
}

material_rec* material_record_new(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    auto* material = static_cast<material_rec*>(getmem(sizeof(material_rec)));
    material_copy_name(name, material->name);
    material_upper(material->name);
    material_first_set(material);
    return material;
}

void material_record_free(material_rec* record) {
    if (record == nullptr)
        return;
    const int32_t sets = xar_count(&record->temp_prop_arr);
    for (int32_t t = 0; t < sets; ++t) {
        material_temp_prop* set = record->temp_prop_arr[t];
        if (set == nullptr)
            continue;
        const int32_t props = xar_count(&set->property_arr);
        for (int32_t k = 0; k < props; ++k)
            if (set->property_arr[k] != nullptr)
                material_prop_release(set->property_arr[k]);
        xar_free(&set->property_arr);
        rlsmem(set);
    }
    xar_free(&record->temp_prop_arr);
    rlsmem(record);
}

int create_material(const char16_t* name, sld_part* model,
                    const char16_t (*values)[MATERIAL_TEXT_LEN]) {
    if (model == nullptr)
        return MATERIAL_NO_PART;
    if (name == nullptr || name[0] == 0)
        return K_INVALID_INPUT;
    material_rec* material = material_record_new(name);
    if (model->material_arr == nullptr)
        model->material_arr =
            static_cast<material_rec**>(xar_alloc(0, sizeof(material_rec*), kMaterialArrayGrowth));
    material->id = xar_count(&model->material_arr) + 1;
    material_temp_prop* set = material_first_set(material);
    for (int32_t i = 0; values != nullptr && i < MATERIAL_PROP_COUNT; ++i) {
        if (values[i][0] == 0)
            continue;
        char16_t wide_name[64];
        strtows(kMaterialVocab[i].name, wide_name, 64);
        char16_t text[MATERIAL_TEXT_LEN];
        material_copy_name(values[i], text);
        double number = 0.0;
        if (kMaterialVocab[i].kind == MATERIAL_PROP_TEXT)
            material_prop_add(set, wide_name, text, nullptr);
        else if (material_read_number(text, &number))
            material_prop_add(set, wide_name, nullptr, &number);
    }
    xar_append(&model->material_arr, 1, &material);
    return K_OK;
}

int model_has_material(char16_t* name, sld_part* model) {
    if (name == nullptr || model == nullptr)
        return 0;
    material_upper(name);
    return material_find(model, name) != nullptr ? 1 : 0;
}

int set_material_property(const char16_t* material, sld_part* model, const char* property,
                          const char16_t* text, const double* number) {
    if (model == nullptr)
        return MATERIAL_NO_PART;
    material_rec* record = material_find(model, material);
    if (record == nullptr)
        return K_NOT_FOUND;
    const int32_t kind = material_prop_type(property);
    if (kind == MATERIAL_PROP_UNKNOWN)
        return K_FAILED;
    char16_t wide_name[64];
    strtows(property, wide_name, 64);
    material_temp_prop* set = material_first_set(record);
    const int32_t at = material_prop_index(set, wide_name);
    if (at >= 0) {
        material_prop_release(set->property_arr[at]);
        xar_remove(&set->property_arr, at, 1);
    }
    if (kind == MATERIAL_PROP_TEXT && text != nullptr)
        material_prop_add(set, wide_name, text, nullptr);
    else if (kind == MATERIAL_PROP_REAL && number != nullptr)
        material_prop_add(set, wide_name, nullptr, number);
    return K_OK;
}

int get_material_property(const char16_t* material, sld_part* model, const char* property,
                          char16_t* text, double* number) {
    if (model == nullptr)
        return MATERIAL_NO_PART;
    material_rec* record = material_find(model, material);
    if (record == nullptr)
        return K_NOT_FOUND;
    const int32_t kind = material_prop_type(property);
    if (kind == MATERIAL_PROP_UNKNOWN || (kind == MATERIAL_PROP_TEXT && text == nullptr) ||
        (kind == MATERIAL_PROP_REAL && number == nullptr))
        return K_FAILED;
    char16_t wide_name[64];
    strtows(property, wide_name, 64);
    if (xar_count(&record->temp_prop_arr) == 0)
        return K_NOT_FOUND;
    const material_temp_prop* set = record->temp_prop_arr[0];
    const int32_t at = material_prop_index(set, wide_name);
    if (at < 0)
        return K_NOT_FOUND;
    const material_property* found = set->property_arr[at];
    if (kind == MATERIAL_PROP_TEXT) {
        if (found->descriptions == nullptr)
            return K_NOT_FOUND;
        material_copy_name(found->descriptions, text);
        return K_OK;
    }
    if (xar_count(&found->values) == 0)
        return K_NOT_FOUND;
    *number = found->values[0];
    return K_OK;
}

int model_current_material_name(sld_part* model, char16_t* name) {
    if (model == nullptr || name == nullptr)
        return K_INVALID_INPUT;
    name[0] = 0;
    if (model->mat_name_ptr == nullptr || model->mat_name_ptr[0] == 0)
        return K_NOT_FOUND;
    material_copy_name(model->mat_name_ptr, name);
    return K_OK;
}
