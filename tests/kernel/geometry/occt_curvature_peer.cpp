#include "occt_curvature_peer.h"

#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

namespace occt_peer {

namespace {

// Distinct knots with their multiplicities.
void split_knots(const std::vector<double>& full, std::vector<double>& knots,
                 std::vector<int>& mults) {
    for (double k : full) {
        if (!knots.empty() && k == knots.back()) {
            ++mults.back();
        } else {
            knots.push_back(k);
            mults.push_back(1);
        }
    }
}

} // namespace

bool principal_curvatures(const bspline_in& s, double u, double v, double normal[3], double k[2],
                          double dir_max[3], double dir_min[3]) {
    TColgp_Array2OfPnt p(1, s.nu, 1, s.nv);
    TColStd_Array2OfReal w(1, s.nu, 1, s.nv);
    for (int i = 0; i < s.nu; ++i)
        for (int j = 0; j < s.nv; ++j) {
            const double* c = s.poles.data() + 3 * (i * s.nv + j);
            p.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
            w.SetValue(i + 1, j + 1, s.weights.empty() ? 1.0 : s.weights[i * s.nv + j]);
        }
    std::vector<double> uk, vk;
    std::vector<int> um, vm;
    split_knots(s.uknots, uk, um);
    split_knots(s.vknots, vk, vm);
    TColStd_Array1OfReal auk(1, static_cast<int>(uk.size())), avk(1, static_cast<int>(vk.size()));
    TColStd_Array1OfInteger aum(1, static_cast<int>(um.size())),
        avm(1, static_cast<int>(vm.size()));
    for (size_t i = 0; i < uk.size(); ++i) {
        auk.SetValue(static_cast<int>(i) + 1, uk[i]);
        aum.SetValue(static_cast<int>(i) + 1, um[i]);
    }
    for (size_t i = 0; i < vk.size(); ++i) {
        avk.SetValue(static_cast<int>(i) + 1, vk[i]);
        avm.SetValue(static_cast<int>(i) + 1, vm[i]);
    }
    Handle(Geom_BSplineSurface) srf =
        s.weights.empty() ? new Geom_BSplineSurface(p, auk, avk, aum, avm, s.udeg, s.vdeg)
                          : new Geom_BSplineSurface(p, w, auk, avk, aum, avm, s.udeg, s.vdeg);
    GeomLProp_SLProps props(srf, u, v, 2, 1e-12);
    if (!props.IsNormalDefined() || !props.IsCurvatureDefined())
        return false;
    const gp_Dir n = props.Normal();
    normal[0] = n.X(), normal[1] = n.Y(), normal[2] = n.Z();
    k[0] = props.MaxCurvature();
    k[1] = props.MinCurvature();
    gp_Dir dmax, dmin;
    props.CurvatureDirections(dmax, dmin);
    dir_max[0] = dmax.X(), dir_max[1] = dmax.Y(), dir_max[2] = dmax.Z();
    dir_min[0] = dmin.X(), dir_min[1] = dmin.Y(), dir_min[2] = dmin.Z();
    return true;
}

} // namespace occt_peer
