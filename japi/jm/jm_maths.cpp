// Single- and double-precision maths helpers of the visualisation libraries.
#include "jm/jm.h"

#include "jpg/jpg_output.h"

#include <math.h>
#include <string.h>

namespace {

int g_jm_channel = 0;
int g_jmd_channel = 0;

// 3 x 3 product c = a b of row-major matrices; c may not alias a or b.
void jm_mul33(double c[3][3], const double a[3][3], const double b[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

} // namespace

extern "C" {

void jmLibraryInit(void) {
    if (g_jm_channel > 0)
        return;
    g_jm_channel = jpgChannelRegister("jm");
    jpgChannelSetInfo(g_jm_channel, "Single precision maths library", JPG_VERSION_TEXT, 0, 0);
}

void jmdLibraryInit(void) {
    if (g_jmd_channel > 0)
        return;
    g_jmd_channel = jpgChannelRegister("jmd");
    jpgChannelSetInfo(g_jmd_channel, "Double precision maths library", JPG_VERSION_TEXT, 0, 0);
}

void jmVec3TransformDirection(float out[3], const float v[3], const float m[16]) {
    float x = v[0], y = v[1], z = v[2];
    out[0] = x * m[0] + y * m[4] + z * m[8];
    out[1] = x * m[1] + y * m[5] + z * m[9];
    out[2] = x * m[2] + y * m[6] + z * m[10];
}

void jmdEulerXYZToQuat(double q[4], const double angles[3]) {
    // Half-angle quaternions about x, y and z; the product qz qy qx written out.
    double cx = cos(angles[0] * 0.5), sx = sin(angles[0] * 0.5);
    double cy = cos(angles[1] * 0.5), sy = sin(angles[1] * 0.5);
    double cz = cos(angles[2] * 0.5), sz = sin(angles[2] * 0.5);
    // qy qx = (cy sx, sy cx, -sy sx, cy cx)
    double ax = cy * sx, ay = sy * cx, az = -sy * sx, aw = cy * cx;
    // qz (0, 0, sz, cz) times (ax, ay, az, aw)
    double x = cz * ax - sz * ay;
    double y = cz * ay + sz * ax;
    double z = cz * az + sz * aw;
    double w = cz * aw - sz * az;
    if (w < 0) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}

void jmdMatrixToQuat(double q[4], const double m[16]) {
#define JM_M(i, j) m[(i)*4 + (j)]
    double t = JM_M(0, 0) + JM_M(1, 1) + JM_M(2, 2);
    double r[4];
    if (t > 0) {
        double s = sqrt(t + 1.0);
        r[3] = s * 0.5;
        r[0] = (JM_M(1, 2) - JM_M(2, 1)) / (2 * s);
        r[1] = (JM_M(2, 0) - JM_M(0, 2)) / (2 * s);
        r[2] = (JM_M(0, 1) - JM_M(1, 0)) / (2 * s);
    } else {
        int i = 0;
        if (JM_M(1, 1) > JM_M(0, 0))
            i = 1;
        if (JM_M(2, 2) > JM_M(i, i))
            i = 2;
        int j = (i + 1) % 3, k = (i + 2) % 3;
        double s = sqrt(JM_M(i, i) - (JM_M(j, j) + JM_M(k, k)) + 1.0);
        r[i] = s * 0.5;
        r[3] = (JM_M(j, k) - JM_M(k, j)) / (2 * s);
        r[j] = (JM_M(i, j) + JM_M(j, i)) / (2 * s);
        r[k] = (JM_M(i, k) + JM_M(k, i)) / (2 * s);
    }
#undef JM_M
    if (r[3] < 0)
        for (double& c : r)
            c = -c;
    memcpy(q, r, sizeof r);
}

void jmdMatrixOrthonormalise(double out[16], const double m[16]) {
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i * 4 + j];
    // E = R^T R - I
    double e[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            e[i][j] = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j] - (i == j);
    // K = I + sum c_k E^k with c_k the binomial coefficients of (1 + x)^(-1/2).
    double k[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double power[3][3];
    memcpy(power, e, sizeof power);
    double c = 1.0;
    for (int n = 1; n <= 9; ++n) {
        c *= (-0.5 - (n - 1)) / n;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                k[i][j] += c * power[i][j];
        double next[3][3];
        jm_mul33(next, power, e);
        memcpy(power, next, sizeof power);
    }
    double q[3][3];
    jm_mul33(q, r, k);
    if (out != m)
        memcpy(out, m, 16 * sizeof(double));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = q[i][j];
}

void jmdMatrixToEulerXYZ(double angles[3], const double m[16]) {
    double s = -m[2];
    double ax, ay, az;
    if (s * s >= 0.9999999) {
        ay = s < 0 ? -M_PI / 2 : M_PI / 2;
        ax = 0;
        az = atan2(-m[4], m[5]);
    } else {
        double root = sqrt(1 - s * s);
        ay = atan2(s, root);
        if (root > 1e-7) {
            ax = atan2(m[6], m[10]);
            az = atan2(m[1], m[0]);
        } else {
            ax = 0;
            az = atan2(-m[4], m[5]);
        }
    }
    angles[0] = ax;
    angles[1] = ay;
    angles[2] = az;
}

void jmdMatrixToEulerZXY(double angles[3], const double m[16]) {
    double s = -m[9];
    double ax, ay, az;
    if (s * s >= 0.9999999) {
        ax = s < 0 ? -M_PI / 2 : M_PI / 2;
        ay = 0;
        az = atan2(-m[4], m[0]);
    } else {
        double root = sqrt(1 - s * s);
        ax = atan2(s, root);
        if (root > 1e-7) {
            ay = atan2(m[8], m[10]);
            az = atan2(m[1], m[5]);
        } else {
            ay = 0;
            az = atan2(-m[4], m[0]);
        }
    }
    angles[0] = ax;
    angles[1] = ay;
    angles[2] = az;
}

void jmdQuatToAxisAngle(double axis[3], double* angle, const double q[4]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    if (x == 0 && y == 0 && z == 0) {
        axis[0] = 1;
        axis[1] = 0;
        axis[2] = 0;
        *angle = 0;
        return;
    }
    double n = sqrt(x * x + y * y + z * z);
    axis[0] = x / n;
    axis[1] = y / n;
    axis[2] = z / n;
    // Guard acos against a w a rounding step outside [-1, 1].
    *angle = 2 * acos(w > 1 ? 1 : (w < -1 ? -1 : w));
}

} // extern "C"
