// The extreme-point search on curves whose extreme points are known by hand: the edges of a box
// and of a cylinder, and circles. The measuring service here samples the curve densely; the
// search only relies on the closest point and distance it answers.
#include <zk/kkExtremePoint.h>

#include <qb/KBoxUV.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KCurveDefList.h>
#include <quarnel/KEdgeList.h>
#include <quarnel/KGeometry_enums.h>
#include <quarnel/KLoopList.h>
#include <quarnel_unbuilt/KArc_unbuilt.h>
#include <quarnel_unbuilt/KCompositeCurve_unbuilt.h>
#include <quarnel_unbuilt/KEdge_unbuilt.h>
#include <quarnel_unbuilt/KFace_unbuilt.h>
#include <quarnel_unbuilt/KLine_unbuilt.h>
#include <quarnel_unbuilt/KLoop_unbuilt.h>
#include <quarnel_unbuilt/KSurface_unbuilt.h>
#include <quarnel_unbuilt/KWPlane_unbuilt.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;
using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;

xrchandle<KBox3D> box_of(const std::vector<Vec>& points) {
    double c[2][3] = {{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (const Vec& p : points)
        for (int i = 0; i < 3; ++i) {
            c[0][i] = std::min(c[0][i], p[i]);
            c[1][i] = std::max(c[1][i], p[i]);
        }
    return kkBox3D::Create(c);
}

class Segment : public KCommon_i, public virtual KLine_unbuilt {
public:
    Segment(Vec a, Vec b) : a_(a), b_(b) {}
    xrchandle<KBox3D> GetBox3D() override { return box_of({a_, b_}); }
    xrchandle<KPoint3D> EvalPoint(double t) override {
        return KCreatePoint3D(a_[0] + t * (b_[0] - a_[0]), a_[1] + t * (b_[1] - a_[1]),
                              a_[2] + t * (b_[2] - a_[2]));
    }
    xrchandle<KLine> ConvertToLine(double, double) override { return xrchandle<KLine>(this); }

private:
    Vec a_, b_;
};

// A full circle parallel to the xy plane, starting on its +x side.
class Circle : public KCommon_i, public virtual KArc_unbuilt {
public:
    Circle(Vec centre, double radius) : c_(centre), r_(radius) {}
    xrchandle<KBox3D> GetBox3D() override {
        return box_of({{c_[0] - r_, c_[1] - r_, c_[2]}, {c_[0] + r_, c_[1] + r_, c_[2]}});
    }
    xrchandle<KPoint3D> EvalPoint(double t) override {
        return KCreatePoint3D(c_[0] + r_ * std::cos(2 * kPi * t),
                              c_[1] + r_ * std::sin(2 * kPi * t), c_[2]);
    }
    xrchandle<KLine> ConvertToLine(double, double) override { return nullptr; }
    xrchandle<KPlane> ConvertToPlane(double, double) override { return nullptr; }

private:
    Vec c_;
    double r_;
};

class Chain : public KCommon_i, public virtual KCompositeCurve_unbuilt {
public:
    Chain(std::vector<xrchandle<KCurveDef>> members, std::vector<Vec> corners)
        : members_(std::move(members)), corners_(std::move(corners)) {}
    xrchandle<KBox3D> GetBox3D() override { return box_of(corners_); }
    xrchandle<KPoint3D> EvalPoint(double t) override {
        return members_[t < 0.5 ? 0 : members_.size() - 1]->EvalPoint(t < 0.5 ? 0.0 : 1.0);
    }
    xrchandle<KLine> ConvertToLine(double, double) override { return nullptr; }
    xrchandle<KCurveDefList> GetCurves() override {
        xrchandle<KCurveDefList> list(KCurveDefList::create());
        for (const auto& m : members_)
            list->Append(m);
        return list;
    }

private:
    std::vector<xrchandle<KCurveDef>> members_;
    std::vector<Vec> corners_;
};

// The auxiliary plane: remembers where it was last put.
class AuxPlane : public KCommon_i, public virtual KWPlane_unbuilt {
public:
    void SetData(xrchandle<KCsys> csys, xrchandle<KBoxUV>) override {
        origin = {csys->origin_x, csys->origin_y, csys->origin_z};
        normal = {csys->z_axis_x, csys->z_axis_y, csys->z_axis_z};
        ++placements;
    }
    Vec origin{}, normal{};
    int placements = 0;
};

// Minimum distance of a curve to the auxiliary plane by dense sampling.
class SamplingService : public kkMeasuringService {
public:
    double GetTolerance() override { return tolerance; }
    void SetTolerance(double t) override { tolerance = t; }
    bool MinimumDistance(KMeasurable* a, KMeasurable* b, double* distance,
                         double point[3]) override {
        auto* curve = dynamic_cast<KCurveEvaluator*>(a);
        auto* plane = dynamic_cast<AuxPlane*>(b);
        if (curve == nullptr || plane == nullptr)
            return false;
        ++calls;
        *distance = 1e300;
        for (int i = 0; i <= 3600; ++i) {
            xrchandle<KPoint3D> p = curve->EvalPoint(i / 3600.0);
            const double d = std::fabs((p->x - plane->origin[0]) * plane->normal[0] +
                                       (p->y - plane->origin[1]) * plane->normal[1] +
                                       (p->z - plane->origin[2]) * plane->normal[2]);
            if (d < *distance) {
                *distance = d;
                point[0] = p->x;
                point[1] = p->y;
                point[2] = p->z;
            }
        }
        return true;
    }
    double tolerance = 0.25;
    int calls = 0;
};

xrchandle<KCsys> frame(Vec x, Vec y) {
    const double rows[4][3] = {
        {x[0], x[1], x[2]},
        {y[0], y[1], y[2]},
        {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]},
        {0, 0, 0}};
    return kkCsys::Create(rows);
}

xrchandle<KCurveDef> segment(Vec a, Vec b) {
    return xrchandle<KCurveDef>(new Segment(a, b));
}

// The twelve edges of the box [0, 2] x [0, 3] x [0, 4].
xrchandle<KCurveEvaluator> box_edges() {
    const double X = 2, Y = 3, Z = 4;
    std::vector<Vec> c = {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0},
                          {0, 0, Z}, {X, 0, Z}, {X, Y, Z}, {0, Y, Z}};
    std::vector<xrchandle<KCurveDef>> edges;
    for (int i = 0; i < 4; ++i) {
        edges.push_back(segment(c[i], c[(i + 1) % 4]));
        edges.push_back(segment(c[4 + i], c[4 + (i + 1) % 4]));
        edges.push_back(segment(c[i], c[4 + i]));
    }
    return xrchandle<KCurveEvaluator>(new Chain(edges, c));
}

void expect_point(const xrchandle<KPoint3D>& p, Vec want, double tol = 1e-9) {
    ASSERT_FALSE(p.IsNull());
    EXPECT_NEAR(p->x, want[0], tol);
    EXPECT_NEAR(p->y, want[1], tol);
    EXPECT_NEAR(p->z, want[2], tol);
}

class Loop;

// An edge of a face's loop: a curve, run forward or reversed along its loop.
class LoopEdge : public KObj_i, public virtual KEdge_unbuilt {
public:
    LoopEdge(xrchandle<KCurveDef> curve, Loop* loop, bool reversed)
        : KObj_i(KOBJ_ACTIVE), curve_(curve), loop_(loop), reversed_(reversed) {}
    xrchandle<KBox3D> GetBox3D() override { return curve_->GetBox3D(); }
    xrchandle<KPoint3D> EvalPoint(double t) override { return curve_->EvalPoint(t); }
    xrchandle<KLine> ConvertToLine(double a, double b) override {
        return curve_->ConvertToLine(a, b);
    }
    xrchandle<KPlane> ConvertToPlane(double, double) override { return nullptr; }
    xrchandle<KLoop> GetLoop(int32_t side) override;
    KTraversal GetTraversal(int32_t) override {
        return reversed_ ? KTRAVERSAL_REVERSED : KTRAVERSAL_FORWARD;
    }

private:
    xrchandle<KCurveDef> curve_;
    Loop* loop_;
    bool reversed_;
};

class Loop : public KObj_i, public virtual KLoop_unbuilt {
public:
    Loop() : KObj_i(KOBJ_ACTIVE) {}
    xrchandle<KEdgeList> GetEdgeList() override {
        xrchandle<KEdgeList> list(KEdgeList::create());
        for (const auto& e : edges)
            list->Append(e);
        return list;
    }
    bool IsSameLoop(xrchandle<KLoop> other) override { return other.GetPtr() == this; }
    std::vector<xrchandle<KEdge>> edges;
};

xrchandle<KLoop> LoopEdge::GetLoop(int32_t side) {
    return side == 0 ? xrchandle<KLoop>(loop_) : nullptr;
}

class Surface : public KCommon_i, public virtual KSurface_unbuilt {
public:
    explicit Surface(KSurfaceType type) : type_(type) {}
    KSurfaceType GetSurfaceType() override { return type_; }

private:
    KSurfaceType type_;
};

class BoundedFace : public KObj_i, public virtual KFace_unbuilt {
public:
    BoundedFace(KSurfaceType type, std::vector<Vec> corners)
        : KObj_i(KOBJ_ACTIVE), surface_(new Surface(type)), corners_(std::move(corners)),
          loop_(new Loop()) {}
    // Adds an edge over `curve` to the face's one loop.
    void Add(xrchandle<KCurveDef> curve, bool reversed = false) {
        loop_->edges.push_back(new LoopEdge(curve, loop_.GetPtr(), reversed));
    }
    xrchandle<KBox3D> GetBox3D() override { return box_of(corners_); }
    xrchandle<KSurface> GetSurface() override { return surface_; }
    xrchandle<KLoopList> GetLoopList() override {
        xrchandle<KLoopList> list(KLoopList::create());
        list->Append(xrchandle<KLoop>(loop_.GetPtr()));
        return list;
    }

private:
    xrchandle<KSurface> surface_;
    std::vector<Vec> corners_;
    xrchandle<Loop> loop_;
};

struct BoxCase {
    Vec x, y;
    Vec want;
};

TEST(ExtremePoint, TheBoxCornerFarthestAlongTheDirectionWithTiesBrokenAlongYThenZ) {
    const BoxCase cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {2, 3, 4}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 4}},
        {{0, 0, 1}, {1, 0, 0}, {2, 3, 4}},   // up z; ties along x, then along y
        {{0, -1, 0}, {0, 0, -1}, {2, 0, 0}}, // down y; ties along -z, then along +x
    };
    for (const BoxCase& c : cases) {
        SamplingService service;
        xrchandle<AuxPlane> plane = new AuxPlane();
        kkExtremePointSearch search(&service, nullptr, frame(c.x, c.y),
                                    xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
        expect_point(search.ForCurve(box_edges()), c.want);
        // Straight edges are never measured: their end points decide.
        EXPECT_EQ(service.calls, 0);
    }
}

TEST(ExtremePoint, TwoPointsWithinTheToleranceTieAndTheOneFartherAlongYWins) {
    // (2, 0, 0) is farther along x than (1.9999, 5, 0) by less than 1e-3 but more than 1e-6.
    for (double tol : {1e-3, 1e-6}) {
        SamplingService service;
        xrchandle<AuxPlane> plane = new AuxPlane();
        kkExtremePointSearch search(&service, nullptr, frame({1, 0, 0}, {0, 1, 0}),
                                    xrchandle<KWPlane>(plane.GetPtr()), tol);
        xrchandle<KPoint3D> p =
            search.ForEdgeDef(xrchandle<KCurveEvaluator>(new Segment({2, 0, 0}, {1.9999, 5, 0})));
        if (tol > 1e-4)
            expect_point(p, {1.9999, 5, 0});
        else
            expect_point(p, {2, 0, 0});
    }
}

TEST(ExtremePoint, TheCylinderEdgesGiveTheTopOfTheSeamLine) {
    // Radius 2 about the z axis, from z = 0 to z = 5: along x the seam line x = 2, y = 0 ties
    // with both circles; along y they still tie; along z the top wins.
    std::vector<xrchandle<KCurveDef>> edges = {xrchandle<KCurveDef>(new Circle({0, 0, 0}, 2)),
                                               segment({2, 0, 0}, {2, 0, 5}),
                                               xrchandle<KCurveDef>(new Circle({0, 0, 5}, 2))};
    xrchandle<KCurveEvaluator> cylinder(new Chain(edges, {{-2, -2, 0}, {2, 2, 5}}));
    SamplingService service;
    xrchandle<AuxPlane> plane = new AuxPlane();
    {
        kkExtremePointSearch search(&service, nullptr, frame({1, 0, 0}, {0, 1, 0}),
                                    xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
        EXPECT_EQ(service.tolerance, 1e-6);
        expect_point(search.ForCurve(cylinder), {2, 0, 5});
        EXPECT_GT(service.calls, 0);
    }
    // The service has its own tolerance back.
    EXPECT_EQ(service.tolerance, 0.25);
}

TEST(ExtremePoint, ACircleAnswersItsPointFarthestAlongTheDirection) {
    struct Case {
        Vec x, y, want;
    };
    // Centre (1, 1, 0), radius 2.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}, {3, 1, 0}},
                          {{0, 1, 0}, {0, 0, 1}, {1, 3, 0}},
                          {{-1, 0, 0}, {0, -1, 0}, {-1, 1, 0}},
                          {{0, -1, 0}, {1, 0, 0}, {1, -1, 0}}};
    for (const Case& c : cases) {
        SamplingService service;
        xrchandle<AuxPlane> plane = new AuxPlane();
        kkExtremePointSearch search(&service, nullptr, frame(c.x, c.y),
                                    xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
        expect_point(search.ForEdgeDef(xrchandle<KCurveEvaluator>(new Circle({1, 1, 0}, 2))),
                     c.want, 1e-9);
    }
}

TEST(ExtremePoint, ThePlaneTouchesTheBoundingSphereBeyondTheItem) {
    SamplingService service;
    xrchandle<AuxPlane> plane = new AuxPlane();
    kkExtremePointSearch search(&service, nullptr, frame({0, 1, 0}, {0, 0, 1}),
                                xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
    // The segment's box has its centre at (1, 2, 0) and half-diagonal sqrt(5): the plane is
    // normal to y and touches that sphere on its +y side. The segment's top end is alone at the
    // top, so no tie-break moves the plane again.
    expect_point(search.ForEdgeDef(xrchandle<KCurveEvaluator>(new Segment({0, 0, 0}, {2, 4, 0}))),
                 {2, 4, 0});
    EXPECT_EQ(plane->placements, 1);
    EXPECT_NEAR(plane->normal[0], 0.0, 1e-12);
    EXPECT_NEAR(plane->normal[1], 1.0, 1e-12);
    EXPECT_NEAR(plane->normal[2], 0.0, 1e-12);
    EXPECT_NEAR(plane->origin[0], 1.0, 1e-12);
    EXPECT_NEAR(plane->origin[1], 2.0 + std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(plane->origin[2], 0.0, 1e-12);
}

TEST(ExtremePoint, APlanarFaceOfABoxAnswersABoundaryVertex) {
    // The top face z = 4 of the box [0, 2] x [0, 3] x [0, 4], its loop run with two edges
    // reversed: along x two vertices tie and y decides.
    xrchandle<BoundedFace> face = new BoundedFace(KSRF_PLANE, {{0, 0, 4}, {2, 3, 4}});
    face->Add(segment({0, 0, 4}, {2, 0, 4}));
    face->Add(segment({2, 3, 4}, {2, 0, 4}), true);
    face->Add(segment({2, 3, 4}, {0, 3, 4}));
    face->Add(segment({0, 0, 4}, {0, 3, 4}), true);
    const BoxCase cases[] = {{{1, 0, 0}, {0, 1, 0}, {2, 3, 4}},
                             {{-1, 0, 0}, {0, 1, 0}, {0, 3, 4}},
                             {{0, -1, 0}, {1, 0, 0}, {2, 0, 4}},
                             {{1, 1, 0}, {-1, 1, 0}, {2, 3, 4}}};
    for (const BoxCase& c : cases) {
        SamplingService service;
        xrchandle<AuxPlane> plane = new AuxPlane();
        double x[3] = {c.x[0], c.x[1], c.x[2]}, y[3] = {c.y[0], c.y[1], c.y[2]};
        const double nx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        const double ny = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
        kkExtremePointSearch search(
            &service, nullptr,
            frame({x[0] / nx, x[1] / nx, x[2] / nx}, {y[0] / ny, y[1] / ny, y[2] / ny}),
            xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
        expect_point(search.ForFace(xrchandle<KFace>(face.GetPtr())), c.want);
        // A plane has no interior candidate and straight edges are not measured.
        EXPECT_EQ(service.calls, 0);
    }
}

TEST(ExtremePoint, ACylindersSideFaceAnswersAPointOfItsBoundaryCircles) {
    // The side of the cylinder of radius 2 about z from z = 0 to z = 5, bounded by its two
    // circles and its seam: along -y the circles' lowest points (0, -2, 0) and (0, -2, 5) tie,
    // and along the frame's y (+z) the top one wins.
    xrchandle<BoundedFace> face = new BoundedFace(KSRF_CYLINDER, {{-2, -2, 0}, {2, 2, 5}});
    face->Add(xrchandle<KCurveDef>(new Circle({0, 0, 0}, 2)));
    face->Add(segment({2, 0, 0}, {2, 0, 5}));
    face->Add(xrchandle<KCurveDef>(new Circle({0, 0, 5}, 2)), true);
    face->Add(segment({2, 0, 0}, {2, 0, 5}), true);
    SamplingService service;
    xrchandle<AuxPlane> plane = new AuxPlane();
    kkExtremePointSearch search(&service, nullptr, frame({0, -1, 0}, {0, 0, 1}),
                                xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
    expect_point(search.ForFace(xrchandle<KFace>(face.GetPtr())), {0, -2, 5});
    EXPECT_GT(service.calls, 0);
}

TEST(ExtremePoint, NullArgumentsAreRefused) {
    SamplingService service;
    xrchandle<AuxPlane> plane = new AuxPlane();
    xrchandle<KCsys> f = frame({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(thrown_by([&] {
                  kkExtremePointSearch s(nullptr, nullptr, f, xrchandle<KWPlane>(plane.GetPtr()),
                                         1e-6);
              }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] {
                  kkExtremePointSearch s(&service, nullptr, nullptr,
                                         xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
              }),
              kx_thrown::invalid_arg(3, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkExtremePointSearch s(&service, nullptr, f, nullptr, 1e-6); }),
              kx_thrown::invalid_arg(4, KX_ARG_NULL));
    kkExtremePointSearch search(&service, nullptr, f, xrchandle<KWPlane>(plane.GetPtr()), 1e-6);
    EXPECT_EQ(thrown_by([&] { search.ForCurve(nullptr); }), kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { search.ForFace(nullptr); }), kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { search.ForQuilt(nullptr); }), kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { search.ForEdgeDef(nullptr); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
}

} // namespace
