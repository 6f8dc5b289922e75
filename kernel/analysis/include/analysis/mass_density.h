// The density of a part for its mass properties, and its record in the part's current material.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// Kinds of density.
enum mass_density_kind : int32_t {
    MASS_DENSITY_PART = 1,    // the part's own density (mass_prop_ptr)
    MASS_DENSITY_IGNORED = 4, // asked for, nothing is done
};

// A callback told of a density that was set: (model, density).
typedef void (*mass_density_notice_fn)(sld_part*, double);

struct mass_prop;

// Density types of a mass-property record: 2 is taken as 1, above 4 none.
inline constexpr int32_t MASS_DENSITY_TYPE_MAX = 4;
inline constexpr int32_t MASS_DENSITY_UPDATE_MODE = 2;

QUARNEL_BEGIN_C

// A new mass-property record with its stored defaults (density 1, no density given) into `*out`.
// K_OK; K_INVALID_INPUT without an output.
int alloc_part_mass_props(mass_prop** out);
// Records `density` in the part's mass-property record as a density of type `mode` (2 taken as
// 1) that was given. K_OK; K_INVALID_INPUT for no record, a density that is not a positive finite
// number, or a type outside 1 to 4 (reported "invalid density_type passed").
int update_part_density(sld_part* part, mass_prop* record, double density, int32_t mode);

// Sets the part's density of `kind`: for MASS_DENSITY_PART the mass-property record (made with
// its stored defaults when missing) takes the density and marks it as given, and `notice` (when
// given) is told; MASS_DENSITY_IGNORED does nothing. K_OK; K_INVALID_INPUT for no model, a
// density that is not a positive finite number or another kind.
int set_part_density(sld_part* model, double density, int32_t kind, mass_density_notice_fn notice);
// Writes `density` into the model's current material as its "MASS_DENSITY" (nothing without a
// current material).
void write_density_to_material(sld_part* model, double density);

QUARNEL_END_C
