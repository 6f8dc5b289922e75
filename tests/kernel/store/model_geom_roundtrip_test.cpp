// A part's geometry stored into a model file and read back is the geometry it was: every surface
// record field by field, its primitive's data, its evaluation at a few parameters (against the
// original's and against hand-known values), the edges with their uv points and the contour
// rings they make, and the quilts.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>
#include <units/unit_db.h>

#include <xml/pobj.h>

#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <sectools/ent_schema.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const g_geom_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

constexpr double kPi = 3.14159265358979323846;

// A local system with the axes rotated by 90 degrees about Z (X' = Y, Y' = -X) and the origin at
// (1, 2, 3): local (a, b, c) is world (1 - b, 2 + a, 3 + c).
void grt_place(srf_local_sys sys) {
    const double rows[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    std::memcpy(sys, rows, sizeof(rows));
}
void grt_to_world(const double local[3], double world[3]) {
    world[0] = 1.0 - local[1];
    world[1] = 2.0 + local[0];
    world[2] = 3.0 + local[2];
}

struct grt_surface {
    int32_t type;
    const char* name;
    // The point at (u, v) in the local system, known by hand.
    void (*local_point)(double u, double v, double p[3]);
    double uv[3][2];
};

const grt_surface kSurfaces[] = {
    {PLANE,
     "plane",
     [](double u, double v, double p[3]) {
         p[0] = u;
         p[1] = v;
         p[2] = 0;
     },
     {{0, 0}, {1.5, -2}, {-3, 0.25}}},
    {CYLINDER,
     "cylinder",
     [](double u, double v, double p[3]) {
         p[0] = 2.5 * std::cos(u);
         p[1] = 2.5 * std::sin(u);
         p[2] = v;
     },
     {{0, 0}, {kPi / 2, 1}, {kPi / 3, -2}}},
    {TORUS,
     "torus",
     [](double u, double v, double p[3]) {
         const double r = 4.0 + 1.25 * std::cos(v);
         p[0] = r * std::cos(u);
         p[1] = r * std::sin(u);
         p[2] = 1.25 * std::sin(v);
     },
     {{0, 0}, {kPi / 2, kPi / 2}, {kPi, kPi}}},
};

// The primitive of one of the analytic types, placed by grt_place.
srf_prim* grt_prim(int32_t type) {
    srf_prim* prim = alloc_surf_prim(type);
    if (prim == nullptr)
        return nullptr;
    switch (type) {
    case PLANE:
        grt_place(prim->plane.local_sys);
        break;
    case CYLINDER:
        grt_place(prim->cylinder.local_sys);
        prim->cylinder.radius = 2.5;
        break;
    case CONE:
        grt_place(prim->cone.local_sys);
        prim->cone.half_angle = kPi / 6;
        break;
    case TORUS:
        grt_place(prim->torus.local_sys);
        prim->torus.radius1 = 4.0;
        prim->torus.radius2 = 1.25;
        break;
    case OFFSET_CONE:
        grt_place(prim->offset_cone.local_sys);
        prim->offset_cone.half_angle = kPi / 4;
        prim->offset_cone.pole_v = -0.5;
        break;
    default:
        break;
    }
    return prim;
}

// A part with one feature owning a surface of each analytic type, an edge between the plane and
// the cylinder with one contour on each, and a quilt of the surfaces; current while it lives.
struct grt_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    td_feature_record* feat = nullptr;
    std::vector<geom_record*> srfs;
    edge_record* edge = nullptr;
    quilt_record* quilt = nullptr;

    geom_record* add_surface(int32_t type, int k) {
        geom_record* g = alloc_geom();
        g->geom_type = type;
        g->feat_id = feat->id;
        g->model_ptr = part;
        g->orient = k % 2 == 0 ? 1 : -1;
        g->boundary_type = BOUNDARY_VISIBLE;
        g->envlp[0][0] = -1.0 - k;
        g->envlp[0][1] = -2.0;
        g->envlp[1][0] = 3.0 + k;
        g->envlp[1][1] = 4.5;
        for (int j = 0; j < 3; ++j) {
            g->outline[0][j] = -10.0 - j;
            g->outline[1][j] = 10.0 + j + k;
        }
        g->srf_prim_ptr = grt_prim(type);
        g->geom_id = dbkey_add_default(part, g);
        const srf_id_entry e{g->geom_id, 210 + k, feat->id, 0};
        const srf_id_entry* list[] = {&e};
        EXPECT_EQ(fidtab_field_append(feat->idtab_ptr, FIDTAB_SURF, 1, list), K_OK);
        if (!srfs.empty())
            srfs.back()->next_geom_ptr = g;
        else
            part->frst_geom_ptr = g;
        srfs.push_back(g);
        return g;
    }

    grt_part() {
        set_cur_part(part);
        feat = create_feature(part, 0);
        feat->feat_type_ptr->type = 917;
        int k = 0;
        for (int32_t type : {PLANE, CYLINDER, CONE, TORUS, OFFSET_CONE})
            add_surface(type, k++);

        // The edge where the plane meets the cylinder, ringed alone on each side.
        edge = alloc_edge();
        edge->feat_id = feat->id;
        edge->model_ptr = part;
        edge->type = 1;
        edge->crv_pnt_dir[0] = 1;
        edge->crv_pnt_dir[1] = -1;
        edge->crv_hdr_geom_ptr[0] = srfs[0];
        edge->crv_hdr_geom_ptr[1] = srfs[1];
        edge->next_crv_hdr_ptr[0] = edge;
        edge->next_crv_hdr_ptr[1] = edge;
        edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(0, sizeof(double[4]), 4));
        const double pts[3][4] = {{0, 0, 0, 0}, {0.5, 1, 0.25, 1}, {1, 2, 0.5, 2}};
        xar_append(&edge->crv_pnt_arr, 3, pts);
        edge->crv_id = dbkey_add_default(part, edge);
        const edg_id_entry ee{edge->crv_id,     223, srfs[0]->geom_id,
                              srfs[1]->geom_id, 0,   srfs[0]->geom_id};
        const edg_id_entry* elist[] = {&ee};
        EXPECT_EQ(fidtab_field_append(feat->idtab_ptr, FIDTAB_EDGE, 1, elist), K_OK);
        for (int side = 0; side < 2; ++side) {
            contour_record* c = add_srf_contour(srfs[side], edge);
            c->trv = side == 0 ? 1 : -1;
            c->envlp[0][0] = -0.5 * (side + 1);
            c->envlp[1][1] = 2.0 + side;
        }

        quilt = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
        std::memset(quilt, 0, sizeof(quilt_record));
        quilt->data_type = DB_TYPE_QUILT;
        quilt->attr = 0x5;
        quilt->feat_id = feat->id;
        quilt->used_by_feat_id = -1;
        quilt->first_geom_ptr = srfs[0];
        quilt->quilt_id = dbkey_add_default(part, quilt);
        part->first_quilt_ptr = quilt;
        const misc_id_entry m{quilt->quilt_id, 501, feat->id, 0, 501};
        const misc_id_entry* mlist[] = {&m};
        EXPECT_EQ(fidtab_field_append(feat->idtab_ptr, FIDTAB_MISC, 1, mlist), K_OK);
    }
    ~grt_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
};

// Stores the part and reads it back (the read part is current afterwards).
sld_part* grt_round_trip(sld_part* part, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    EXPECT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    int32_t version = -1;
    sld_part* read = nullptr;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    return read;
}

void expect_same_sys(const srf_local_sys a, const srf_local_sys b, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b[i][j], a[i][j]) << what << " local_sys " << i << "," << j;
}

void expect_same_prim(int32_t type, const srf_prim* a, const srf_prim* b, const char* what) {
    ASSERT_NE(b, nullptr) << what;
    switch (type) {
    case PLANE:
        expect_same_sys(a->plane.local_sys, b->plane.local_sys, what);
        break;
    case CYLINDER:
        expect_same_sys(a->cylinder.local_sys, b->cylinder.local_sys, what);
        EXPECT_EQ(b->cylinder.radius, a->cylinder.radius) << what;
        break;
    case CONE:
        expect_same_sys(a->cone.local_sys, b->cone.local_sys, what);
        EXPECT_EQ(b->cone.half_angle, a->cone.half_angle) << what;
        break;
    case TORUS:
        expect_same_sys(a->torus.local_sys, b->torus.local_sys, what);
        EXPECT_EQ(b->torus.radius1, a->torus.radius1) << what;
        EXPECT_EQ(b->torus.radius2, a->torus.radius2) << what;
        break;
    case OFFSET_CONE:
        expect_same_sys(a->offset_cone.local_sys, b->offset_cone.local_sys, what);
        EXPECT_EQ(b->offset_cone.half_angle, a->offset_cone.half_angle) << what;
        EXPECT_EQ(b->offset_cone.pole_v, a->offset_cone.pole_v) << what;
        break;
    default:
        FAIL() << "no comparison for type " << type;
    }
}

// Every stored field of a surface record; the references as the records read in their place.
void expect_same_surface(const geom_record* a, const geom_record* b, const sld_part* read) {
    ASSERT_NE(b, nullptr) << "surface " << a->geom_id << " not read";
    EXPECT_EQ(b->geom_id, a->geom_id);
    EXPECT_EQ(b->db_type, DB_TYPE_GEOM);
    EXPECT_EQ(b->geom_type, a->geom_type) << "surface " << a->geom_id;
    EXPECT_EQ(b->feat_id, a->feat_id);
    EXPECT_EQ(b->model_ptr, read) << "surface " << a->geom_id;
    EXPECT_EQ(b->orient, a->orient) << "surface " << a->geom_id;
    EXPECT_EQ(b->boundary_type, a->boundary_type);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(b->envlp[i][j], a->envlp[i][j]) << "surface " << a->geom_id;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b->outline[i][j], a->outline[i][j]) << "surface " << a->geom_id;
    EXPECT_EQ(b->next_geom_ptr != nullptr ? b->next_geom_ptr->geom_id : -1,
              a->next_geom_ptr != nullptr ? a->next_geom_ptr->geom_id : -1)
        << "surface " << a->geom_id << " next";
    const std::string what = "surface " + std::to_string(a->geom_id);
    expect_same_prim(a->geom_type, a->srf_prim_ptr, b->srf_prim_ptr, what.c_str());
}

sld_part* grt_checked_read(grt_part& p, const char* leaf) {
    sld_part* read = grt_round_trip(p.part, leaf);
    EXPECT_NE(read, nullptr);
    EXPECT_NE(read, p.part);
    return read;
}

} // namespace

TEST(ModelGeomRoundTrip, EveryAnalyticSurfaceComesBackFieldByField) {
    grt_part p;
    sld_part* read = grt_checked_read(p, "grt_surfaces.prt");
    ASSERT_NE(read, nullptr);
    for (const geom_record* a : p.srfs)
        expect_same_surface(a, static_cast<const geom_record*>(dbkey_get(read, a->geom_id)), read);
    // The part's surface list starts where it did.
    ASSERT_NE(read->frst_geom_ptr, nullptr);
    EXPECT_EQ(read->frst_geom_ptr->geom_id, p.srfs[0]->geom_id);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelGeomRoundTrip, SurfacesReadEvaluateAsTheOriginalAndAsKnownByHand) {
    grt_part p;
    sld_part* read = grt_checked_read(p, "grt_eval.prt");
    ASSERT_NE(read, nullptr);
    for (const grt_surface& s : kSurfaces) {
        const geom_record* a = nullptr;
        for (const geom_record* g : p.srfs)
            if (g->geom_type == s.type)
                a = g;
        ASSERT_NE(a, nullptr);
        const auto* b = static_cast<const geom_record*>(dbkey_get(read, a->geom_id));
        ASSERT_NE(b, nullptr) << s.name;
        for (const auto& uv : s.uv) {
            double pa[3] = {}, pb[3] = {}, na[3] = {}, nb[3] = {}, local[3] = {}, known[3] = {};
            ASSERT_EQ(eval_srf(a, uv, pa, nullptr, nullptr, na), K_OK) << s.name;
            ASSERT_EQ(eval_srf(b, uv, pb, nullptr, nullptr, nb), K_OK) << s.name;
            s.local_point(uv[0], uv[1], local);
            grt_to_world(local, known);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(pb[j], pa[j]) << s.name << " at " << uv[0] << "," << uv[1];
                EXPECT_EQ(nb[j], na[j]) << s.name << " normal";
                EXPECT_NEAR(pb[j], known[j], 1e-12) << s.name << " at " << uv[0] << "," << uv[1];
            }
        }
    }
    // Every surface read, cones included, evaluates as its original.
    for (const geom_record* a : p.srfs) {
        const auto* b = static_cast<const geom_record*>(dbkey_get(read, a->geom_id));
        ASSERT_NE(b, nullptr);
        const double params[2][2] = {{0.3, 0.7}, {2.0, 1.5}};
        for (const auto& uv : params) {
            double xa[3] = {}, xb[3] = {}, na[3] = {}, nb[3] = {};
            ASSERT_EQ(eval_srf(a, uv, xa, nullptr, nullptr, na), K_OK) << a->geom_type;
            ASSERT_EQ(eval_srf(b, uv, xb, nullptr, nullptr, nb), K_OK) << a->geom_type;
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(xb[j], xa[j]) << "type " << a->geom_type;
                EXPECT_EQ(nb[j], na[j]) << "type " << a->geom_type << " normal";
            }
        }
    }
    // A cylinder read keeps its radius: every point lies 2.5 from the axis through (1, 2).
    const auto* cyl = static_cast<const geom_record*>(dbkey_get(read, p.srfs[1]->geom_id));
    ASSERT_NE(cyl, nullptr);
    for (double u : {0.1, 1.7, 4.0}) {
        const double uv[2] = {u, 0.75};
        double pt[3] = {};
        ASSERT_EQ(eval_srf(cyl, uv, pt, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(pt[0] - 1.0, pt[1] - 2.0), 2.5, 1e-12);
        EXPECT_NEAR(pt[2], 3.75, 1e-12);
    }
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelGeomRoundTrip, EdgeComesBackWithItsUvPointsSurfacesAndContours) {
    grt_part p;
    sld_part* read = grt_checked_read(p, "grt_edges.prt");
    ASSERT_NE(read, nullptr);
    const edge_record* a = p.edge;
    const auto* b = static_cast<const edge_record*>(dbkey_get(read, a->crv_id));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->crv_id, a->crv_id);
    EXPECT_EQ(b->db_type, DB_TYPE_EDGE);
    EXPECT_EQ(b->type, a->type);
    EXPECT_EQ(b->feat_id, a->feat_id);
    EXPECT_EQ(b->model_ptr, read);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(b->crv_pnt_dir[side], a->crv_pnt_dir[side]);
        ASSERT_NE(b->crv_hdr_geom_ptr[side], nullptr) << side;
        EXPECT_EQ(b->crv_hdr_geom_ptr[side], dbkey_get(read, a->crv_hdr_geom_ptr[side]->geom_id));
        EXPECT_EQ(b->next_crv_hdr_ptr[side], b) << "the ring of one edge closes on itself";
        EXPECT_EQ(b->ref_geom[side], nullptr);
    }
    ASSERT_NE(b->crv_pnt_arr, nullptr);
    auto* pts_a = a->crv_pnt_arr;
    auto* pts_b = b->crv_pnt_arr;
    ASSERT_EQ(xar_count(&pts_b), xar_count(&pts_a));
    for (int32_t i = 0; i < xar_count(&pts_a); ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(pts_b[i][j], pts_a[i][j]) << "point " << i << " word " << j;
    // Each side's surface has its contour, whose first edge is the edge read.
    for (int side = 0; side < 2; ++side) {
        const contour_record* ca = p.srfs[side]->frst_cntr_ptr;
        const contour_record* cb = b->crv_hdr_geom_ptr[side]->frst_cntr_ptr;
        ASSERT_NE(cb, nullptr) << "side " << side;
        EXPECT_EQ(cb->frst_cntr_crv_hdr_ptr, b);
        EXPECT_EQ(cb->trv, ca->trv);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(cb->envlp[i][j], ca->envlp[i][j]);
        EXPECT_EQ(cb->next_cntr_ptr, nullptr);
    }
    // The uv points of side 0 lie on the plane read: (u, v) is the local point (u, v, 0).
    const double uv[2] = {pts_b[2][0], pts_b[2][1]};
    double pt[3] = {};
    ASSERT_EQ(eval_srf(b->crv_hdr_geom_ptr[0], uv, pt, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(pt[0], 1.0 - 2.0, 1e-12);
    EXPECT_NEAR(pt[1], 2.0 + 1.0, 1e-12);
    EXPECT_NEAR(pt[2], 3.0, 1e-12);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelGeomRoundTrip, QuiltComesBackWithItsFirstSurface) {
    grt_part p;
    sld_part* read = grt_checked_read(p, "grt_quilt.prt");
    ASSERT_NE(read, nullptr);
    const auto* q = static_cast<const quilt_record*>(dbkey_get(read, p.quilt->quilt_id));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->quilt_id, p.quilt->quilt_id);
    EXPECT_EQ(q->data_type, DB_TYPE_QUILT);
    EXPECT_EQ(q->attr, p.quilt->attr);
    EXPECT_EQ(q->feat_id, p.quilt->feat_id);
    EXPECT_EQ(q->used_by_feat_id, -1);
    ASSERT_NE(q->first_geom_ptr, nullptr);
    EXPECT_EQ(q->first_geom_ptr->geom_id, p.srfs[0]->geom_id);
    EXPECT_EQ(read->first_quilt_ptr, q);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

namespace {

// A bilinear B-spline patch (degrees 1, knots 0 0 1 1) over the corners (0,0,0), (0,3,0),
// (2,0,0), (2,3,1): its corners are its first and last control points whatever the order of the
// net, its middle the mean of the four, (1, 1.5, 0.25).
geom_record* grt_add_bilinear(grt_part& p) {
    geom_record* g = p.add_surface(PLANE, 7);
    release_surface(PLANE, g->srf_prim_ptr);
    g->geom_type = B_SPLSRF;
    srf_prim* prim = alloc_surf_prim(B_SPLSRF);
    prim->b_splsrf.degree[0] = 1;
    prim->b_splsrf.degree[1] = 1;
    EXPECT_EQ(resize_b_splsrf(prim, 2, 2), K_OK);
    const double knots[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        prim->b_splsrf.u_params[i] = knots[i];
        prim->b_splsrf.v_params[i] = knots[i];
    }
    const double net[4][3] = {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 1}};
    std::memcpy(prim->b_splsrf.c_pnts, net, sizeof net);
    g->srf_prim_ptr = prim;
    return g;
}

} // namespace

TEST(ModelGeomRoundTrip, BSplineSurfaceComesBackWithItsNetAndEvaluatesAsKnown) {
    grt_part p;
    geom_record* a = grt_add_bilinear(p);
    sld_part* read = grt_checked_read(p, "grt_bspline.prt");
    ASSERT_NE(read, nullptr);
    const auto* b = static_cast<const geom_record*>(dbkey_get(read, a->geom_id));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->geom_type, B_SPLSRF);
    const prim_b_splsrf& pa = a->srf_prim_ptr->b_splsrf;
    const prim_b_splsrf& pb = b->srf_prim_ptr->b_splsrf;
    EXPECT_EQ(pb.degree[0], 1);
    EXPECT_EQ(pb.degree[1], 1);
    EXPECT_EQ(pb.tan_cond[0], pa.tan_cond[0]);
    EXPECT_EQ(pb.tan_cond[1], pa.tan_cond[1]);
    EXPECT_EQ(pb.max_deg_fast_eval, pa.max_deg_fast_eval);
    auto* ua = pa.u_params;
    auto* ub = pb.u_params;
    ASSERT_NE(ub, nullptr);
    ASSERT_EQ(xar_count(&ub), xar_count(&ua));
    for (int32_t i = 0; i < xar_count(&ua); ++i) {
        EXPECT_EQ(ub[i], ua[i]);
        EXPECT_EQ(pb.v_params[i], pa.v_params[i]);
    }
    EXPECT_EQ(pb.weights == nullptr, pa.weights == nullptr);
    auto* ca = pa.c_pnts;
    auto* cb = pb.c_pnts;
    ASSERT_NE(cb, nullptr);
    ASSERT_EQ(xar_count(&cb), xar_count(&ca));
    for (int32_t i = 0; i < xar_count(&ca); ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(cb[i][j], ca[i][j]) << "control point " << i;
    const struct {
        double uv[2];
        double known[3];
    } rows[] = {{{0, 0}, {0, 0, 0}}, {{1, 1}, {2, 3, 1}}, {{0.5, 0.5}, {1, 1.5, 0.25}}};
    for (const auto& r : rows) {
        double xa[3] = {}, xb[3] = {};
        ASSERT_EQ(eval_srf(a, r.uv, xa, nullptr, nullptr, nullptr), K_OK);
        ASSERT_EQ(eval_srf(b, r.uv, xb, nullptr, nullptr, nullptr), K_OK);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(xb[j], xa[j]) << r.uv[0] << "," << r.uv[1];
            EXPECT_NEAR(xb[j], r.known[j], 1e-12) << r.uv[0] << "," << r.uv[1];
        }
    }
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// A logical object named in a feature's id table is written with the part and comes back with
// its elements, as the part's first logical object.
TEST(ModelGeomRoundTrip, LogicalObjectComesBackWithItsElements) {
    grt_part p;
    auto* lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
    std::memset(lo, 0, sizeof(logical_object));
    lo->db_type = DB_TYPE_LOGICAL_OBJECT;
    lo->lo_type = 700;
    lo->lo_subtype = 1;
    lo->feat_id = p.feat->id;
    lo->attributes = 0x1;
    lo->object_data = static_cast<lo_element*>(xar_alloc(0, sizeof(lo_element), 4));
    lo_element e1{};
    e1.elt_type = LO_ELEM_GEOM;
    e1.gen_ent.geom.geom_id = p.srfs[0]->geom_id;
    lo_element e2{};
    e2.elt_type = LO_ELEM_VERT;
    e2.gen_ent.vert.edge_id = p.edge->crv_id;
    e2.gen_ent.vert.end_idx = 1;
    xar_append(&lo->object_data, 1, &e1);
    xar_append(&lo->object_data, 1, &e2);
    lo->lo_id = dbkey_add_default(p.part, lo);
    p.part->first_lo_ptr = lo;
    const lo_id_entry le{lo->lo_id, 700, p.feat->id, 0, 0, 700};
    const lo_id_entry* llist[] = {&le};
    ASSERT_EQ(fidtab_field_append(p.feat->idtab_ptr, FIDTAB_LO, 1, llist), K_OK);
    sld_part* read = grt_checked_read(p, "grt_lo.prt");
    ASSERT_NE(read, nullptr);
    const auto* b = static_cast<const logical_object*>(dbkey_get(read, lo->lo_id));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(read->first_lo_ptr, b);
    EXPECT_EQ(b->lo_type, 700);
    EXPECT_EQ(b->lo_subtype, 1);
    EXPECT_EQ(b->feat_id, p.feat->id);
    auto* data = b->object_data;
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(xar_count(&data), 2);
    EXPECT_EQ(data[0].elt_type, LO_ELEM_GEOM);
    EXPECT_EQ(data[0].gen_ent.geom.geom_id, p.srfs[0]->geom_id);
    EXPECT_EQ(data[1].elt_type, LO_ELEM_VERT);
    EXPECT_EQ(data[1].gen_ent.vert.edge_id, p.edge->crv_id);
    EXPECT_EQ(data[1].gen_ent.vert.end_idx, 1);
    // Kept as a logical object, so that it goes with its feature when the part is freed.
    EXPECT_EQ(b->db_type, DB_TYPE_LOGICAL_OBJECT);
    EXPECT_EQ(b->model_ptr, read);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}
