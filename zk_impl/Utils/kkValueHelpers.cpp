// Small operations the implementation classes share (kkValueHelpers.h).
#include <zk/kkValueHelpers.h>

#include <qb/kfactories.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The edition text of the last call.
char g_edition_text[8] = "5.0";

} // namespace

double kkVectorLength(const xrchandle<KVector3D>& vector) {
    const KVector3D& v = *vector.GetPtr();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

xrchandle<KVector3D> kkVectorNormalized(const xrchandle<KVector3D>& vector) {
    const double length = kkVectorLength(vector);
    if (length == 0.0)
        return kkVectorFromPoint(vector);
    return kkVectorDivided(vector, length);
}

xrchandle<KVector3D> kkVectorDivided(const xrchandle<KVector3D>& vector, double divisor) {
    const KVector3D& v = *vector.GetPtr();
    return KCreateVector3D(v.x / divisor, v.y / divisor, v.z / divisor);
}

double kkVectorDot(const xrchandle<KVector3D>& a, const xrchandle<KVector3D>& b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void kkVectorAssign(const xrchandle<KVector3D>& target, const xrchandle<KVector3D>& source) {
    target->x = source->x;
    target->y = source->y;
    target->z = source->z;
}

xrchandle<KVector3D> kkVectorFromPoint(const xrchandle<KPoint3D>& point) {
    return KCreateVector3D(point->x, point->y, point->z);
}

xrchandle<KVector3D> kkVectorFromPoint(const xrchandle<KVector3D>& vector) {
    return KCreateVector3D(vector->x, vector->y, vector->z);
}

xrchandle<KPoint3D> kkPointFromXYZ(double x, double y, double z) {
    return KCreatePoint3D(x, y, z);
}

xrchandle<KPoint3D> kkPointPlusVector(const xrchandle<KPoint3D>& point,
                                      const xrchandle<KVector3D>& vector) {
    return KCreatePoint3D(point->x + vector->x, point->y + vector->y, point->z + vector->z);
}

xrchandle<KBox3D> kkBoxEmpty() {
    const double corners[2][3] = {{0, 0, 0}, {0, 0, 0}};
    return kkBox3D::Create(corners);
}

xrchandle<KBox3D> kkBoxCopy(const xrchandle<KBox3D>& box) {
    const double corners[2][3] = {{box->min_x, box->min_y, box->min_z},
                                  {box->max_x, box->max_y, box->max_z}};
    return kkBox3D::Create(corners);
}

void kkBoxUnite(const xrchandle<KBox3D>& box, const xrchandle<KBox3D>& other) {
    box->min_x = std::min(box->min_x, other->min_x);
    box->min_y = std::min(box->min_y, other->min_y);
    box->min_z = std::min(box->min_z, other->min_z);
    box->max_x = std::max(box->max_x, other->max_x);
    box->max_y = std::max(box->max_y, other->max_y);
    box->max_z = std::max(box->max_z, other->max_z);
}

bool kkTextIsNotNull(const xstring& text) {
    return !text.isNull();
}

bool kkTextEquals(const xstring& a, const xstring& b) {
    return a == b;
}

bool kkTextDiffers(const xstring& a, const xstring& b) {
    return !kkTextEquals(a, b);
}

int kkCompareIntRefs(const int32_t* a, const int32_t* b) {
    if (a == nullptr || b == nullptr)
        return -1;
    if (*b < *a)
        return 1;
    if (*b > *a)
        return -1;
    return 0;
}

const char* kkGetEditionString(int32_t edition) {
    const int32_t major = edition >= 1 && edition <= 4 ? edition : 5;
    std::snprintf(g_edition_text, sizeof g_edition_text, "%d.0", static_cast<int>(major));
    return g_edition_text;
}
