#include "occt_foot_peer.h"
#include "occt_curve_handle.h"

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <gp_Pnt.hxx>

namespace peer {

double project_point(const curve& c, const double* point, double* u) {
    GeomAPI_ProjectPointOnCurve proj(gp_Pnt(point[0], point[1], point[2]), c.c);
    if (proj.NbPoints() < 1)
        return -1.0;
    *u = proj.LowerDistanceParameter();
    return proj.LowerDistance();
}

} // namespace peer
