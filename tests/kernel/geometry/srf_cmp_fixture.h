// Surfaces of every type for the comparison tests: a builder per type, a deep copy of a record,
// a translation of a record's data by a known vector, and a scope in which chosen compatibility
// fixes are off.
#pragma once
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_xform.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>

#include <geometry_test/analytic.h>
#include <geometry_test/bspline.h>
#include <geometry_test/hermite.h>
#include <geometry_test/procedural.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace srf_cmp_test {

using geometry_test::srf_handle;
constexpr double kTwoPi = 6.283185307179586;

// The placement of the analytic builders' tilted frame.
inline geometry_test::frame tilt() {
    return geometry_test::tilted_frame();
}

inline srf_handle adopt(geom_record*& g) {
    srf_handle h(g);
    g = nullptr;
    return h;
}

// A Hermite net sampled from the saddle (u, v, u v / 4) over [0, 1] x [0, 2].
inline geom_test::hermite_sample saddle(double u, double v) {
    return {{u, v, 0.25 * u * v}, {1, 0, 0.25 * v}, {0, 1, 0.25 * u}, {0, 0, 0.25}};
}

// The paraboloid (u, v, (u^2 + v^2) / 4) in local terms, as a foreign surface's evaluator.
inline int paraboloid_eval(intptr_t, const double uv[2], double point[3], double der1[2][3],
                           double der2[3][3], double normal[3]) {
    const double u = uv[0], v = uv[1];
    if (point) {
        point[0] = u, point[1] = v, point[2] = 0.25 * (u * u + v * v);
    }
    if (der1) {
        der1[0][0] = 1, der1[0][1] = 0, der1[0][2] = 0.5 * u;
        der1[1][0] = 0, der1[1][1] = 1, der1[1][2] = 0.5 * v;
    }
    if (der2) {
        for (int i = 0; i < 3; ++i)
            der2[i][0] = der2[i][1] = der2[i][2] = 0;
        der2[0][2] = 0.5;
        der2[2][2] = 0.5;
    }
    if (normal) {
        const double n[3] = {-0.5 * u, -0.5 * v, 1};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
        for (int k = 0; k < 3; ++k)
            normal[k] = n[k] / l;
    }
    return 0;
}

inline srf_handle make_type(int32_t type) {
    using proc_test::vec3;
    const geometry_test::frame f = tilt();
    proc_test::frame pf({f.x[0], f.x[1], f.x[2]}, {f.y[0], f.y[1], f.y[2]},
                        {f.z[0], f.z[1], f.z[2]}, {f.o[0], f.o[1], f.o[2]});
    switch (type) {
    case PLANE:
        return geometry_test::make_plane(f, -1, -2, 3, 1);
    case CYLINDER:
        return geometry_test::make_cylinder(f, 1.5, -1, 2);
    case CONE:
        return geometry_test::make_cone(f, 0.4, 0.5, 2);
    case OFFSET_CONE:
        return geometry_test::make_offset_cone(f, 0.4, 0.3, 0.5, 2);
    case TORUS:
        return geometry_test::make_torus(f, 3, 1);
    case FRGNSRF:
        return geometry_test::make_frgnsrf(f, paraboloid_eval, 0, -1, -1, 1, 2);
    case COONS: {
        auto* s = new proc_test::srf_holder(COONS);
        proc_test::corner_data c{
            {{vec3{0, 0, 0}, vec3{0, 2, 0.5}}, {vec3{1, 0, 0}, vec3{1.5, 2, 1}}}};
        proc_test::make_bilinear_coons(*s, c);
        geom_record* g = s->g;
        s->g = nullptr;
        delete s;
        return srf_handle(g);
    }
    case RULED_SRF: {
        auto* s = new proc_test::srf_holder(RULED_SRF);
        proc_test::make_ruled(*s, pf, 0.5, proc_test::line_ent({0, 0, 0}, {2, 0, 0}),
                              proc_test::line_ent({0, 1, 0}, {2, 1.5, 0}));
        geom_record* g = s->g;
        s->g = nullptr;
        delete s;
        return srf_handle(g);
    }
    case SRF_REV: {
        auto* s = new proc_test::srf_holder(SRF_REV);
        proc_test::make_srf_rev(*s, pf, proc_test::line_ent({1, 0, 0}, {2, 0, 1.5}));
        geom_record* g = s->g;
        s->g = nullptr;
        delete s;
        return srf_handle(g);
    }
    case TAB_CYL: {
        auto* s = new proc_test::srf_holder(TAB_CYL);
        proc_test::make_tab_cyl(
            *s, pf, proc_test::arc_ent({0.5, 0, 0}, 1.0, {1, 0, 0}, {0, 1, 0}, 0.0, 2.0), -1, 1);
        geom_record* g = s->g;
        s->g = nullptr;
        delete s;
        return srf_handle(g);
    }
    case FILLET_SRF: {
        // A quarter of a round bar along x: centres on the x axis, the boundary at z = 1.
        auto* s = new proc_test::srf_holder(FILLET_SRF);
        std::vector<proc_test::fillet_sample> samples;
        for (int i = 0; i < 4; ++i) {
            const double w = i / 3.0;
            samples.push_back(
                {w, {w, 0, 1}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
        }
        proc_test::make_fillet(*s, samples, 0.0, 1.0, 0.0, 1.0);
        geom_record* g = s->g;
        s->g = nullptr;
        delete s;
        return srf_handle(g);
    }
    case SPLSRF: {
        auto r = geom_test::make_splsrf({0, 0.5, 1}, {0, 1, 2}, saddle);
        srf_handle h = adopt(r->g);
        h->envlp[1][0] = 1, h->envlp[1][1] = 2;
        return h;
    }
    case SPLSRF2DER: {
        auto r = geom_test::make_splsrf2der({0, 0.5, 1}, {0, 1, 2}, saddle);
        srf_handle h = adopt(r->g);
        h->envlp[1][0] = 1, h->envlp[1][1] = 2;
        return h;
    }
    case CYL_SPLSRF: {
        srf_local_sys ls;
        f.to(ls);
        auto r = geom_test::make_cyl_splsrf(ls, {0, 0.5, 1}, {0, 1, 2}, [](double u, double v) {
            return geom_test::hermite_sample{{2, u, v}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        });
        srf_handle h = adopt(r->g);
        h->envlp[1][0] = 1, h->envlp[1][1] = 2;
        return h;
    }
    case B_SPLSRF: {
        geom_record* g = geometry_test::make_bspline_srf(geometry_test::bspline_plane());
        g->envlp[1][0] = 3, g->envlp[1][1] = 2;
        return srf_handle(g);
    }
    default:
        return nullptr;
    }
}

inline const std::vector<int32_t>& all_types() {
    static const std::vector<int32_t> types = {PLANE,   CYLINDER, CONE,       OFFSET_CONE, TORUS,
                                               COONS,   SPLSRF,   FILLET_SRF, RULED_SRF,   SRF_REV,
                                               TAB_CYL, B_SPLSRF, CYL_SPLSRF, SPLSRF2DER,  FRGNSRF};
    return types;
}

inline std::string type_name(int32_t t) {
    return "type " + std::to_string(t);
}

// A separate record with a deep copy of the data.
inline srf_handle clone(const geom_record* g) {
    srf_handle c(alloc_geom());
    c->geom_type = g->geom_type;
    c->orient = g->orient;
    std::memcpy(c->envlp, g->envlp, sizeof c->envlp);
    srf_prim* p = nullptr;
    EXPECT_EQ(copy_surface_prim(g->geom_type, g->srf_prim_ptr, &p), K_OK);
    c->srf_prim_ptr = p;
    return c;
}

inline void shift_points(double (*pts)[3], const double d[3]) {
    const int32_t n = xar_count(&pts);
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            pts[i][k] += d[k];
}

inline void shift_entity(sec_entity* e, const double d[3]) {
    double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {d[0], d[1], d[2]}};
    ASSERT_EQ(transform_3d_entity(m, e), K_OK);
}

// Moves the surface the record describes by d (world coordinates).
inline void shift(geom_record* g, const double d[3]) {
    srf_prim* p = g->srf_prim_ptr;
    switch (g->geom_type) {
    case COONS:
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 3; ++k)
                    p->coons.point_matrix[i][j][k] += d[k];
        shift_entity(p->coons.p_le_ent, d);
        shift_entity(p->coons.p_ri_ent, d);
        shift_entity(p->coons.p_dn_ent, d);
        shift_entity(p->coons.p_up_ent, d);
        return;
    case SPLSRF:
        shift_points(p->splsrf.i_points, d);
        return;
    case SPLSRF2DER:
        shift_points(p->splsrf2der.i_points, d);
        return;
    case B_SPLSRF:
        shift_points(p->b_splsrf.c_pnts, d);
        return;
    case FILLET_SRF:
        shift_entity(p->fillet_srf.pnt_spline, d);
        shift_entity(p->fillet_srf.ctr_spline, d);
        return;
    default: {
        // Every other type is placed by the local system its primitive starts with.
        auto* ls = reinterpret_cast<srf_local_sys*>(p);
        for (int k = 0; k < 3; ++k)
            (*ls)[3][k] += d[k];
        return;
    }
    }
}

// Compatibility fixes switched off for the scope (an id context of its own in which every
// other fix is on).
struct fixes_off {
    fid_tab* t;
    explicit fixes_off(std::initializer_list<int32_t> fixes) {
        t = alloc_fid_tab(nullptr, 1);
        EXPECT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
        // Every other fix on, as for a feature made now.
        for (const fix_descr* d = fix_descr_table(); d->fix != -1; ++d)
            fidtab_fix_bit_set(t, d->fix, 1);
        for (int32_t f : fixes)
            fidtab_fix_bit_set(t, f, 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
    fixes_off(const fixes_off&) = delete;
    fixes_off& operator=(const fixes_off&) = delete;
};

} // namespace srf_cmp_test
