// The extreme-point search (kkExtremePoint.h).
#include <zk/kkExtremePoint.h>

#include <cmath>

#include <qb/KBoxUV.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <quarnel/KCompositeCurve.h>
#include <quarnel/KCurveDef.h>
#include <quarnel/KCurveDefList.h>
#include <quarnel/KLine.h>
#include <quarnel/KPlane.h>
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
