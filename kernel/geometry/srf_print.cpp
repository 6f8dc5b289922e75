// The short text summary of a placed surface.
#include <geometry/srf_print.h>

#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <store/geom_records.h>

#include <qb/tfa.h>
#include <qb/vec.h>

extern "C" void print_basic_srf_to_tfa(tal_file* file, const geom_record* srf,
                                       const sec_entity* /*owner*/) {
    if (file == nullptr || srf == nullptr)
        return;
    tfa_fprintf(file, "geom id %d, type %d:\n", srf->geom_id, srf->geom_type);
    if (has_local_sys(srf) && srf->srf_prim_ptr != nullptr) {
        // Every placed primitive begins with its local system.
        const auto* sys = reinterpret_cast<const double(*)[3]>(srf->srf_prim_ptr);
        double v[4][3];
        get_vectors(sys, v[0], v[1], v[2], v[3]);
        tfa_fprintf(file, "local_sys:\n");
        for (const double* row : v)
            tfa_fprintf(file, "%15.6f%15.6f%15.6f\n", row[0], row[1], row[2]);
    }
    tfa_fprintf(file, "\nenvlp:\n");
    tfa_fprintf(file, "(%.6f, %.6f), (%.6f, %.6f)\n\n", srf->envlp[0][0], srf->envlp[0][1],
                srf->envlp[1][0], srf->envlp[1][1]);
    tfa_fprintf(file, "outline:\n");
    tfa_fprintf(file, "(%.6f, %.6f, %.6f)\n", srf->outline[0][0], srf->outline[0][1],
                srf->outline[0][2]);
    tfa_fprintf(file, "(%.6f, %.6f, %.6f)\n\n", srf->outline[1][0], srf->outline[1][1],
                srf->outline[1][2]);
}
