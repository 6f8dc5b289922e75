// The density of a part (analysis/mass_density.h).
#include <analysis/mass_density.h>

#include <features/materials.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <math.h>

namespace {

// The stored defaults of a mass-property record.
void mass_density_defaults(mass_prop* record) {
    record->density = 1.0;
    record->aver_density = -1.0;
    for (double& c : record->cg)
        c = 200.0;
    for (auto& row : record->inertia)
        for (double& v : row)
            v = 1.0;
    record->csys_id = -1;
}

} // namespace

int alloc_part_mass_props(mass_prop** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = static_cast<mass_prop*>(getmem(sizeof(mass_prop)));
    mass_density_defaults(*out);
    return K_OK;
}

int update_part_density(sld_part*, mass_prop* record, double density, int32_t mode) {
    if (record == nullptr || !(density > 0.0) || !isfinite(density))
        return K_INVALID_INPUT;
    if (mode == MASS_DENSITY_UPDATE_MODE)
        mode = MASS_DENSITY_PART;
    if (mode < MASS_DENSITY_PART || mode > MASS_DENSITY_TYPE_MAX) {
        dbg_err_crash("set_mp_density", "invalid density_type passed");
        return K_INVALID_INPUT;
    }
    record->density = density;
    record->type = mode;
    record->init_dens = 1;
    return K_OK;
}

int set_part_density(sld_part* model, double density, int32_t kind, mass_density_notice_fn notice) {
    if (model == nullptr || !(density > 0.0) || !isfinite(density))
        return K_INVALID_INPUT;
    if (kind == MASS_DENSITY_IGNORED)
        return K_OK;
    if (kind != MASS_DENSITY_PART)
        return K_INVALID_INPUT;
    if (model->mass_prop_ptr == nullptr)
        alloc_part_mass_props(&model->mass_prop_ptr);
    const int status = update_part_density(model, model->mass_prop_ptr, density, kind);
    if (status == K_OK && notice != nullptr)
        notice(model, density);
    return status;
}

void write_density_to_material(sld_part* model, double density) {
    char16_t name[MATERIAL_TEXT_LEN];
    if (model_current_material_name(model, name) != K_OK)
        return;
    set_material_property(name, model, "MASS_DENSITY", nullptr, &density);
}
