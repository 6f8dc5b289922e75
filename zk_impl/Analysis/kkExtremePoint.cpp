// The extreme-point search (kkExtremePoint.h).
#include <zk/kkExtremePoint.h>

#include <cmath>

#include <kernel/status.h>
#include <qb/KBoxUV.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <quarnel/KBody.h>
#include <quarnel/KCompositeCurve.h>
#include <quarnel/KCurveDef.h>
#include <quarnel/KCurveDefList.h>
#include <quarnel/KEdge.h>
#include <quarnel/KEdgeDefList.h>
#include <quarnel/KEdgeList.h>
#include <quarnel/KFaceList.h>
#include <quarnel/KGeometry_enums.h>
#include <quarnel/KLine.h>
#include <quarnel/KLoop.h>
#include <quarnel/KLoopList.h>
#include <quarnel/KPlane.h>
#include <quarnel/KSurface.h>
#include <quarnel/KSurfaceEvaluator.h>

namespace {

// The threshold below which a point candidate counts as the best one at the end.
constexpr double kExtremeFinalBand = 1e-9;

double xp_dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void xp_copy(double to[3], const double from[3]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

bool xp_eval(KCurveEvaluator* curve, double t, double out[3]) {
    xrchandle<KPoint3D> p = curve->EvalPoint(t);
    if (p.IsNull())
        return false;
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
    return true;
}

// Waits for the surface items' kernel side: whether a point lies on the face's surface (its
// distance below the model epsilon) and the surface's Gaussian curvature there.
bool xp_point_on_surface(KFace*, const double[3]) {
    ThrowKernelError(K_FAILED);
}
double xp_gaussian_curvature(KFace*, const double[3]) {
    ThrowKernelError(K_FAILED);
}

// Waits for the silhouette helpers: the silhouette curves of the face's surface seen along a
// direction.
xrchandle<KEdgeDefList> xp_silhouettes(KFace*, const double[3]) {
    ThrowKernelError(K_FAILED);
}

} // namespace

kkExtremePointSearch::kkExtremePointSearch(kkMeasuringService* service,
                                           xrchandle<KAnalysis> analysis, xrchandle<KCsys> frame,
                                           xrchandle<KWPlane> plane, double tolerance)
    : service_(service), analysis_(analysis), tolerance_(tolerance), plane_(plane) {
    if (service == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (frame.IsNull())
        ThrowInvalidArg(3, KX_ARG_NULL);
    if (plane.IsNull())
        ThrowInvalidArg(4, KX_ARG_NULL);
    const double o[3] = {frame->origin_x, frame->origin_y, frame->origin_z};
    const double x[3] = {frame->x_axis_x, frame->x_axis_y, frame->x_axis_z};
    const double y[3] = {frame->y_axis_x, frame->y_axis_y, frame->y_axis_z};
    const double z[3] = {frame->z_axis_x, frame->z_axis_y, frame->z_axis_z};
    xp_copy(o_, o);
    xp_copy(x_, x);
    xp_copy(y_, y);
    xp_copy(z_, z);
    saved_tolerance_ = service_->GetTolerance();
    service_->SetTolerance(tolerance);
}

kkExtremePointSearch::~kkExtremePointSearch() {
    set_.Clear();
    service_->SetTolerance(saved_tolerance_);
}

void kkExtremePointSearch::SphereFromBox(KMeasurable* item, kkExtremeCandidate* into) {
    xrchandle<KBox3D> box = item->GetBox3D();
    if (box.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    const double d[3] = {box->max_x - box->min_x, box->max_y - box->min_y, box->max_z - box->min_z};
    into->centre[0] = 0.5 * (box->min_x + box->max_x);
    into->centre[1] = 0.5 * (box->min_y + box->max_y);
    into->centre[2] = 0.5 * (box->min_z + box->max_z);
    into->radius = 0.5 * std::sqrt(xp_dot(d, d));
    into->has_sphere = true;
}

void kkExtremePointSearch::SetPlane(const double origin[3], const double x[3], const double y[3],
                                    double r) {
    // The plane's own axes are the frame's y and z, so its normal is the frame's x.
    const double rows[4][3] = {
        {x[0], x[1], x[2]},
        {y[0], y[1], y[2]},
        {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]},
        {origin[0], origin[1], origin[2]}};
    const double uv[2][2] = {{-r, -r}, {r, r}};
    plane_->SetData(kkCsys::Create(rows), kkBoxUV::Create(uv));
}

void kkExtremePointSearch::PlacePlane() {
    const double r = sphere_.radius;
    for (int i = 0; i < 3; ++i)
        o_[i] = sphere_.centre[i] + r * x_[i];
    SetPlane(o_, y_, z_, r);
}

double kkExtremePointSearch::Height(const double p[3]) const {
    const double d[3] = {o_[0] - p[0], o_[1] - p[1], o_[2] - p[2]};
    return xp_dot(d, x_);
}

bool kkExtremePointSearch::Accept(double value) {
    const double best = set_.best;
    if (best - tolerance_ > value) {
        set_.Clear();
        set_.best = value;
        return true;
    }
    if (value < best) {
        set_.best = value;
        return true;
    }
    return value < best + tolerance_;
}

void kkExtremePointSearch::AddPoint(const double p[3]) {
    auto candidate = std::make_unique<kkExtremeCandidate>();
    xp_copy(candidate->point, p);
    candidate->has_point = true;
    candidate->value = Height(p);
    if (Accept(candidate->value))
        set_.points.push_back(std::move(candidate));
}

void kkExtremePointSearch::AddCurve(xrchandle<KCurveEvaluator> curve) {
    // A straight curve's extremes are its end points, which compete on their own.
    if (!curve->ConvertToLine(0.0, 1.0).IsNull())
        return;
    auto candidate = std::make_unique<kkExtremeCurveCandidate>();
    candidate->curve = curve;
    SphereFromBox(curve.GetPtr(), candidate.get());
    // The whole curve lies below the tolerance band.
    if (set_.best + tolerance_ < Height(candidate->centre) - candidate->radius)
        return;
    double distance = kkExtremeFar;
    double closest[3];
    KMeasurable* plane = plane_.GetPtr();
    if (!service_->MinimumDistance(curve.GetPtr(), plane, &distance, closest))
        return;
    xp_copy(candidate->point, closest);
    candidate->has_point = true;
    candidate->value = distance;
    if (Accept(candidate->value))
        set_.curves.push_back(std::move(candidate));
}

void kkExtremePointSearch::AddEnds(KCurveEvaluator* curve) {
    double p[3];
    if (xp_eval(curve, 0.0, p))
        AddPoint(p);
    if (xp_eval(curve, 1.0, p))
        AddPoint(p);
}

void kkExtremePointSearch::AddSurface(KFace* face) {
    xrchandle<KSurface> surface = face->GetSurface();
    if (surface.IsNull())
        return;
    switch (surface->GetSurfaceType()) {
    case KSRF_PLANE:
    case KSRF_CYLINDER:
    case KSRF_CONE:
    case KSRF_RULED:
        // Their extremes lie on their boundaries.
        return;
    default:
        break;
    }
    double distance = kkExtremeFar;
    double closest[3];
    KMeasurable* plane = plane_.GetPtr();
    if (!service_->MinimumDistance(surface.GetPtr(), plane, &distance, closest))
        return;
    AddPoint(closest);
    if (!xp_point_on_surface(face, closest) ||
        std::fabs(xp_gaussian_curvature(face, closest)) < 1e-9)
        return;
    xrchandle<KEdgeDefList> silhouettes = xp_silhouettes(face, y_);
    const int n = silhouettes.IsNull() ? 0 : silhouettes->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KEdgeDef> curve = silhouettes->Get(i);
        if (curve.IsNull())
            continue;
        AddCurve(xrchandle<KCurveEvaluator>(curve.GetPtr()));
        AddEnds(curve.GetPtr());
    }
}

void kkExtremePointSearch::AddBoundary(KFace* face) {
    xrchandle<KLoopList> loops = face->GetLoopList();
    const int nl = loops.IsNull() ? 0 : loops->GetCount();
    for (int i = 0; i < nl; ++i) {
        xrchandle<KLoop> loop = loops->Get(i);
        if (loop.IsNull())
            continue;
        xrchandle<KEdgeList> edges = loop->GetEdgeList();
        const int ne = edges.IsNull() ? 0 : edges->GetCount();
        for (int j = 0; j < ne; ++j) {
            xrchandle<KEdge> edge = edges->Get(j);
            if (edge.IsNull())
                continue;
            // The edge runs along this loop on the side whose loop it is.
            const int side = loop->IsSameLoop(edge->GetLoop(0)) ? 0 : 1;
            const bool reversed = edge->GetTraversal(side) == KTRAVERSAL_REVERSED;
            double start[3];
            if (xp_eval(edge.GetPtr(), reversed ? 1.0 : 0.0, start))
                AddPoint(start);
            AddCurve(xrchandle<KCurveEvaluator>(edge.GetPtr()));
        }
    }
}

xrchandle<KPoint3D> kkExtremePointSearch::TieBreakRound() {
    if (set_.curves.empty() && set_.points.size() == 1)
        return kkPoint3D::Create(set_.points.front()->point);

    kkExtremeCandidateSet old;
    std::swap(old, set_);
    const double band = old.best + tolerance_;

    // The plane at the extreme level, in the old direction: a curve lying in it lies wholly at
    // the extreme level and competes as a curve again; of any other only its closest point does.
    double level[3];
    for (int i = 0; i < 3; ++i)
        level[i] = o_[i] - old.best * x_[i];
    xp_copy(o_, level);
    SetPlane(level, y_, z_, sphere_.radius);
    std::vector<bool> at_level(old.curves.size(), false);
    KSurfaceEvaluator* level_plane = plane_.GetPtr();
    for (size_t i = 0; i < old.curves.size(); ++i) {
        if (!(old.curves[i]->value < band))
            continue;
        xrchandle<KPlane> own = old.curves[i]->curve->ConvertToPlane(0.0, 1.0);
        at_level[i] = !own.IsNull() && own->IsSameSurface(level_plane);
    }

    // Turn the frame: old y is the new x, old z the new y, old x the new z.
    double x[3], y[3], z[3];
    xp_copy(x, y_);
    xp_copy(y, z_);
    xp_copy(z, x_);
    xp_copy(x_, x);
    xp_copy(y_, y);
    xp_copy(z_, z);
    PlacePlane();

    for (const auto& point : old.points)
        if (point->value < band)
            AddPoint(point->point);
    for (size_t i = 0; i < old.curves.size(); ++i) {
        if (!(old.curves[i]->value < band))
            continue;
        if (at_level[i])
            AddCurve(old.curves[i]->curve);
        else
            AddPoint(old.curves[i]->point);
    }
    return xrchandle<KPoint3D>();
}

xrchandle<KPoint3D> kkExtremePointSearch::Result() {
    xrchandle<KPoint3D> found = TieBreakRound();
    if (found.IsNull())
        found = TieBreakRound();
    if (!found.IsNull())
        return found;
    for (const auto& point : set_.points)
        if (point->value < set_.best + kExtremeFinalBand)
            return kkPoint3D::Create(point->point);
    // The best came from a curve: its closest point is the answer.
    for (const auto& curve : set_.curves)
        if (curve->value < set_.best + kExtremeFinalBand)
            return kkPoint3D::Create(curve->point);
    return xrchandle<KPoint3D>();
}

xrchandle<KPoint3D> kkExtremePointSearch::ForEdgeDef(xrchandle<KCurveEvaluator> edge_def) {
    if (edge_def.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    SphereFromBox(edge_def.GetPtr(), &sphere_);
    PlacePlane();
    AddCurve(edge_def);
    AddEnds(edge_def.GetPtr());
    return Result();
}

xrchandle<KPoint3D> kkExtremePointSearch::ForCurve(xrchandle<KCurveEvaluator> curve) {
    if (curve.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    SphereFromBox(curve.GetPtr(), &sphere_);
    PlacePlane();
    AddEnds(curve.GetPtr());
    KCompositeCurve* composite = KCompositeCurve::softcast(curve.GetPtr());
    if (composite == nullptr) {
        AddCurve(curve);
        return Result();
    }
    xrchandle<KCurveDefList> members = composite->GetCurves();
    const int n = members.IsNull() ? 0 : members->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KCurveDef> member = members->Get(i);
        if (member.IsNull())
            continue;
        AddCurve(xrchandle<KCurveEvaluator>(member.GetPtr()));
        AddEnds(member.GetPtr());
    }
    return Result();
}

xrchandle<KPoint3D> kkExtremePointSearch::ForFace(xrchandle<KFace> face) {
    if (face.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    SphereFromBox(face.GetPtr(), &sphere_);
    PlacePlane();
    AddSurface(face.GetPtr());
    AddBoundary(face.GetPtr());
    return Result();
}

xrchandle<KPoint3D> kkExtremePointSearch::ForQuilt(xrchandle<KQuilt> quilt) {
    if (quilt.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    // A quilt is boxed and walked through its body.
    xrchandle<KBody> body = quilt->GetBody();
    if (body.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    SphereFromBox(body.GetPtr(), &sphere_);
    PlacePlane();
    xrchandle<KFaceList> faces = body->GetFaceList();
    const int n = faces.IsNull() ? 0 : faces->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KFace> face = faces->Get(i);
        if (face.IsNull())
            continue;
        AddSurface(face.GetPtr());
        AddBoundary(face.GetPtr());
    }
    return Result();
}
