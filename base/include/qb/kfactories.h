// Factories of the value classes from kernel arrays, the conversions back, and the base
// library's common functions (byte buffers, placements, file streams, stream copy).
//
// Every factory answers a new object in a handle (the handle holds its only reference). A null
// array or handle argument is refused with KXInvalidArg (its position, reason KX_ARG_NULL).
//
// Coordinate systems and matrices: rows 0 to 2 are the X, Y and Z axes and row 3 the origin, in
// the rows of three reals that kkCsys and kkMatrix3D take and in KMatrix3D::Get(row, column). A
// 4 x 4 matrix made from such rows has 0 in column 3 of the axis rows and 1 at (3, 3).
#pragma once
#include <stdint.h>

#include <qb/KBox3D.h>
#include <qb/KBoxUV.h>
#include <qb/KByteBuffer.h>
#include <qb/KCStream.h>
#include <qb/KCStreamFactory.h>
#include <qb/KColorRGB.h>
#include <qb/KCsys.h>
#include <qb/KCurveEvalData.h>
#include <qb/KMatrix3D.h>
#include <qb/KPoint3D.h>
#include <qb/KPointUV.h>
#include <qb/KRay.h>
#include <qb/KSingularity.h>
#include <qb/KSurfaceEvalData.h>
#include <qb/KVector3D.h>
#include <qb/KVectorUV.h>
#include <qb/export.h>
#include <qb/xobject.h>

QB_API xrchandle<KPoint3D> KCreatePoint3D(double x, double y, double z);
QB_API xrchandle<KVector3D> KCreateVector3D(double x, double y, double z);
QB_API xrchandle<KPointUV> KCreatePointUV(double u, double v);
QB_API xrchandle<KVectorUV> KCreateVectorUV(double u, double v);
QB_API xrchandle<KColorRGB> KCreateColorRGB(double red, double green, double blue);
// The sixteen entries row by row: m00, m01, m02, m03, m10 ... m33.
QB_API xrchandle<KMatrix3D> KCreateMatrix3D(double m00, double m01, double m02, double m03,
                                            double m10, double m11, double m12, double m13,
                                            double m20, double m21, double m22, double m23,
                                            double m30, double m31, double m32, double m33);

class QB_API kkPoint3D {
public:
    static xrchandle<KPoint3D> Create(const double xyz[3]);
    // Copies the point's coordinates into `xyz`.
    static void GetPoint(xrchandle<KPoint3D> point, double xyz[3]);
};

class QB_API kkVector3D {
public:
    static xrchandle<KVector3D> Create(const double xyz[3]);
};

class QB_API kkPointUV {
public:
    static xrchandle<KPointUV> Create(const double uv[2]);
};

class QB_API kkBoxUV {
public:
    // corners[0] the minimum (u, v), corners[1] the maximum.
    static xrchandle<KBoxUV> Create(const double corners[2][2]);
};

class QB_API kkBox3D {
public:
    // corners[0] the minimum (x, y, z), corners[1] the maximum.
    static xrchandle<KBox3D> Create(const double corners[2][3]);
};

class QB_API kkMatrix3D {
public:
    // Axes and origin as rows of three reals (see above).
    static xrchandle<KMatrix3D> Create(const double rows[4][3]);
    // The sixteen entries, rows[row][column].
    static xrchandle<KMatrix3D> Create(const double rows[4][4]);
    // A copy of `source`.
    static xrchandle<KMatrix3D> Create(xrchandle<KMatrix3D> source);
};

class QB_API kkCsys {
public:
    // The world system: unit axes at the origin.
    static xrchandle<KCsys> Create();
    // X, Y and Z axes, then the origin, taken as given.
    static xrchandle<KCsys> Create(const double rows[4][3]);
};

class QB_API kkCurveEvalData {
public:
    static xrchandle<KCurveEvalData> Create(double t, const double point[3], const double first[3],
                                            const double second[3]);
};

class QB_API kkSurfaceEvalData {
public:
    // first: the derivatives along u and along v; second: along uu, uv and vv.
    static xrchandle<KSurfaceEvalData> Create(const double uv[2], const double point[3],
                                              const double first[2][3], const double second[3][3],
                                              const double normal[3]);
};

class QB_API kkSingularity {
public:
    static xrchandle<KSingularity> Create(unsigned char flag, double value1, double value2);
};

// The size of the buffer through which CopyStream copies.
constexpr int32_t kkStreamCopySize = 8192;

// The base library's common functions of the class interface.
class QB_API kkBaseCommonFuncs {
public:
    kkBaseCommonFuncs& operator=(const kkBaseCommonFuncs&) { return *this; }

    // The library's version as major * 100 + minor (500 for 5.0), the form saved files carry
    // with the product id.
    static int32_t GetMajorMinorVersion();

    // A buffer over `bytes`, which stay the caller's: the buffer and its copies never free them.
    // `size` is the room of the block, `count` the bytes in use.
    static xrchandle<KByteBuffer> CreateByteBuffer(unsigned char* bytes, int32_t size,
                                                   int32_t count);

    // The 4 x 3 kernel placement of a matrix or coordinate system: for rows 0 to 2, m[i][j] is
    // component i of axis j (the axes are the columns); row 3 is the origin.
    static void GetTalvexModelTransform(xrchandle<KMatrix3D> matrix, double transform[4][3]);
    static void GetTalvexModelTransform(xrchandle<KCsys> csys, double transform[4][3]);

    // A file stream that writes `path`, created or emptied first; null when it cannot be opened.
    // Every flag gives that stream; the flag is accepted as the session passes it.
    static xrchandle<KCStream> CreateFileStreamEx(const char* path, int32_t flag);
    // A file stream that reads `path` from its start; null when it cannot be opened.
    static xrchandle<KCStream> OpenFileStreamEx(const char* path);
    // A stream factory for the files of the folder `directory` (relative to the current
    // folder when not absolute; "\" is accepted as separator). A null text, or one that names
    // no existing folder, is invalid argument 1, code KX_ARG_OUT_OF_RANGE.
    //   OpenStream(name, kind, version) reads "<name>.<extension of the kind>" in the folder
    //     (the name as given when it already ends so, or when the kind has no extension: part
    //     "prt", assembly "asm", accelerators none); version -1 opens the newest version on
    //     disk when the plain name is missing, a positive version that version. Null when the
    //     file cannot be opened. A kind outside 0 to 3 is invalid argument 2, any other
    //     version invalid argument 3.
    //   CreateStream(name, flag) writes the file `name` of the folder, created or emptied
    //     first; null when it cannot be created. The flag is passed on as CreateFileStreamEx
    //     takes it.
    // Both refuse a null or empty name, and a name that would reach outside the folder (a
    // separator in it, "." or ".."), as invalid argument 1, code KX_ARG_OUT_OF_RANGE.
    static xrchandle<KCStreamFactory> GetStreamFactory(const char* directory);

    // Copies `source` to its end into `target` through a buffer of kkStreamCopySize bytes.
    // Non-zero when every byte read was written; 0 when a Write failed (the copy stops there).
    static unsigned char CopyStream(xrchandle<KCStream> source, xrchandle<KCStream> target);
};
