// Closed solids as records for the topology tests: surfaces with their contours, edges with uv
// points on both sides and their rings, all made through the store's allocators and released by
// its release functions when the solid goes.
//
// Conventions every solid here keeps:
// - each face's normal (Su x Sv times `orient`) points out of the material;
// - a periodic surface is split into halves (quarters for the torus), so that every face is a
//   uv region bounded by closed uv loops and no edge has the same surface on both sides;
// - every edge has a surface on both sides; its points are listed in the order in which the
//   side-0 surface's contour runs (direction +1 there) and the side-1 contour runs them the other
//   way (direction -1); point i of both sides is one 3D point;
// - an outer loop runs clockwise in uv when `orient` is +1 (counter-clockwise when -1), a hole
//   the other way round, so that `trv` (+1 outer, -1 hole) agrees with the sign of the loop's uv
//   area; contour and surface `envlp` hold the box of the uv points; `outline` is left zero;
// - the faces form a geometry list through `next_geom_ptr`, first face first.
//
// Shapes (all axis-aligned; n is the number of points of each curved or sampled edge):
// - box: the planar box [x0, x1] x [y0, y1] x [z0, z1] (6 faces, 12 edges of 2 points);
// - cylinder: radius R about the z axis from z = 0 to h: two CYLINDER halves (u in [0, pi] and
//   [pi, 2 pi], v height) and two plane caps (6 edges);
// - sphere: radius R about the origin: two TORUS halves with radius1 0 (u in [0, pi] and
//   [pi, 2 pi], v in [-pi/2, pi/2]); the poles are edges of one 3D point (4 edges);
// - torus: radii R1 > R2 about the z axis: four TORUS quarters (u and v halves; 8 edges);
// - holed block: [0, W] x [0, D] x [0, top], a cylindrical hole of radius r about the vertical
//   line through (cx, cy); the top is the plane z = H, or (bspline_top) the biquadratic B-spline
//   z = H + c x^2 y^2 over u = x, v = y; the hole's faces are CYLINDER halves with `orient` -1
//   (10 faces, 18 edges).
#pragma once
#include <geometry/srf_prim.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "geometry_test/bspline.h"

namespace topo_test {

inline constexpr double kPi = 3.14159265358979323846;

using uv2 = std::array<double, 2>;
using xyz3 = std::array<double, 3>;

// A closed solid: owns its faces and edges.
struct solid {
    std::vector<geom_record*> faces;
    std::vector<edge_record*> edges;

    solid() = default;
    solid(const solid&) = delete;
    solid& operator=(const solid&) = delete;
    virtual ~solid() {
        for (edge_record* e : edges)
            release_edge(e);
        for (geom_record* g : faces)
            free_geom_record(g); // frees the contours and the primitive too
    }

    geom_record* first() const { return faces.empty() ? nullptr : faces.front(); }

    // The kinds whose primitive starts with a local system.
    static bool placed_kind(int32_t type) {
        switch (type) {
        case PLANE:
        case CYLINDER:
        case CONE:
        case TORUS:
        case OFFSET_CONE:
        case RULED_SRF:
        case SRF_REV:
        case TAB_CYL:
        case FRGNSRF:
        case CYL_SPLSRF:
            return true;
        default:
            return false;
        }
    }

    // A face of the type with a fresh primitive whose placement (when the type has one) is the
    // identity; it joins the geometry list.
    geom_record* add_face(int32_t type, int32_t orient = 1) {
        geom_record* g = alloc_geom();
        g->geom_id = static_cast<int32_t>(faces.size()) + 1;
        g->geom_type = type;
        g->orient = orient;
        g->srf_prim_ptr = alloc_surf_prim(type);
        if (placed_kind(type)) {
            double(*sys)[3] = g->srf_prim_ptr->plane.local_sys; // every placed kind starts with it
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                    sys[i][j] = i == j ? 1.0 : 0.0;
        }
        adopt(g);
        return g;
    }

    // Takes a face made elsewhere (e.g. a B-spline surface) into the solid.
    geom_record* adopt(geom_record* g) {
        g->geom_id = static_cast<int32_t>(faces.size()) + 1;
        if (!faces.empty())
            faces.back()->next_geom_ptr = g;
        faces.push_back(g);
        return g;
    }

    // The plane through `origin` with axes X and Y (unit, orthogonal); its normal is X x Y.
    geom_record* add_plane(const xyz3& origin, const xyz3& x, const xyz3& y) {
        geom_record* g = add_face(PLANE);
        double(*sys)[3] = g->srf_prim_ptr->plane.local_sys;
        const xyz3 z = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                        x[0] * y[1] - x[1] * y[0]};
        for (int i = 0; i < 3; ++i) {
            sys[i][0] = x[i];
            sys[i][1] = y[i];
            sys[i][2] = z[i];
            sys[3][i] = origin[i];
        }
        return g;
    }

    // uv of a world point on a plane face (its projection).
    static uv2 plane_uv(const geom_record* plane, const xyz3& p) {
        const double(*sys)[3] = plane->srf_prim_ptr->plane.local_sys;
        uv2 uv = {0, 0};
        for (int i = 0; i < 3; ++i) {
            const double d = p[i] - sys[3][i];
            uv[0] += d * sys[i][0];
            uv[1] += d * sys[i][1];
        }
        return uv;
    }

    // An edge of n points between s0 and s1: point i at t = i / (n - 1) is uv0(t) on s0 and
    // uv1(t) on s1. Direction +1 on side 0, -1 on side 1.
    edge_record* add_edge(geom_record* s0, geom_record* s1, int n,
                          const std::function<uv2(double)>& uv0,
                          const std::function<uv2(double)>& uv1) {
        edge_record* e = alloc_edge();
        e->crv_id = 1001 + static_cast<int32_t>(edges.size());
        e->crv_hdr_geom_ptr[0] = s0;
        e->crv_hdr_geom_ptr[1] = s1;
        e->crv_pnt_dir[0] = 1;
        e->crv_pnt_dir[1] = -1;
        e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
        for (int i = 0; i < n; ++i) {
            const double t = i == n - 1 ? 1.0 : static_cast<double>(i) / (n - 1);
            const uv2 a = uv0(t), b = uv1(t);
            e->crv_pnt_arr[i][0] = a[0];
            e->crv_pnt_arr[i][1] = a[1];
            e->crv_pnt_arr[i][2] = b[0];
            e->crv_pnt_arr[i][3] = b[1];
        }
        edges.push_back(e);
        return e;
    }

    // An edge straight in uv on both sides: from a0 to b0 on s0, from a1 to b1 on s1 (point order).
    edge_record* line_edge(geom_record* s0, uv2 a0, uv2 b0, geom_record* s1, uv2 a1, uv2 b1,
                           int n) {
        auto lerp = [](uv2 a, uv2 b, double t) {
            return uv2{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
        };
        return add_edge(
            s0, s1, n, [=](double t) { return lerp(a0, b0, t); },
            [=](double t) { return lerp(a1, b1, t); });
    }

    // An edge along the world curve p(t) between two faces whose uv the maps give.
    edge_record* curve_edge(geom_record* s0, const std::function<uv2(const xyz3&)>& map0,
                            geom_record* s1, const std::function<uv2(const xyz3&)>& map1,
                            const std::function<xyz3(double)>& p, int n) {
        return add_edge(
            s0, s1, n, [&](double t) { return map0(p(t)); }, [&](double t) { return map1(p(t)); });
    }

    // Links the edges into a ring of `srf` in the order given, closes it and makes it a contour
    // of the surface with traversal sign `trv` and the box of its uv points.
    contour_record* ring(geom_record* srf, std::initializer_list<edge_record*> list, int32_t trv) {
        std::vector<edge_record*> v(list);
        double box[2][2] = {{1e300, 1e300}, {-1e300, -1e300}};
        for (size_t i = 0; i < v.size(); ++i) {
            edge_record* e = v[i];
            const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
            e->next_crv_hdr_ptr[side] = v[(i + 1) % v.size()];
            const int n = xar_count(&e->crv_pnt_arr);
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 2; ++c) {
                    const double x = e->crv_pnt_arr[k][2 * side + c];
                    box[0][c] = std::fmin(box[0][c], x);
                    box[1][c] = std::fmax(box[1][c], x);
                }
        }
        contour_record* c = add_srf_contour(srf, v.front());
        c->trv = trv;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                c->envlp[i][j] = box[i][j];
        // The surface's box is the union of its contours' boxes.
        if (srf->frst_cntr_ptr == c && c->next_cntr_ptr == nullptr) {
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    srf->envlp[i][j] = box[i][j];
        } else {
            for (int j = 0; j < 2; ++j) {
                srf->envlp[0][j] = std::fmin(srf->envlp[0][j], box[0][j]);
                srf->envlp[1][j] = std::fmax(srf->envlp[1][j], box[1][j]);
            }
        }
        return c;
    }
};

// ---- Box ---------------------------------------------------------------------------------------

struct box_solid : solid {
    // Faces by outward normal: -x, +x, -y, +y, -z, +z.
    geom_record* face[6] = {};
    double lo[3], hi[3];

    box_solid(double x0, double y0, double z0, double x1, double y1, double z1, int n = 2)
        : lo{x0, y0, z0}, hi{x1, y1, z1} {
        // Corner k has x = hi when bit 0 is set, y when bit 1, z when bit 2.
        auto corner = [&](int k) {
            return xyz3{k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0};
        };
        // Per face: outward axis a and sign, an in-face axis X (Y = n x X), and its four
        // corners in any cyclic order (put clockwise about the normal below).
        struct face_def {
            int axis, sign;
            xyz3 x;
            int c[4];
        };
        const face_def defs[6] = {
            {0, -1, {0, -1, 0}, {0, 2, 6, 4}}, {0, 1, {0, 1, 0}, {1, 3, 7, 5}},
            {1, -1, {1, 0, 0}, {0, 1, 5, 4}},  {1, 1, {-1, 0, 0}, {2, 3, 7, 6}},
            {2, -1, {1, 0, 0}, {0, 1, 3, 2}},  {2, 1, {1, 0, 0}, {4, 5, 7, 6}},
        };
        std::vector<std::vector<int>> loops;
        for (int f = 0; f < 6; ++f) {
            const face_def& d = defs[f];
            xyz3 nrm = {0, 0, 0};
            nrm[d.axis] = d.sign;
            const xyz3 y = {nrm[1] * d.x[2] - nrm[2] * d.x[1], nrm[2] * d.x[0] - nrm[0] * d.x[2],
                            nrm[0] * d.x[1] - nrm[1] * d.x[0]};
            const xyz3 o = corner(d.c[0]);
            face[f] = add_plane(o, d.x, y);
            // Clockwise about the outward normal: the loop's vector area points against it.
            std::vector<int> loop(d.c, d.c + 4);
            double area = 0;
            for (int i = 0; i < 4; ++i) {
                const xyz3 p = corner(loop[i]), q = corner(loop[(i + 1) % 4]);
                const xyz3 cr = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                                 p[0] * q[1] - p[1] * q[0]};
                area += cr[0] * nrm[0] + cr[1] * nrm[1] + cr[2] * nrm[2];
            }
            if (area > 0)
                loop = {loop[3], loop[2], loop[1], loop[0]};
            loops.push_back(loop);
        }
        // Every corner pair is used by two faces in opposite directions; the first face that
        // runs it makes the edge.
        std::map<std::pair<int, int>, edge_record*> made;
        std::vector<std::vector<edge_record*>> rings(6);
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < 4; ++i) {
                const int a = loops[f][i], b = loops[f][(i + 1) % 4];
                auto found = made.find({b, a});
                if (found != made.end()) {
                    rings[f].push_back(found->second);
                    continue;
                }
                int g = -1; // the other face running b -> a
                for (int h = 0; h < 6 && g < 0; ++h)
                    for (int j = 0; j < 4; ++j)
                        if (h != f && loops[h][j] == b && loops[h][(j + 1) % 4] == a)
                            g = h;
                const xyz3 pa = corner(a), pb = corner(b);
                geom_record* s0 = face[f];
                geom_record* s1 = face[g];
                edge_record* e = curve_edge(
                    s0, [s0](const xyz3& p) { return plane_uv(s0, p); }, s1,
                    [s1](const xyz3& p) { return plane_uv(s1, p); },
                    [pa, pb](double t) {
                        return xyz3{pa[0] + t * (pb[0] - pa[0]), pa[1] + t * (pb[1] - pa[1]),
                                    pa[2] + t * (pb[2] - pa[2])};
                    },
                    n);
                made[{a, b}] = e;
                rings[f].push_back(e);
            }
        for (int f = 0; f < 6; ++f)
            ring(face[f], {rings[f][0], rings[f][1], rings[f][2], rings[f][3]}, 1);
    }

    double volume() const { return (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]); }
};

// ---- Cylinder ----------------------------------------------------------------------------------

struct cylinder_solid : solid {
    double R, h;
    geom_record *side[2] = {}, *top = nullptr, *bottom = nullptr;
    edge_record *seam0 = nullptr, *seam_pi = nullptr; // the lines u = 0 and u = pi
    edge_record *top_arc[2] = {}, *bottom_arc[2] = {};

    explicit cylinder_solid(double radius = 2.0, double height = 3.0, int n = 17)
        : R(radius), h(height) {
        for (int k = 0; k < 2; ++k) {
            side[k] = add_face(CYLINDER);
            side[k]->srf_prim_ptr->cylinder.radius = R;
        }
        top = add_plane({0, 0, h}, {1, 0, 0}, {0, 1, 0});
        bottom = add_plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0});
        const double pi = kPi;
        geom_record *s0 = side[0], *s1 = side[1];
        seam0 = line_edge(s0, {0, 0}, {0, h}, s1, {2 * pi, 0}, {2 * pi, h}, n);
        seam_pi = line_edge(s0, {pi, h}, {pi, 0}, s1, {pi, h}, {pi, 0}, n);
        const double r = R, hh = h;
        auto on_top = [r](double a) { return uv2{r * std::cos(a), r * std::sin(a)}; };
        auto on_bottom = [r](double a) { return uv2{r * std::cos(a), -r * std::sin(a)}; };
        top_arc[0] = add_edge(
            s0, top, n,
            [=](double t) {
                return uv2{pi * t, hh};
            },
            [=](double t) { return on_top(pi * t); });
        top_arc[1] = add_edge(
            s1, top, n,
            [=](double t) {
                return uv2{pi + pi * t, hh};
            },
            [=](double t) { return on_top(pi + pi * t); });
        bottom_arc[0] = add_edge(
            s0, bottom, n,
            [=](double t) {
                return uv2{pi * (1 - t), 0};
            },
            [=](double t) { return on_bottom(pi * (1 - t)); });
        bottom_arc[1] = add_edge(
            s1, bottom, n,
            [=](double t) {
                return uv2{2 * pi - pi * t, 0};
            },
            [=](double t) { return on_bottom(2 * pi - pi * t); });
        ring(s0, {seam0, top_arc[0], seam_pi, bottom_arc[0]}, 1);
        ring(s1, {seam_pi, top_arc[1], seam0, bottom_arc[1]}, 1);
        ring(top, {top_arc[1], top_arc[0]}, 1);
        ring(bottom, {bottom_arc[0], bottom_arc[1]}, 1);
    }

    double volume() const { return kPi * R * R * h; }
};

// ---- Sphere ------------------------------------------------------------------------------------

struct sphere_solid : solid {
    double R;
    geom_record* half[2] = {};
    edge_record *meridian0 = nullptr, *meridian_pi = nullptr, *north = nullptr, *south = nullptr;

    explicit sphere_solid(double radius = 1.5, int n = 17) : R(radius) {
        for (int k = 0; k < 2; ++k) {
            half[k] = add_face(TORUS);
            half[k]->srf_prim_ptr->torus.radius1 = 0.0;
            half[k]->srf_prim_ptr->torus.radius2 = R;
        }
        const double pi = kPi, q = kPi / 2;
        geom_record *h0 = half[0], *h1 = half[1];
        meridian0 = line_edge(h0, {0, -q}, {0, q}, h1, {2 * pi, -q}, {2 * pi, q}, n);
        north = line_edge(h0, {0, q}, {pi, q}, h1, {2 * pi, q}, {pi, q}, n);
        meridian_pi = line_edge(h0, {pi, q}, {pi, -q}, h1, {pi, q}, {pi, -q}, n);
        south = line_edge(h0, {pi, -q}, {0, -q}, h1, {pi, -q}, {2 * pi, -q}, n);
        ring(h0, {meridian0, north, meridian_pi, south}, 1);
        ring(h1, {meridian_pi, north, meridian0, south}, 1);
    }

    double volume() const { return 4.0 / 3.0 * kPi * R * R * R; }
    double area() const { return 4.0 * kPi * R * R; }
};

// ---- Torus -------------------------------------------------------------------------------------

struct torus_solid : solid {
    double R1, R2;
    // quarter[a][b]: u in [a pi, (a + 1) pi], v in [b pi, (b + 1) pi].
    geom_record* quarter[2][2] = {};
    // along_v[a][b]: the line u = a pi (u = 2 pi on the quarters to its left) of quarter[a][b];
    // along_u[a][b]: the line v = (b + 1) pi of quarter[a][b] (v = 0 below it when b = 1).
    edge_record* along_v[2][2] = {};
    edge_record* along_u[2][2] = {};

    explicit torus_solid(double radius1 = 3.0, double radius2 = 1.0, int n = 17)
        : R1(radius1), R2(radius2) {
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                quarter[a][b] = add_face(TORUS);
                quarter[a][b]->srf_prim_ptr->torus.radius1 = R1;
                quarter[a][b]->srf_prim_ptr->torus.radius2 = R2;
            }
        const double pi = kPi;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                const double u0 = a * pi, v0 = b * pi, v1 = v0 + pi, u1 = u0 + pi;
                // Left side of quarter[a][b] runs up; the right side of the quarter to its left
                // runs down (u = 2 pi there when a = 0).
                const double ul = a == 0 ? 2 * pi : pi;
                along_v[a][b] = line_edge(quarter[a][b], {u0, v0}, {u0, v1}, quarter[1 - a][b],
                                          {ul, v0}, {ul, v1}, n);
                // Top runs u0 -> u1; the bottom of the quarter above runs back (v = 0 there
                // when b = 1).
                const double vb = b == 0 ? pi : 0.0;
                along_u[a][b] = line_edge(quarter[a][b], {u0, v1}, {u1, v1}, quarter[a][1 - b],
                                          {u0, vb}, {u1, vb}, n);
            }
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                ring(quarter[a][b],
                     {along_v[a][b], along_u[a][b], along_v[1 - a][b], along_u[a][1 - b]}, 1);
    }

    double volume() const { return 2.0 * kPi * kPi * R1 * R2 * R2; }
    double area() const { return 4.0 * kPi * kPi * R1 * R2; }
};

// ---- Block with a through hole -----------------------------------------------------------------

struct holed_block_solid : solid {
    double W, D, H, cx, cy, r, c;
    geom_record* top = nullptr;    // z = H + c x^2 y^2; uv = (x, y)
    geom_record* bottom = nullptr; // z = 0; uv = (x, -y)
    // front y = 0 (uv (x, z)), right x = W (uv (y, z)), back y = D (uv (W - x, z)), left x = 0
    // (uv (D - y, z)).
    geom_record *front = nullptr, *right = nullptr, *back = nullptr, *left = nullptr;
    geom_record* hole[2] = {}; // CYLINDER halves, orient -1; uv (angle about (cx, cy), z)
    edge_record* top_hole_arc[2] = {};
    edge_record* bottom_hole_arc[2] = {};

    // The default is the flat block 2 x 1 x 1 with a hole of radius 0.25 at (1, 0.5); with
    // `bspline_top` the top is the biquadratic B-spline z = H + c x^2 y^2.
    explicit holed_block_solid(bool bspline_top = false, int n = 17, double w = 2.0, double d = 1.0,
                               double height = 1.0, double hole_x = 1.0, double hole_y = 0.5,
                               double radius = 0.25, double rise = 0.25)
        : W(w), D(d), H(height), cx(hole_x), cy(hole_y), r(radius), c(bspline_top ? rise : 0.0) {
        if (bspline_top) {
            geometry_test::bspline_data bd;
            bd.degree[0] = bd.degree[1] = 2;
            bd.u_knots = {0, 0, 0, W, W, W};
            bd.v_knots = {0, 0, 0, D, D, D};
            // Bernstein coefficients of x^2 on [0, W] and y^2 on [0, D].
            const double xs[3] = {0, W / 2, W}, ys[3] = {0, D / 2, D};
            const double a[3] = {0, 0, W * W}, b[3] = {0, 0, D * D};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    bd.points.push_back({xs[i], ys[j], H + c * a[i] * b[j]});
            top = adopt(geometry_test::make_bspline_srf(bd));
        } else {
            top = add_plane({0, 0, H}, {1, 0, 0}, {0, 1, 0});
        }
        bottom = add_plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0});
        front = add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
        right = add_plane({W, 0, 0}, {0, 1, 0}, {0, 0, 1});
        back = add_plane({W, D, 0}, {-1, 0, 0}, {0, 0, 1});
        left = add_plane({0, D, 0}, {0, -1, 0}, {0, 0, 1});
        for (int k = 0; k < 2; ++k) {
            hole[k] = add_face(CYLINDER, -1);
            hole[k]->srf_prim_ptr->cylinder.radius = r;
            hole[k]->srf_prim_ptr->cylinder.local_sys[3][0] = cx;
            hole[k]->srf_prim_ptr->cylinder.local_sys[3][1] = cy;
        }
        const double cc = c, hh = H, ww = W, dd = D, ox = cx, oy = cy, rr = r;
        auto ztop = [cc, hh](double x, double y) { return hh + cc * x * x * y * y; };
        auto pl = [](geom_record* g) {
            return [g](const xyz3& p) { return solid::plane_uv(g, p); };
        };
        auto top_uv = [](const xyz3& p) { return uv2{p[0], p[1]}; };
        auto seg = [](xyz3 a, xyz3 b) {
            return [a, b](double t) {
                return xyz3{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                            a[2] + t * (b[2] - a[2])};
            };
        };
        // Along the top boundary from (xa, ya) to (xb, yb).
        auto top_line = [=](double xa, double ya, double xb, double yb) {
            return [=](double t) {
                const double x = xa + t * (xb - xa), y = ya + t * (yb - ya);
                return xyz3{x, y, ztop(x, y)};
            };
        };
        // Up the corner (x, y).
        auto corner_line = [=](double x, double y) {
            return [=](double t) { return xyz3{x, y, t * ztop(x, y)}; };
        };
        // The outer box: the top and bottom contours, then the corners.
        edge_record* t_left = curve_edge(top, top_uv, left, pl(left), top_line(0, 0, 0, D), n);
        edge_record* t_back = curve_edge(top, top_uv, back, pl(back), top_line(0, D, W, D), n);
        edge_record* t_right = curve_edge(top, top_uv, right, pl(right), top_line(W, D, W, 0), n);
        edge_record* t_front = curve_edge(top, top_uv, front, pl(front), top_line(W, 0, 0, 0), n);
        edge_record* b_front =
            curve_edge(bottom, pl(bottom), front, pl(front), seg({0, 0, 0}, {W, 0, 0}), 2);
        edge_record* b_right =
            curve_edge(bottom, pl(bottom), right, pl(right), seg({W, 0, 0}, {W, D, 0}), 2);
        edge_record* b_back =
            curve_edge(bottom, pl(bottom), back, pl(back), seg({W, D, 0}, {0, D, 0}), 2);
        edge_record* b_left =
            curve_edge(bottom, pl(bottom), left, pl(left), seg({0, D, 0}, {0, 0, 0}), 2);
        edge_record* v00 = curve_edge(front, pl(front), left, pl(left), corner_line(0, 0), 2);
        edge_record* vW0 = curve_edge(right, pl(right), front, pl(front), corner_line(W, 0), 2);
        edge_record* vWD = curve_edge(back, pl(back), right, pl(right), corner_line(W, D), 2);
        edge_record* v0D = curve_edge(left, pl(left), back, pl(back), corner_line(0, D), 2);
        (void)ww;
        (void)dd;
        // The hole: uv on its halves is (angle, z).
        auto rim = [=](double a) { return xyz3{ox + rr * std::cos(a), oy + rr * std::sin(a), 0}; };
        auto zk = [=](double a) {
            const xyz3 p = rim(a);
            return ztop(p[0], p[1]);
        };
        const double pi = kPi;
        geom_record *k0 = hole[0], *k1 = hole[1];
        geom_record *tp = top, *bt = bottom;
        top_hole_arc[0] = add_edge(
            k0, top, n,
            [=](double t) {
                return uv2{pi * (1 - t), zk(pi * (1 - t))};
            },
            [=](double t) {
                const xyz3 p = rim(pi * (1 - t));
                return uv2{p[0], p[1]};
            });
        top_hole_arc[1] = add_edge(
            k1, top, n,
            [=](double t) {
                return uv2{2 * pi - pi * t, zk(2 * pi - pi * t)};
            },
            [=](double t) {
                const xyz3 p = rim(2 * pi - pi * t);
                return uv2{p[0], p[1]};
            });
        bottom_hole_arc[0] = add_edge(
            k0, bottom, n,
            [=](double t) {
                return uv2{pi * t, 0};
            },
            [=](double t) { return solid::plane_uv(bt, rim(pi * t)); });
        bottom_hole_arc[1] = add_edge(
            k1, bottom, n,
            [=](double t) {
                return uv2{pi + pi * t, 0};
            },
            [=](double t) { return solid::plane_uv(bt, rim(pi + pi * t)); });
        const double zpi = zk(pi), z0 = zk(0);
        edge_record* kv_pi = line_edge(k0, {pi, 0}, {pi, zpi}, k1, {pi, 0}, {pi, zpi}, 2);
        edge_record* kv_0 = line_edge(k1, {2 * pi, 0}, {2 * pi, z0}, k0, {0, 0}, {0, z0}, 2);
        (void)tp;

        ring(top, {t_left, t_back, t_right, t_front}, 1);
        ring(top, {top_hole_arc[0], top_hole_arc[1]}, -1);
        ring(bottom, {b_front, b_right, b_back, b_left}, 1);
        ring(bottom, {bottom_hole_arc[1], bottom_hole_arc[0]}, -1);
        ring(front, {v00, t_front, vW0, b_front}, 1);
        ring(right, {vW0, t_right, vWD, b_right}, 1);
        ring(back, {vWD, t_back, v0D, b_back}, 1);
        ring(left, {v0D, t_left, v00, b_left}, 1);
        ring(k0, {bottom_hole_arc[0], kv_pi, top_hole_arc[0], kv_0}, 1);
        ring(k1, {bottom_hole_arc[1], kv_0, top_hole_arc[1], kv_pi}, 1);
    }

    // The block's volume: the integral of the top height over the rectangle less the disk
    // (x = cx + p, y = cy + q over the disk: the moments of p^2, q^2 and p^2 q^2 are
    // pi r^4 / 4, pi r^4 / 4 and pi r^6 / 24; odd ones vanish).
    double volume() const {
        const double disk = kPi * r * r;
        const double x2y2_rect = W * W * W * D * D * D / 9.0;
        const double x2y2_disk = cx * cx * cy * cy * disk +
                                 (cx * cx + cy * cy) * kPi * r * r * r * r / 4.0 +
                                 kPi * std::pow(r, 6) / 24.0;
        return H * (W * D - disk) + c * (x2y2_rect - x2y2_disk);
    }
};

} // namespace topo_test
