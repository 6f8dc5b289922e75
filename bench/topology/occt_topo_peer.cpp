#include "occt_topo_peer.h"

#include "../geometry/occt_peer_surface.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLib.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include <cmath>

namespace peer {

struct face {
    TopoDS_Face f;
};

int project(const surface& s, double u0, double u1, double v0, double v1, int n, const double* pts,
            double expect, bool keep_grid) {
    int wrong = 0;
    auto check = [&](GeomAPI_ProjectPointOnSurf& p) {
        if (p.NbPoints() == 0 || std::abs(p.LowerDistance() - expect) > 1e-6)
            ++wrong;
    };
    if (keep_grid) {
        GeomAPI_ProjectPointOnSurf p;
        p.Init(s.s, u0, u1, v0, v1);
        for (int k = 0; k < n; ++k) {
            p.Perform(gp_Pnt(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]));
            check(p);
        }
        return wrong;
    }
    for (int k = 0; k < n; ++k) {
        GeomAPI_ProjectPointOnSurf p(gp_Pnt(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]), s.s, u0,
                                     u1, v0, v1);
        check(p);
    }
    return wrong;
}

std::shared_ptr<face> make_polygon_face(int n, const double* corners) {
    BRepBuilderAPI_MakePolygon poly;
    for (int i = 0; i < n; ++i)
        poly.Add(gp_Pnt(corners[2 * i], corners[2 * i + 1], 0));
    poly.Close();
    BRepBuilderAPI_MakeFace mk(gp_Pln(gp::XOY()), poly.Wire(), true);
    auto r = std::make_shared<face>();
    r->f = mk.Face();
    // Give every edge its uv curve now, as our edges carry theirs, so the classifier does not
    // project them on each query.
    for (TopExp_Explorer ex(r->f, TopAbs_EDGE); ex.More(); ex.Next())
        BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(ex.Current()), r->f);
    return r;
}

int classify(const face& f, int n, const double* uv) {
    int inside = 0;
    BRepClass_FaceClassifier c;
    for (int k = 0; k < n; ++k) {
        c.Perform(f.f, gp_Pnt2d(uv[2 * k], uv[2 * k + 1]), 1e-7);
        inside += c.State() == TopAbs_IN;
    }
    return inside;
}

} // namespace peer
