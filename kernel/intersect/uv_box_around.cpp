// The uv box around a surface point for a 3D radius.
#include <intersect/uv_box_around.h>

extern "C" int uv_box_around_pnt(const geom_record* /*srf*/, const double uv[2], double r,
                                 double box[4], const double speeds[2]) {
    for (int k = 0; k < 2; ++k) {
        // A direction that hardly moves in 3D spans (practically) all of its parameter.
        const double half = speeds[k] > r * 1e-9 ? r / speeds[k] : UV_BOX_UNBOUNDED_HALF_WIDTH;
        box[k] = uv[k] - half;
        box[k + 2] = uv[k] + half;
    }
    return 0;
}
