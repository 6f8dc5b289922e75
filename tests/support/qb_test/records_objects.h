// Small implementation objects for the type-record tests. Each template implements every pure
// operation of one interface level with an inert answer (an empty handle, zero, false), so a
// test object states only the getters its attributes read. The levels stack in the order of
// the class tree: CurveDefOps<KArc> answers everything of KArc but KArc's own operations.
#pragma once
#include <quarnel.h>

#include <cstdint>

namespace qb_test {

template <class T>
class CommonOps : public T {
public:
    void* _CastToImpl() override { return this; }
};

template <class T>
class CurveEvaluatorOps : public T {
public:
    xrchandle<KBox3D> GetBox3D() override { return {}; }
    xrchandle<KPoint3D> EvalPoint(double) override { return {}; }
    xrchandle<KVector3D> EvalTangent(double, KCurveEvalLimit) override { return {}; }
    xrchandle<KCurveEvalData> Eval(double, KCurveEvalLimit) override { return {}; }
    xrchandle<KVector3D> EvalCurvature(double, KCurveEvalLimit) override { return {}; }
    double EvalLength(double, double) override { return 0; }
    double ProjectPoint(xrchandle<KPoint3D>, double) override { return 0; }
    bool ContainsPoint(xrchandle<KPoint3D>) override { return false; }
    double PullBackLength(double, bool) override { return 0; }
    xrchandle<KLine> ConvertToLine(double, double) override { return {}; }
    xrchandle<KArc> ConvertToArc(double, double) override { return {}; }
    xrchandle<KSpline> ConvertToSpline(double, double) override { return {}; }
    xrchandle<KBspline> ConvertToBspline(double, double) override { return {}; }
    xrchandle<KEllipse> ConvertToEllipse(double, double) override { return {}; }
    bool IsPlanar() override { return false; }
    xrchandle<KPlane> ConvertToPlane(double, double) override { return {}; }
    xrchandle<KCurveDef> Shrink(xrchandle<KCsys>, xrchandle<KVector3D>) override { return {}; }
    xrchandle<KCurveDef> Project(xrchandle<KCsys>) override { return {}; }
};

// The two getters that are attributes of every curve definition answer what the test sets.
template <class T>
class CurveDefOps : public CurveEvaluatorOps<CommonOps<T>> {
public:
    KTraversal traversal = KTRAVERSAL_FORWARD;
    int32_t index = 0;

    bool IsPeriodic() override { return false; }
    xrchandle<KCurveDef> Offset(double, xrchandle<KCsys>) override { return {}; }
    bool IsSameCurve(xrchandle<KCurveDef>) override { return false; }
    xrchandle<KCurveIntersectionPointList> IntersectWithCurve(xrchandle<KCurveDef>, double,
                                                              double) override {
        return {};
    }
    xrchandle<KCurveDef> Copy() override { return {}; }
    KTraversal GetTraversal() override { return traversal; }
    int32_t GetIndex() override { return index; }
    KCurveType GetCurveType() override { return KCRV_OTHER; }
};

template <class T>
class EdgeDefOps : public CurveEvaluatorOps<CommonOps<T>> {
public:
    xrchandle<KSurface> GetSurface(int32_t) override { return {}; }
    xrchandle<KPointUVList> GetPoints(int32_t) override { return {}; }
    xrchandle<KPointUV> EvalUV(int32_t, double) override { return {}; }
    bool IsTangent() override { return false; }
    xrchandle<KCurveDef> ConvertToCurve() override { return {}; }
    xrchandle<KEdgeDef> Copy() override { return {}; }
    xrchandle<KSurfaceCurve> ConvertToSurfaceCurve(int32_t) override { return {}; }
};

template <class T>
class SurfaceEvaluatorOps : public T {
public:
    xrchandle<KBox3D> GetBox3D() override { return {}; }
    xrchandle<KSurfaceEvalData> Eval(xrchandle<KPointUV>) override { return {}; }
    xrchandle<KPointUV> ProjectPoint(xrchandle<KPoint3D>, xrchandle<KPointUV>) override {
        return {};
    }
    xrchandle<KSurface> Simplify() override { return {}; }
    xrchandle<KSplsrf> ConvertToSplsrf() override { return {}; }
    xrchandle<KBsplsrf> ConvertToBsplsrf() override { return {}; }
    bool IsUPeriodic() override { return false; }
    bool IsVPeriodic() override { return false; }
    xrchandle<KSingularityList> GetSingularities() override { return {}; }
    bool ContainsPoint(xrchandle<KPoint3D>) override { return false; }
    bool IsSameSurface(xrchandle<KSurfaceEvaluator>) override { return false; }
    xrchandle<KSurface> Offset(double) override { return {}; }
    bool ContainsCurve(xrchandle<KCurveEvaluator>) override { return false; }
};

template <class T>
class SurfaceOps : public SurfaceEvaluatorOps<CommonOps<T>> {
public:
    xrchandle<KSurface> Copy() override { return {}; }
    xrchandle<KBoxUV> GetBoxUV() override { return {}; }
    KSurfaceType GetSurfaceType() override { return KSRF_OTHER; }
    xrchandle<KSurfaceIntersectionPointList> IntersectWithCurve(xrchandle<KCurveDef>, double,
                                                                xrchandle<KPointUV>) override {
        return {};
    }
    xrchandle<KSurfaceIntersectionPointList> IntersectWithRay(xrchandle<KRay>) override {
        return {};
    }
};

// The writable curve mix-in's edits do nothing here.
template <class T>
class WCurveOps : public CurveDefOps<T> {
public:
    void SetTraversal(KTraversal) override {}
    void Trim(double, double) override {}
    void Reverse() override {}
    void Transform(xrchandle<KMatrix3D>) override {}
};

// The item identities that are attributes of every item answer what the test sets.
template <class T>
class ItemOps : public CommonOps<T> {
public:
    int32_t id = 0;
    int32_t user_id = 0;

    KObjState GetObjState() override { return KOBJ_ACTIVE; }
    xrchandle<xintsequence> FindAlternateIds(xrchandle<KBodyList>) override { return {}; }
    void DeleteUserData() override {}
    xrchandle<KAttributeList> GetAttributeList(int32_t) override { return {}; }
    bool VisitAttributes(xrchandle<KCAttributeAction>, int32_t) override { return false; }
    int32_t GetId() override { return id; }
    int32_t GetUserId() override { return user_id; }
    void SetUserId(int32_t value) override { user_id = value; }
    KItemType GetItemType() override { return KITEM_FACE; }
    xrchandle<KCUserData> GetUserData() override { return {}; }
    void SetUserData(xrchandle<KCUserData>) override {}
    xrchandle<KHistory> GetHistory() override { return {}; }
};

} // namespace qb_test
