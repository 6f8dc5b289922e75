// Maths helpers of the visualisation libraries, single precision (jm*) and double precision
// (jmd*).
//
// Matrices are 4 x 4, stored row by row and used with row vectors: a point p maps to p M, the
// translation stands in the last row, the rotation part is rows 0 to 2, columns 0 to 2.
// Quaternions are four doubles (x, y, z, w), w last. Euler angle triples are (ax, ay, az) in
// radians, about x, y and z.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Register the "jm" and "jmd" monitor channels; each returns at once when its channel exists.
void jmLibraryInit(void);
void jmdLibraryInit(void);

// out = the direction v through the rotation part of m only; out may be v.
void jmVec3TransformDirection(float out[3], const float v[3], const float m[16]);

// The product qz(az) qy(ay) qx(ax) of the half-angle quaternions (x rotation first), w >= 0.
void jmdEulerXYZToQuat(double q[4], const double angles[3]);
// The quaternion of the rotation part of m, w >= 0.
void jmdMatrixToQuat(double q[4], const double m[16]);
// The rotation part replaced by the nearest orthonormal matrix (polar factor, series truncated
// after the ninth power); the fourth column and the last row copied. out may be m.
void jmdMatrixOrthonormalise(double out[16], const double m[16]);
// Angles with M = Rx(ax) Ry(ay) Rz(az) in row-vector form.
void jmdMatrixToEulerXYZ(double angles[3], const double m[16]);
// Angles with M = Rz(az) Rx(ax) Ry(ay) in row-vector form.
void jmdMatrixToEulerZXY(double angles[3], const double m[16]);
// Angle 2 acos(w) and the normalised axis; angle 0 and axis (1, 0, 0) when x, y, z are all 0.
void jmdQuatToAxisAngle(double axis[3], double* angle, const double q[4]);

#ifdef __cplusplus
}
#endif
