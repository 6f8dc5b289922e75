// Every kind of geometry a part carries comes back from its model file: the surfaces defined by
// section curves (ruled, revolved, extruded, Coons, fillet), the spline surfaces, foreign
// surfaces, faceted quilts, the section entities of a feature's list, uv curves with a private or
// a part reference surface, and the geometry that is written as inactive or external. Each is
// compared field by field with the original and, where it evaluates, at parameters against the
// original and against values known by hand. The kernel library is set up as a session sets it
// up, so that the curve records and the uv-curve functions are in place.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <tessellation/facet_records.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class KindsFileEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
};
const ::testing::Environment* const g_kinds_env =
    ::testing::AddGlobalTestEnvironment(new KindsFileEnvironment);

constexpr double kPi = 3.14159265358979323846;

// The local system of every placed surface here: axes rotated by 90 degrees about Z (X' = Y,
// Y' = -X), origin (1, 2, 3); local (a, b, c) is world (1 - b, 2 + a, 3 + c).
void krt_place(srf_local_sys sys) {
    const double rows[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    std::memcpy(sys, rows, sizeof(rows));
}
void krt_to_world(const double local[3], double world[3]) {
    world[0] = 1.0 - local[1];
    world[1] = 2.0 + local[0];
    world[2] = 3.0 + local[2];
}

sec_entity* krt_line(const double a[3], const double b[3], int32_t id = -1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->id = id;
    l->flip = 1;
    std::memcpy(l->end1, a, sizeof(double[3]));
    std::memcpy(l->end2, b, sizeof(double[3]));
    return e;
}

// A spline entity through `n` points at the given parameters with the given tangents.
sec_entity* krt_spline(int n, const double (*pts)[3], const double (*tans)[3], const double* params,
                       int32_t id = -1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_SPLINE, &e), K_OK);
    auto* s = reinterpret_cast<sec_spline*>(e);
    s->id = id;
    s->flip = 1;
    s->tan_cond = 3;
    xar_free(&s->i_pnts);
    xar_free(&s->tangts);
    xar_free(&s->params);
    s->i_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
    s->tangts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
    s->params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    xar_append(&s->i_pnts, n, pts);
    xar_append(&s->tangts, n, tans);
    xar_append(&s->params, n, params);
    return e;
}

// A part with one feature (and more on demand) whose surfaces are listed in its id table;
// current while it lives.
struct krt_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    td_feature_record* feat = nullptr;
    std::vector<geom_record*> srfs;

    explicit krt_part() {
        set_cur_part(part);
        feat = add_feature(917);
    }
    ~krt_part() {
        set_cur_part(kept);
        free_g_model(part);
    }

    td_feature_record* add_feature(int32_t type) {
        td_feature_record* f = create_feature(part, 0);
        EXPECT_NE(f, nullptr);
        f->feat_type_ptr->type = type;
        return f;
    }

    geom_record* add_surface(int32_t type, srf_prim* prim, td_feature_record* owner = nullptr) {
        td_feature_record* f = owner != nullptr ? owner : feat;
        geom_record* g = alloc_geom();
        g->geom_type = type;
        g->feat_id = f->id;
        g->model_ptr = part;
        g->orient = 1;
        g->boundary_type = BOUNDARY_VISIBLE;
        g->envlp[1][0] = 1.0;
        g->envlp[1][1] = 1.0;
        g->outline[0][0] = -7.5;
        g->outline[1][2] = 8.25;
        g->srf_prim_ptr = prim;
        g->geom_id = dbkey_add_default(part, g);
        const srf_id_entry e{g->geom_id, 210, f->id, 0};
        const srf_id_entry* list[] = {&e};
        EXPECT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_SURF, 1, list), K_OK);
        if (!srfs.empty())
            srfs.back()->next_geom_ptr = g;
        else
            part->frst_geom_ptr = g;
        srfs.push_back(g);
        return g;
    }
};

sld_part* krt_round_trip(krt_part& p, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    EXPECT_EQ(ugc_store_g_model(p.part, path.c_str(), 0), K_OK);
    int32_t version = -1;
    sld_part* read = nullptr;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    EXPECT_NE(read, nullptr);
    EXPECT_NE(read, p.part);
    return read;
}

const geom_record* krt_read_srf(const sld_part* read, const geom_record* a) {
    return static_cast<const geom_record*>(dbkey_get(read, a->geom_id));
}

void expect_same_record(const geom_record* a, const geom_record* b, const sld_part* read) {
    ASSERT_NE(b, nullptr) << "surface " << a->geom_id << " not read";
    EXPECT_EQ(b->geom_id, a->geom_id);
    EXPECT_EQ(b->geom_type, a->geom_type);
    EXPECT_EQ(b->feat_id, a->feat_id);
    EXPECT_EQ(b->model_ptr, read);
    EXPECT_EQ(b->orient, a->orient);
    EXPECT_EQ(b->boundary_type, a->boundary_type);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(b->envlp[i][j], a->envlp[i][j]);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b->outline[i][j], a->outline[i][j]);
    ASSERT_NE(b->srf_prim_ptr, nullptr) << "surface " << a->geom_id << " type " << a->geom_type;
}

void expect_same_sys(const srf_local_sys a, const srf_local_sys b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b[i][j], a[i][j]) << "local_sys " << i << "," << j;
}

// A curve read is the curve written: same type word and flip, same point and derivatives at a
// spread of parameters.
void expect_same_curve(const sec_entity* a, const sec_entity* b, const char* what) {
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what << " not read";
    EXPECT_EQ(b->type, a->type) << what;
    EXPECT_EQ(b->flip, a->flip) << what;
    EXPECT_EQ(b->id, a->id) << what;
    for (double t : {0.0, 0.25, 0.6, 1.0}) {
        double pa[3] = {}, pb[3] = {}, da[3] = {}, db[3] = {}, sa[3] = {}, sb[3] = {};
        EXPECT_EQ(eval_section_entity(a, t, pa, da, sa), K_OK) << what;
        EXPECT_EQ(eval_section_entity(b, t, pb, db, sb), K_OK) << what;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(pb[j], pa[j]) << what << " at " << t;
            EXPECT_EQ(db[j], da[j]) << what << " derivative at " << t;
            EXPECT_EQ(sb[j], sa[j]) << what << " second derivative at " << t;
        }
    }
}

// Evaluates both surfaces at uv: same point, derivatives and normal; the point near `known`
// (world) when given.
void expect_same_eval(const geom_record* a, const geom_record* b, double u, double v,
                      const double* known = nullptr) {
    const double uv[2] = {u, v};
    double pa[3] = {}, pb[3] = {}, da[6] = {}, db[6] = {}, na[3] = {}, nb[3] = {};
    ASSERT_EQ(eval_srf(a, uv, pa, da, nullptr, na), K_OK) << "type " << a->geom_type;
    ASSERT_EQ(eval_srf(b, uv, pb, db, nullptr, nb), K_OK) << "type " << b->geom_type;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(pb[j], pa[j]) << "type " << a->geom_type << " at " << u << "," << v;
        EXPECT_EQ(nb[j], na[j]) << "type " << a->geom_type << " normal";
        if (known != nullptr) {
            EXPECT_NEAR(pb[j], known[j], 1e-12)
                << "type " << a->geom_type << " at " << u << "," << v;
        }
    }
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(db[j], da[j]) << "type " << a->geom_type << " derivative " << j;
}

} // namespace

// ---- Surfaces defined by curves -------------------------------------------------------------

TEST(ModelKindsRoundTrip, ExtrudedRevolvedAndRuledSurfacesComeBackWithTheirCurves) {
    krt_part p;
    // Extruded: the profile line from local (2, 0, 0) to (2, 4, 0) along Z; (u, v) is local
    // (2, 4u, v).
    srf_prim* tab = alloc_surf_prim(TAB_CYL);
    krt_place(tab->tab_cyl.local_sys);
    const double t0[3] = {2, 0, 0}, t1[3] = {2, 4, 0};
    tab->tab_cyl.curve = krt_line(t0, t1);
    geom_record* gtab = p.add_surface(TAB_CYL, tab);
    // Revolved: the profile line from local (3, 0, 0) to (3, 0, 5) about Z, u the angle and v
    // the line's parameter: local (3 cos u, 3 sin u, 5v), a cylinder of radius 3.
    srf_prim* rev = alloc_surf_prim(SRF_REV);
    krt_place(rev->srf_rev.local_sys);
    const double r0[3] = {3, 0, 0}, r1[3] = {3, 0, 5};
    rev->srf_rev.curve = krt_line(r0, r1);
    geom_record* grev = p.add_surface(SRF_REV, rev);
    // Ruled between the lines (0,0,0)-(4,0,0) and (0,2,0)-(4,2,0) lifted by 1: local
    // (4u, 2v, v).
    srf_prim* ruled = alloc_surf_prim(RULED_SRF);
    krt_place(ruled->ruled_srf.local_sys);
    ruled->ruled_srf.height = 1.0;
    const double a0[3] = {0, 0, 0}, a1[3] = {4, 0, 0}, b0[3] = {0, 2, 0}, b1[3] = {4, 2, 0};
    ruled->ruled_srf.curve_1 = krt_line(a0, a1);
    ruled->ruled_srf.curve_2 = krt_line(b0, b1);
    geom_record* gruled = p.add_surface(RULED_SRF, ruled);

    sld_part* read = krt_round_trip(p, "krt_curve_srfs.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* btab = krt_read_srf(read, gtab);
    const geom_record* brev = krt_read_srf(read, grev);
    const geom_record* bruled = krt_read_srf(read, gruled);
    expect_same_record(gtab, btab, read);
    expect_same_record(grev, brev, read);
    expect_same_record(gruled, bruled, read);
    expect_same_sys(tab->tab_cyl.local_sys, btab->srf_prim_ptr->tab_cyl.local_sys);
    expect_same_curve(tab->tab_cyl.curve, btab->srf_prim_ptr->tab_cyl.curve, "extrusion profile");
    expect_same_sys(rev->srf_rev.local_sys, brev->srf_prim_ptr->srf_rev.local_sys);
    expect_same_curve(rev->srf_rev.curve, brev->srf_prim_ptr->srf_rev.curve, "revolved profile");
    expect_same_sys(ruled->ruled_srf.local_sys, bruled->srf_prim_ptr->ruled_srf.local_sys);
    EXPECT_EQ(bruled->srf_prim_ptr->ruled_srf.height, 1.0);
    expect_same_curve(ruled->ruled_srf.curve_1, bruled->srf_prim_ptr->ruled_srf.curve_1,
                      "ruled curve 1");
    expect_same_curve(ruled->ruled_srf.curve_2, bruled->srf_prim_ptr->ruled_srf.curve_2,
                      "ruled curve 2");
    for (const auto& uv : {std::pair{0.0, 0.0}, std::pair{0.25, 1.5}, std::pair{1.0, -2.0}}) {
        double local[3] = {2, 4 * uv.first, uv.second}, known[3];
        krt_to_world(local, known);
        expect_same_eval(gtab, btab, uv.first, uv.second, known);
    }
    for (const auto& uv : {std::pair{0.0, 0.0}, std::pair{kPi / 2, 0.5}, std::pair{kPi, 1.0}}) {
        double local[3] = {3 * std::cos(uv.first), 3 * std::sin(uv.first), 5 * uv.second};
        double known[3];
        krt_to_world(local, known);
        expect_same_eval(grev, brev, uv.first, uv.second, known);
    }
    for (const auto& uv : {std::pair{0.0, 0.0}, std::pair{0.5, 0.5}, std::pair{1.0, 1.0}}) {
        double local[3] = {4 * uv.first, 2 * uv.second, uv.second}, known[3];
        krt_to_world(local, known);
        expect_same_eval(gruled, bruled, uv.first, uv.second, known);
    }
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelKindsRoundTrip, CoonsPatchComesBackWithItsBoundariesAndCorners) {
    krt_part p;
    // The unit square in the plane z = 0 with straight boundaries and no twist: S(u, v) is
    // (u, v, 0), so the blend of its boundaries is the plane itself.
    srf_prim* prim = alloc_surf_prim(COONS);
    prim_coons& c = prim->coons;
    const double p00[3] = {0, 0, 0}, p01[3] = {0, 1, 0}, p10[3] = {1, 0, 0}, p11[3] = {1, 1, 0};
    c.p_le_ent = krt_line(p00, p01); // u = 0 over v
    c.p_ri_ent = krt_line(p10, p11); // u = 1
    c.p_dn_ent = krt_line(p00, p10); // v = 0 over u
    c.p_up_ent = krt_line(p01, p11); // v = 1
    std::memcpy(c.point_matrix[0][0], p00, sizeof p00);
    std::memcpy(c.point_matrix[0][1], p01, sizeof p01);
    std::memcpy(c.point_matrix[1][0], p10, sizeof p10);
    std::memcpy(c.point_matrix[1][1], p11, sizeof p11);
    // A twist is kept as given even where the boundaries would not need it.
    c.uvder_matrix[1][1][2] = 0.5;
    geom_record* g = p.add_surface(COONS, prim);

    sld_part* read = krt_round_trip(p, "krt_coons.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* b = krt_read_srf(read, g);
    expect_same_record(g, b, read);
    const prim_coons& d = b->srf_prim_ptr->coons;
    expect_same_curve(c.p_le_ent, d.p_le_ent, "left boundary");
    expect_same_curve(c.p_ri_ent, d.p_ri_ent, "right boundary");
    expect_same_curve(c.p_dn_ent, d.p_dn_ent, "lower boundary");
    expect_same_curve(c.p_up_ent, d.p_up_ent, "upper boundary");
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(d.point_matrix[i][j][k], c.point_matrix[i][j][k]);
                EXPECT_EQ(d.uvder_matrix[i][j][k], c.uvder_matrix[i][j][k]);
            }
    // On the boundaries the twist blend vanishes: the patch is the square there.
    for (const auto& uv : {std::pair{0.0, 0.3}, std::pair{1.0, 0.7}, std::pair{0.4, 0.0}}) {
        const double known[3] = {uv.first, uv.second, 0.0};
        expect_same_eval(g, b, uv.first, uv.second, known);
    }
    expect_same_eval(g, b, 0.5, 0.5);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelKindsRoundTrip, FilletComesBackWithItsThreeSplinesAndRange) {
    krt_part p;
    srf_prim* prim = alloc_surf_prim(FILLET_SRF);
    prim_fillet_srf& f = prim->fillet_srf;
    const double params[3] = {0.0, 1.0, 2.0};
    const double pts[3][3] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    const double ctrs[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const double axes[3][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const double along[3][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const double zero[3][3] = {};
    // The primitive comes with three empty splines of its own.
    for (sec_entity* own : {f.pnt_spline, f.ctr_spline, f.tan_spline})
        release_sec_entity(own);
    f.pnt_spline = krt_spline(3, pts, along, params);
    f.ctr_spline = krt_spline(3, ctrs, along, params);
    f.tan_spline = krt_spline(3, axes, zero, params);
    f.par_v_0 = 0.5;
    f.par_v_1 = 1.75;
    f.offset_type = 2;
    geom_record* g = p.add_surface(FILLET_SRF, prim);

    sld_part* read = krt_round_trip(p, "krt_fillet.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* b = krt_read_srf(read, g);
    expect_same_record(g, b, read);
    const prim_fillet_srf& h = b->srf_prim_ptr->fillet_srf;
    expect_same_curve(f.pnt_spline, h.pnt_spline, "point spline");
    expect_same_curve(f.ctr_spline, h.ctr_spline, "centre spline");
    expect_same_curve(f.tan_spline, h.tan_spline, "axis spline");
    EXPECT_EQ(h.par_v_0, 0.5);
    EXPECT_EQ(h.par_v_1, 1.75);
    EXPECT_EQ(h.offset_type, 2);
    // The spline parameters themselves come back, not only the curves they make.
    const auto* cs = reinterpret_cast<const sec_spline*>(h.ctr_spline);
    auto* cp = cs->params;
    ASSERT_EQ(xar_count(&cp), 3);
    EXPECT_EQ(cp[2], 2.0);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Spline surfaces ------------------------------------------------------------------------

namespace {

// S(u, v) = (u, v, u v) on the grid u in {0, 1, 3}, v in {0, 2}: Su = (1, 0, v),
// Sv = (0, 1, u), Suv = (0, 0, 1). A bicubic Hermite patch reproduces it exactly.
void krt_fill_saddle(prim_splsrf& s) {
    const double us[3] = {0, 1, 3}, vs[2] = {0, 2};
    auto* up = s.u_params;
    auto* vp = s.v_params;
    for (int i = 0; i < 3; ++i)
        up[i] = us[i];
    for (int j = 0; j < 2; ++j)
        vp[j] = vs[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            const int k = i * 2 + j;
            const double u = us[i], v = vs[j];
            const double pt[3] = {u, v, u * v}, su[3] = {1, 0, v}, sv[3] = {0, 1, u},
                         suv[3] = {0, 0, 1};
            std::memcpy(s.i_points[k], pt, sizeof pt);
            std::memcpy(s.u_tangts[k], su, sizeof su);
            std::memcpy(s.v_tangts[k], sv, sizeof sv);
            std::memcpy(s.uv_deriv[k], suv, sizeof suv);
        }
    s.tan_cond[0] = 3;
    s.tan_cond[1] = 3;
}

void expect_same_vxar(double (*a)[3], double (*b)[3], const char* what) {
    ASSERT_EQ(b != nullptr, a != nullptr) << what;
    if (a == nullptr)
        return;
    ASSERT_EQ(xar_count(&b), xar_count(&a)) << what;
    for (int32_t i = 0; i < xar_count(&a); ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b[i][j], a[i][j]) << what << " " << i << "," << j;
}

void expect_same_dxar(double* a, double* b, const char* what) {
    ASSERT_EQ(b != nullptr, a != nullptr) << what;
    if (a == nullptr)
        return;
    ASSERT_EQ(xar_count(&b), xar_count(&a)) << what;
    for (int32_t i = 0; i < xar_count(&a); ++i)
        EXPECT_EQ(b[i], a[i]) << what << " " << i;
}

void expect_same_splsrf(const prim_splsrf& a, const prim_splsrf& b) {
    EXPECT_EQ(b.tan_cond[0], a.tan_cond[0]);
    EXPECT_EQ(b.tan_cond[1], a.tan_cond[1]);
    expect_same_vxar(a.i_points, b.i_points, "i_points");
    expect_same_vxar(a.u_tangts, b.u_tangts, "u_tangts");
    expect_same_vxar(a.v_tangts, b.v_tangts, "v_tangts");
    expect_same_vxar(a.uv_deriv, b.uv_deriv, "uv_deriv");
    expect_same_dxar(a.u_params, b.u_params, "u_params");
    expect_same_dxar(a.v_params, b.v_params, "v_params");
}

} // namespace

TEST(ModelKindsRoundTrip, SplineSurfacesComeBackWithEveryArrayAndEvaluateAsKnown) {
    krt_part p;
    srf_prim* spl = alloc_surf_prim(SPLSRF);
    ASSERT_EQ(resize_splsrf(spl, 3, 2), K_OK);
    krt_fill_saddle(spl->splsrf);
    geom_record* gspl = p.add_surface(SPLSRF, spl);
    // The cylindrical spline wraps the same grid in a local system.
    srf_prim* cyl = alloc_surf_prim(CYL_SPLSRF);
    krt_place(cyl->cyl_splsrf.local_sys);
    srf_prim* inner = reinterpret_cast<srf_prim*>(&cyl->cyl_splsrf.splsrf);
    ASSERT_EQ(resize_splsrf(inner, 3, 2), K_OK);
    krt_fill_saddle(cyl->cyl_splsrf.splsrf);
    geom_record* gcyl = p.add_surface(CYL_SPLSRF, cyl);

    sld_part* read = krt_round_trip(p, "krt_splines.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* bspl = krt_read_srf(read, gspl);
    const geom_record* bcyl = krt_read_srf(read, gcyl);
    expect_same_record(gspl, bspl, read);
    expect_same_record(gcyl, bcyl, read);
    {
        SCOPED_TRACE("spline surface");
        expect_same_splsrf(spl->splsrf, bspl->srf_prim_ptr->splsrf);
    }
    expect_same_sys(cyl->cyl_splsrf.local_sys, bcyl->srf_prim_ptr->cyl_splsrf.local_sys);
    {
        SCOPED_TRACE("cylindrical spline surface");
        expect_same_splsrf(cyl->cyl_splsrf.splsrf, bcyl->srf_prim_ptr->cyl_splsrf.splsrf);
    }
    for (const auto& uv : {std::pair{0.0, 0.0}, std::pair{0.5, 1.5}, std::pair{2.0, 0.25}}) {
        const double known[3] = {uv.first, uv.second, uv.first * uv.second};
        expect_same_eval(gspl, bspl, uv.first, uv.second, known);
    }
    expect_same_eval(gcyl, bcyl, 0.5, 1.5);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelKindsRoundTrip, SecondDerivativeSplineComesBackWithItsBoundaryCurvatures) {
    krt_part p;
    srf_prim* prim = alloc_surf_prim(SPLSRF2DER);
    ASSERT_EQ(resize_splsrf(prim, 3, 2), K_OK);
    krt_fill_saddle(*reinterpret_cast<prim_splsrf*>(&prim->splsrf2der));
    prim_splsrf2der& s = prim->splsrf2der;
    // A curvature condition at the start in v, with its cross derivatives at both ends; the
    // stored values need not be the surface's own to come back.
    auto* along_v = static_cast<double(*)[3]>(xar_alloc(0, sizeof(double[3]), 2));
    const double vv[2][3] = {{0, 0, 0.5}, {0, 0, -0.5}};
    const double ends[2][3] = {{1, 0, 0}, {0, 2, 0}};
    xar_append(&along_v, 2, vv);
    ASSERT_EQ(set_splsrf2der_boundary(prim, 1, 0, along_v, ends), K_OK);
    xar_free(&along_v);
    EXPECT_EQ(s.crvt_cond[1], 1);
    geom_record* g = p.add_surface(SPLSRF2DER, prim);

    sld_part* read = krt_round_trip(p, "krt_spline2der.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* b = krt_read_srf(read, g);
    expect_same_record(g, b, read);
    const prim_splsrf2der& t = b->srf_prim_ptr->splsrf2der;
    expect_same_splsrf(*reinterpret_cast<const prim_splsrf*>(&s),
                       *reinterpret_cast<const prim_splsrf*>(&t));
    EXPECT_EQ(t.crvt_cond[0], s.crvt_cond[0]);
    EXPECT_EQ(t.crvt_cond[1], s.crvt_cond[1]);
    for (int k = 0; k < 2; ++k) {
        expect_same_vxar(s.u_der2[k], t.u_der2[k], "u_der2");
        expect_same_vxar(s.v_der2[k], t.v_der2[k], "v_der2");
        expect_same_vxar(s.uuv[k], t.uuv[k], "uuv");
        expect_same_vxar(s.vvu[k], t.vvu[k], "vvu");
    }
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Foreign surfaces -----------------------------------------------------------------------

// The file carries a foreign surface's placement; its kind data and evaluator belong to the
// process that made it and are not stored: the surface read has none, and asking it for a point
// answers a status instead of calling anything.
TEST(ModelKindsRoundTrip, ForeignSurfaceComesBackWithItsPlacementAndNoEvaluator) {
    krt_part p;
    srf_prim* prim = alloc_frgnsrf_prim();
    ASSERT_NE(prim, nullptr);
    krt_place(prim->frgn_srf.local_sys);
    geom_record* g = p.add_surface(FRGNSRF, prim);
    sld_part* read = krt_round_trip(p, "krt_foreign.prt");
    ASSERT_NE(read, nullptr);
    const geom_record* b = krt_read_srf(read, g);
    expect_same_record(g, b, read);
    expect_same_sys(prim->frgn_srf.local_sys, b->srf_prim_ptr->frgn_srf.local_sys);
    EXPECT_EQ(b->srf_prim_ptr->frgn_srf.eval_fcn, nullptr);
    EXPECT_EQ(b->srf_prim_ptr->frgn_srf.frgn_id, 0);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Faceted quilts -------------------------------------------------------------------------

namespace {

template <typename T>
T* krt_new() {
    auto* r = static_cast<T*>(getmem(sizeof(T)));
    std::memset(r, 0, sizeof(T));
    return r;
}

template <typename T>
T* krt_at(void* har, int32_t i) {
    void** slot = static_cast<void**>(har_access(har, i));
    return slot != nullptr ? static_cast<T*>(*slot) : nullptr;
}

// A faceted representation's elements, arrays and record. The part's release leaves its
// faceted representations to their features, which do not free them yet.
void krt_free_facets(new_faceted_qlt* fct) {
    if (fct == nullptr)
        return;
    for (void* har : {fct->vtx_har, fct->vtx_data_har, fct->facet_har}) {
        for (int32_t i = 0; i < har_total(har); ++i) {
            void** slot = static_cast<void**>(har_access(har, i));
            if (slot != nullptr)
                rlsmem(*slot);
        }
    }
    har_free(&fct->vtx_har);
    har_free(&fct->vtx_data_har);
    har_free(&fct->facet_har);
    rlsmem(fct);
}

// Frees the faceted representations it holds once the parts that listed them are gone.
struct krt_facets_after {
    std::vector<new_faceted_qlt*> held;
    ~krt_facets_after() {
        for (new_faceted_qlt* f : held)
            krt_free_facets(f);
    }
};

} // namespace

// Two triangles over the unit square sharing the diagonal: each is the other's neighbour across
// it and has none across its two open edges; the first carries vertex data.
TEST(ModelKindsRoundTrip, FacetedQuiltComesBackWithItsTrianglesAndTheirLinks) {
    krt_facets_after facets;
    krt_part p;
    int32_t created = 0;
    auto* fct = static_cast<new_faceted_qlt*>(make_feat_misc_low(
        MISC_FACET_REP, 503, 1, 2, 3, &created, KEY_REUSE, p.feat->idtab_ptr, p.feat->id));
    ASSERT_NE(fct, nullptr);
    facets.held.push_back(fct);
    fct->type = DB_TYPE_FACET_REP;
    fct->attr = 0x10 | 0x1;
    fct->model_ptr = p.part;
    fct->vtx_har = har_alloc(sizeof(void*), 100);
    fct->vtx_data_har = har_alloc(sizeof(void*), 100);
    fct->facet_har = har_alloc(sizeof(void*), 100);
    const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    tri_fct_vertex* v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = krt_new<tri_fct_vertex>();
        std::memcpy(v[i]->xyz, corners[i], sizeof corners[i]);
        har_append(fct->vtx_har, 1, &v[i]);
    }
    auto* data = krt_new<tri_fct_vtx_data>();
    data->vtx_normal[2] = 1.0;
    data->texture_uv[0] = 0.25;
    data->texture_uv[1] = 0.75;
    har_append(fct->vtx_data_har, 1, &data);
    auto* f0 = krt_new<tri_fct_facet>();
    auto* f1 = krt_new<tri_fct_facet>();
    f0->vtx_ptr[0] = v[0], f0->vtx_ptr[1] = v[1], f0->vtx_ptr[2] = v[2];
    f1->vtx_ptr[0] = v[0], f1->vtx_ptr[1] = v[2], f1->vtx_ptr[2] = v[3];
    f0->vtx_data_ptr[1] = data;
    f0->nbr_ptr[1] = f1; // across the edge opposite v1: the diagonal v2-v0
    f1->nbr_ptr[2] = f0; // across the edge opposite v3: the diagonal v0-v2
    f0->normal[2] = 1.0;
    f1->normal[2] = 1.0;
    har_append(fct->facet_har, 1, &f0);
    har_append(fct->facet_har, 1, &f1);
    for (int i = 0; i < 4; ++i)
        v[i]->facet_ptr = i == 3 ? f1 : f0;
    p.part->first_fct_rep_ptr = fct;

    sld_part* read = krt_round_trip(p, "krt_facets.prt");
    ASSERT_NE(read, nullptr);
    auto* b = static_cast<new_faceted_qlt*>(dbkey_get(read, fct->id));
    ASSERT_NE(b, nullptr);
    facets.held.push_back(b);
    EXPECT_EQ(b->id, fct->id);
    EXPECT_EQ(b->type, DB_TYPE_FACET_REP);
    EXPECT_EQ(b->attr & ~0x8, fct->attr & ~0x8);
    EXPECT_EQ(b->feat_id, p.feat->id);
    EXPECT_EQ(b->model_ptr, read);
    EXPECT_EQ(read->first_fct_rep_ptr, b);
    ASSERT_EQ(har_total(b->vtx_har), 4);
    ASSERT_EQ(har_total(b->vtx_data_har), 1);
    ASSERT_EQ(har_total(b->facet_har), 2);
    tri_fct_vertex* w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = krt_at<tri_fct_vertex>(b->vtx_har, i);
        ASSERT_NE(w[i], nullptr);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(w[i]->xyz[j], corners[i][j]);
    }
    auto* g0 = krt_at<tri_fct_facet>(b->facet_har, 0);
    auto* g1 = krt_at<tri_fct_facet>(b->facet_har, 1);
    auto* d = krt_at<tri_fct_vtx_data>(b->vtx_data_har, 0);
    ASSERT_NE(g0, nullptr);
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vtx_normal[2], 1.0);
    EXPECT_EQ(d->texture_uv[1], 0.75);
    EXPECT_EQ(g0->vtx_ptr[0], w[0]);
    EXPECT_EQ(g0->vtx_ptr[2], w[2]);
    EXPECT_EQ(g1->vtx_ptr[1], w[2]);
    EXPECT_EQ(g1->vtx_ptr[2], w[3]);
    EXPECT_EQ(g0->vtx_data_ptr[0], nullptr);
    EXPECT_EQ(g0->vtx_data_ptr[1], d);
    EXPECT_EQ(g0->nbr_ptr[0], nullptr);
    EXPECT_EQ(g0->nbr_ptr[1], g1);
    EXPECT_EQ(g1->nbr_ptr[2], g0);
    EXPECT_EQ(g1->nbr_ptr[0], nullptr);
    EXPECT_EQ(w[3]->facet_ptr, g1);
    EXPECT_EQ(w[0]->facet_ptr, g0);
    EXPECT_EQ(g1->normal[2], 1.0);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Section entities of a feature ----------------------------------------------------------

namespace {

sec_entity* krt_ent(int32_t type, int32_t id) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(type, &e), K_OK) << type;
    if (e != nullptr) {
        e->id = id;
        if (type != SEC_ENT_SLINE && type != SEC_ENT_COORD_SYS)
            e->flip = 1;
    }
    return e;
}

void krt_fill_sys(sec_sys43 sys) {
    const double rows[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    std::memcpy(sys, rows, sizeof rows);
}

// One entity of each curve kind the sections draw with, filled so that each evaluates.
std::vector<sec_entity*> krt_entity_kinds() {
    std::vector<sec_entity*> out;
    int32_t id = 400;
    {
        auto* e = reinterpret_cast<sec_point*>(krt_ent(SEC_ENT_POINT, id++));
        e->pnt[0] = 1.5, e->pnt[1] = -2, e->pnt[2] = 0.25;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
        sec_entity* e = krt_line(a, b, id++);
        out.push_back(e);
    }
    {
        auto* e = reinterpret_cast<sec_arc*>(krt_ent(SEC_ENT_ARC, id++));
        e->center[0] = 1, e->center[1] = 1;
        e->radius = 2;
        e->t0 = 0, e->t1 = kPi / 2;
        e->end1[0] = 3, e->end1[1] = 1;
        e->end2[0] = 1, e->end2[1] = 3;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_circle*>(krt_ent(SEC_ENT_CIRCLE, id++));
        e->center[2] = 1;
        e->radius = 0.5;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_arc_z*>(krt_ent(SEC_ENT_ARC_Z, id++));
        e->radius = 1;
        e->t0 = 0, e->t1 = kPi;
        e->end1[0] = 1, e->end2[0] = -1;
        e->z_vec[2] = 1;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_trf_arc*>(krt_ent(SEC_ENT_TRF_ARC, id++));
        e->radius = 2;
        e->t0 = 0, e->t1 = kPi / 3;
        e->x_vec[0] = 1, e->y_vec[1] = 1, e->z_vec[2] = 1;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_line3d*>(krt_ent(SEC_ENT_SLINE, id++));
        e->geom_id = 7;
        e->end2[0] = 1, e->end2[1] = 1, e->end2[2] = 1;
        e->orig_len = 2.5;
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        const double params[3] = {0, 0.5, 1};
        const double pts[3][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
        const double tans[3][3] = {{2, 2, 0}, {2, 0, 0}, {2, -2, 0}};
        out.push_back(krt_spline(3, pts, tans, params, id++));
    }
    {
        auto* e = reinterpret_cast<sec_b_spline*>(krt_ent(SEC_ENT_B_SPLINE, id++));
        e->degree = 2;
        xar_free(&e->params);
        xar_free(&e->c_pnts);
        e->params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        e->c_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        const double cps[3][3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}};
        xar_append(&e->params, 6, knots);
        xar_append(&e->c_pnts, 3, cps);
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_conic*>(krt_ent(SEC_ENT_ELLIPSE, id++));
        e->c1 = 3, e->c2 = 1;
        e->t0 = 0, e->t1 = kPi / 2;
        krt_fill_sys(e->local_sys);
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    {
        auto* e = reinterpret_cast<sec_coord_sys*>(krt_ent(SEC_ENT_COORD_SYS, id++));
        e->sys_type = 1;
        e->radius = 0.75;
        krt_fill_sys(e->local_sys);
        out.push_back(reinterpret_cast<sec_entity*>(e));
    }
    return out;
}

void krt_chain(td_feature_record* f, const std::vector<sec_entity*>& ents) {
    sec_entity* before = nullptr;
    for (sec_entity* e : ents) {
        e->prev_line_ptr = before;
        if (before != nullptr)
            before->next_line_ptr = e;
        else
            f->entity = e;
        before = e;
    }
}

} // namespace

TEST(ModelKindsRoundTrip, SectionEntitiesOfEveryCurveKindComeBackOnTheirFeature) {
    krt_part p;
    const std::vector<sec_entity*> ents = krt_entity_kinds();
    krt_chain(p.feat, ents);
    sld_part* read = krt_round_trip(p, "krt_entities.prt");
    ASSERT_NE(read, nullptr);
    // The feature written keeps its list.
    EXPECT_EQ(p.feat->entity, ents.front());
    const td_feature_record* g = read->first_feat_ptr;
    ASSERT_NE(g, nullptr);
    const sec_entity* b = g->entity;
    for (const sec_entity* a : ents) {
        ASSERT_NE(b, nullptr) << "entity " << a->id << " type " << (a->type & 0xff) << " lost";
        const std::string what = "entity type " + std::to_string(a->type & 0xff);
        expect_same_curve(a, b, what.c_str());
        EXPECT_EQ(b->gen_info.font, a->gen_info.font) << what;
        EXPECT_EQ(b->gen_info.color, a->gen_info.color) << what;
        b = b->next_line_ptr;
    }
    EXPECT_EQ(b, nullptr) << "more entities read than written";
    // Hand-known points: the line's middle, the arc's quarter, the ellipse's start on its first
    // axis (local (3, 0, 0), world (1, 5, 3)).
    const sec_entity* line = g->entity->next_line_ptr;
    double pt[3] = {};
    ASSERT_EQ(eval_section_entity(line, 0.5, pt, nullptr, nullptr), K_OK);
    EXPECT_NEAR(pt[0], 1.5, 1e-12);
    EXPECT_NEAR(pt[1], 2.0, 1e-12);
    const sec_entity* ellipse = line;
    for (int k = 0; k < 8; ++k)
        ellipse = ellipse->next_line_ptr;
    ASSERT_EQ(ellipse->type & 0xff, SEC_ENT_ELLIPSE);
    const auto* ce = reinterpret_cast<const sec_conic*>(ellipse);
    EXPECT_EQ(ce->c1, 3.0);
    EXPECT_EQ(ce->c2, 1.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(ce->local_sys[i][j],
                      reinterpret_cast<const sec_conic*>(ents[9])->local_sys[i][j]);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Uv curves ------------------------------------------------------------------------------

namespace {

// A uv curve along the diagonal of the unit square of `srf`'s parameters.
sec_entity* krt_uv_curve(int32_t id, geom_record* srf, int32_t ref_id) {
    sec_entity* e = krt_ent(SEC_ENT_UV_CURVE, id);
    auto* uv = reinterpret_cast<sec_uv_curve*>(e);
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    uv->crv2d = krt_line(a, b);
    krt_fill_sys(uv->local_sys);
    uv->ref_geom = ref_id;
    uv->loc_geom = srf;
    uv->release_ref_geom = ref_id < 0 ? 1 : 0;
    return e;
}

// A plane surface of the part's kind that no part list holds, with a negative id.
geom_record* krt_private_plane(int32_t id) {
    geom_record* g = alloc_geom();
    g->geom_id = id;
    g->geom_type = PLANE;
    g->orient = -1;
    g->boundary_type = BOUNDARY_REF_GEOM;
    g->envlp[1][0] = 2.0;
    g->envlp[1][1] = 3.0;
    g->srf_prim_ptr = alloc_surf_prim(PLANE);
    krt_place(g->srf_prim_ptr->plane.local_sys);
    return g;
}

// The private surface of a uv curve is its own to free.
void krt_free_private(sec_entity* e) {
    auto* uv = reinterpret_cast<sec_uv_curve*>(e);
    if (uv->ref_geom < 0 && uv->loc_geom != nullptr) {
        free_geom_record(static_cast<geom_record*>(uv->loc_geom));
        uv->loc_geom = nullptr;
        uv->release_ref_geom = 0;
    }
}

} // namespace

TEST(ModelKindsRoundTrip, UvCurvesComeBackOnTheirPrivateOrPartSurface) {
    krt_part p;
    srf_prim* prim = alloc_surf_prim(PLANE);
    krt_place(prim->plane.local_sys);
    geom_record* part_plane = p.add_surface(PLANE, prim);
    geom_record* own = krt_private_plane(-5);
    sec_entity* on_own = krt_uv_curve(501, own, -5);
    sec_entity* on_part = krt_uv_curve(502, part_plane, part_plane->geom_id);
    krt_chain(p.feat, {on_own, on_part});

    sld_part* read = krt_round_trip(p, "krt_uv_curves.prt");
    ASSERT_NE(read, nullptr);
    // The curves written keep their surfaces.
    EXPECT_EQ(reinterpret_cast<sec_uv_curve*>(on_own)->loc_geom, own);
    EXPECT_EQ(reinterpret_cast<sec_uv_curve*>(on_part)->loc_geom, part_plane);
    const td_feature_record* g = read->first_feat_ptr;
    ASSERT_NE(g, nullptr);
    sec_entity* b_own = g->entity;
    ASSERT_NE(b_own, nullptr);
    sec_entity* b_part = b_own->next_line_ptr;
    ASSERT_NE(b_part, nullptr);
    const auto* u_own = reinterpret_cast<const sec_uv_curve*>(b_own);
    const auto* u_part = reinterpret_cast<const sec_uv_curve*>(b_part);
    ASSERT_EQ(b_own->type & 0xff, SEC_ENT_UV_CURVE);
    ASSERT_EQ(b_part->type & 0xff, SEC_ENT_UV_CURVE);
    // The private surface came with its curve, in full.
    EXPECT_EQ(u_own->ref_geom, -5);
    const auto* s_own = static_cast<const geom_record*>(u_own->loc_geom);
    ASSERT_NE(s_own, nullptr);
    EXPECT_NE(s_own, own);
    EXPECT_EQ(s_own->geom_id, -5);
    EXPECT_EQ(s_own->geom_type, PLANE);
    EXPECT_EQ(s_own->orient, -1);
    EXPECT_EQ(s_own->boundary_type, BOUNDARY_REF_GEOM);
    EXPECT_EQ(s_own->envlp[1][1], 3.0);
    ASSERT_NE(s_own->srf_prim_ptr, nullptr);
    expect_same_sys(own->srf_prim_ptr->plane.local_sys, s_own->srf_prim_ptr->plane.local_sys);
    // The part surface is the one of the part read, found by its id.
    EXPECT_EQ(u_part->ref_geom, part_plane->geom_id);
    EXPECT_EQ(u_part->loc_geom, dbkey_get(read, part_plane->geom_id));
    expect_same_curve(reinterpret_cast<sec_uv_curve*>(on_own)->crv2d, u_own->crv2d, "uv line");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(u_part->local_sys[i][j],
                      reinterpret_cast<sec_uv_curve*>(on_part)->local_sys[i][j]);
    // Both evaluate as their originals. On the plane the diagonal (t, t) is the plane's local
    // (t, t, 0); the curve's own system places that point once more.
    expect_same_curve(on_own, b_own, "uv curve on its own surface");
    expect_same_curve(on_part, b_part, "uv curve on a part surface");
    for (sec_entity* b : {b_own, b_part}) {
        double pt[3] = {}, on_plane[3] = {}, known[3] = {};
        ASSERT_EQ(eval_section_entity(b, 0.5, pt, nullptr, nullptr), K_OK);
        const double local[3] = {0.5, 0.5, 0};
        krt_to_world(local, on_plane);
        krt_to_world(on_plane, known);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(pt[j], known[j], 1e-12);
    }
    krt_free_private(b_own);
    krt_free_private(on_own);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- Inactive and external geometry ---------------------------------------------------------

// A surface that a must-store history names is active; one nothing names is inactive; the
// surfaces of an external-geometry feature go as external. All three come back.
TEST(ModelKindsRoundTrip, InactiveAndExternalSurfacesComeBackAsActiveOnesDo) {
    krt_part p;
    auto plane = [] {
        srf_prim* prim = alloc_surf_prim(PLANE);
        krt_place(prim->plane.local_sys);
        return prim;
    };
    geom_record* active = p.add_surface(PLANE, plane());
    geom_record* inactive = p.add_surface(PLANE, plane());
    inactive->boundary_type = BOUNDARY_INVISIBLE;
    // The kind of record in its last word; the first key is the way it was made.
    const misc_id_entry must{active->geom_id, 583, p.feat->id, 0, 500};
    const misc_id_entry* mlist[] = {&must};
    ASSERT_EQ(fidtab_field_append(p.feat->idtab_ptr, FIDTAB_MISC, 1, mlist), K_OK);
    td_feature_record* ext_feat = p.add_feature(1061);
    srf_prim* cyl = alloc_surf_prim(CYLINDER);
    krt_place(cyl->cylinder.local_sys);
    cyl->cylinder.radius = 4.0;
    geom_record* external = p.add_surface(CYLINDER, cyl, ext_feat);

    sld_part* read = krt_round_trip(p, "krt_sets.prt");
    ASSERT_NE(read, nullptr);
    for (const geom_record* a : {active, inactive, external}) {
        const geom_record* b = krt_read_srf(read, a);
        expect_same_record(a, b, read);
        expect_same_eval(a, b, 0.5, 0.25);
    }
    EXPECT_EQ(krt_read_srf(read, external)->srf_prim_ptr->cylinder.radius, 4.0);
    EXPECT_EQ(krt_read_srf(read, inactive)->boundary_type, BOUNDARY_INVISIBLE);
    // The part's surface list runs through all three as it did.
    const geom_record* s = read->frst_geom_ptr;
    for (const geom_record* a : {active, inactive, external}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->geom_id, a->geom_id);
        s = s->next_geom_ptr;
    }
    EXPECT_EQ(s, nullptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- The boundary form of spline surfaces ---------------------------------------------------

namespace {

// S(u, v) = (u, v, u^3 - 2 u v^2 + v^3), bicubic: its Hermite patches with the exact derivatives
// are S itself. Su = (1, 0, 3u^2 - 2v^2), Sv = (0, 1, 3v^2 - 4uv), Suv = (0, 0, -4v).
void krt_bicubic(double u, double v, double p[3], double su[3], double sv[3], double suv[3]) {
    const double vals[4][3] = {{u, v, u * u * u - 2 * u * v * v + v * v * v},
                               {1, 0, 3 * u * u - 2 * v * v},
                               {0, 1, 3 * v * v - 4 * u * v},
                               {0, 0, -4 * v}};
    double* outs[4] = {p, su, sv, suv};
    for (int a = 0; a < 4; ++a)
        for (int c = 0; c < 3; ++c)
            outs[a][c] = vals[a][c];
}

const double kBu[4] = {0.0, 0.5, 1.5, 2.0};
const double kBv[4] = {-1.0, 0.0, 1.0, 3.0};

geom_record* krt_add_bicubic(krt_part& p) {
    srf_prim* prim = alloc_surf_prim(SPLSRF);
    EXPECT_EQ(resize_splsrf(prim, 4, 4), K_OK);
    prim_splsrf& s = prim->splsrf;
    s.tan_cond[0] = s.tan_cond[1] = 3;
    for (int i = 0; i < 4; ++i) {
        s.u_params[i] = kBu[i];
        s.v_params[i] = kBv[i];
        for (int j = 0; j < 4; ++j)
            krt_bicubic(kBu[i], kBv[j], s.i_points[i * 4 + j], s.u_tangts[i * 4 + j],
                        s.v_tangts[i * 4 + j], s.uv_deriv[i * 4 + j]);
    }
    return p.add_surface(SPLSRF, prim);
}

long krt_file_size(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

} // namespace

// A spline surface whose derivatives follow from its end data is stored with the end data only
// (a smaller file than the same surface with one interior tangent of its own) and comes back
// with every derivative rebuilt; the other one comes back exactly as it was.
TEST(ModelKindsRoundTrip, SplineSurfaceStoredByItsBoundaryComesBackWithItsDerivatives) {
    krt_part rebuildable;
    geom_record* a = krt_add_bicubic(rebuildable);
    krt_part own;
    geom_record* c = krt_add_bicubic(own);
    c->srf_prim_ptr->splsrf.u_tangts[5][2] += 0.25; // interior knot (1, 1)
    sld_part* read_a = krt_round_trip(rebuildable, "krt_boundary.prt");
    ASSERT_NE(read_a, nullptr);
    sld_part* read_c = krt_round_trip(own, "krt_full.prt");
    ASSERT_NE(read_c, nullptr);
    // 48 derivative vectors against 8 + 8 tangents and 4 twists.
    EXPECT_LT(krt_file_size("krt_boundary.prt") + 20 * 24, krt_file_size("krt_full.prt"));
    const geom_record* b = krt_read_srf(read_a, a);
    expect_same_record(a, b, read_a);
    const prim_splsrf& s = b->srf_prim_ptr->splsrf;
    auto* ut = s.u_tangts;
    auto* vt = s.v_tangts;
    auto* uv = s.uv_deriv;
    ASSERT_EQ(xar_count(&ut), 16);
    ASSERT_EQ(xar_count(&vt), 16);
    ASSERT_EQ(xar_count(&uv), 16);
    EXPECT_EQ(s.tan_cond[0], 3);
    EXPECT_EQ(s.tan_cond[1], 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double p[3], su[3], sv[3], suv[3];
            krt_bicubic(kBu[i], kBv[j], p, su, sv, suv);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(ut[i * 4 + j][k], su[k], 1e-12) << i << "," << j;
                EXPECT_NEAR(vt[i * 4 + j][k], sv[k], 1e-12) << i << "," << j;
                EXPECT_NEAR(uv[i * 4 + j][k], suv[k], 1e-12) << i << "," << j;
            }
        }
    for (const auto& at : {std::pair{0.25, -0.5}, std::pair{1.0, 2.0}, std::pair{1.75, 0.3}}) {
        double p[3], su[3], sv[3], suv[3], pt[3] = {};
        krt_bicubic(at.first, at.second, p, su, sv, suv);
        const double uvp[2] = {at.first, at.second};
        ASSERT_EQ(eval_srf(b, uvp, pt, nullptr, nullptr, nullptr), K_OK);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pt[k], p[k], 1e-12);
    }
    // The surface with a tangent of its own keeps it, bit for bit.
    const geom_record* d = krt_read_srf(read_c, c);
    ASSERT_NE(d, nullptr);
    expect_same_splsrf(c->srf_prim_ptr->splsrf, d->srf_prim_ptr->splsrf);
    store_test::release_read_model(read_a);
    store_test::release_read_model(read_c);
    set_cur_part(own.part);
}
