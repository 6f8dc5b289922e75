// Small hand-made parts for the tests of topology and edge evaluation: surfaces with contours and
// edge rings whose geometry is known in closed form. Every record is made through the store's
// allocators and released by its release functions when the fixture goes.
//
// two_planes: A is the plane z = 0 (u = x, v = y), B the plane y = 0 placed with its origin at
// x = -1 (u = x + 1, v = z). They share the edge e0 along the x axis from x = 0 to x = 1, five
// points at x = i / 4: on A uv (i/4, 0), on B uv (1 + i/4, 0). A's outer ring runs e0 (direction
// +1), a1, a2, a3 around the unit square; B's ring runs b1, b2, b3, e0 (direction -1 on B). A also
// has a hole: the one-edge closed ring h0.
//
// plane_cylinder: C is the cylinder of radius R = 2 about the z axis (u angle, v height), P the
// plane z = 0. The circle at z = 0 is the edge `circle` of n points: side 0 on C at
// (2 pi i / (n - 1), 0), side 1 on P at (R cos, R sin) of the same angle; each side's ring is the
// edge alone.
#pragma once
#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <qb/xar.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace geom_test {

inline constexpr double kPi = 3.14159265358979323846;

// A surface record with a cleared primitive of the type; the placement is the identity.
inline geom_record* make_srf(int32_t type, int32_t id) {
    geom_record* g = alloc_geom();
    g->geom_id = id;
    g->geom_type = type;
    g->orient = 1;
    g->srf_prim_ptr = alloc_surf_prim(type);
    double(*sys)[3] = g->srf_prim_ptr->plane.local_sys; // every analytic kind starts with it
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            sys[i][j] = i == j ? 1.0 : 0.0;
    return g;
}

inline geom_record* make_plane(int32_t id, const double x_axis[3], const double y_axis[3],
                               const double origin[3]) {
    geom_record* g = make_srf(PLANE, id);
    double(*sys)[3] = g->srf_prim_ptr->plane.local_sys;
    const double z_axis[3] = {x_axis[1] * y_axis[2] - x_axis[2] * y_axis[1],
                              x_axis[2] * y_axis[0] - x_axis[0] * y_axis[2],
                              x_axis[0] * y_axis[1] - x_axis[1] * y_axis[0]};
    for (int i = 0; i < 3; ++i) {
        sys[i][0] = x_axis[i];
        sys[i][1] = y_axis[i];
        sys[i][2] = z_axis[i];
        sys[3][i] = origin[i];
    }
    return g;
}

inline geom_record* make_cylinder(int32_t id, double radius) {
    geom_record* g = make_srf(CYLINDER, id);
    g->srf_prim_ptr->cylinder.radius = radius;
    return g;
}

// An edge between `s0` and `s1` (either may be null) with the given points (u0, v0, u1, v1).
inline edge_record* make_edge(int32_t id, geom_record* s0, geom_record* s1, int32_t dir0,
                              int32_t dir1, const std::vector<std::vector<double>>& points) {
    edge_record* e = alloc_edge();
    e->crv_id = id;
    e->crv_hdr_geom_ptr[0] = s0;
    e->crv_hdr_geom_ptr[1] = s1;
    e->crv_pnt_dir[0] = dir0;
    e->crv_pnt_dir[1] = dir1;
    e->crv_pnt_arr =
        static_cast<double(*)[4]>(xar_alloc(static_cast<int32_t>(points.size()), sizeof(double[4]), 4));
    for (size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 4; ++k)
            e->crv_pnt_arr[i][k] = k < static_cast<int>(points[i].size()) ? points[i][k] : 0.0;
    return e;
}

// Links the edges into the ring of `srf`, in the order given, closing it.
inline void link_ring(geom_record* srf, std::initializer_list<edge_record*> ring) {
    std::vector<edge_record*> v(ring);
    for (size_t i = 0; i < v.size(); ++i) {
        edge_record* e = v[i];
        const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
        e->next_crv_hdr_ptr[side] = v[(i + 1) % v.size()];
    }
}

// Owns surfaces and edges and releases them.
struct part_records {
    std::vector<geom_record*> srfs;
    std::vector<edge_record*> edges;
    part_records() = default;
    part_records(const part_records&) = delete;
    part_records& operator=(const part_records&) = delete;
    ~part_records() {
        for (edge_record* e : edges)
            release_edge(e);
        for (geom_record* g : srfs)
            free_geom_record(g);
    }
    geom_record* keep(geom_record* g) {
        srfs.push_back(g);
        return g;
    }
    edge_record* keep(edge_record* e) {
        edges.push_back(e);
        return e;
    }
};

struct two_planes : part_records {
    geom_record* A = nullptr;
    geom_record* B = nullptr;
    edge_record* e0 = nullptr;
    edge_record *a1 = nullptr, *a2 = nullptr, *a3 = nullptr, *h0 = nullptr;
    edge_record *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    contour_record* a_outer = nullptr;
    contour_record* a_hole = nullptr;
    contour_record* b_outer = nullptr;

    two_planes() {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        const double o[3] = {0, 0, 0}, ob[3] = {-1, 0, 0};
        A = keep(make_plane(1, x, y, o));
        B = keep(make_plane(2, x, z, ob));
        std::vector<std::vector<double>> shared;
        for (int i = 0; i < 5; ++i)
            shared.push_back({i / 4.0, 0.0, 1.0 + i / 4.0, 0.0});
        e0 = keep(make_edge(10, A, B, 1, -1, shared));
        a1 = keep(make_edge(11, A, nullptr, 1, 0, {{1, 0}, {1, 1}}));
        a2 = keep(make_edge(12, A, nullptr, 1, 0, {{1, 1}, {0, 1}}));
        a3 = keep(make_edge(13, A, nullptr, 1, 0, {{0, 1}, {0, 0}}));
        b1 = keep(make_edge(21, B, nullptr, 1, 0, {{1, 0}, {1, 1}}));
        b2 = keep(make_edge(22, B, nullptr, 1, 0, {{1, 1}, {2, 1}}));
        b3 = keep(make_edge(23, B, nullptr, 1, 0, {{2, 1}, {2, 0}}));
        h0 = keep(make_edge(14, A, nullptr, 1, 0,
                            {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.5}, {0.5, 0.75}, {0.25, 0.5}}));
        link_ring(A, {e0, a1, a2, a3});
        link_ring(B, {b1, b2, b3, e0});
        link_ring(A, {h0});
        a_hole = add_srf_contour(A, h0);
        a_hole->trv = -1;
        a_outer = add_srf_contour(A, e0);
        a_outer->trv = 1;
        b_outer = add_srf_contour(B, b1);
        b_outer->trv = 1;
    }
};

struct plane_cylinder : part_records {
    static constexpr double R = 2.0;
    geom_record* C = nullptr;
    geom_record* P = nullptr;
    edge_record* circle = nullptr;

    explicit plane_cylinder(int n = 9) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
        C = keep(make_cylinder(1, R));
        P = keep(make_plane(2, x, y, o));
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / (n - 1);
            pts.push_back({a, 0.0, R * std::cos(a), R * std::sin(a)});
        }
        circle = keep(make_edge(30, C, P, 1, -1, pts));
        link_ring(C, {circle});
        link_ring(P, {circle});
        add_srf_contour(C, circle);
        add_srf_contour(P, circle);
    }
};

} // namespace geom_test
