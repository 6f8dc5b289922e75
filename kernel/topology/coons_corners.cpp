// Corner data of a four-sided patch (topology/coons_corners.h).
#include <topology/coons_corners.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_eval.h>

extern "C" {

int coons_corner_data(sec_entity* const curves[4], int a, int b, double corners[4][3],
                      double ders[2][2][2][3]) {
    if (curves == nullptr || corners == nullptr || ders == nullptr || a < 0 || a > 1 || b < 0 ||
        b > 1)
        return K_INVALID_INPUT;
    const sec_entity* c = curves[2 * a + b];
    if (c == nullptr)
        return K_INVALID_INPUT;
    double p0[3], p1[3], d0[3], d1[3];
    int status = eval_section_entity(c, 0.0, p0, d0, nullptr);
    if (status == K_OK)
        status = eval_section_entity(c, 1.0, p1, d1, nullptr);
    if (status != K_OK)
        return status;
    const double* corner = a == b ? p0 : p1;
    const int slot = 2 * a + (a != b ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
        ders[a][b][0][k] = d0[k];
        ders[a][b][1][k] = d1[k];
        corners[slot][k] = corner[k];
    }
    return K_OK;
}

int coons_patch_data(prim_coons* coons) {
    if (coons == nullptr)
        return K_INVALID_INPUT;
    sec_entity* const curves[4] = {coons->p_dn_ent, coons->p_le_ent, coons->p_up_ent,
                                   coons->p_ri_ent};
    for (const sec_entity* c : curves)
        if (c == nullptr)
            return K_INVALID_INPUT;
    double corners[4][3];
    double ders[2][2][2][3];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            if (const int status = coons_corner_data(curves, a, b, corners, ders))
                return status;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                coons->point_matrix[i][j][k] = corners[2 * i + j][k];
                const double along_u = ders[1][1][j][k] - ders[0][1][j][k];
                const double along_v = ders[1][0][i][k] - ders[0][0][i][k];
                coons->uvder_matrix[i][j][k] = 0.5 * (along_u + along_v);
            }
    return K_OK;
}

} // extern "C"
