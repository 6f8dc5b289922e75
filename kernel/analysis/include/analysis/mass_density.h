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

QUARNEL_BEGIN_C

// Sets the part's density of `kind`: for MASS_DENSITY_PART the mass-property record (made with
// its stored defaults when missing) takes the density and marks it as given, and `notice` (when
// given) is told; MASS_DENSITY_IGNORED does nothing. K_OK; K_INVALID_INPUT for no model, a
// density that is not a positive finite number or another kind.
int set_part_density(sld_part* model, double density, int32_t kind, mass_density_notice_fn notice);
// Writes `density` into the model's current material as its "MASS_DENSITY" (nothing without a
// current material).
void write_density_to_material(sld_part* model, double density);

QUARNEL_END_C
