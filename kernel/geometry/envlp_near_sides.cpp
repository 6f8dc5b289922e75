// Which end of a uv box a uv point lies nearer to.
#include <geometry/envlp_near_sides.h>

#include <cmath>

void envlp_near_sides(const double box[4], const double uv[2], int* su, int* sv) {
    if (box == nullptr || uv == nullptr)
        return;
    if (su != nullptr)
        *su = std::fabs(uv[0] - box[2]) > std::fabs(uv[0] - box[0]) ? 1 : -1;
    if (sv != nullptr)
        *sv = std::fabs(uv[1] - box[3]) > std::fabs(uv[1] - box[1]) ? 1 : -1;
}
