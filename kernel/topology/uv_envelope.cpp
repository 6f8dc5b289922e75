// uv envelopes of surfaces.
#include <topology/uv_envelope.h>

#include <store/geom_records.h>

void add_uv_to_envlp(geom_record* srf, const double uv[2]) {
    if (!srf || !uv)
        return;
    for (int c = 0; c < 2; ++c) {
        if (uv[c] < srf->envlp[0][c])
            srf->envlp[0][c] = uv[c];
        else if (uv[c] > srf->envlp[1][c])
            srf->envlp[1][c] = uv[c];
    }
}
