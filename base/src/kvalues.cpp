// The value classes' factories and accessors, and their conversions to kernel arrays.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/qbtime.h>
#include <qb/report.h>
#include <qb/vec.h>

namespace {

// Value classes keep their default constructor for the base library's factories; this is the
// one class through which the factories reach it. It adds nothing, so the object answers its
// value class's type record.
template <class T>
class made final : public T {
public:
    made() = default;
};

template <class T>
xrchandle<T> make() {
    return xrchandle<T>(new made<T>());
}

template <class P>
void need(const P* argument, int32_t position) {
    if (argument == nullptr)
        ThrowInvalidArg(position, KX_ARG_NULL);
}

template <class T>
T* need(const xrchandle<T>& argument, int32_t position) {
    if (argument.IsNull())
        ThrowInvalidArg(position, KX_ARG_NULL);
    return argument.GetPtr();
}

void need_index(int32_t index, int32_t position) {
    if (index < 0 || index > 3)
        ThrowInvalidArg(position, KX_ARG_OUT_OF_RANGE);
}

void put_matrix_rows(KMatrix3D* m, const double rows[4][4]) {
    double* entries[4][4] = {{&m->m00, &m->m01, &m->m02, &m->m03},
                             {&m->m10, &m->m11, &m->m12, &m->m13},
                             {&m->m20, &m->m21, &m->m22, &m->m23},
                             {&m->m30, &m->m31, &m->m32, &m->m33}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            *entries[r][c] = rows[r][c];
}

// Axis rows with 0 in their fourth column, the origin row with 1.
void rows3_to_rows4(const double rows[4][3], double out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] = rows[r][c];
        out[r][3] = r == 3 ? 1.0 : 0.0;
    }
}

void csys_rows(const KCsys& csys, double rows[4][3]) {
    const double values[4][3] = {{csys.x_axis_x, csys.x_axis_y, csys.x_axis_z},
                                 {csys.y_axis_x, csys.y_axis_y, csys.y_axis_z},
                                 {csys.z_axis_x, csys.z_axis_y, csys.z_axis_z},
                                 {csys.origin_x, csys.origin_y, csys.origin_z}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = values[r][c];
}

void set_csys_rows(KCsys* csys, const double rows[4][3]) {
    csys->x_axis_x = rows[0][0];
    csys->x_axis_y = rows[0][1];
    csys->x_axis_z = rows[0][2];
    csys->y_axis_x = rows[1][0];
    csys->y_axis_y = rows[1][1];
    csys->y_axis_z = rows[1][2];
    csys->z_axis_x = rows[2][0];
    csys->z_axis_y = rows[2][1];
    csys->z_axis_z = rows[2][2];
    csys->origin_x = rows[3][0];
    csys->origin_y = rows[3][1];
    csys->origin_z = rows[3][2];
}

// Axes as the columns of rows 0 to 2, the origin as row 3.
void rows_to_transform(const double rows[4][3], double transform[4][3]) {
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 3; ++i)
            transform[i][axis] = rows[axis][i];
    for (int i = 0; i < 3; ++i)
        transform[3][i] = rows[3][i];
}

} // namespace

// ---- Points, vectors, colours

xrchandle<KPoint3D> KCreatePoint3D(double x, double y, double z) {
    xrchandle<KPoint3D> point = make<KPoint3D>();
    point->x = x;
    point->y = y;
    point->z = z;
    return point;
}

xrchandle<KVector3D> KCreateVector3D(double x, double y, double z) {
    xrchandle<KVector3D> vector = make<KVector3D>();
    vector->x = x;
    vector->y = y;
    vector->z = z;
    return vector;
}

xrchandle<KPointUV> KCreatePointUV(double u, double v) {
    xrchandle<KPointUV> point = make<KPointUV>();
    point->u = u;
    point->v = v;
    return point;
}

xrchandle<KVectorUV> KCreateVectorUV(double u, double v) {
    xrchandle<KVectorUV> vector = make<KVectorUV>();
    vector->u = u;
    vector->v = v;
    return vector;
}

xrchandle<KColorRGB> KCreateColorRGB(double red, double green, double blue) {
    xrchandle<KColorRGB> color = make<KColorRGB>();
    color->red = red;
    color->green = green;
    color->blue = blue;
    return color;
}

xrchandle<KMatrix3D> KCreateMatrix3D(double m00, double m01, double m02, double m03, double m10,
                                     double m11, double m12, double m13, double m20, double m21,
                                     double m22, double m23, double m30, double m31, double m32,
                                     double m33) {
    const double rows[4][4] = {
        {m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}};
    return kkMatrix3D::Create(rows);
}

xrchandle<KPoint3D> kkPoint3D::Create(const double xyz[3]) {
    need(xyz, 1);
    return KCreatePoint3D(xyz[0], xyz[1], xyz[2]);
}

void kkPoint3D::GetPoint(xrchandle<KPoint3D> point, double xyz[3]) {
    KPoint3D* p = need(point, 1);
    need(xyz, 2);
    xyz[0] = p->x;
    xyz[1] = p->y;
    xyz[2] = p->z;
}

xrchandle<KVector3D> kkVector3D::Create(const double xyz[3]) {
    need(xyz, 1);
    return KCreateVector3D(xyz[0], xyz[1], xyz[2]);
}

xrchandle<KPointUV> kkPointUV::Create(const double uv[2]) {
    need(uv, 1);
    return KCreatePointUV(uv[0], uv[1]);
}

// ---- Boxes and rays

xrchandle<KBoxUV> kkBoxUV::Create(const double corners[2][2]) {
    need(corners, 1);
    xrchandle<KBoxUV> box = make<KBoxUV>();
    box->min_u = corners[0][0];
    box->min_v = corners[0][1];
    box->max_u = corners[1][0];
    box->max_v = corners[1][1];
    return box;
}

xrchandle<KBoxUV> KBoxUV::Create(xrchandle<KPointUV> min, xrchandle<KPointUV> max) {
    KPointUV* low = need(min, 1);
    KPointUV* high = need(max, 2);
    const double corners[2][2] = {{low->u, low->v}, {high->u, high->v}};
    return kkBoxUV::Create(corners);
}

xrchandle<KPointUV> KBoxUV::GetMinPoint() {
    return KCreatePointUV(min_u, min_v);
}

xrchandle<KPointUV> KBoxUV::GetMaxPoint() {
    return KCreatePointUV(max_u, max_v);
}

void KBoxUV::SetMinPoint(xrchandle<KPointUV> point) {
    KPointUV* p = need(point, 1);
    min_u = p->u;
    min_v = p->v;
}

void KBoxUV::SetMaxPoint(xrchandle<KPointUV> point) {
    KPointUV* p = need(point, 1);
    max_u = p->u;
    max_v = p->v;
}

xrchandle<KBox3D> kkBox3D::Create(const double corners[2][3]) {
    need(corners, 1);
    xrchandle<KBox3D> box = make<KBox3D>();
    box->min_x = corners[0][0];
    box->min_y = corners[0][1];
    box->min_z = corners[0][2];
    box->max_x = corners[1][0];
    box->max_y = corners[1][1];
    box->max_z = corners[1][2];
    return box;
}

xrchandle<KBox3D> KBox3D::Create(xrchandle<KPoint3D> min, xrchandle<KPoint3D> max) {
    KPoint3D* low = need(min, 1);
    KPoint3D* high = need(max, 2);
    const double corners[2][3] = {{low->x, low->y, low->z}, {high->x, high->y, high->z}};
    return kkBox3D::Create(corners);
}

xrchandle<KPoint3D> KBox3D::GetMinPoint() {
    return KCreatePoint3D(min_x, min_y, min_z);
}

xrchandle<KPoint3D> KBox3D::GetMaxPoint() {
    return KCreatePoint3D(max_x, max_y, max_z);
}

void KBox3D::SetMinPoint(xrchandle<KPoint3D> point) {
    KPoint3D* p = need(point, 1);
    min_x = p->x;
    min_y = p->y;
    min_z = p->z;
}

void KBox3D::SetMaxPoint(xrchandle<KPoint3D> point) {
    KPoint3D* p = need(point, 1);
    max_x = p->x;
    max_y = p->y;
    max_z = p->z;
}

xrchandle<KRay> KRay::Create(xrchandle<KPoint3D> origin, xrchandle<KVector3D> direction) {
    KPoint3D* o = need(origin, 1);
    KVector3D* d = need(direction, 2);
    xrchandle<KRay> ray = make<KRay>();
    ray->origin_x = o->x;
    ray->origin_y = o->y;
    ray->origin_z = o->z;
    ray->direction_x = d->x;
    ray->direction_y = d->y;
    ray->direction_z = d->z;
    return ray;
}

xrchandle<KPoint3D> KRay::GetOrigin() {
    return KCreatePoint3D(origin_x, origin_y, origin_z);
}

xrchandle<KVector3D> KRay::GetDirection() {
    return KCreateVector3D(direction_x, direction_y, direction_z);
}

// ---- Matrices

xrchandle<KMatrix3D> kkMatrix3D::Create(const double rows[4][3]) {
    need(rows, 1);
    double full[4][4];
    rows3_to_rows4(rows, full);
    return Create(full);
}

xrchandle<KMatrix3D> kkMatrix3D::Create(const double rows[4][4]) {
    need(rows, 1);
    xrchandle<KMatrix3D> matrix = make<KMatrix3D>();
    put_matrix_rows(matrix.GetPtr(), rows);
    return matrix;
}

xrchandle<KMatrix3D> kkMatrix3D::Create(xrchandle<KMatrix3D> source) {
    KMatrix3D* from = need(source, 1);
    xrchandle<KMatrix3D> matrix = make<KMatrix3D>();
    *matrix.GetPtr() = *from;
    return matrix;
}

xrchandle<KMatrix3D> KMatrix3D::Create() {
    static const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    return kkMatrix3D::Create(identity);
}

double KMatrix3D::Get(int32_t row, int32_t column) {
    need_index(row, 1);
    need_index(column, 2);
    const double entries[4][4] = {
        {m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}};
    return entries[row][column];
}

void KMatrix3D::Set(int32_t row, int32_t column, double value) {
    need_index(row, 1);
    need_index(column, 2);
    double* entries[4][4] = {{&m00, &m01, &m02, &m03},
                             {&m10, &m11, &m12, &m13},
                             {&m20, &m21, &m22, &m23},
                             {&m30, &m31, &m32, &m33}};
    *entries[row][column] = value;
}

// ---- Coordinate systems

xrchandle<KCsys> kkCsys::Create() {
    static const double world[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    return Create(world);
}

xrchandle<KCsys> kkCsys::Create(const double rows[4][3]) {
    need(rows, 1);
    xrchandle<KCsys> csys = make<KCsys>();
    set_csys_rows(csys.GetPtr(), rows);
    return csys;
}

// The Z axis is X x Y, as given: a caller that needs unit axes normalises.
xrchandle<KCsys> KCsys::Create(xrchandle<KPoint3D> origin, xrchandle<KVector3D> x_axis,
                               xrchandle<KVector3D> y_axis) {
    KPoint3D* o = need(origin, 1);
    KVector3D* x = need(x_axis, 2);
    KVector3D* y = need(y_axis, 3);
    double rows[4][3] = {{x->x, x->y, x->z}, {y->x, y->y, y->z}, {}, {o->x, o->y, o->z}};
    cross(rows[0], rows[1], rows[2]);
    return kkCsys::Create(rows);
}

xrchandle<KPoint3D> KCsys::GetOrigin() {
    return KCreatePoint3D(origin_x, origin_y, origin_z);
}

xrchandle<KVector3D> KCsys::GetXAxis() {
    return KCreateVector3D(x_axis_x, x_axis_y, x_axis_z);
}

xrchandle<KVector3D> KCsys::GetYAxis() {
    return KCreateVector3D(y_axis_x, y_axis_y, y_axis_z);
}

xrchandle<KVector3D> KCsys::GetZAxis() {
    return KCreateVector3D(z_axis_x, z_axis_y, z_axis_z);
}

xrchandle<KMatrix3D> KCsys::GetMatrix3D() {
    double rows[4][3];
    csys_rows(*this, rows);
    return kkMatrix3D::Create(rows);
}

void KCsys::SetOrigin(xrchandle<KPoint3D> origin) {
    KPoint3D* o = need(origin, 1);
    origin_x = o->x;
    origin_y = o->y;
    origin_z = o->z;
}

void KCsys::SetAxes(xrchandle<KVector3D> x_axis, xrchandle<KVector3D> y_axis,
                    xrchandle<KVector3D> z_axis) {
    KVector3D* x = need(x_axis, 1);
    KVector3D* y = need(y_axis, 2);
    KVector3D* z = need(z_axis, 3);
    x_axis_x = x->x;
    x_axis_y = x->y;
    x_axis_z = x->z;
    y_axis_x = y->x;
    y_axis_y = y->y;
    y_axis_z = y->z;
    z_axis_x = z->x;
    z_axis_y = z->y;
    z_axis_z = z->z;
}

// Rows 0 to 2 give the axes and row 3 the origin; column 3 is not part of a coordinate system.
void KCsys::SetMatrix3D(xrchandle<KMatrix3D> matrix) {
    KMatrix3D* m = need(matrix, 1);
    const double rows[4][3] = {{m->m00, m->m01, m->m02},
                               {m->m10, m->m11, m->m12},
                               {m->m20, m->m21, m->m22},
                               {m->m30, m->m31, m->m32}};
    set_csys_rows(this, rows);
}

// X keeps its direction; Y keeps its side of X in the plane of X and Y; Z = X x Y. When Y gives
// no plane (zero, or along X), the plane is taken from Z and X instead: Y = Z x X.
void KCsys::Normalize() {
    double rows[4][3];
    csys_rows(*this, rows);
    double x[3], y[3], z[3], along[3];
    if (normalize_vector(rows[0], x) != 0) {
        dbg_err_crash("KCsys::Normalize", "the X axis has no direction; the system is unchanged");
        return;
    }
    cross(x, rows[1], along);
    if (normalize_vector(along, z) == 0) {
        cross(z, x, y);
    } else {
        cross(rows[2], x, along);
        if (normalize_vector(along, y) != 0) {
            dbg_err_crash("KCsys::Normalize",
                          "the Y and Z axes are both along X; the system is unchanged");
            return;
        }
        cross(x, y, z);
    }
    const double normal[4][3] = {{x[0], x[1], x[2]},
                                 {y[0], y[1], y[2]},
                                 {z[0], z[1], z[2]},
                                 {rows[3][0], rows[3][1], rows[3][2]}};
    set_csys_rows(this, normal);
}

// ---- Evaluation results and singularities

xrchandle<KCurveEvalData> kkCurveEvalData::Create(double t, const double point[3],
                                                  const double first[3], const double second[3]) {
    need(point, 2);
    need(first, 3);
    need(second, 4);
    xrchandle<KCurveEvalData> data = make<KCurveEvalData>();
    KCurveEvalData* d = data.GetPtr();
    d->t = t;
    d->point_x = point[0];
    d->point_y = point[1];
    d->point_z = point[2];
    d->deriv1_x = first[0];
    d->deriv1_y = first[1];
    d->deriv1_z = first[2];
    d->deriv2_x = second[0];
    d->deriv2_y = second[1];
    d->deriv2_z = second[2];
    return data;
}

xrchandle<KPoint3D> KCurveEvalData::GetPoint3D() {
    return KCreatePoint3D(point_x, point_y, point_z);
}

xrchandle<KVector3D> KCurveEvalData::GetDeriv1() {
    return KCreateVector3D(deriv1_x, deriv1_y, deriv1_z);
}

xrchandle<KVector3D> KCurveEvalData::GetDeriv2() {
    return KCreateVector3D(deriv2_x, deriv2_y, deriv2_z);
}

xrchandle<KSurfaceEvalData> kkSurfaceEvalData::Create(const double uv[2], const double point[3],
                                                      const double first[2][3],
                                                      const double second[3][3],
                                                      const double normal[3]) {
    need(uv, 1);
    need(point, 2);
    need(first, 3);
    need(second, 4);
    need(normal, 5);
    xrchandle<KSurfaceEvalData> data = make<KSurfaceEvalData>();
    KSurfaceEvalData* d = data.GetPtr();
    d->u = uv[0];
    d->v = uv[1];
    double* vectors[7][3] = {{&d->point_x, &d->point_y, &d->point_z},
                             {&d->u_deriv_x, &d->u_deriv_y, &d->u_deriv_z},
                             {&d->v_deriv_x, &d->v_deriv_y, &d->v_deriv_z},
                             {&d->uu_deriv_x, &d->uu_deriv_y, &d->uu_deriv_z},
                             {&d->uv_deriv_x, &d->uv_deriv_y, &d->uv_deriv_z},
                             {&d->vv_deriv_x, &d->vv_deriv_y, &d->vv_deriv_z},
                             {&d->normal_x, &d->normal_y, &d->normal_z}};
    const double* sources[7] = {point, first[0], first[1], second[0], second[1], second[2], normal};
    for (int k = 0; k < 7; ++k)
        for (int i = 0; i < 3; ++i)
            *vectors[k][i] = sources[k][i];
    return data;
}

xrchandle<KPoint3D> KSurfaceEvalData::GetPoint3D() {
    return KCreatePoint3D(point_x, point_y, point_z);
}

xrchandle<KVector3D> KSurfaceEvalData::GetUDeriv() {
    return KCreateVector3D(u_deriv_x, u_deriv_y, u_deriv_z);
}

xrchandle<KVector3D> KSurfaceEvalData::GetVDeriv() {
    return KCreateVector3D(v_deriv_x, v_deriv_y, v_deriv_z);
}

xrchandle<KVector3D> KSurfaceEvalData::GetUVDeriv() {
    return KCreateVector3D(uv_deriv_x, uv_deriv_y, uv_deriv_z);
}

xrchandle<KSingularity> kkSingularity::Create(unsigned char flag, double value1, double value2) {
    xrchandle<KSingularity> singularity = make<KSingularity>();
    singularity->flag = flag;
    singularity->value1 = value1;
    singularity->value2 = value2;
    return singularity;
}

// ---- Version

int32_t kkBaseCommonFuncs::GetMajorMinorVersion() {
    return QB_DATECODE_RELEASE;
}

// ---- Byte buffers and placements

xrchandle<KByteBuffer> kkBaseCommonFuncs::CreateByteBuffer(unsigned char* bytes, int32_t size,
                                                           int32_t count) {
    xrchandle<KByteBuffer> buffer = make<KByteBuffer>();
    buffer->bytes = bytes;
    buffer->Set(size, count);
    return buffer;
}

// The room and the count in use together, so that the two always agree: a count is kept within
// 0 and the room, and a buffer without bytes has no room.
void KByteBuffer::Set(int32_t new_size, int32_t new_count) {
    if (new_size < 0 || bytes == nullptr)
        new_size = 0;
    if (new_count < 0)
        new_count = 0;
    size = new_size;
    count = new_count < new_size ? new_count : new_size;
}

void kkBaseCommonFuncs::GetTalvexModelTransform(xrchandle<KMatrix3D> matrix,
                                                double transform[4][3]) {
    KMatrix3D* m = need(matrix, 1);
    need(transform, 2);
    const double rows[4][3] = {{m->m00, m->m01, m->m02},
                               {m->m10, m->m11, m->m12},
                               {m->m20, m->m21, m->m22},
                               {m->m30, m->m31, m->m32}};
    rows_to_transform(rows, transform);
}

void kkBaseCommonFuncs::GetTalvexModelTransform(xrchandle<KCsys> csys, double transform[4][3]) {
    KCsys* c = need(csys, 1);
    need(transform, 2);
    double rows[4][3];
    csys_rows(*c, rows);
    rows_to_transform(rows, transform);
}
