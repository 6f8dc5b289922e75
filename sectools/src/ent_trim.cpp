// Trimming section entities: one rule per kind, because each keeps its data differently (lines
// their ends, arcs their angles, splines their arrays, composite curves a list of components).
#include "ent_cast.h"
#include <sectools/bspline_trim.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_queries.h>
#include <sectools/ent_trim.h>
#include <sectools/spline.h>
#include <sectools/spline_reverse.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>
#include <string.h>

#include <vector>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double TRIM_TWO_PI = 6.283185307179586;
constexpr double TRIM_EPS = 1e-9;

// The host function that trims the frame entity (type 52): (entity, a, b, out entity).
typedef int (*trim_frame_fn)(const sec_entity* ent, double a, double b, sec_entity* out);

trim_frame_fn trim_frame_function() {
    // Called without asking whether it is bound: the registry's default answers for it.
    static const trim_frame_fn f = reinterpret_cast<trim_frame_fn>(tal_call("trim_frame"));
    return f;
}

int32_t trim_output_code(int32_t code) {
    if (code == SEC_ENT_CIRCLE)
        return SEC_ENT_ARC;
    if (code == SEC_ENT_FULL_ELLIPSE)
        return SEC_ENT_ELLIPSE;
    return code;
}

bool trim_reversed(const sec_entity* ent) {
    return ent->flip == -1;
}

// The unit vector from c to p.
void trim_unit_from(const double* c, const double* p, double* out) {
    double v[3];
    vsub3(p, c, v);
    normalize_vector(v, out);
}

// ---- Breakpoint selection -------------------------------------------------------------------

// The breakpoints of b (n sorted values) kept for the interval [s, e], with s and e as new ends.
// A periodic array (period > 0) is first repeated for the copies k0 to k1.
std::vector<double> trim_select_breaks(const double* b, int32_t n, double s, double e,
                                       double period, int32_t k0, int32_t k1) {
    std::vector<double> br(b, b + n);
    if (period > 0.0 && n > 1 && (k0 != 0 || k1 != 0)) {
        br.clear();
        for (int32_t k = k0; k <= k1; ++k)
            for (int32_t i = 0; i + 1 < n; ++i)
                br.push_back(b[i] + k * period);
        br.push_back(b[n - 1] + k1 * period);
    }
    const int32_t m = static_cast<int32_t>(br.size());
    int32_t first = m, last = -1;
    for (int32_t i = 0; i < m; ++i)
        if (br[i] > s) {
            first = i;
            break;
        }
    for (int32_t i = m - 1; i >= 0; --i)
        if (br[i] < e) {
            last = i;
            break;
        }
    if (first <= last) {
        if (first == 0) {
            if (m > 1 && (br[1] - br[0]) * ENT_TRIM_NEAR_SHARE > br[0] - s)
                ++first;
        } else if (br[first] - s < (br[first] - br[first - 1]) * ENT_TRIM_NEAR_SHARE) {
            ++first;
        }
    }
    if (first <= last) {
        if (last == m - 1) {
            if (m > 1 && (br[last] - br[last - 1]) * ENT_TRIM_NEAR_SHARE > e - br[last])
                --last;
        } else if (e - br[last] < (br[last + 1] - br[last]) * ENT_TRIM_NEAR_SHARE) {
            --last;
        }
    }
    std::vector<double> kept;
    kept.push_back(s);
    for (int32_t i = first; i <= last; ++i)
        kept.push_back(br[i]);
    kept.push_back(e);
    return kept;
}

// Replaces the growable array of doubles held in *holder by the values.
void trim_put_doubles(double** holder, const std::vector<double>& v) {
    if (!*holder)
        *holder = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_resize(holder, static_cast<int32_t>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        (*holder)[i] = v[i];
}

void trim_put_points(sec_vec3** holder, const std::vector<double>& v) {
    if (!*holder)
        *holder = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
    const int32_t n = static_cast<int32_t>(v.size() / 3);
    xar_resize(holder, n);
    if (n > 0)
        memcpy(*holder, v.data(), sizeof(double) * 3 * n);
}

// ---- Composite curves -----------------------------------------------------------------------

int32_t trim_comp_count(const sec_entity* composite) {
    sec_compref* refs = as<sec_compcrv>(composite)->comprefs;
    return refs ? xar_count(&refs) : 0;
}

int trim_comp_component(const sec_entity* ent, int32_t flip, double a, double b, sec_entity** out) {
    if (flip == -1 && fix_trim_cmpcrv() != 0) {
        const double na = 1.0 - b, nb = 1.0 - a;
        a = na, b = nb;
    }
    return trim_sec_entity(ent, a, b, out);
}

// Releases the owned components of a composite and empties its list.
void trim_comp_release_components(sec_compcrv* c) {
    const int32_t n = c->comprefs ? xar_count(&c->comprefs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (c->comprefs[i].copied && c->comprefs[i].component_ptr)
            release_sec_entity(c->comprefs[i].component_ptr);
        c->comprefs[i].component_ptr = nullptr;
    }
    if (c->comprefs)
        xar_resize(&c->comprefs, 0);
}

// The parameter count of a stored spline whose points and tangents match its parameters, at
// least two of each; 0 for a malformed one.
template <typename S>
int32_t trim_spline_count(const S* in) {
    double* params = in->params;
    const int32_t n = params ? xar_count(&params) : 0;
    if (n < 2 || !in->i_pnts || !in->tangts || xar_count(&in->i_pnts) != n ||
        xar_count(&in->tangts) != n)
        return 0;
    return n;
}

// The index of the stored breakpoint nearest `base` (the first of equally near ones).
int32_t trim_nearest_break(const double* params, int32_t n, double base) {
    int32_t idx = 0;
    double best = fabs(params[0] - base);
    for (int32_t i = 1; i < n; ++i)
        if (fabs(params[i] - base) < best)
            best = fabs(params[i] - base), idx = i;
    return idx;
}

} // namespace

extern "C" {

int trim_conic(const sec_entity* ent, sec_entity* out, double a, double b) {
    if (!ent || !out) {
        dbg_err_crash("trim_conic", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const sec_conic* in = as<sec_conic>(ent);
    double pa[3], pb[3];
    eval_section_entity(ent, a, pa, nullptr, nullptr);
    eval_section_entity(ent, b, pb, nullptr, nullptr);
    const bool rev = trim_reversed(ent);
    const double g = rev ? in->t1 : in->t0;
    const double k = rev ? in->t0 - in->t1 : in->t1 - in->t0;
    sec_conic c = *in;
    if (rev) {
        c.t1 = g + a * k;
        c.t0 = g + b * k;
        copy_vector(pb, c.end1);
        copy_vector(pa, c.end2);
    } else {
        c.t0 = g + a * k;
        c.t1 = g + b * k;
        copy_vector(pa, c.end1);
        copy_vector(pb, c.end2);
    }
    sec_conic* o = as<sec_conic>(out);
    o->t0 = c.t0, o->t1 = c.t1, o->c1 = c.c1, o->c2 = c.c2;
    memcpy(o->local_sys, c.local_sys, sizeof o->local_sys);
    copy_vector(c.end1, o->end1);
    copy_vector(c.end2, o->end2);
    return K_OK;
}

int trim_crv_fr_eqn(const sec_entity* ent, double a, double b, sec_entity* out) {
    if (!ent || !out || code_of(ent) != SEC_ENT_CRV_FR_EQN || code_of(out) != SEC_ENT_CRV_FR_EQN) {
        dbg_err_crash("trim_crv_fr_eqn", "not a curve from equation");
        return 1;
    }
    if (a > b) {
        dbg_err_crash("trim_crv_fr_eqn", "Wrong parameters: p1>p2.");
        const double t = a;
        a = b, b = t;
    }
    const sec_crv_fr_eqn* in = as<sec_crv_fr_eqn>(ent);
    const double t0 = in->t0 + (in->t1 - in->t0) * a;
    const double t1 = in->t0 + (in->t1 - in->t0) * b;
    double* params = in->params;
    const int32_t n = params ? xar_count(&params) : 0;
    const bool periodic = in->periodic != 0;
    const int32_t k0 = periodic ? static_cast<int32_t>(floor(a)) : 0;
    const int32_t k1 = periodic ? static_cast<int32_t>(ceil(b - 1.0)) : 0;
    std::vector<double> kept = trim_select_breaks(params, n, a, b, periodic ? 1.0 : 0.0, k0, k1);
    if (fabs(b - a) < TRIM_EPS) {
        kept.assign({0.0, 1.0});
    } else {
        for (double& x : kept)
            x = (x - a) / (b - a);
    }
    if (out != ent)
        copy_entity(ent, out);
    sec_crv_fr_eqn* o = as<sec_crv_fr_eqn>(out);
    o->t0 = t0;
    o->t1 = t1;
    trim_put_doubles(&o->params, kept);
    return 1;
}

int trim_spline_w_2der(const sec_entity* ent, double a, double b, sec_entity* out) {
    if (!ent || !out || code_of(ent) != SEC_ENT_SPLINE2ND || code_of(out) != SEC_ENT_SPLINE2ND) {
        dbg_err_crash("trim_spline_w_2der", "not a spline with second derivatives");
        return 1;
    }
    if (a > b) {
        const double t = a;
        a = b, b = t;
    }
    const sec_spline2nd* in = as<sec_spline2nd>(ent);
    double* params = in->params;
    const int32_t n = trim_spline_count(in);
    if (n == 0) {
        dbg_err_crash("trim_spline_w_2der", "bad spline");
        return 1;
    }
    const double u0 = params[0], un = params[n - 1];
    const double s = u0 + a * (un - u0), e = u0 + b * (un - u0);
    const bool periodic = in->tan_cond == SEC_TAN_PERIODIC;
    const double period = un - u0;
    int32_t k0 = 0, k1 = 0;
    if (periodic && period > 0.0) {
        k0 = static_cast<int32_t>(floor((s - u0) / period));
        k1 = static_cast<int32_t>(ceil((e - un) / period));
    }
    const std::vector<double> kept =
        trim_select_breaks(params, n, s, e, periodic ? period : 0.0, k0, k1);
    // The stored point and tangent of a kept breakpoint: its index in the (repeated) array.
    std::vector<double> pts, tans;
    double d2s[3], d2e[3];
    const size_t m = kept.size();
    for (size_t j = 0; j < m; ++j) {
        double p[3], t[3];
        const double u = kept[j];
        if (j == 0 || j + 1 == m) {
            eval_spline_w_2der(ent, u, 0, p, t, j == 0 ? d2s : d2e, nullptr);
        } else {
            // Find the stored breakpoint this value came from.
            int32_t shift = 0;
            double base = u;
            if (periodic && period > 0.0) {
                shift = static_cast<int32_t>(floor((u - u0) / period + TRIM_EPS));
                base = u - shift * period;
            }
            const int32_t idx = trim_nearest_break(params, n, base);
            copy_vector(in->i_pnts[idx], p);
            copy_vector(in->tangts[idx], t);
        }
        pts.insert(pts.end(), p, p + 3);
        tans.insert(tans.end(), t, t + 3);
    }
    sec_spline2nd* o = as<sec_spline2nd>(out);
    trim_put_points(&o->i_pnts, pts);
    trim_put_points(&o->tangts, tans);
    trim_put_doubles(&o->params, kept);
    set_spline_2der(out, d2s, 1);
    set_spline_2der(out, d2e, 0);
    o->tan_cond = in->tan_cond;
    if (periodic && fabs((e - s) - period) > period * TRIM_EPS)
        o->tan_cond = 3;
    return 1;
}

int trim_spline_range(const sec_entity* ent, double a, double b, int reverse, sec_entity* out) {
    if (!ent || !out || code_of(ent) != SEC_ENT_SPLINE || code_of(out) != SEC_ENT_SPLINE ||
        !isfinite(a) || !isfinite(b)) {
        dbg_err_crash("trim_spline_range", "not a spline");
        return K_FAILED;
    }
    const bool swapped = b < a;
    if (swapped) {
        const double t = a;
        a = b, b = t;
    }
    const sec_spline* in = as<sec_spline>(ent);
    double* params = in->params;
    const int32_t n = trim_spline_count(in);
    if (n == 0) {
        dbg_err_crash("trim_spline_range", "bad spline");
        return K_FAILED;
    }
    const double u0 = params[0], un = params[n - 1];
    const double s = (1.0 - a) * u0 + a * un, e = (1.0 - b) * u0 + b * un;
    const bool translated = in->tan_cond == SPL_COND_TRANSLATED;
    const bool periodic = in->tan_cond == SEC_TAN_PERIODIC || translated;
    const double period = un - u0;
    int32_t k0 = 0, k1 = 0;
    if (periodic && period > 0.0) {
        k0 = static_cast<int32_t>(floor((s - u0) / period));
        k1 = static_cast<int32_t>(ceil((e - un) / period));
    }
    const std::vector<double> kept =
        trim_select_breaks(params, n, s, e, periodic ? period : 0.0, k0, k1);
    // A value of the unrolled spline: the copy `shift` periods along, its points moved by the
    // shift times (last point - first point) for a translated spline.
    double step[3] = {0.0, 0.0, 0.0};
    if (translated)
        vsub3(in->i_pnts[n - 1], in->i_pnts[0], step);
    std::vector<double> pts, tans;
    const size_t m = kept.size();
    for (size_t j = 0; j < m; ++j) {
        const double u = kept[j];
        int32_t shift = 0;
        double base = u;
        if (periodic && period > 0.0) {
            shift = static_cast<int32_t>(floor((u - u0) / period + TRIM_EPS));
            base = u - shift * period;
        }
        double p[3], t[3];
        if (j == 0 || j + 1 == m) {
            eval_spline_ent(ent, base, 0, p, t, nullptr, nullptr);
        } else {
            const int32_t idx = trim_nearest_break(params, n, base);
            copy_vector(in->i_pnts[idx], p);
            copy_vector(in->tangts[idx], t);
        }
        for (int k = 0; k < 3; ++k)
            p[k] += shift * step[k];
        pts.insert(pts.end(), p, p + 3);
        tans.insert(tans.end(), t, t + 3);
    }
    const int32_t tan_cond = in->tan_cond;
    sec_spline* o = as<sec_spline>(out);
    trim_put_points(&o->i_pnts, pts);
    trim_put_points(&o->tangts, tans);
    trim_put_doubles(&o->params, kept);
    o->tan_cond = tan_cond;
    if (periodic && fabs((e - s) - period) > period * TRIM_EPS)
        o->tan_cond = SEC_TAN_START | SEC_TAN_END;
    if (swapped && reverse) {
        reverse_spline_ent(out);
        o->flip = 1;
    }
    return K_OK;
}

int trim_spline_range_std(const sec_entity* ent, double a, double b, sec_entity* out) {
    return trim_spline_range(ent, a, b, 0, out);
}

int trim_cyl_spline(const sec_entity* ent, double a, double b, sec_entity* out) {
    if (!ent || !out || code_of(ent) != SEC_ENT_CYL_SPLINE || code_of(out) != SEC_ENT_CYL_SPLINE) {
        dbg_err_crash("trim_cyl_spline", "not a cylindrical spline");
        return K_FAILED;
    }
    const sec_cyl_spline* in = as<sec_cyl_spline>(ent);
    sec_entity* tmp = alloc_spline();
    if (!tmp)
        return K_FAILED;
    sec_spline* t = as<sec_spline>(tmp);
    t->tan_cond = in->tan_cond;
    xar_copy(&in->i_pnts, &t->i_pnts);
    xar_copy(&in->tangts, &t->tangts);
    xar_copy(&in->params, &t->params);
    const int status = trim_spline_range_std(tmp, a, b, tmp);
    if (status == K_OK) {
        sec_cyl_spline* o = as<sec_cyl_spline>(out);
        if (o != in)
            memcpy(o->local_sys, in->local_sys, sizeof o->local_sys);
        xar_copy(&t->i_pnts, &o->i_pnts);
        xar_copy(&t->tangts, &o->tangts);
        xar_copy(&t->params, &o->params);
        o->tan_cond = t->tan_cond;
    }
    release_sec_entity(tmp);
    return status;
}

void comp_crv_trim_range(const sec_entity* composite, double a, double b, int32_t* first,
                         int32_t* last, double* start, double* end, int32_t* count) {
    const int32_t n = composite ? trim_comp_count(composite) : 0;
    const double lo = fmin(a, b), hi = fmax(a, b);
    int32_t f = static_cast<int32_t>(lo * n);
    if (f < 0)
        f = 0;
    int32_t l = static_cast<int32_t>(hi * n);
    if (l > n - 1)
        l = n - 1;
    double st = fabs(lo) < TRIM_EPS ? 0.0 : lo * n - f;
    if (fabs(st - 1.0) < TRIM_EPS && f < l) {
        ++f;
        st = 0.0;
    }
    double en = fabs(hi - 1.0) < TRIM_EPS ? 1.0 : hi * n - l;
    if (fabs(en) < TRIM_EPS && f < l) {
        --l;
        en = 1.0;
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
    if (start)
        *start = st;
    if (end)
        *end = en;
    if (count)
        *count = l - f + 1;
}

int trim_compcrv(const sec_entity* composite, double a, double b, sec_entity* out) {
    if (!composite || !out || code_of(composite) != SEC_ENT_COMPCRV ||
        code_of(out) != SEC_ENT_COMPCRV) {
        dbg_err_crash("trim_compcrv", "not a composite curve");
        return K_FAILED;
    }
    if (composite == out)
        dbg_err_crash("trim_compcrv", "Input and output entities are same");
    const sec_compcrv* in = as<sec_compcrv>(composite);
    if (in->closed)
        return K_NOT_IMPLEMENTED;
    if (trim_comp_count(composite) == 0)
        return K_EMPTY_ENTITY;
    int32_t first = 0, last = 0, count = 0;
    double start = 0, end = 1;
    comp_crv_trim_range(composite, a, b, &first, &last, &start, &end, &count);
    // Copies of the input's components first: the output may share them.
    sec_compcrv* o = as<sec_compcrv>(out);
    if (out != composite)
        trim_comp_release_components(o);
    if (!o->comprefs)
        o->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 4));
    std::vector<sec_compref> made(count, sec_compref{nullptr, 1, 1});
    int status = K_OK;
    for (int32_t c = 0; c < count; ++c) {
        const sec_compref& src = in->comprefs[first + c];
        made[c].component_flip = src.component_flip;
        made[c].copied = 1;
        if (c == 0) {
            status = trim_comp_component(src.component_ptr, src.component_flip, start,
                                         first == last ? end : 1.0, &made[c].component_ptr);
            if (status != K_OK)
                break;
        } else if (c == count - 1) {
            status = trim_comp_component(src.component_ptr, src.component_flip, 0.0, end,
                                         &made[c].component_ptr);
        } else if (src.component_ptr &&
                   alloc_entity(src.component_ptr->type, &made[c].component_ptr) == K_OK) {
            copy_entity(src.component_ptr, made[c].component_ptr);
        }
    }
    if (out == composite)
        trim_comp_release_components(o);
    xar_resize(&o->comprefs, count);
    for (int32_t c = 0; c < count; ++c)
        o->comprefs[c] = made[c];
    o->closed = 0;
    o->always_1 = 1;
    return status;
}

int trim_compcrv_w_inplace(sec_entity* composite, double a, double b, sec_entity* out) {
    if (!composite || out != composite)
        return trim_compcrv(composite, a, b, out);
    sec_entity* temp = nullptr;
    int status = alloc_entity(SEC_ENT_COMPCRV, &temp);
    if (status != K_OK)
        return status;
    status = trim_compcrv(composite, a, b, temp);
    if (status == K_OK) {
        sec_compcrv* c = as<sec_compcrv>(composite);
        sec_compcrv* t = as<sec_compcrv>(temp);
        trim_comp_release_components(c);
        const int32_t n = trim_comp_count(temp);
        if (!c->comprefs)
            c->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 4));
        xar_resize(&c->comprefs, n);
        for (int32_t i = 0; i < n; ++i) {
            c->comprefs[i] = t->comprefs[i];
            c->comprefs[i].component_ptr = curve_copy(t->comprefs[i].component_ptr);
            c->comprefs[i].copied = 1;
        }
        c->closed = 0;
        c->always_1 = 1;
    }
    release_sec_entity(temp);
    return status;
}

int trim_sec_entity(const sec_entity* ent, double a, double b, sec_entity** out) {
    if (!ent || !out) {
        dbg_err_crash("trim_sec_entity", "NULL pointer");
        return K_FAILED;
    }
    const int32_t code = code_of(ent);
    const int32_t out_code = trim_output_code(code);
    bool allocated = false;
    if (!*out) {
        if (alloc_entity(out_code, out) != K_OK || !*out)
            return K_FAILED;
        allocated = true;
        // A construction-only word brings no display data along.
        const int32_t word = ent->type;
        if (!(word >= SEC_FLAG_CONSTRUCTION && word <= (SEC_FLAG_CONSTRUCTION | 0xFF)))
            (*out)->gen_info = ent->gen_info;
    } else if (code_of(*out) != out_code) {
        return K_FAILED;
    }
    sec_entity* o = *out;
    const int32_t in_word = ent->type;
    const int32_t out_word = ((in_word & ~SEC_FLAG_CONSTRUCTION) & ~SEC_TYPE_CODE_MASK) | out_code;
    double pa[3], pb[3];
    eval_section_entity(ent, a, pa, nullptr, nullptr);
    eval_section_entity(ent, b, pb, nullptr, nullptr);
    const bool rev = trim_reversed(ent);
    const int32_t flip = ent->flip;
    o->type = out_word;
    if (o != ent)
        o->flip = flip;
    const double ra = rev ? 1.0 - b : a, rb = rev ? 1.0 - a : b;
    int status = K_OK;
    switch (code) {
    case SEC_ENT_LINE: {
        sec_line* l = as<sec_line>(o);
        copy_vector(rev ? pb : pa, l->end1);
        copy_vector(rev ? pa : pb, l->end2);
        break;
    }
    case SEC_ENT_ARC: {
        const sec_arc* in = as<sec_arc>(ent);
        const double g = rev ? in->t1 : in->t0;
        const double k = rev ? in->t0 - in->t1 : in->t1 - in->t0;
        const double center[3] = {in->center[0], in->center[1], in->center[2]};
        const double radius = in->radius;
        sec_arc* r = as<sec_arc>(o);
        copy_vector(center, r->center);
        r->radius = radius;
        if (rev) {
            r->t1 = g + a * k;
            r->t0 = g + b * k;
        } else {
            r->t0 = g + a * k;
            r->t1 = g + b * k;
        }
        copy_vector(rev ? pb : pa, r->end1);
        copy_vector(rev ? pa : pb, r->end2);
        break;
    }
    case SEC_ENT_CIRCLE: {
        const sec_circle* in = as<sec_circle>(ent);
        sec_arc* r = as<sec_arc>(o);
        copy_vector(in->center, r->center);
        r->radius = in->radius;
        r->t0 = TRIM_TWO_PI * ra;
        r->t1 = TRIM_TWO_PI * rb;
        copy_vector(rev ? pb : pa, r->end1);
        copy_vector(rev ? pa : pb, r->end2);
        break;
    }
    case SEC_ENT_ARC_Z: {
        const sec_arc_z* in = as<sec_arc_z>(ent);
        sec_arc_z* r = as<sec_arc_z>(o);
        const double span = (b - a) * (in->t1 - in->t0);
        if (r != in) {
            copy_vector(in->center, r->center);
            copy_vector(in->z_vec, r->z_vec);
            r->radius = in->radius;
        }
        r->t0 = 0.0;
        r->t1 = span;
        const bool fwd = flip == 1;
        copy_vector(fwd ? pa : pb, r->end1);
        copy_vector(fwd ? pb : pa, r->end2);
        break;
    }
    case SEC_ENT_TRF_ARC: {
        const sec_trf_arc* in = as<sec_trf_arc>(ent);
        sec_trf_arc* r = as<sec_trf_arc>(o);
        const double span = (b - a) * (in->t1 - in->t0);
        if (r != in) {
            copy_vector(in->center, r->center);
            copy_vector(in->z_vec, r->z_vec);
            r->radius = in->radius;
        }
        r->t0 = 0.0;
        r->t1 = span;
        trim_unit_from(r->center, flip == 1 ? pa : pb, r->x_vec);
        cross(r->z_vec, r->x_vec, r->y_vec);
        break;
    }
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        status = trim_conic(ent, o, a, b);
        break;
    case SEC_ENT_SPLINE:
        status = trim_spline_range_std(ent, ra, rb, o);
        break;
    case SEC_ENT_B_SPLINE:
        status = trim_b_spline_periodic(ent, ra, rb, o) != 0 ? K_FAILED : K_OK;
        break;
    case SEC_ENT_COMPCRV:
        status =
            trim_compcrv_w_inplace(const_cast<sec_entity*>(ent), a, b, o) != K_OK ? K_FAILED : K_OK;
        break;
    case SEC_ENT_FRAME:
        trim_frame_function()(ent, ra, rb, o);
        break;
    case SEC_ENT_CYL_SPLINE:
        status = trim_cyl_spline(ent, ra, rb, o);
        break;
    case SEC_ENT_UV_CURVE: {
        const sec_uv_curve* in = as<sec_uv_curve>(ent);
        sec_uv_curve* r = as<sec_uv_curve>(o);
        if (r != in) {
            memcpy(r->local_sys, in->local_sys, sizeof r->local_sys);
            copy_uv_curve_ref_geom_g(ent, o);
        }
        status = in->crv2d ? trim_sec_entity(in->crv2d, flip == 1 ? a : 1.0 - b,
                                             flip == 1 ? b : 1.0 - a, &r->crv2d)
                           : K_FAILED;
        break;
    }
    case SEC_ENT_SPLINE2ND:
        trim_spline_w_2der(ent, ra, rb, o);
        break;
    case SEC_ENT_CRV_FR_EQN:
        trim_crv_fr_eqn(ent, ra, rb, o);
        break;
    case SEC_ENT_HUGE_B_SPLINE:
        dbg_err_crash("trim_sec_entity", "not implemented for huge_b_spline");
        status = K_NOT_IMPLEMENTED;
        break;
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("trim_sec_entity", "not implemented for huge_spline");
        status = K_NOT_IMPLEMENTED;
        break;
    default:
        if (allocated) {
            release_sec_entity(*out);
            *out = nullptr;
        }
        return K_FAILED;
    }
    return status == K_OK ? K_OK : K_FAILED;
}

int trim_sec_entity_any_order(const sec_entity* ent, double a, double b, int reverse,
                              sec_entity** out) {
    const bool swapped = b < a;
    if (swapped) {
        const double t = a;
        a = b, b = t;
    }
    int status = trim_sec_entity(ent, a, b, out);
    if (status == K_OK && swapped && reverse && out && *out)
        status = reverse_ent(*out) == K_OK ? K_OK : K_FAILED;
    return status;
}

int trim_sec_entity_min_len(const sec_entity* ent, double a, double b, sec_entity** out,
                            double tolerance) {
    if (b < a)
        return K_FAILED;
    if (b == a)
        return ENT_TRIM_TOO_SHORT;
    if (!ent)
        return K_FAILED;
    const bool test =
        check_and_trim_any_ent() != 0 || (ent->type != SEC_ENT_SPLINE && ent_has_no_ends(ent) == 0);
    if (test && !(a == 0.0 && b == 1.0)) {
        double pa[3], pb[3], pm[3];
        eval_section_entity(ent, a, pa, nullptr, nullptr);
        eval_section_entity(ent, b, pb, nullptr, nullptr);
        eval_section_entity(ent, 0.5 * (a + b), pm, nullptr, nullptr);
        if (dist(pa, pm) + dist(pb, pm) < tolerance)
            return ENT_TRIM_TOO_SHORT;
    }
    return trim_sec_entity(ent, a, b, out);
}

int snap_par_to_ent_end(const sec_entity* ent, double t, double dist_tol, double* out) {
    if (!ent || !out) {
        dbg_err_crash("snap_par_to_ent_end", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *out = t;
    double p[3], q[3];
    eval_section_entity(ent, t, p, nullptr, nullptr);
    eval_section_entity(ent, 0.0, q, nullptr, nullptr);
    const double d2 = dist_tol * dist_tol;
    if (dist_sqr(p, q) < d2) {
        *out = 0.0;
        return K_OK;
    }
    if (ent->type == SEC_ENT_COMPCRV) {
        const int32_t n = trim_comp_count(ent);
        if (n <= 0)
            return K_OK;
        int32_t k = static_cast<int32_t>(ceil(t * n));
        if (k < 1)
            k = 1;
        if (k > n)
            k = n;
        const sec_compref& ref = as<sec_compcrv>(ent)->comprefs[k - 1];
        if (!ref.component_ptr)
            return K_OK;
        eval_section_entity(ref.component_ptr, 1.0, q, nullptr, nullptr);
        if (dist_sqr(p, q) < d2)
            *out = static_cast<double>(k) / n;
        return K_OK;
    }
    eval_section_entity(ent, 1.0, q, nullptr, nullptr);
    if (dist_sqr(p, q) < d2)
        *out = 1.0;
    return K_OK;
}

} // extern "C"
