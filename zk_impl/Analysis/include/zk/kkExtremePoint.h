// The extreme point of a curve-like item in a direction: the point of the item farthest along the
// x axis of a search frame, ties within a tolerance broken along the frame's y axis and then its
// z axis.
//
// The search measures against an auxiliary plane that it keeps just beyond the item's bounding
// sphere, normal to the search direction, and keeps every candidate (a point, or a curve with its
// closest point to the plane) that comes within the tolerance of the best one. When more than one
// candidate survives, the frame turns (old y becomes x, old z becomes y) and the survivors compete
// again. A search serves one request: it sets the measuring service's tolerance for its life and
// restores it when it ends.
#pragma once
#include <memory>
#include <vector>

#include <qb/KBox3D.h>
#include <qb/KCsys.h>
#include <qb/KPoint3D.h>
#include <quarnel/KAnalysis.h>
#include <quarnel/KCurveEvaluator.h>
#include <quarnel/KFace.h>
#include <quarnel/KMeasurable.h>
#include <quarnel/KQuilt.h>
#include <quarnel/KWPlane.h>

// The measuring service the search asks for minimum distances: the analysis side's measurer of
// two measurable objects.
class kkMeasuringService {
public:
    virtual ~kkMeasuringService() = default;
    virtual double GetTolerance() = 0;
    virtual void SetTolerance(double tolerance) = 0;
    // The minimum distance between `a` and `b` and the point of `a` where it is reached; false
    // when the service finds none.
    virtual bool MinimumDistance(KMeasurable* a, KMeasurable* b, double* distance,
                                 double point_on_a[3]) = 0;
};

// What a candidate's value starts at: farther than anything measured.
inline constexpr double kkExtremeFar = 999999999.9999999;

struct kkExtremeCandidate {
    virtual ~kkExtremeCandidate() = default;
    bool has_point = false;
    double point[3] = {0, 0, 0};
    // Distance below the auxiliary plane along the search direction.
    double value = kkExtremeFar;
    // Bounding sphere, for candidates made from a box.
    bool has_sphere = false;
    double centre[3] = {0, 0, 0};
    double radius = 0.0;
};

struct kkExtremeCurveCandidate : kkExtremeCandidate {
    // The curve; measured as itself (a curve evaluator is measurable).
    xrchandle<KCurveEvaluator> curve;
};

struct kkExtremeCandidateSet {
    double best = kkExtremeFar;
    std::vector<std::unique_ptr<kkExtremeCurveCandidate>> curves;
    std::vector<std::unique_ptr<kkExtremeCandidate>> points;
    void Clear() {
        curves.clear();
        points.clear();
    }
};

class kkExtremePointSearch {
public:
    // Invalid argument 1 for a null service, 3 for a null frame, 4 for a null plane. `analysis`
    // is the object the service came from and may be null.
    kkExtremePointSearch(kkMeasuringService* service, xrchandle<KAnalysis> analysis,
                         xrchandle<KCsys> frame, xrchandle<KWPlane> plane, double tolerance);
    ~kkExtremePointSearch();

    kkExtremePointSearch(const kkExtremePointSearch&) = delete;
    kkExtremePointSearch& operator=(const kkExtremePointSearch&) = delete;

    // An edge definition (or an edge, through its curve definition): the curve and its points
    // at 0 and 1. Invalid argument 1 for a null handle.
    xrchandle<KPoint3D> ForEdgeDef(xrchandle<KCurveEvaluator> edge_def);
    // A curve or curve definition: its end points, and each member of a composite curve (with
    // its end points) or else the curve itself. Invalid argument 1 for a null handle.
    xrchandle<KPoint3D> ForCurve(xrchandle<KCurveEvaluator> curve);

    // A face: the interior candidate of its surface (none for planes, cylinders, cones and
    // ruled surfaces) and its boundary: the start vertex of every edge of every loop, in the
    // loop's direction, and every edge's curve. Invalid argument 1 for a null face.
    xrchandle<KPoint3D> ForFace(xrchandle<KFace> face);
    // A quilt: the same for every face of its body. Invalid argument 1 for a null quilt.
    xrchandle<KPoint3D> ForQuilt(xrchandle<KQuilt> quilt);

    const kkExtremeCandidateSet& Candidates() const { return set_; }

private:
    void SphereFromBox(KMeasurable* item, kkExtremeCandidate* into);
    void PlacePlane();
    void SetPlane(const double origin[3], const double x[3], const double y[3], double r);
    double Height(const double p[3]) const;
    bool Accept(double value);
    void AddPoint(const double p[3]);
    void AddCurve(xrchandle<KCurveEvaluator> curve);
    void AddEnds(KCurveEvaluator* curve);
    void AddSurface(KFace* face);
    void AddBoundary(KFace* face);
    xrchandle<KPoint3D> TieBreakRound();
    xrchandle<KPoint3D> Result();

    kkMeasuringService* service_;
    xrchandle<KAnalysis> analysis_;
    double saved_tolerance_;
    // The search frame: origin and axes.
    double o_[3], x_[3], y_[3], z_[3];
    kkExtremeCandidateSet set_;
    double tolerance_;
    xrchandle<KWPlane> plane_;
    kkExtremeCandidate sphere_;
};
