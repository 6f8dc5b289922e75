// The reference surface of a UV-curve.
#include <spline/uv_curve_ref.h>

#include <geometry/srf_prim.h>
#include <geometry/srf_same.h>
#include <geometry/srf_transform.h>
#include <hooks/hooks.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <qb/report.h>
#include <qb/vec.h>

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

extern "C" void copy_uv_curve_ref_geom(const sec_entity* src, sec_entity* dst) {
    if (dst == nullptr || dst == src)
        return;
    sec_uv_curve* to = as_uv_curve(dst, "copy_uv_curve_ref_geom");
    if (to == nullptr)
        return;
    const sec_uv_curve* from = as_uv_curve(src, nullptr);
    if (from == nullptr) {
        to->loc_geom = nullptr;
        to->ref_geom = 0;
        to->release_ref_geom = 0;
        return;
    }
    to->ref_geom = from->ref_geom;
    const auto* srf = static_cast<const geom_record*>(from->loc_geom);
    if (from->ref_geom >= 0) {
        to->loc_geom = from->loc_geom;
        return;
    }
    // A private surface: the copy gets a record of its own.
    to->loc_geom = nullptr;
    to->release_ref_geom = 0;
    if (srf == nullptr)
        return;
    geom_record* copy = alloc_geom();
    if (copy == nullptr)
        return;
    copy->geom_id = srf->geom_id;
    copy->feat_id = srf->feat_id;
    copy->model_ptr = srf->model_ptr;
    if (copy_geom_w_contours_g(srf, copy, nullptr, nullptr) != 0) {
        free_geom_record(copy);
        return;
    }
    to->loc_geom = copy;
    to->release_ref_geom = 1;
}

namespace {

// The placements of two UV-curves, the first moved by `trf`, equal origin and axis by axis.
bool uvref_same_placement(const sec_uv_curve* a, const sec_uv_curve* b, const double trf[4][3]) {
    double moved[4][3];
    trfxtrf(trf, a->local_sys, moved);
    for (int row = 0; row < 4; ++row)
        if (equal_vectors(moved[row], b->local_sys[row]) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int equal_uv_crv_trf(const sec_entity* c1, const sec_entity* c2, const double trf[4][3],
                                double tol) {
    const sec_uv_curve* a = as_uv_curve(c1, nullptr);
    const sec_uv_curve* b = as_uv_curve(c2, nullptr);
    if (a == nullptr || b == nullptr)
        return 0;
    // Models made before UV-curves took part in entity equality never find two equal.
    if (!cur_fix_is_on(2082))
        return 0;
    const auto* sa = static_cast<const geom_record*>(a->loc_geom);
    const auto* sb = static_cast<const geom_record*>(b->loc_geom);
    if (sa == nullptr || sb == nullptr || is_same_srf_w_tol(sa, sb, tol) == 0)
        return 0;
    if (!uvref_same_placement(a, b, trf))
        return 0;
    if (a->crv2d == nullptr || b->crv2d == nullptr)
        return 0;
    const int same = equal_ent(a->crv2d, b->crv2d, 1e-15);
    return same == 1 || same == -1 ? 1 : 0;
}

extern "C" int trf_uv_curve_local_geom(sec_entity* curve, const double m[4][4]) {
    sec_uv_curve* uv = as_uv_curve(curve, nullptr);
    if (uv == nullptr || m == nullptr)
        return 0;
    auto* srf = static_cast<geom_record*>(uv->loc_geom);
    // A part surface is never moved with one of its curves.
    if (srf == nullptr || srf->geom_id >= 0 || !cur_fix_is_on(2682))
        return 0;
    double frame[4][3];
    matrix4_to_matrix(m, frame);
    transform_geom(srf, frame);
    const double s = get_matrix4_scale(m);
    double su = 0.0, sv = 0.0;
    switch (srf->geom_type) {
    case PLANE:
        su = s, sv = s;
        break;
    case CYLINDER:
    case CONE:
        su = 1.0, sv = s;
        break;
    case TAB_CYL:
    case OFFSET_CONE:
        if (cur_fix_is_on(3241))
            su = 1.0, sv = s;
        break;
    default:
        break;
    }
    if (su != 0.0 && uv->crv2d != nullptr) {
        const double scale[4][3] = {{su, 0, 0}, {0, sv, 0}, {0, 0, 1}, {0, 0, 0}};
        transform_3d_entity(scale, uv->crv2d);
    }
    return 1;
}

extern "C" void uvc_release_local_ref_geom(sec_entity* curve) {
    sec_uv_curve* uv = as_uv_curve(curve, nullptr);
    if (uv == nullptr)
        return;
    auto* srf = static_cast<geom_record*>(uv->loc_geom);
    if (srf == nullptr || srf->geom_id >= 0)
        return;
    free_geom_record(srf);
    uv->loc_geom = nullptr;
}
