// Point-list filters: close-point removal and the within-a-line test.
#include <sectools/pnt_filter.h>

#include <qb/xar.h>

extern "C" {

int32_t remove_close_pnts(sec_vec3** points, double tol, int32_t** removed) {
    if (points == nullptr)
        return 0;
    const double tol2 = tol * tol;
    for (int32_t a = xar_count(points) - 1; a >= 1; --a) {
        const double* p = (*points)[a - 1];
        const double* q = (*points)[a];
        const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        if (dx * dx + dy * dy + dz * dz < tol2) {
            xar_remove(points, a, 1);
            if (removed != nullptr) {
                if (*removed == nullptr)
                    *removed = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
                xar_append(removed, 1, &a);
            }
        }
    }
    return xar_count(points);
}

int pnts_within_line_tol(int32_t n, const sec_vec3* points, double tol, const double* origin,
                         const double* dir) {
    if (n <= 0)
        return 1;
    if (points == nullptr || origin == nullptr || dir == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const double v[3] = {points[i][0] - origin[0], points[i][1] - origin[1],
                             points[i][2] - origin[2]};
        const double c[3] = {dir[1] * v[2] - dir[2] * v[1], dir[2] * v[0] - dir[0] * v[2],
                             dir[0] * v[1] - dir[1] * v[0]};
        // NaN coordinates fail the comparison and so the test.
        if (!(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= tol * tol))
            return 0;
    }
    return 1;
}

} // extern "C"
