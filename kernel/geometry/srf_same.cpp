// The same-surface tests: history first, then the defining values of analytic surfaces, then the
// data of the other types.
#include <geometry/srf_same.h>

#include <geometry/feat_forms.h>
#include <geometry/geom_kinds.h>
#include <geometry/srf_compare.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_other_half.h>
#include <geometry/srf_placed_compare.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <geometry/srf_uv_trf.h>
#include <hooks/hooks.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_owner.h>
#include <store/part.h>
#include <store/record_checks.h>
#include <topology/srf_projection.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

namespace {

constexpr int32_t ssame_fix_by_data = 170;       // compare the data when history says nothing
constexpr int32_t ssame_fix_cone_sign = 1037;    // cones: the axis direction is not a sign
constexpr int32_t ssame_fix_sphere_a = 1061;     // tori: spheres and the side sign ...
constexpr int32_t ssame_fix_sphere_b = 1062;     // ... of each torus
constexpr int32_t ssame_fix_copy_import = 1228;  // copy steps of imported geometry
constexpr int32_t ssame_fix_copy_feats = 3942;   // the transforming features of copies count
constexpr int32_t ssame_fix_copy_dif_tol = 4479; // looser data tolerance after "COPY DIF"

constexpr int32_t ssame_hist_swept = 200;
constexpr int32_t ssame_hist_fillet = 208;
constexpr int32_t ssame_hist_import = 212;
constexpr int32_t ssame_hist_copy = 214;
constexpr int32_t ssame_hist_foreign = 217;
constexpr int32_t ssame_hist_copy_dif = 218;
constexpr int32_t ssame_hist_unbent_flange = 2013;
constexpr int32_t ssame_hist_non_assoc = 2033;

constexpr double ssame_spline_tol = 1e-15;
constexpr double ssame_pi = 3.14159265358979323846;
// A copy chain longer than this is taken as a cycle in damaged history and stops there.
constexpr int ssame_max_chain = 10000;
// Fillet rules compare the neighbours of edges, which may be fillets in turn.
constexpr int ssame_max_depth = 32;
int ssame_depth = 0;

bool ssame_is_analytic(int32_t t) {
    return t == PLANE || t == CYLINDER || t == CONE || t == TORUS || t == OFFSET_CONE;
}

bool ssame_is_cone(int32_t t) {
    return t == CONE || t == OFFSET_CONE;
}

bool ssame_types_match(int32_t a, int32_t b) {
    return a == b || (ssame_is_cone(a) && ssame_is_cone(b));
}

int ssame_orient(const geom_record* g1, const geom_record* g2) {
    return g1->orient * g2->orient;
}

const srf_local_sys& ssame_sys(const geom_record* g) {
    return *reinterpret_cast<const srf_local_sys*>(g->srf_prim_ptr);
}

double ssame_half_angle(const geom_record* g) {
    return g->geom_type == CONE ? g->srf_prim_ptr->cone.half_angle
                                : g->srf_prim_ptr->offset_cone.half_angle;
}

// The side of its tube a torus record lies on: -1 when the middle of its v range is on the inner
// side of the axis of the tube's centre circle.
int ssame_torus_side(const geom_record* g) {
    const prim_torus& t = g->srf_prim_ptr->torus;
    const double v = 0.5 * (g->envlp[0][1] + g->envlp[1][1]);
    return t.radius2 * std::cos(v) + t.radius1 < -1e-9 ? -1 : 1;
}

// Every envlp corner of `a` (and, for a torus, its centre) projects onto `b`, within tol when
// tol > 0.
bool ssame_corners_on(const geom_record* a, const geom_record* b, double tol) {
    double uv[5][2] = {
        {a->envlp[0][0], a->envlp[0][1]},
        {a->envlp[1][0], a->envlp[0][1]},
        {a->envlp[1][0], a->envlp[1][1]},
        {a->envlp[0][0], a->envlp[1][1]},
        {0.5 * (a->envlp[0][0] + a->envlp[1][0]), 0.5 * (a->envlp[0][1] + a->envlp[1][1])}};
    const int n = a->geom_type == TORUS ? 5 : 4;
    for (int i = 0; i < n; ++i) {
        double p[3], q[3], foot[2];
        if (eval_srf(a, uv[i], p, nullptr, nullptr, nullptr) != K_OK)
            return false;
        if (xyz_to_uv(b, p, foot) != K_OK)
            return false;
        if (tol > 0) {
            if (eval_srf(b, foot, q, nullptr, nullptr, nullptr) != K_OK)
                return false;
            if (!(dist_sqr(p, q) < tol * tol))
                return false;
        }
    }
    return true;
}

bool ssame_is_geom(const void* rec) {
    return rec && static_cast<const geom_record*>(rec)->db_type == DB_TYPE_GEOM;
}

bool ssame_is_edge(const void* rec) {
    return rec && static_cast<const edge_record*>(rec)->db_type == DB_TYPE_EDGE;
}

// Whether a history type is a step of the copy history, for the record `cur` of a chain that
// started at `start`.
bool ssame_is_copy_step(const geom_record* start, const geom_record* cur, int32_t type) {
    if (cur_fix_is_on(ssame_fix_copy_import)) {
        if (cur->feat_id >= 0 && feat_is_form_932_967_968(get_geom_feat_ptr(cur)))
            return is_listed_ref_type(type) == 0;
        return type == ssame_hist_copy;
    }
    if (feat_is_form_932_967_968(get_geom_feat_ptr(start)))
        return type != ssame_hist_import && type != ssame_hist_non_assoc;
    return type == ssame_hist_copy;
}

// A copy chain stops at a surface of its own feature when that feature is of kind 3, form 941,
// with misc choice 0 set.
bool ssame_stops_copy_hist(const geom_record* cur, const geom_record* next) {
    if (next->feat_id != cur->feat_id)
        return false;
    const td_feature_record* f = get_geom_feat_ptr(next);
    if (!f || f->t_feature != 3 || feat_form_type(f) != 941)
        return false;
    feat_type* block = nullptr;
    if (feat_type_rec(f, &block) != K_OK || !block)
        return false;
    return is_misc_choice(block, 0) != 0;
}

// Appends the features of `g`'s history that transform geometry; after the first surface of a
// chain only those of the surface's own feature.
void ssame_collect_xform_feats(const geom_record* g, bool first, int32_t** feats) {
    if (!feats || !g->topol_ref_data || !g->model_ptr)
        return;
    const int32_t* parents = g->topol_ref_data->parent_feats;
    const int32_t n = xar_count(&parents);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = parents[i];
        if (!first && id != g->feat_id)
            continue;
        td_feature_record* f = feat_by_id(g->model_ptr, id);
        if (!f)
            continue;
        double m[4][3];
        if (feat_xforms_geom(g->model_ptr, f, 0, &m[0][0], 0) == 0)
            continue;
        if (!*feats)
            *feats = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
        (void)xar_append(feats, 1, &id);
    }
}

// Both surfaces the same by the pairs of an edge's neighbours: (a0, b0) and (a1, b1), unless
// either pair is the two fillet records themselves.
bool ssame_pairs_same(const geom_record* g1, const geom_record* g2, const geom_record* a0,
                      const geom_record* b0, const geom_record* a1, const geom_record* b1) {
    auto is_self_pair = [&](const geom_record* x, const geom_record* y) {
        return (x == g1 && y == g2) || (x == g2 && y == g1);
    };
    if (!a0 || !b0 || !a1 || !b1)
        return false;
    if (is_self_pair(a0, b0) || is_self_pair(a1, b1))
        return false;
    return is_same_srf_low(a0, b0, ssame_spline_tol, 0) != 0 &&
           is_same_srf_low(a1, b1, ssame_spline_tol, 0) != 0;
}

// The history rules of the types that are not analytic; 1 when one holds.
bool ssame_by_history(const geom_record* g1, const geom_record* g2, int ends_dif[2]) {
    const int32_t type = g1->geom_type;
    switch (type) {
    case SPLSRF:
    case FILLET_SRF:
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
    case B_SPLSRF:
    case CYL_SPLSRF:
        break;
    default:
        return false;
    }
    if (same_copy_source(g1, g2, ends_dif))
        return true;
    if (type == SRF_REV)
        return g1->feat_id >= 0 && g1->feat_id == g2->feat_id && get_other_half(g1) == g2;
    int32_t htype = -1, r1[2], r2[2];
    if (!same_hist_ref_type(g1, g2, &htype, r1, r2))
        return false;
    const bool swept = swept_refs_match(htype, r1, r2) != 0;
    switch (type) {
    case SPLSRF:
        return (htype == ssame_hist_foreign && r2[0] + r2[1] == -1) || swept;
    case FILLET_SRF:
    case B_SPLSRF:
        return fillet_refs_match(g1, g2, htype, r1, r2) != 0 || swept;
    case RULED_SRF:
        if (fillet_refs_match(g1, g2, htype, r1, r2) != 0 || swept)
            return true;
        return htype == ssame_hist_unbent_flange && g2->geom_type == RULED_SRF &&
               placed_same_srf(g1, g2, nullptr, nullptr, srf_same_eps(g1), nullptr) != 0;
    case TAB_CYL:
    case CYL_SPLSRF:
        return swept;
    default:
        return false;
    }
}

} // namespace

extern "C" {

int same_int_xarray(const int32_t* a, const int32_t* b) {
    const int32_t n = xar_count(&a);
    if (n != xar_count(&b))
        return 0;
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return 0;
    return 1;
}

const geom_record* follow_copy_hist(const geom_record* geom, int32_t** feats, int* ends_copy_dif) {
    if (ends_copy_dif)
        *ends_copy_dif = 0;
    if (!geom)
        return nullptr;
    const geom_record* cur = geom;
    ssame_collect_xform_feats(cur, true, feats);
    for (int step = 0; step < ssame_max_chain; ++step) {
        int32_t type = -1, ref1 = -1, ref2 = -1;
        if (get_geom_surfhist_ref(cur, &type, &ref1, &ref2) != K_OK)
            return cur;
        if (!ssame_is_copy_step(geom, cur, type))
            return cur;
        if (ends_copy_dif)
            *ends_copy_dif = type == ssame_hist_copy_dif ? 1 : 0;
        void* rec = dbkey_get_in_geom_part(geom, ref1);
        if (!ssame_is_geom(rec))
            return cur;
        const geom_record* next = static_cast<const geom_record*>(rec);
        if (next == cur || ssame_stops_copy_hist(cur, next))
            return cur;
        cur = next;
        ssame_collect_xform_feats(cur, false, feats);
    }
    return cur;
}

const geom_record* copy_hist_source(const geom_record* geom) {
    return follow_copy_hist(geom, nullptr, nullptr);
}

int same_copy_source(const geom_record* g1, const geom_record* g2, int ends_copy_dif[2]) {
    int dif[2] = {0, 0};
    if (ends_copy_dif)
        ends_copy_dif[0] = ends_copy_dif[1] = 0;
    if (!g1 || !g2)
        return 0;
    const bool lists = cur_fix_is_on(ssame_fix_copy_feats) != 0;
    int32_t* f1 = nullptr;
    int32_t* f2 = nullptr;
    const geom_record* s1 = follow_copy_hist(g1, lists ? &f1 : nullptr, &dif[0]);
    const geom_record* s2 = follow_copy_hist(g2, lists ? &f2 : nullptr, &dif[1]);
    int same = s1 && s1 == s2;
    if (same && lists)
        same = same_int_xarray(f1, f2);
    xar_free(&f1);
    xar_free(&f2);
    if (ends_copy_dif)
        ends_copy_dif[0] = dif[0], ends_copy_dif[1] = dif[1];
    return same;
}

int same_hist_ref_type(const geom_record* g1, const geom_record* g2, int32_t* type, int32_t ref1[2],
                       int32_t ref2[2]) {
    if (!g1 || !g2 || !type || !ref1 || !ref2)
        return 0;
    if (g1->geom_id < 0 || !geom_is_registered(g1) || g1->feat_id != g2->feat_id ||
        !geom_is_registered(g2))
        return 0;
    fid_tab* idtab = nullptr;
    if (get_geom_fid_table(g1, &idtab) != K_OK || !idtab)
        return 0;
    int32_t t1 = -1, t2 = -1;
    if (get_surfhist_ref(idtab, g1->geom_id, &t1, &ref1[0], &ref2[0]) != K_OK ||
        get_surfhist_ref(idtab, g2->geom_id, &t2, &ref1[1], &ref2[1]) != K_OK)
        return 0;
    if (t1 != t2)
        return 0;
    *type = t1;
    return 1;
}

int swept_refs_match(int32_t type, const int32_t ref1[2], const int32_t ref2[2]) {
    if (type != ssame_hist_swept || !ref1 || !ref2)
        return 0;
    // -1 - x names the complementary half of x.
    if (ref2[0] == ref2[1] && ref1[0] + ref1[1] == -1)
        return 1;
    return ref2[0] + ref2[1] == -1 && ref1[0] == ref1[1];
}

int fillet_refs_match(const geom_record* g1, const geom_record* g2, int32_t type,
                      const int32_t ref1[2], const int32_t ref2[2]) {
    if (type != ssame_hist_fillet || !g1 || !g2 || !ref1 || !ref2)
        return 0;
    if (ref2[0] != 0 || ref2[1] != 0)
        return 0;
    void* r1 = dbkey_get_in_geom_part(g1, ref1[0]);
    void* r2 = dbkey_get_in_geom_part(g2, ref1[1]);
    if (!ssame_is_edge(r1) || !ssame_is_edge(r2))
        return 0;
    const edge_record* e1 = static_cast<const edge_record*>(r1);
    const edge_record* e2 = static_cast<const edge_record*>(r2);
    const geom_record* a0 = e1->crv_hdr_geom_ptr[0];
    const geom_record* a1 = e1->crv_hdr_geom_ptr[1];
    const geom_record* b0 = e2->crv_hdr_geom_ptr[0];
    const geom_record* b1 = e2->crv_hdr_geom_ptr[1];
    if (ssame_pairs_same(g1, g2, a0, b0, a1, b1))
        return 1;
    return ssame_pairs_same(g1, g2, a0, b1, a1, b0) ? 1 : 0;
}

int same_srf_analyt(const geom_record* g1, const geom_record* g2, double tol, int check_corners) {
    if (!g1)
        return 0;
    if (!ssame_is_analytic(g1->geom_type)) {
        if (user_run_mode() == 0)
            iqel_printf("same_srf_analyt() is called for non-analytical surfaces\n");
        return 0;
    }
    if (g1 == g2)
        return 1;
    if (!g2 || !ssame_types_match(g1->geom_type, g2->geom_type))
        return 0;
    if (!g1->srf_prim_ptr || !g2->srf_prim_ptr || !std::isfinite(tol))
        return 0;
    double z1[3], o1[3], z2[3], o2[3], s[3];
    unpack_sys(ssame_sys(g1), nullptr, nullptr, z1, o1);
    unpack_sys(ssame_sys(g2), nullptr, nullptr, z2, o2);
    vsub3(o1, o2, s);
    int e = isvecpar(z1, z2);
    int result = 0;
    bool corners = check_corners != 0;
    switch (g1->geom_type) {
    case PLANE:
        if (e != 0 && std::fabs(dot(z1, s)) < tol && std::fabs(dot(z2, s)) < tol)
            result = e;
        break;
    case CYLINDER: {
        double along[3], perp[3];
        scvec(dot(s, z1) / dot(z1, z1), z1, along);
        vsub3(s, along, perp);
        if (e != 0 && vector_length(perp) < tol &&
            std::fabs(g1->srf_prim_ptr->cylinder.radius - g2->srf_prim_ptr->cylinder.radius) < tol)
            result = 1;
        break;
    }
    case CONE:
    case OFFSET_CONE: {
        if (e == 0 || !(dot(s, s) < tol * tol))
            break;
        const double h1 = ssame_half_angle(g1), h2 = ssame_half_angle(g2);
        if (cur_fix_is_on(ssame_fix_cone_sign))
            e = 1;
        else if ((h1 < 0) != (h2 < 0))
            e = -e;
        const double a1 = std::fabs(h1), a2 = std::fabs(h2);
        if (std::fabs(a1 - a2) < 0.001)
            result = e;
        else if (std::fabs(a1 + a2 - ssame_pi) < 0.001)
            result = -e;
        break;
    }
    case TORUS: {
        const bool sphere_test =
            !cur_fix_is_on(ssame_fix_sphere_b) || cur_fix_is_on(ssame_fix_sphere_a);
        double c1[3], c2[3], rad1 = 0, rad2 = 0;
        if (sphere_test && srf_is_sphere(g1, c1, &rad1) && srf_is_sphere(g2, c2, &rad2)) {
            // Two spheres: centre and radius say everything.
            if (dist_sqr(c1, c2) < tol * tol && std::fabs(rad1 - rad2) < tol)
                result = 1;
            corners = false;
            break;
        }
        const prim_torus& t1 = g1->srf_prim_ptr->torus;
        const prim_torus& t2 = g2->srf_prim_ptr->torus;
        if (e == 0 || !(dot(s, s) < tol * tol) || !(std::fabs(t1.radius1 - t2.radius1) < tol) ||
            !(std::fabs(t1.radius2 - t2.radius2) < tol))
            break;
        result = sphere_test ? 1 : ssame_torus_side(g1) * ssame_torus_side(g2);
        break;
    }
    default:
        break;
    }
    if (result != 0 && corners &&
        (!ssame_corners_on(g1, g2, tol) || !ssame_corners_on(g2, g1, tol)))
        result = 0;
    return result * ssame_orient(g1, g2);
}

int same_srf_analyt_simple(const geom_record* g1, const geom_record* g2, double tol) {
    return same_srf_analyt(g1, g2, tol, 0);
}

int same_srf_analyt_wrap(const geom_record* g1, const geom_record* g2, double tol) {
    return same_srf_analyt(g1, g2, tol, 0);
}

int is_same_srf_low(const geom_record* g1, const geom_record* g2, double spline_tol, int tight) {
    if (g1 == g2)
        return g1 ? 1 : 0;
    if (!g1 || !g2)
        return 0;
    if (!ssame_types_match(g1->geom_type, g2->geom_type))
        return 0;
    const double t = srf_same_eps(g1);
    if (ssame_is_analytic(g1->geom_type))
        return same_srf_analyt(g1, g2, tight ? 0.05 * t : t, tight);
    if (ssame_depth >= ssame_max_depth)
        return 0;
    ++ssame_depth;
    int ends_dif[2] = {0, 0};
    const bool by_history = ssame_by_history(g1, g2, ends_dif);
    --ssame_depth;
    if (by_history)
        return ssame_orient(g1, g2);
    if (!cur_fix_is_on(ssame_fix_by_data))
        return 0;
    const double data_tol =
        cur_fix_is_on(ssame_fix_copy_dif_tol) && (ends_dif[0] || ends_dif[1]) ? 1e-7 : 1e-9;
    return is_same_srf_by_type(g1, g2, data_tol, spline_tol);
}

int is_same_srf(const geom_record* g1, const geom_record* g2) {
    return is_same_srf_low(g1, g2, ssame_spline_tol, 0);
}

int is_same_srf_tight(const geom_record* g1, const geom_record* g2) {
    return is_same_srf_low(g1, g2, ssame_spline_tol, 1);
}

int is_same_srf_w_tol(const geom_record* g1, const geom_record* g2, double tol) {
    return is_same_srf_low(g1, g2, tol, 0);
}

} // extern "C"
