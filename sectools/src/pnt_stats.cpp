// Point-set statistics.
#include <sectools/pnt_stats.h>

#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>

namespace {

void stats_zero(double cov[3][3], double mean[3]) {
    for (int i = 0; i < 3; ++i) {
        mean[i] = 0.0;
        for (int j = 0; j < 3; ++j)
            cov[i][j] = 0.0;
    }
}

} // namespace

extern "C" {

void covariance_two_pass(sec_vec3* const* points, double cov[3][3], double mean[3]) {
    stats_zero(cov, mean);
    const int n = points ? xar_count(points) : 0;
    if (n <= 0)
        return;
    const sec_vec3* p = *points;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i)
            mean[i] += p[k][i];
    for (int i = 0; i < 3; ++i)
        mean[i] /= n;
    for (int k = 0; k < n; ++k) {
        double d[3];
        vsub3(p[k], mean, d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov[i][j] += d[i] * d[j];
    }
}

void covariance_one_pass(sec_vec3* const* points, double cov[3][3], double mean[3]) {
    stats_zero(cov, mean);
    const int n = points ? xar_count(points) : 0;
    if (n <= 0)
        return;
    const sec_vec3* p = *points;
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) {
            sum[i] += p[k][i];
            for (int j = 0; j < 3; ++j)
                cov[i][j] += p[k][i] * p[k][j];
        }
    for (int i = 0; i < 3; ++i)
        mean[i] = sum[i] / n;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cov[i][j] -= mean[i] * sum[j];
}

void weighted_covariance(sec_vec3* const* points, double* const* weights, double cov[3][3],
                         double mean[3]) {
    stats_zero(cov, mean);
    const int n = points ? xar_count(points) : 0;
    if (n <= 0 || !weights || xar_count(weights) < n)
        return;
    const sec_vec3* p = *points;
    const double* w = *weights;
    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        total += w[k];
        for (int i = 0; i < 3; ++i)
            mean[i] += w[k] * p[k][i];
    }
    if (total == 0.0) {
        stats_zero(cov, mean);
        return;
    }
    for (int i = 0; i < 3; ++i)
        mean[i] /= total;
    for (int k = 0; k < n; ++k) {
        double d[3];
        vsub3(p[k], mean, d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov[i][j] += w[k] * d[i] * d[j];
    }
}

double plane_from_eigvecs(sec_vec3* const* points, const double mean[3], const double eigvecs[3][3],
                          int normal_index, sec_sys43 plane) {
    if (normal_index < 0 || normal_index > 2)
        normal_index = 2;
    double z[3], x[3], y[3];
    copy_vector(eigvecs[normal_index], z);
    copy_vector(eigvecs[normal_index == 0 ? 1 : 0], x);
    cross(z, x, y);
    put_vectors(plane, x, y, z, mean);
    double dev = 0.0;
    const int n = points ? xar_count(points) : 0;
    for (int k = 0; k < n; ++k) {
        double d[3];
        vsub3((*points)[k], mean, d);
        dev = fmax(dev, fabs(dot(z, d)));
    }
    return dev;
}

int32_t remove_close_pnts2d(double (*points)[2], int32_t n, double distance) {
    if (!points || n <= 0)
        return 0;
    int32_t kept = 1;
    for (int32_t i = 1; i < n; ++i) {
        if (dist2d(points[kept - 1], points[i]) < distance)
            continue;
        points[kept][0] = points[i][0];
        points[kept][1] = points[i][1];
        ++kept;
    }
    return kept;
}

} // extern "C"
