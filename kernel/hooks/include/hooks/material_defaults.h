// The library's own materials behind the hooks TalMaterialCreate, TalMaterialCurrentSet and
// intf_out_get_material_data: materials of a model as the interface side exchanges them.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// Wide characters of a material name or text value, the terminating zero included.
inline constexpr int32_t HK_MATERIAL_TEXT_LEN = 32;
inline constexpr int32_t HK_MATERIAL_REALS = 14;

// The material values exchanged with the interface side (248 bytes): the fourteen numeric
// properties in table order, the condition, the initial bend factor and the bend table.
struct hk_material_values {
    double reals[HK_MATERIAL_REALS];
    char16_t condition[HK_MATERIAL_TEXT_LEN];
    double bend_y_factor;
    char16_t bend_table[HK_MATERIAL_TEXT_LEN];
};
static_assert(sizeof(hk_material_values) == 248, "the exchanged material record is 248 bytes");

// A material of a model: its name and the model.
struct hk_material_ref {
    char16_t name[HK_MATERIAL_TEXT_LEN];
    sld_part* model;
};

// The current material of a model: its values and its name (at most 31 characters).
struct hk_material_data {
    hk_material_values values;
    char16_t name[HK_MATERIAL_TEXT_LEN];
};

// Statuses of the material hooks.
enum hk_material_status : int {
    HK_MATERIAL_BAD_ARG = -2, // a null model or name, an empty name, a model that is not a solid
                              // or a material the model does not have
    HK_MATERIAL_EXISTS = -5,  // the model has a material of that name already
};

QUARNEL_BEGIN_C

// A new material of the model. With `values`, twenty property texts in table order: the
// fourteen numbers ("%g"), the condition, the bend factor ("%g"), the bend table, and empty unit
// properties; without, none. Its name and model into `out` when given. 0, or a status above.
int material_create_lib(sld_part* model, const char16_t* name, const hk_material_values* values,
                        hk_material_ref* out);
// With a "MASS_DENSITY" value the material's density becomes the model's; otherwise a density of
// the model's own is written into its current material. 0, or HK_MATERIAL_BAD_ARG.
int material_current_set_lib(const hk_material_ref* material);
// The values and name of the model's current material into `out`. 1; 0 without a solid model,
// a current material that exists, or for a property the material store does not know.
int material_data_lib(sld_part* model, hk_material_data* out);

QUARNEL_END_C
