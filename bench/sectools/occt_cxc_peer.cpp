#include "occt_cxc_peer.h"
#include "occt_curve_handle.h"

#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Pnt2d.hxx>

namespace peer {

struct curve2d {
    Handle(Geom2d_BSplineCurve) c;
};

std::shared_ptr<curve2d> make_bspline_curve2d(int npoles, const double* poles, int degree,
                                              int nknots, const double* knots, const int* mults) {
    TColgp_Array1OfPnt2d p(1, npoles);
    for (int i = 0; i < npoles; ++i)
        p.SetValue(i + 1, gp_Pnt2d(poles[3 * i], poles[3 * i + 1]));
    TColStd_Array1OfReal k(1, nknots);
    TColStd_Array1OfInteger m(1, nknots);
    for (int i = 0; i < nknots; ++i) {
        k.SetValue(i + 1, knots[i]);
        m.SetValue(i + 1, mults[i]);
    }
    auto r = std::make_shared<curve2d>();
    r->c = new Geom2d_BSplineCurve(p, k, m, degree);
    return r;
}

int intersect_2d(const curve2d& a, const curve2d& b, double tol) {
    Geom2dAPI_InterCurveCurve x(a.c, b.c, tol);
    return x.NbPoints();
}

int extrema_common_points(const curve& a, const curve& b, double tol) {
    GeomAPI_ExtremaCurveCurve x(a.c, b.c);
    int n = 0;
    for (int i = 1; i <= x.NbExtrema(); ++i)
        n += x.Distance(i) < tol;
    return n;
}

} // namespace peer
