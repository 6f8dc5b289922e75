// The reference surface of a UV-curve.
#include <spline/uv_curve_ref.h>

#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/geom_records.h>

#include <qb/report.h>

namespace {

// The curve as a UV-curve record; null for null and for entities of other types, which are
// reported under `caller` when one is given.
sec_uv_curve* as_uv_curve(const sec_entity* curve, const char* caller) {
    if (curve == nullptr)
        return nullptr;
    const int32_t code = curve->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_UV_CURVE) {
        if (caller != nullptr)
            dbg_err_crash(caller, "entity of type %d is not a UV-curve", code);
        return nullptr;
    }
    return reinterpret_cast<sec_uv_curve*>(const_cast<sec_entity*>(curve));
}

} // namespace

extern "C" void set_uv_curve_ref_geom(sec_entity* curve, geom_record* srf) {
    sec_uv_curve* uv = as_uv_curve(curve, "set_uv_curve_ref_geom");
    if (uv == nullptr)
        return;
    uv->loc_geom = srf;
    uv->ref_geom = srf != nullptr ? srf->geom_id : 0;
    // A surface of the part belongs to the part; a private one keeps the ownership the curve had.
    if (uv->ref_geom >= 0)
        uv->release_ref_geom = 0;
}

extern "C" geom_record* get_uv_curve_ref_geom(const sec_entity* curve) {
    const sec_uv_curve* uv = as_uv_curve(curve, nullptr);
    return uv != nullptr ? static_cast<geom_record*>(uv->loc_geom) : nullptr;
}

extern "C" int attach_uv_curve_ref_geom_by_id(const sld_part* part, sec_entity* curve) {
    sec_uv_curve* uv = as_uv_curve(curve, "attach_uv_curve_ref_geom_by_id");
    if (uv == nullptr || uv->ref_geom < 0)
        return 0;
    auto* srf = static_cast<geom_record*>(dbkey_get_geom(part, uv->ref_geom));
    if (srf != nullptr && srf->db_type != DB_TYPE_GEOM) {
        dbg_err_crash("attach_uv_curve_ref_geom_by_id", "record %d is of kind %d, not a surface",
                      uv->ref_geom, srf->db_type);
        srf = nullptr;
    }
    uv->loc_geom = srf;
    uv->release_ref_geom = 0;
    return 1;
}
