// Small operations the implementation classes share: vector and point arithmetic on the base
// library's value objects, boxes, text tests, an integer comparison for ordered containers and
// the edition text of the product version.
//
// Coordinates are read and written by index 0 to 2 (x, y, z). Every function that makes a value
// answers a new object in a handle.
#pragma once
#include <stdint.h>

#include <qb/KBox3D.h>
#include <qb/KPoint3D.h>
#include <qb/KVector3D.h>
#include <qb/xany.h>

// The square root of the sum of the squares of the coordinates.
double kkVectorLength(const xrchandle<KVector3D>& vector);
// The vector divided by its length. A zero vector has no direction: it comes back as it is.
xrchandle<KVector3D> kkVectorNormalized(const xrchandle<KVector3D>& vector);
// Each coordinate divided by `divisor`.
xrchandle<KVector3D> kkVectorDivided(const xrchandle<KVector3D>& vector, double divisor);
double kkVectorDot(const xrchandle<KVector3D>& a, const xrchandle<KVector3D>& b);
// The target takes the source's coordinates.
void kkVectorAssign(const xrchandle<KVector3D>& target, const xrchandle<KVector3D>& source);
// A new vector with the coordinates of a point or of another vector.
xrchandle<KVector3D> kkVectorFromPoint(const xrchandle<KPoint3D>& point);
xrchandle<KVector3D> kkVectorFromPoint(const xrchandle<KVector3D>& vector);
xrchandle<KPoint3D> kkPointFromXYZ(double x, double y, double z);
// The point moved by the vector.
xrchandle<KPoint3D> kkPointPlusVector(const xrchandle<KPoint3D>& point,
                                      const xrchandle<KVector3D>& vector);

// A box whose six bounds are 0.
xrchandle<KBox3D> kkBoxEmpty();
// A box with the other box's minimum and maximum points.
xrchandle<KBox3D> kkBoxCopy(const xrchandle<KBox3D>& box);
// Grows `box` in place to hold `other`: each minimum the smaller, each maximum the larger.
void kkBoxUnite(const xrchandle<KBox3D>& box, const xrchandle<KBox3D>& other);

// True when the text is not the null text.
bool kkTextIsNotNull(const xstring& text);
// Equal texts: both null, or both set with the same characters.
bool kkTextEquals(const xstring& a, const xstring& b);
bool kkTextDiffers(const xstring& a, const xstring& b);

// For ordered containers: -1 when either pointer is null; otherwise 1 when *b < *a, -1 when
// *b > *a, 0 when equal.
int kkCompareIntRefs(const int32_t* a, const int32_t* b);

// "1.0" to "4.0" for the editions 1 to 4, "5.0" for every other value. The text lives in one
// process-wide buffer that the next call overwrites.
const char* kkGetEditionString(int32_t edition);
