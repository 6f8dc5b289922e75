#include "occt_curve_peer.h"
#include "occt_curve_handle.h"

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>

namespace peer {

std::shared_ptr<curve> make_bspline_curve(int npoles, const double* poles, const double* weights,
                                          int degree, int nknots, const double* knots,
                                          const int* mults) {
    TColgp_Array1OfPnt p(1, npoles);
    TColStd_Array1OfReal w(1, npoles);
    for (int i = 0; i < npoles; ++i) {
        p.SetValue(i + 1, gp_Pnt(poles[3 * i], poles[3 * i + 1], poles[3 * i + 2]));
        w.SetValue(i + 1, weights ? weights[i] : 1.0);
    }
    TColStd_Array1OfReal k(1, nknots);
    TColStd_Array1OfInteger m(1, nknots);
    for (int i = 0; i < nknots; ++i) {
        k.SetValue(i + 1, knots[i]);
        m.SetValue(i + 1, mults[i]);
    }
    auto r = std::make_shared<curve>();
    r->c = weights ? new Geom_BSplineCurve(p, w, k, m, degree)
                   : new Geom_BSplineCurve(p, k, m, degree);
    return r;
}

double copy_and_insert(const curve& c, int n, const double* knots) {
    Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(c.c->Copy());
    for (int i = 0; i < n; ++i)
        copy->InsertKnot(knots[i]);
    return copy->NbPoles();
}

double copy_and_elevate(const curve& c, int degree) {
    Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(c.c->Copy());
    copy->IncreaseDegree(degree);
    return copy->NbPoles();
}

double curve_length(const curve& c, double tol) {
    GeomAdaptor_Curve a(c.c);
    return GCPnts_AbscissaPoint::Length(a, tol);
}

} // namespace peer
