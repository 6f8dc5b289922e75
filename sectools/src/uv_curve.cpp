// UV-curves: a two-dimensional entity in the parameter plane of a reference surface. The
// reference geometry itself is the surface code's; it is copied and released through the
// functions bound under "copy_uv_curve_ref_geom" and "uvc_release_local_ref_geom".
#include "ent_cast.h"
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>

namespace {

using sectools_detail::code_of;

sec_uv_curve* as_uv(sec_entity* e) {
    return reinterpret_cast<sec_uv_curve*>(e);
}
const sec_uv_curve* as_uv(const sec_entity* e) {
    return reinterpret_cast<const sec_uv_curve*>(e);
}

} // namespace

extern "C" {

sec_entity* alloc_uv_curve(int32_t crv2d_type) {
    if ((crv2d_type & SEC_TYPE_CODE_MASK) == SEC_ENT_UV_CURVE) {
        dbg_err_crash("alloc_uv_curve", "recursive call");
        return nullptr;
    }
    sec_entity* uv = nullptr;
    if (alloc_entity(SEC_ENT_UV_CURVE, &uv) != K_OK) {
        return nullptr;
    }
    if (alloc_entity(crv2d_type, &as_uv(uv)->crv2d) != K_OK) {
        release_sec_entity(uv);
        return nullptr;
    }
    return uv;
}

void copy_uv_curve(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    const sec_uv_curve* s = as_uv(source);
    sec_uv_curve* t = as_uv(target);
    t->id = s->id;
    t->type = s->type;
    t->flip = s->flip;
    t->gen_info = s->gen_info;
    if (!s->crv2d) {
        release_sec_entity(t->crv2d);
        t->crv2d = nullptr;
    } else {
        if (t->crv2d && code_of(t->crv2d) != code_of(s->crv2d)) {
            release_sec_entity(t->crv2d);
            t->crv2d = nullptr;
        }
        if (!t->crv2d) {
            alloc_entity(s->crv2d->type, &t->crv2d);
        }
        if (t->crv2d) {
            copy_entity(s->crv2d, t->crv2d);
        }
    }
    copy_uv_curve_ref_geom_g(source, target);
    bytcpy_func(t->local_sys, s->local_sys, sizeof(sec_sys43));
}

void clean_uv_curve(sec_entity* ent) {
    if (!ent) {
        return;
    }
    sec_uv_curve* u = as_uv(ent);
    if (!u->crv2d) {
        return;
    }
    if (u->release_ref_geom) {
        uvc_release_local_ref_geom_g(ent);
    }
    release_sec_entity(u->crv2d);
    u->crv2d = nullptr;
}

void release_uv_curve(sec_entity* ent) {
    if (!ent) {
        return;
    }
    clean_uv_curve(ent);
    rlsmem(ent);
}

int32_t get_uv_curve_release_ref_geom(const sec_entity* ent) {
    return ent ? as_uv(ent)->release_ref_geom : 0;
}

void set_uv_curve_release_ref_geom(sec_entity* ent, int32_t value) {
    if (ent) {
        as_uv(ent)->release_ref_geom = value;
    }
}

} // extern "C"
