#include "occt_peer.h"
#include "occt_peer_surface.h"

#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace peer {

namespace {

gp_Ax3 axes(const frame& f) {
    return gp_Ax3(gp_Pnt(f.o[0], f.o[1], f.o[2]), gp_Dir(f.z[0], f.z[1], f.z[2]),
                  gp_Dir(f.x[0], f.x[1], f.x[2]));
}

std::shared_ptr<surface> wrap(const Handle(Geom_Surface) & s) {
    auto r = std::make_shared<surface>();
    r->s = s;
    return r;
}

} // namespace

std::shared_ptr<surface> make_plane(const frame& f) {
    return wrap(new Geom_Plane(axes(f)));
}

std::shared_ptr<surface> make_cylinder(const frame& f, double radius) {
    return wrap(new Geom_CylindricalSurface(axes(f), radius));
}

std::shared_ptr<surface> make_cone(const frame& f, double half_angle, double ref_radius) {
    return wrap(new Geom_ConicalSurface(axes(f), half_angle, ref_radius));
}

std::shared_ptr<surface> make_torus(const frame& f, double r1, double r2) {
    return wrap(new Geom_ToroidalSurface(axes(f), r1, r2));
}

std::shared_ptr<surface> make_sphere(const frame& f, double radius) {
    return wrap(new Geom_SphericalSurface(axes(f), radius));
}

std::shared_ptr<surface> make_bspline(int nu, int nv, const double* poles, const double* weights,
                                      int udeg, int vdeg, int nku, const double* uknots,
                                      const int* umults, int nkv, const double* vknots,
                                      const int* vmults) {
    TColgp_Array2OfPnt p(1, nu, 1, nv);
    TColStd_Array2OfReal w(1, nu, 1, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double* c = poles + 3 * (i * nv + j);
            p.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
            w.SetValue(i + 1, j + 1, weights ? weights[i * nv + j] : 1.0);
        }
    TColStd_Array1OfReal uk(1, nku), vk(1, nkv);
    TColStd_Array1OfInteger um(1, nku), vm(1, nkv);
    for (int i = 0; i < nku; ++i) {
        uk.SetValue(i + 1, uknots[i]);
        um.SetValue(i + 1, umults[i]);
    }
    for (int i = 0; i < nkv; ++i) {
        vk.SetValue(i + 1, vknots[i]);
        vm.SetValue(i + 1, vmults[i]);
    }
    if (weights)
        return wrap(new Geom_BSplineSurface(p, w, uk, vk, um, vm, udeg, vdeg));
    return wrap(new Geom_BSplineSurface(p, uk, vk, um, vm, udeg, vdeg));
}

double eval(const surface& s, int level, int n, const double* uv) {
    double sum = 0;
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    const Geom_Surface& g = *s.s;
    for (int i = 0; i < n; ++i) {
        const double u = uv[2 * i], v = uv[2 * i + 1];
        switch (level) {
        case 0:
            g.D0(u, v, p);
            sum += p.X();
            break;
        case 1:
            g.D1(u, v, p, du, dv);
            sum += p.X() + du.Y() + dv.Z();
            break;
        default:
            g.D2(u, v, p, du, dv, duu, dvv, duv);
            sum += p.X() + du.Y() + dv.Z() + duu.X() + duv.Y() + dvv.Z();
            break;
        }
    }
    return sum;
}

} // namespace peer
