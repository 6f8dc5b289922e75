// The library's own materials behind their hooks (hooks/material_defaults.h).
#include <hooks/material_defaults.h>

#include <analysis/mass_density.h>
#include <features/materials.h>
#include <kernel/status.h>
#include <qb/format.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <string.h>

namespace {

int material_model_is_solid(const sld_part* model) {
    return model != nullptr &&
           (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART);
}

} // namespace

int material_create_lib(sld_part* model, const char16_t* name, const hk_material_values* values,
                        hk_material_ref* out) {
    if (!material_model_is_solid(model) || name == nullptr || name[0] == 0)
        return HK_MATERIAL_BAD_ARG;
    char16_t upper[HK_MATERIAL_TEXT_LEN] = {};
    for (int32_t i = 0; i < HK_MATERIAL_TEXT_LEN - 1 && name[i] != 0; ++i)
        upper[i] = name[i];
    if (model_has_material(upper, model))
        return HK_MATERIAL_EXISTS;
    char16_t texts[MATERIAL_PROP_COUNT][MATERIAL_TEXT_LEN] = {};
    if (values != nullptr) {
        for (int32_t i = 0; i < HK_MATERIAL_REALS; ++i)
            tal_wsprintf(texts[i], MATERIAL_TEXT_LEN, "%g", values->reals[i]);
        tal_wsprintf(texts[MATERIAL_PROP_CONDITION], MATERIAL_TEXT_LEN, "%ws", values->condition);
        tal_wsprintf(texts[MATERIAL_PROP_BEND_FACTOR], MATERIAL_TEXT_LEN, "%g",
                     values->bend_y_factor);
        tal_wsprintf(texts[MATERIAL_PROP_BEND_TABLE], MATERIAL_TEXT_LEN, "%ws", values->bend_table);
    }
    const int status = create_material(name, model, values != nullptr ? texts : nullptr);
    if (status != K_OK)
        return HK_MATERIAL_BAD_ARG;
    if (out != nullptr) {
        memcpy(out->name, upper, sizeof out->name);
        out->model = model;
    }
    return 0;
}

int material_current_set_lib(const hk_material_ref* material) {
    if (material == nullptr || !material_model_is_solid(material->model))
        return HK_MATERIAL_BAD_ARG;
    sld_part* model = material->model;
    char16_t name[HK_MATERIAL_TEXT_LEN];
    memcpy(name, material->name, sizeof name);
    name[HK_MATERIAL_TEXT_LEN - 1] = 0;
    if (!model_has_material(name, model))
        return HK_MATERIAL_BAD_ARG;
    double density = 0.0;
    if (get_material_property(name, model, "MASS_DENSITY", nullptr, &density) == K_OK) {
        set_part_density(model, density, MASS_DENSITY_PART, nullptr);
    } else if (model->mass_prop_ptr != nullptr && model->mass_prop_ptr->init_dens != 0) {
        write_density_to_material(model, model->mass_prop_ptr->density);
    }
    return 0;
}

int material_data_lib(sld_part* model, hk_material_data* out) {
    if (!material_model_is_solid(model))
        return 0;
    char16_t name[MATERIAL_TEXT_LEN];
    if (model_current_material_name(model, name) != K_OK || !model_has_material(name, model))
        return 0;
    hk_material_values values;
    memset(&values, 0, sizeof values);
    for (int32_t i = 0; i < HK_MATERIAL_REALS; ++i)
        if (get_material_property(name, model, material_prop_name(i), nullptr, &values.reals[i]) ==
            K_FAILED)
            return 0;
    if (get_material_property(name, model, material_prop_name(MATERIAL_PROP_CONDITION),
                              values.condition, nullptr) == K_FAILED ||
        get_material_property(name, model, material_prop_name(MATERIAL_PROP_BEND_FACTOR), nullptr,
                              &values.bend_y_factor) == K_FAILED ||
        get_material_property(name, model, material_prop_name(MATERIAL_PROP_BEND_TABLE),
                              values.bend_table, nullptr) == K_FAILED)
        return 0;
    if (out != nullptr) {
        out->values = values;
        memset(out->name, 0, sizeof out->name);
        for (int32_t i = 0; i < HK_MATERIAL_TEXT_LEN - 1 && name[i] != 0; ++i)
            out->name[i] = name[i];
    }
    return 1;
}
