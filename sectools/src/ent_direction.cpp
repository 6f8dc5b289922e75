// Direction, periods and queries of section entities.
#include "bspline_access.h"
#include "ent_cast.h"
#include <sectools/circ_ent.h>
#include <sectools/conic_box.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_kinds.h>
#include <sectools/ent_names.h>
#include <sectools/ent_type.h>
#include <sectools/spline_reverse.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>
#include <string.h>

#include <utility>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double k_two_pi_d = 6.283185307179586476925286766559;
// An angle range or a parameter range below this is none.
constexpr double DIR_TINY = 1e-9;
// A range above this is a whole turn (2 pi - 1e-5).
constexpr double DIR_FULL_TURN = 6.2830853071795865;

const ent_type_info* dir_info(const sec_entity* ent) {
    return get_ent_info_by_type(ent->type);
}

bool dir_has_flip(const sec_entity* ent) {
    const ent_type_info* info = dir_info(ent);
    return info && (info->props & ENT_PROP_FLIP);
}

void dir_swap3(double* a, double* b) {
    for (int k = 0; k < 3; ++k)
        std::swap(a[k], b[k]);
}

// The type's display name in UTF-16, for the reports of reverse_ent.
void dir_type_name16(int32_t code, char16_t out[32]) {
    const char* name = get_ent_type_base_name(code);
    int i = 0;
    for (; name && name[i] && i < 31; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
    out[i] = u'\0';
}

int reverse_bsp_arrays(sec_entity* ent, int32_t code) {
    if (!ent || code_of(ent) != code)
        return K_FAILED;
    bsp_ref r;
    if (!bsp_ref_of(ent, &r))
        return K_FAILED;
    const int np = bsp_npnts(r), nk = bsp_nknots(r), nw = bsp_rational(r) ? bsp_nwts(r) : 0;
    for (int i = 0, j = np - 1; i < j; ++i, --j)
        dir_swap3(bsp_pnt(r, i), bsp_pnt(r, j));
    for (int i = 0, j = nw - 1; i < j; ++i, --j)
        std::swap(*bsp_wt(r, i), *bsp_wt(r, j));
    if (nk > 0) {
        const double last = *bsp_knot(r, nk - 1);
        for (int i = 0, j = nk - 1; i < j; ++i, --j)
            std::swap(*bsp_knot(r, i), *bsp_knot(r, j));
        for (int i = 0; i < nk; ++i)
            *bsp_knot(r, i) = last - *bsp_knot(r, i);
    }
    ent->flip = -ent->flip;
    return K_OK;
}

} // namespace

extern "C" {

// ---- Direction ------------------------------------------------------------------------------

int flip_entity(sec_entity* ent) {
    if (!ent)
        return 0;
    if (!dir_has_flip(ent)) {
        dbg_err_syserr("flip_entity", "can't flip entity of type %d", ent->type);
        return 0;
    }
    ent->flip = ent->flip == -1 ? 1 : -1;
    return 0;
}

int reverse_b_spline(sec_entity* ent) {
    return reverse_bsp_arrays(ent, SEC_ENT_B_SPLINE);
}

int reverse_huge_b_spline(sec_entity* ent) {
    return reverse_bsp_arrays(ent, SEC_ENT_HUGE_B_SPLINE);
}

int32_t reverse_conic_data(sec_entity* ent) {
    if (!ent)
        return 0;
    const ent_type_info* info = dir_info(ent);
    if (!info || !(info->props & (ENT_PROP_LOCAL_SYS | ENT_PROP_XYZ_VECS)))
        return ent->flip;
    double sys[4][3];
    double x[3], y[3], z[3], o[3];
    if (info->props & ENT_PROP_LOCAL_SYS) {
        get_int_from_entity(ent, ENT_SLOT_LOCAL_SYS, sys, ENT_FIELD_SYS_BYTES);
    } else {
        double axes[3][3];
        get_int_from_entity(ent, ENT_SLOT_XYZ_VECS, axes, ENT_FIELD_XYZ_BYTES);
        get_int_from_entity(ent, ENT_SLOT_CENTER, o, ENT_FIELD_VEC_BYTES);
        put_vectors(sys, axes[0], axes[1], axes[2], o);
    }
    get_vectors(sys, x, y, z, o);
    scvec(-1.0, z, z);
    // The axis that carries the sign of the own parameter turns with it.
    if (code_of(ent) == SEC_ENT_PARABOLA)
        scvec(-1.0, x, x);
    else
        scvec(-1.0, y, y);
    put_vectors(sys, x, y, z, o);
    if (info->props & ENT_PROP_LOCAL_SYS) {
        set_int_in_entity(ent, ENT_SLOT_LOCAL_SYS, sys, ENT_FIELD_SYS_BYTES);
    } else {
        const double axes[3][3] = {{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}};
        set_int_in_entity(ent, ENT_SLOT_XYZ_VECS, axes, ENT_FIELD_XYZ_BYTES);
    }
    double t0 = 0.0, t1 = 0.0;
    get_int_from_entity(ent, ENT_SLOT_T0, &t0, ENT_FIELD_DOUBLE_BYTES);
    get_int_from_entity(ent, ENT_SLOT_T1, &t1, ENT_FIELD_DOUBLE_BYTES);
    const double n0 = -t1, n1 = -t0;
    set_int_in_entity(ent, ENT_SLOT_T0, &n0, ENT_FIELD_DOUBLE_BYTES);
    set_int_in_entity(ent, ENT_SLOT_T1, &n1, ENT_FIELD_DOUBLE_BYTES);
    if (info->props & ENT_PROP_ENDS) {
        double e1[3], e2[3];
        get_int_from_entity(ent, ENT_SLOT_END1, e1, ENT_FIELD_VEC_BYTES);
        get_int_from_entity(ent, ENT_SLOT_END2, e2, ENT_FIELD_VEC_BYTES);
        set_int_in_entity(ent, ENT_SLOT_END1, e2, ENT_FIELD_VEC_BYTES);
        set_int_in_entity(ent, ENT_SLOT_END2, e1, ENT_FIELD_VEC_BYTES);
    }
    flip_entity(ent);
    return ent->flip;
}

int reverse_ent(sec_entity* ent) {
    if (!ent)
        return K_OK;
    const int32_t code = code_of(ent);
    switch (code) {
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE: {
        double e1[3], e2[3];
        get_int_from_entity(ent, ENT_SLOT_END1, e1, ENT_FIELD_VEC_BYTES);
        get_int_from_entity(ent, ENT_SLOT_END2, e2, ENT_FIELD_VEC_BYTES);
        set_int_in_entity(ent, ENT_SLOT_END1, e2, ENT_FIELD_VEC_BYTES);
        set_int_in_entity(ent, ENT_SLOT_END2, e1, ENT_FIELD_VEC_BYTES);
        return K_OK;
    }
    // The data reversals negate the flip; reversing the data alone is the reversal asked for.
    case SEC_ENT_SPLINE:
        reverse_spline_ent(ent);
        ent->flip = -ent->flip;
        return K_OK;
    case SEC_ENT_SPLINE2ND:
        reverse_spline2nd_ent(ent);
        ent->flip = -ent->flip;
        return K_OK;
    case SEC_ENT_HUGE_SPLINE:
        reverse_huge_spline_ent(ent);
        ent->flip = -ent->flip;
        return K_OK;
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_HUGE_B_SPLINE:
        if (reverse_bsp_arrays(ent, code) == K_OK)
            ent->flip = -ent->flip;
        return K_OK;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA: {
        const int32_t flip = ent->flip;
        reverse_conic_data(ent);
        ent->flip = flip;
        return K_OK;
    }
    case SEC_ENT_UV_CURVE:
        return reverse_ent(as<sec_uv_curve>(ent)->crv2d);
    case SEC_ENT_CRV_FR_EQN: {
        sec_crv_fr_eqn* c = as<sec_crv_fr_eqn>(ent);
        const int n = xar_count(&c->params);
        for (int i = 0, j = n - 1; i < j; ++i, --j)
            std::swap(c->params[i], c->params[j]);
        for (int i = 0; i < n; ++i)
            c->params[i] = 1.0 - c->params[i];
        std::swap(c->t0, c->t1);
        return K_OK;
    }
    default:
        break;
    }
    char16_t name[32];
    dir_type_name16(code, name);
    if (dir_has_flip(ent)) {
        ent->flip = -ent->flip;
        dbg_print_info("reverse_ent", "had to reverse ent (type %ws) via flip *= -1", name);
        return K_OK;
    }
    dbg_err_syserr("reverse_ent", "entity type %ws (%d) has no flip!", name, code);
    return K_FAILED;
}

void normalize_arc_z_flip(sec_entity* ent) {
    if (!ent || code_of(ent) != SEC_ENT_ARC_Z || ent->flip != -1)
        return;
    sec_arc_z* a = as<sec_arc_z>(ent);
    scvec(-1.0, a->z_vec, a->z_vec);
    dir_swap3(a->end1, a->end2);
    a->flip = 1;
}

// ---- Periods --------------------------------------------------------------------------------

int entity_period_low(int mode, const sec_entity* ent, double* period) {
    double dummy = 0.0;
    double* out = period ? period : &dummy;
    *out = 0.0;
    if (!ent)
        return 0;
    double range = 0.0;
    if (get_circular_ent_ang_range(ent, &range)) {
        if (range < DIR_TINY) {
            if (mode != 1)
                return 0;
            *out = k_two_pi_d;
            return 1;
        }
        *out = k_two_pi_d / range;
        return 1;
    }
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_HUGE_SPLINE:
        if (as<sec_spline>(ent)->tan_cond != SEC_TAN_PERIODIC)
            return 0;
        *out = 1.0;
        return 1;
    case SEC_ENT_B_SPLINE:
        if (as<sec_b_spline>(ent)->tan_cond != SEC_TAN_PERIODIC)
            return 0;
        *out = 1.0;
        return 1;
    case SEC_ENT_HUGE_B_SPLINE:
        if (as<sec_huge_b_spline>(ent)->tan_cond != SEC_TAN_PERIODIC)
            return 0;
        *out = 1.0;
        return 1;
    case SEC_ENT_CYL_SPLINE:
        if (as<sec_cyl_spline>(ent)->tan_cond != SEC_TAN_PERIODIC)
            return 0;
        *out = 1.0;
        return 1;
    case SEC_ENT_ELLIPSE: {
        double r = fabs(as<sec_conic>(ent)->t1 - as<sec_conic>(ent)->t0);
        if (r < DIR_TINY) {
            if (mode != 1)
                return 0;
            r = 1.0;
        }
        *out = k_two_pi_d / r;
        return 1;
    }
    case SEC_ENT_FULL_ELLIPSE:
        *out = 1.0;
        return 1;
    case SEC_ENT_CRV_FR_EQN: {
        const sec_crv_fr_eqn* c = as<sec_crv_fr_eqn>(ent);
        if (!c->periodic || !(fabs(fabs(c->t0 - c->t1) - 1.0) < DIR_TINY))
            return 0;
        *out = 1.0;
        return 1;
    }
    case SEC_ENT_UV_CURVE: {
        if (!handle_periodic_uv_crv())
            return 0;
        double p = 0.0;
        if (!is_periodic_uv_crv_g(ent, &p))
            return 0;
        *out = p;
        return 1;
    }
    default:
        return 0;
    }
}

int get_entity_period(const sec_entity* ent, double* period) {
    return entity_period_low(1, ent, period);
}

int is_full_periodic_entity(const sec_entity* ent) {
    double p = 0.0;
    return (entity_period_low(0, ent, &p) && fabs(p - 1.0) < DIR_TINY) ? 1 : 0;
}

// ---- Fields ---------------------------------------------------------------------------------

void get_ent_start_point(const sec_entity* ent, double pnt[3]) {
    if (!ent || !pnt)
        return;
    const ent_type_info* info = dir_info(ent);
    if (info && info->class_bit == ENT_CLASS_COMPCRV)
        eval_section_entity(ent, 0.0, pnt, nullptr, nullptr);
    else
        get_int_from_entity(ent, ENT_SLOT_END1, pnt, ENT_FIELD_VEC_BYTES);
}

void get_ent_end_point(const sec_entity* ent, double pnt[3]) {
    if (!ent || !pnt)
        return;
    const ent_type_info* info = dir_info(ent);
    if (info && info->class_bit == ENT_CLASS_COMPCRV)
        eval_section_entity(ent, 1.0, pnt, nullptr, nullptr);
    else
        get_int_from_entity(ent, ENT_SLOT_END2, pnt, ENT_FIELD_VEC_BYTES);
}

int is_spline_pnt_ref(int32_t ref_word) {
    const uint32_t w = static_cast<uint32_t>(ref_word);
    return ((w & 0xFFu) == 1u && ((w >> 12) & 0xFFFFu) != 0u) ? 1 : 0;
}

int spline_pnt_ref_index(int32_t ref_word, int32_t* index) {
    if (index)
        *index = static_cast<int32_t>((static_cast<uint32_t>(ref_word) >> 12) & 0xFFFFu);
    return 0;
}

double end_type_param(int32_t end_type) {
    if (end_type == 1)
        return 0.0;
    if (end_type == 5)
        return 0.5;
    return 1.0;
}

int get_ent_outline_switch(void) {
    static const int outline_switch = 1;
    return outline_switch;
}

void copy_ent_gen_info(const sec_entity* from, sec_entity* to) {
    if (from && to)
        to->gen_info = from->gen_info;
}

// ---- Predicates -----------------------------------------------------------------------------

int is_geom_entity(const sec_entity* ent) {
    const int32_t c = code_of(ent);
    return (c != 0 && c != SEC_ENT_DIMENSION && c != SEC_ENT_TEXT) ? 1 : 0;
}
int is_known_entity(const sec_entity* ent) {
    return (ent->type & SEC_FLAG_KNOWN) ? 1 : 0;
}
int is_secondary_entity(const sec_entity* ent) {
    return (ent && (ent->type & SEC_FLAG_SECONDARY)) ? 1 : 0;
}
int is_circle_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_CIRCLE) ? 1 : 0;
}
int is_arc_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_ARC) ? 1 : 0;
}
int is_arc_z_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_ARC_Z) ? 1 : 0;
}
int is_spline_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_SPLINE) ? 1 : 0;
}
int is_b_spline_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_B_SPLINE) ? 1 : 0;
}
int is_csys_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_COORD_SYS) ? 1 : 0;
}
int is_crv_set_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_CRV_SET) ? 1 : 0;
}
int is_bare_arc_z(const sec_entity* ent) {
    return (ent && ent->type == SEC_ENT_ARC_Z) ? 1 : 0;
}
int is_line_kind_entity(const sec_entity* ent) {
    return (ent && (code_of(ent) == SEC_ENT_LINE || code_of(ent) == SEC_ENT_CENTER_LINE)) ? 1 : 0;
}
int is_point_kind_entity(const sec_entity* ent) {
    return (ent && (code_of(ent) == SEC_ENT_POINT || code_of(ent) == SEC_ENT_FILLED_POINT)) ? 1 : 0;
}
int is_plain_point_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_POINT) ? SEC_ENT_POINT : 0;
}
int is_linear_entity(const sec_entity* ent) {
    const int32_t c = code_of(ent);
    return (c == SEC_ENT_LINE || c == SEC_ENT_POLYLINE || c == SEC_ENT_WIRE) ? 1 : 0;
}
int is_constr_line_entity(const sec_entity* ent) {
    return (is_line_kind_entity(ent) && ent->type >= SEC_FLAG_CONSTRUCTION &&
            ent->type <= (SEC_FLAG_CONSTRUCTION | 0xFF))
               ? 1
               : 0;
}
int is_full_arc(const sec_entity* ent) {
    return (is_arc_entity(ent) && as<sec_arc>(ent)->t1 - as<sec_arc>(ent)->t0 > DIR_FULL_TURN) ? 1
                                                                                               : 0;
}
int is_full_arc_z(const sec_entity* ent) {
    return (is_arc_z_entity(ent) && as<sec_arc_z>(ent)->t1 - as<sec_arc_z>(ent)->t0 > DIR_FULL_TURN)
               ? 1
               : 0;
}
int is_full_circle_entity(const sec_entity* ent) {
    double range = 0.0;
    return (get_circular_ent_ang_range(ent, &range) && range > DIR_FULL_TURN) ? 1 : 0;
}
int is_geom_curve_entity(const sec_entity* ent) {
    if (!ent)
        return 0;
    switch (ent->type & SEC_MASK_GEOM_CURVE) {
    case 2:
    case 3:
    case 10:
    case 12:
    case 15:
    case 19:
    case 22:
    case 30:
    case 52:
    case 54:
    case 55:
    case 56:
    case 58:
    case 59:
    case 62:
    case 66:
    case 67:
        return 1;
    default:
        return 0;
    }
}
int is_drawable_curve(const sec_entity* ent) {
    if (!ent)
        return 1;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_TEXT:
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_COSMETIC:
        return 0;
    default:
        return 1;
    }
}
int is_cosm_entity(const sec_entity* ent) {
    return (ent && code_of(ent) == SEC_ENT_COSMETIC) ? 1 : 0;
}
int is_cosm_entity_of_owner(const sec_entity* ent, int32_t owner_type) {
    return (is_cosm_entity(ent) && as<sec_cosmetic>(ent)->owner_type == owner_type) ? 1 : 0;
}

int is_unchainable_entity(const sec_entity* ent, int full_arcs) {
    if (!ent)
        return 1;
    if (ent->type == SEC_ENT_LINE)
        return 0;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_FILLED_POINT:
    case SEC_ENT_PLACEHOLDER:
    case SEC_ENT_DUMMY:
    case SEC_ENT_POLYGON:
    case SEC_ENT_WIRE:
    case SEC_ENT_IMAGE:
    case SEC_ENT_OLE:
    case SEC_ENT_RIGID_GROUP:
        return 1;
    case SEC_ENT_LINE:
        return (ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE) ? 1 : 0;
    default:
        break;
    }
    if (full_arcs && (is_full_arc(ent) || is_full_arc_z(ent) || is_full_circle_entity(ent)))
        return 1;
    return 0;
}

// ---- Cosmetic entities ----------------------------------------------------------------------

int32_t get_cosm_ent_owner_type(const sec_entity* ent) {
    if (!is_cosm_entity(ent)) {
        dbg_err_crash("get_cosm_ent_owner_type", "entity has wrong type = %d",
                      ent ? code_of(ent) : -1);
        return -1;
    }
    return as<sec_cosmetic>(ent)->owner_type;
}

int32_t get_cosm_ent_owner_id(const sec_entity* ent) {
    if (!is_cosm_entity(ent)) {
        dbg_err_crash("get_cosm_ent_owner_id", "entity has wrong type = %d",
                      ent ? code_of(ent) : -1);
        return -1;
    }
    return as<sec_cosmetic>(ent)->owner_id;
}

sec_entity* get_cosm_ent_text(const sec_entity* ent) {
    return ent ? as<sec_cosmetic>(ent)->text_ptr : nullptr;
}

sec_entity* get_cosm_ent_first_disp(const sec_entity* ent) {
    if (!ent || !as<sec_cosmetic>(ent)->cosm_disp_ents)
        return nullptr;
    return *as<sec_cosmetic>(ent)->cosm_disp_ents;
}

sec_sys43* get_cosm_ent_plane(const sec_entity* ent) {
    return ent ? as<sec_cosmetic>(ent)->plane_ptr : nullptr;
}

} // extern "C"
