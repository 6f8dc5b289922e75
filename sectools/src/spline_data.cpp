// Spline entities and spline data records: initialisation, clean-up, release and resizing.
#include <sectools/ent_alloc.h>
#include <sectools/spline.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

namespace {

constexpr int32_t k_vec_bytes = 3 * sizeof(double);
constexpr int32_t k_double_bytes = sizeof(double);

sec_spline* as_spline(sec_entity* e) {
    return reinterpret_cast<sec_spline*>(e);
}
sec_spline2nd* as_spline2nd(sec_entity* e) {
    return reinterpret_cast<sec_spline2nd*>(e);
}
sec_cyl_spline* as_cyl(sec_entity* e) {
    return reinterpret_cast<sec_cyl_spline*>(e);
}
sec_huge_spline* spline_as_huge(sec_entity* e) {
    return reinterpret_cast<sec_huge_spline*>(e);
}

template <class R>
void init_arrays(R* s) {
    s->i_pnts = static_cast<sec_vec3*>(xar_alloc(0, k_vec_bytes, SPL_ARRAY_GROWTH));
    s->tangts = static_cast<sec_vec3*>(xar_alloc(0, k_vec_bytes, SPL_ARRAY_GROWTH));
    s->params = static_cast<double*>(xar_alloc(0, k_double_bytes, SPL_ARRAY_GROWTH));
}

template <class R>
void free_arrays(R* s) {
    xar_free(&s->i_pnts);
    xar_free(&s->tangts);
    xar_free(&s->params);
}

// Resizes the three arrays together; the points and tangents first, so that a failure leaves the
// parameters, which give the spline its length, as they were.
template <class R>
int resize_arrays(R* s, int32_t n, const char* routine) {
    if (n < 0) {
        dbg_err_crash(routine, "Bad size %d.", static_cast<int>(n));
        return SPL_NONE;
    }
    if (xar_resize(&s->i_pnts, n) || xar_resize(&s->tangts, n) || xar_resize(&s->params, n))
        return SPL_NONE;
    return SPL_OK;
}

// The target's array becomes a copy of the source's, in the target's storage when it has one.
template <class T>
void copy_array(T* const* source, T** target) {
    if (*target)
        xar_cpy(source, target);
    else
        xar_copy(source, target);
}

template <class R>
void copy_arrays(const R* a, R* b) {
    b->tan_cond = a->tan_cond;
    copy_array(&a->i_pnts, &b->i_pnts);
    copy_array(&a->tangts, &b->tangts);
    copy_array(&a->params, &b->params);
}

sec_entity* spline_alloc_of(int32_t type) {
    sec_entity* e = nullptr;
    return alloc_entity(type, &e) == 0 ? e : nullptr;
}

} // namespace

extern "C" {

sec_entity* alloc_spline(void) {
    return spline_alloc_of(SEC_ENT_SPLINE);
}

sec_entity* alloc_spline_w_2der(void) {
    return spline_alloc_of(SEC_ENT_SPLINE2ND);
}

sec_entity* alloc_cyl_spline(void) {
    return spline_alloc_of(SEC_ENT_CYL_SPLINE);
}

sec_entity* alloc_huge_spline(void) {
    return spline_alloc_of(SEC_ENT_HUGE_SPLINE);
}

int spline_point_count(const sec_entity* e) {
    if (!e)
        return 0;
    if ((e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_CYL_SPLINE)
        return xar_count(&reinterpret_cast<const sec_cyl_spline*>(e)->i_pnts);
    return xar_count(&reinterpret_cast<const sec_spline*>(e)->i_pnts);
}

void copy_spline_geom(const sec_entity* source, sec_entity* target) {
    if (source && target && source != target)
        copy_arrays(reinterpret_cast<const sec_spline*>(source), as_spline(target));
}

void copy_spline_w_2der_geom(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target)
        return;
    const auto* a = reinterpret_cast<const sec_spline2nd*>(source);
    copy_arrays(a, as_spline2nd(target));
    set_spline_2der(target, a->der2st, 1);
    set_spline_2der(target, a->der2end, 0);
}

void copy_cyl_spline_geom(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target)
        return;
    const auto* a = reinterpret_cast<const sec_cyl_spline*>(source);
    sec_cyl_spline* b = as_cyl(target);
    copy_matrix(a->local_sys, b->local_sys);
    copy_arrays(a, b);
}

void init_spline(sec_entity* e) {
    sec_spline* s = as_spline(e);
    s->tan_cond = 0;
    init_arrays(s);
}

void clean_spline(sec_entity* e) {
    if (e)
        free_arrays(as_spline(e));
}

void init_spline_w_2der(sec_entity* e) {
    sec_spline2nd* s = as_spline2nd(e);
    s->tan_cond = 0;
    init_arrays(s);
    s->der2st = nullptr;
    s->der2end = nullptr;
}

void clean_spline_w_2der(sec_entity* e) {
    if (!e)
        return;
    sec_spline2nd* s = as_spline2nd(e);
    free_arrays(s);
    relmem(&s->der2st);
    relmem(&s->der2end);
}

void init_cyl_spline(sec_entity* e) {
    sec_cyl_spline* s = as_cyl(e);
    copy_matrix(nullptr, s->local_sys);
    s->tan_cond = 0;
    init_arrays(s);
}

void clean_cyl_spline(sec_entity* e) {
    if (e)
        free_arrays(as_cyl(e));
}

void init_huge_spline(sec_entity* e) {
    sec_huge_spline* s = spline_as_huge(e);
    s->tan_cond = 0;
    s->i_pnts = har_alloc(k_vec_bytes, SPL_HUGE_BLOCK);
    s->tangts = har_alloc(k_vec_bytes, SPL_HUGE_BLOCK);
    s->params = har_alloc(k_double_bytes, SPL_HUGE_BLOCK);
}

void clean_huge_spline(sec_entity* e) {
    if (!e)
        return;
    sec_huge_spline* s = spline_as_huge(e);
    har_free(&s->i_pnts);
    har_free(&s->tangts);
    har_free(&s->params);
}

void release_spline(sec_entity* e) {
    clean_spline(e);
    rlsmem(e);
}

void release_spline_w_2der(sec_entity* e) {
    clean_spline_w_2der(e);
    rlsmem(e);
}

void release_huge_spline(sec_entity* e) {
    clean_huge_spline(e);
    rlsmem(e);
}

void resize_spline(sec_entity* e, int32_t n) {
    if (!e) {
        dbg_err_crash("resize_spline", "Pointer is NULL.");
        return;
    }
    resize_arrays(as_spline(e), n, "resize_spline");
}

void resize_huge_spline(sec_entity* e, int32_t n) {
    if (!e || n < 0) {
        dbg_err_crash("resize_huge_spline", "Bad argument.");
        return;
    }
    sec_huge_spline* s = spline_as_huge(e);
    har_resize(s->i_pnts, n);
    har_resize(s->tangts, n);
    har_resize(s->params, n);
}

int resize_cyl_spline(sec_entity* e, int32_t n) {
    if (!e) {
        dbg_err_crash("resize_cyl_spline", "Pointer is NULL.");
        return SPL_NONE;
    }
    return resize_arrays(as_cyl(e), n, "resize_cyl_spline");
}

int set_spline_2der(sec_entity* e, const double* v, int at_start) {
    if (!e) {
        dbg_err_crash("set_spline_2der", "Pointer is NULL.");
        return SPL_OK;
    }
    sec_spline2nd* s = as_spline2nd(e);
    double** block = at_start ? &s->der2st : &s->der2end;
    if (!v) {
        relmem(block);
        return SPL_OK;
    }
    if (!*block)
        *block = static_cast<double*>(getmem(k_vec_bytes));
    for (int i = 0; i < 3; ++i)
        (*block)[i] = v[i];
    return SPL_OK;
}

spl_data* alloc_spl_data(void) {
    auto* s = static_cast<spl_data*>(getmem(sizeof(spl_data)));
    s->pnts = static_cast<double*>(xar_alloc(0, k_double_bytes, SPL_ARRAY_GROWTH));
    s->tangts = static_cast<double*>(xar_alloc(0, k_double_bytes, SPL_ARRAY_GROWTH));
    s->params = static_cast<double*>(xar_alloc(0, k_double_bytes, SPL_ARRAY_GROWTH));
    return s;
}

void release_spl_data(spl_data* s) {
    if (!s)
        return;
    xar_free(&s->pnts);
    xar_free(&s->tangts);
    xar_free(&s->params);
    rlsmem(s);
}

void resize_spl_data(spl_data* s, int32_t n) {
    if (!s || n < 0 || s->dim < 0) {
        dbg_err_crash("resize_spl_data", "Bad argument.");
        return;
    }
    int64_t values = static_cast<int64_t>(n) * s->dim;
    if (values > INT32_MAX) {
        dbg_err_crash("resize_spl_data", "Too many points %d.", static_cast<int>(n));
        return;
    }
    if (xar_resize(&s->pnts, static_cast<int32_t>(values)) ||
        xar_resize(&s->tangts, static_cast<int32_t>(values)))
        return;
    xar_resize(&s->params, n);
}

} // extern "C"
