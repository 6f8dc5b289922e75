// The uv box of an edge's reference geometry.
#include <topology/ref_geom_envlp.h>

#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/feat_srf_refresh.h>
#include <topology/uv_envelope.h>

namespace {

// How far the box of the points is widened, so that the points lie inside it.
constexpr double kRefEnvlpMargin = 1e-9;

} // namespace

void set_ref_geom_envlp(const edge_record* edge, const geom_record* source, int side,
                        geom_record* ref) {
    if (edge == nullptr || source == nullptr || ref == nullptr || (side != 0 && side != 1))
        return;
    const int32_t n = edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
    if (n < 2) {
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                ref->envlp[i][j] = source->envlp[i][j];
        return;
    }
    const double(*p)[4] = edge->crv_pnt_arr;
    double box[4] = {p[0][2 * side], p[0][2 * side + 1], p[0][2 * side], p[0][2 * side + 1]};
    edge_uv_envlp(edge, p, n, side, uses_analytic_envlp(source), box);
    ref->envlp[0][0] = box[0] - kRefEnvlpMargin;
    ref->envlp[0][1] = box[1] - kRefEnvlpMargin;
    ref->envlp[1][0] = box[2] + kRefEnvlpMargin;
    ref->envlp[1][1] = box[3] + kRefEnvlpMargin;
}
