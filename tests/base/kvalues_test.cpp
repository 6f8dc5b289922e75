// Value classes: factories, copies, accessors, coordinate-system normalisation and placements.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The (index, reason) of the KXInvalidArg that `call` raises; (-1, -1) when it raises none.
std::pair<int32_t, int32_t> invalid_arg_of(const std::function<void()>& call) {
    try {
        call();
    } catch (xthrowable* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        if (KXInvalidArg* arg = KXInvalidArg::softcast(held.GetPtr()))
            return {arg->GetArgIndex(), arg->GetReasonCode()};
        ADD_FAILURE() << "raised " << held->getCipTypeName();
    }
    return {-1, -1};
}

void expect_vector(const xrchandle<KVector3D>& v, double x, double y, double z, double tol = 0) {
    ASSERT_FALSE(v.IsNull());
    EXPECT_NEAR(v->x, x, tol);
    EXPECT_NEAR(v->y, y, tol);
    EXPECT_NEAR(v->z, z, tol);
}

// ---- Copies

TEST(KValueCopy, MatrixCopyAndAssignmentTakeAllSixteenEntries) {
    xrchandle<KMatrix3D> a = KCreateMatrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    KMatrix3D copy(*a.GetPtr());
    xrchandle<KMatrix3D> b = KMatrix3D::Create();
    xrchandle<KMatrix3D> keep(b);
    *b.GetPtr() = *a.GetPtr();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(copy.Get(r, c), 4 * r + c + 1) << r << "," << c;
            EXPECT_EQ(b->Get(r, c), 4 * r + c + 1) << r << "," << c;
        }
    }
    // The copy is a new object; assignment keeps the target's own count.
    EXPECT_EQ(copy.refCount(), 0);
    EXPECT_EQ(b->refCount(), 2);
    EXPECT_NE(KMatrix3D::isObjSameAs(&copy), 0);
}

TEST(KValueCopy, EveryValueClassCopiesItsWholeData) {
    const double uv[2] = {0.5, 1.5};
    const double point[3] = {1, 2, 3};
    const double first[2][3] = {{4, 5, 6}, {7, 8, 9}};
    const double second[3][3] = {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
    const double normal[3] = {19, 20, 21};
    xrchandle<KSurfaceEvalData> s = kkSurfaceEvalData::Create(uv, point, first, second, normal);
    KSurfaceEvalData sc(*s.GetPtr());
    using S = KSurfaceEvalData;
    double S::*const fields[23] = {&S::u,          &S::v,          &S::point_x,    &S::point_y,
                                   &S::point_z,    &S::u_deriv_x,  &S::u_deriv_y,  &S::u_deriv_z,
                                   &S::v_deriv_x,  &S::v_deriv_y,  &S::v_deriv_z,  &S::uu_deriv_x,
                                   &S::uu_deriv_y, &S::uu_deriv_z, &S::uv_deriv_x, &S::uv_deriv_y,
                                   &S::uv_deriv_z, &S::vv_deriv_x, &S::vv_deriv_y, &S::vv_deriv_z,
                                   &S::normal_x,   &S::normal_y,   &S::normal_z};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(sc.*fields[i], i < 2 ? uv[i] : i - 1.0) << i;

    const double rows[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    xrchandle<KCsys> c = kkCsys::Create(rows);
    xrchandle<KCsys> d = kkCsys::Create();
    *d.GetPtr() = *c.GetPtr();
    expect_vector(d->GetXAxis(), 1, 2, 3);
    expect_vector(d->GetYAxis(), 4, 5, 6);
    expect_vector(d->GetZAxis(), 7, 8, 9);
    xrchandle<KPoint3D> o = d->GetOrigin();
    EXPECT_EQ(o->x, 10);
    EXPECT_EQ(o->z, 12);

    const double corners[2][2] = {{-1, -2}, {3, 4}};
    xrchandle<KBoxUV> box = kkBoxUV::Create(corners);
    xrchandle<KBoxUV> other = kkBoxUV::Create(corners);
    other->min_u = 100;
    *other.GetPtr() = *box.GetPtr();
    EXPECT_EQ(other->min_u, -1);
    EXPECT_EQ(other->min_v, -2);
    EXPECT_EQ(other->max_u, 3);
    EXPECT_EQ(other->max_v, 4);

    // The flag byte is kept exactly, the reserved null and unset bytes included.
    for (unsigned char flag : {0x00, 0x01, 0x80, 0x81, 0xff}) {
        xrchandle<KSingularity> sing = kkSingularity::Create(flag, 0.25, -0.75);
        KSingularity copy(*sing.GetPtr());
        EXPECT_EQ(copy.flag, flag);
        EXPECT_EQ(copy.value1, 0.25);
        EXPECT_EQ(copy.value2, -0.75);
    }
}

TEST(KValueCopy, ByteBufferCopiesShareTheCallersBytes) {
    unsigned char bytes[4] = {1, 2, 3, 4};
    xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes, 4, 3);
    KByteBuffer copy(*buffer.GetPtr());
    EXPECT_EQ(copy.GetBuffer(), bytes);
    EXPECT_EQ(copy.GetCount(), 3);
    copy.GetBuffer()[0] = 42;
    EXPECT_EQ(buffer->GetBuffer()[0], 42);
    copy.SetCount(1);
    EXPECT_EQ(buffer->GetCount(), 3) << "the count is the copy's own";
    // The buffer frees nothing: the bytes are still the caller's after the last release.
    buffer = nullptr;
    EXPECT_EQ(bytes[0], 42);
}

TEST(KValueCopy, ByteBufferKeepsItsCountWithinItsRoom) {
    unsigned char bytes[8] = {};
    struct Case {
        int32_t size, count, want_size, want_count;
    };
    for (const Case& c :
         {Case{8, 3, 8, 3}, Case{8, 9, 8, 8}, Case{8, -1, 8, 0}, Case{-2, 1, 0, 0}}) {
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes, c.size, c.count);
        EXPECT_EQ(buffer->size, c.want_size);
        EXPECT_EQ(buffer->GetCount(), c.want_count);
    }
    xrchandle<KByteBuffer> empty = kkBaseCommonFuncs::CreateByteBuffer(nullptr, 8, 4);
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->GetCount(), 0);
}

// ---- Factories and accessors

TEST(KValueFactory, FactoriesFillTheirClassAndReportItsRecord) {
    xrchandle<KPoint3D> p = KCreatePoint3D(1, 2, 3);
    double xyz[3];
    kkPoint3D::GetPoint(p, xyz);
    EXPECT_EQ(xyz[0], 1);
    EXPECT_EQ(xyz[2], 3);
    EXPECT_STREQ(p->getCipTypeName(), "KBase::Point3D");
    EXPECT_EQ(p->refCount(), 1);

    xrchandle<KColorRGB> color = KCreateColorRGB(0.1, 0.2, 0.3);
    EXPECT_EQ(color->green, 0.2);
    xrchandle<KVectorUV> vuv = KCreateVectorUV(5, 6);
    EXPECT_EQ(vuv->v, 6);
    const double uv[2] = {7, 8};
    EXPECT_EQ(kkPointUV::Create(uv)->u, 7);

    xrchandle<KRay> ray = KRay::Create(p, KCreateVector3D(0, 0, -1));
    EXPECT_EQ(ray->GetOrigin()->y, 2);
    expect_vector(ray->GetDirection(), 0, 0, -1);
    EXPECT_NE(KRay::isObjSameAs(ray.GetPtr()), 0);

    xrchandle<KBox3D> box = KBox3D::Create(KCreatePoint3D(-1, -2, -3), p);
    EXPECT_EQ(box->GetMinPoint()->z, -3);
    box->SetMaxPoint(KCreatePoint3D(9, 9, 9));
    EXPECT_EQ(box->max_y, 9);
    const double corners[2][3] = {{0, 0, 0}, {1, 2, 3}};
    EXPECT_EQ(kkBox3D::Create(corners)->GetMaxPoint()->y, 2);

    xrchandle<KBoxUV> boxuv = KBoxUV::Create(KCreatePointUV(0, 1), KCreatePointUV(2, 3));
    boxuv->SetMinPoint(KCreatePointUV(-5, -6));
    EXPECT_EQ(boxuv->GetMinPoint()->v, -6);
    EXPECT_EQ(boxuv->GetMaxPoint()->u, 2);

    const double pt[3] = {1, 2, 3}, d1[3] = {4, 5, 6}, d2[3] = {7, 8, 9};
    xrchandle<KCurveEvalData> curve = kkCurveEvalData::Create(0.5, pt, d1, d2);
    EXPECT_EQ(curve->t, 0.5);
    expect_vector(curve->GetDeriv1(), 4, 5, 6);
    expect_vector(curve->GetDeriv2(), 7, 8, 9);
    EXPECT_EQ(curve->GetPoint3D()->x, 1);
}

TEST(KValueFactory, MatrixRowsOfThreeGetTheHomogeneousColumn) {
    const double rows[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    xrchandle<KMatrix3D> m = kkMatrix3D::Create(rows);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m->Get(r, c), rows[r][c]);
        EXPECT_EQ(m->Get(r, 3), r == 3 ? 1.0 : 0.0);
    }
    xrchandle<KMatrix3D> copy = kkMatrix3D::Create(m);
    m->Set(2, 1, -1);
    EXPECT_EQ(copy->Get(2, 1), 8) << "a copy is independent of its source";
    EXPECT_EQ(m->Get(2, 1), -1);
    xrchandle<KMatrix3D> identity = KMatrix3D::Create();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(identity->Get(r, c), r == c ? 1.0 : 0.0);
}

TEST(KValueFactory, BadArgumentsRaiseInvalidArgWithPositionAndReason) {
    xrchandle<KMatrix3D> m = KMatrix3D::Create();
    xrchandle<KCsys> csys = kkCsys::Create();
    xrchandle<KPoint3D> p = KCreatePoint3D(0, 0, 0);
    double t[4][3];
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t index, reason;
    };
    const std::vector<Case> cases = {
        {"Get row -1", [&] { m->Get(-1, 0); }, 1, KX_ARG_OUT_OF_RANGE},
        {"Get column 4", [&] { m->Get(0, 4); }, 2, KX_ARG_OUT_OF_RANGE},
        {"Set row 4", [&] { m->Set(4, 0, 1.0); }, 1, KX_ARG_OUT_OF_RANGE},
        {"KRay null direction", [&] { KRay::Create(p, xrchandle<KVector3D>()); }, 2, KX_ARG_NULL},
        {"KCsys null y", [&] { KCsys::Create(p, KCreateVector3D(1, 0, 0), nullptr); }, 3,
         KX_ARG_NULL},
        {"SetAxes null z",
         [&] { csys->SetAxes(KCreateVector3D(1, 0, 0), KCreateVector3D(0, 1, 0), nullptr); }, 3,
         KX_ARG_NULL},
        {"SetMatrix3D null", [&] { csys->SetMatrix3D(nullptr); }, 1, KX_ARG_NULL},
        {"matrix copy of null", [&] { kkMatrix3D::Create(xrchandle<KMatrix3D>()); }, 1,
         KX_ARG_NULL},
        {"transform of null csys",
         [&] { kkBaseCommonFuncs::GetTalvexModelTransform(xrchandle<KCsys>(), t); }, 1,
         KX_ARG_NULL},
        {"GetPoint null", [&] { kkPoint3D::GetPoint(nullptr, t[0]); }, 1, KX_ARG_NULL},
    };
    for (const Case& c : cases) {
        auto [index, reason] = invalid_arg_of(c.call);
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    EXPECT_EQ(m->Get(0, 0), 1.0) << "a refused Set changes nothing";
}

// ---- Coordinate systems and placements

TEST(KCsysValue, CreateTakesZAsXCrossYAndMatrixRowsAreAxesThenOrigin) {
    xrchandle<KCsys> c =
        KCsys::Create(KCreatePoint3D(1, 2, 3), KCreateVector3D(2, 0, 0), KCreateVector3D(0, 3, 0));
    expect_vector(c->GetZAxis(), 0, 0, 6);
    xrchandle<KMatrix3D> m = c->GetMatrix3D();
    EXPECT_EQ(m->Get(0, 0), 2);
    EXPECT_EQ(m->Get(1, 1), 3);
    EXPECT_EQ(m->Get(2, 2), 6);
    EXPECT_EQ(m->Get(3, 0), 1);
    EXPECT_EQ(m->Get(3, 2), 3);
    EXPECT_EQ(m->Get(3, 3), 1);
    EXPECT_EQ(m->Get(0, 3), 0);

    xrchandle<KCsys> back = kkCsys::Create();
    back->SetMatrix3D(m);
    expect_vector(back->GetXAxis(), 2, 0, 0);
    expect_vector(back->GetZAxis(), 0, 0, 6);
    EXPECT_EQ(back->GetOrigin()->y, 2);
}

TEST(KCsysValue, NormalizeGivesRightHandedUnitAxesKeepingX) {
    const double r = 1 / std::sqrt(2.0);
    struct Case {
        const char* name;
        double x[3], y[3], z[3];
        double want_x[3], want_y[3], want_z[3];
    };
    const Case cases[] = {
        {"scaled and skewed", {2, 0, 0}, {1, 3, 0}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"oblique X", {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}},
        {"left-handed Z flips", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"Y along X: plane from Z",
         {1, 0, 0},
         {2, 0, 0},
         {0, 0, 3},
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"Y zero: plane from Z", {0, 0, 4}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xrchandle<KCsys> csys = kkCsys::Create();
        csys->SetAxes(KCreateVector3D(c.x[0], c.x[1], c.x[2]),
                      KCreateVector3D(c.y[0], c.y[1], c.y[2]),
                      KCreateVector3D(c.z[0], c.z[1], c.z[2]));
        csys->SetOrigin(KCreatePoint3D(7, 8, 9));
        csys->Normalize();
        expect_vector(csys->GetXAxis(), c.want_x[0], c.want_x[1], c.want_x[2], 1e-15);
        expect_vector(csys->GetYAxis(), c.want_y[0], c.want_y[1], c.want_y[2], 1e-15);
        expect_vector(csys->GetZAxis(), c.want_z[0], c.want_z[1], c.want_z[2], 1e-15);
        EXPECT_EQ(csys->GetOrigin()->x, 7);
    }
}

TEST(KCsysValue, NormalizeOfADegenerateSystemReportsAndChangesNothing) {
    xrchandle<KCsys> csys = kkCsys::Create();
    csys->SetAxes(KCreateVector3D(0, 0, 0), KCreateVector3D(0, 1, 0), KCreateVector3D(0, 0, 1));
    testing::internal::CaptureStderr();
    csys->Normalize();
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("KCsys::Normalize"), std::string::npos) << report;
    expect_vector(csys->GetXAxis(), 0, 0, 0);
    expect_vector(csys->GetYAxis(), 0, 1, 0);
}

TEST(KCsysValue, TalvexTransformHasTheAxesAsColumnsAndMapsLocalToWorld) {
    // A quarter turn about Z, placed at (5, 6, 7): X goes to +Y, Y to -X.
    const double rows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
    double from_matrix[4][3], from_csys[4][3];
    kkBaseCommonFuncs::GetTalvexModelTransform(kkMatrix3D::Create(rows), from_matrix);
    kkBaseCommonFuncs::GetTalvexModelTransform(kkCsys::Create(rows), from_csys);
    const double expected[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(from_matrix[i][j], expected[i][j]) << i << "," << j;
            EXPECT_EQ(from_csys[i][j], expected[i][j]) << i << "," << j;
        }
    }
    // The local point (1, 2, 0) is origin + 1 X + 2 Y = (5 - 2, 6 + 1, 7).
    const double local[3] = {1, 2, 0};
    double world[3];
    for (int i = 0; i < 3; ++i) {
        world[i] = from_matrix[3][i];
        for (int j = 0; j < 3; ++j)
            world[i] += from_matrix[i][j] * local[j];
    }
    EXPECT_EQ(world[0], 3);
    EXPECT_EQ(world[1], 7);
    EXPECT_EQ(world[2], 7);
}

} // namespace
