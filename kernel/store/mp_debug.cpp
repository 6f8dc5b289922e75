// Debugging aids of the mass-property integrals: the selected surface, the keeping switch and
// column, the tables of kept values and the per-value tolerances.
#include <store/mp_debug.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <string.h>

namespace {

constexpr int32_t NO_SURFACE = -1;
constexpr int32_t ROW_GROWTH = 10;

int32_t g_dbug_srf_id = NO_SURFACE;
int g_debug_on = 0;
int32_t g_debug_column = 0;
// Rows of kept values, one growable array of row blocks per kind; a row not yet written is null.
double** g_face_rows = nullptr;
double** g_edge_rows = nullptr;
double g_tolerances[MP_TOLERANCE_COUNT] = {};

double*** rows_of(int32_t kind) {
    switch (kind) {
    case MP_DEBUG_FACE:
        return &g_face_rows;
    case MP_DEBUG_EDGE:
        return &g_edge_rows;
    default:
        return nullptr;
    }
}

void release_rows(double*** rows) {
    const int32_t n = xar_count(rows);
    for (int32_t i = 0; i < n; ++i)
        rlsmem((*rows)[i]);
    xar_free(rows);
}

} // namespace

int32_t dbug_set_srf_id(int32_t id) {
    const int32_t old = g_dbug_srf_id;
    g_dbug_srf_id = id;
    return old;
}

int32_t dbug_srf_id(void) {
    return g_dbug_srf_id;
}

int is_dbug_srf(int32_t id) {
    return id != NO_SURFACE && id == g_dbug_srf_id ? 1 : 0;
}

int mp_debug_on(void) {
    return g_debug_on;
}

int mp_set_debug_on(int on) {
    const int old = g_debug_on;
    g_debug_on = on;
    return old;
}

int32_t mp_set_debug_column(int32_t column) {
    if (column < 0)
        column = 0;
    else if (column > MP_DEBUG_COLUMNS - 1)
        column = MP_DEBUG_COLUMNS - 1;
    g_debug_column = column;
    return g_debug_column;
}

int32_t mp_debug_column(void) {
    return g_debug_column;
}

int dbug_mp_save_data(int32_t row, const double* values, int32_t count, int32_t kind) {
    double*** rows = rows_of(kind);
    if (rows == nullptr) {
        iqel_printf("dbug_mp_save_data:  called with invalid type\n");
        return K_INVALID_INPUT;
    }
    if (row < 0 || count < 0 || count > MP_DEBUG_VALUES || (values == nullptr && count > 0)) {
        dbg_err_crash("dbug_mp_save_data", "invalid call: row %d, count %d", row, count);
        return K_INVALID_INPUT;
    }
    if (*rows == nullptr)
        *rows = static_cast<double**>(xar_alloc(0, sizeof(double*), ROW_GROWTH));
    if (xar_count(rows) <= row && xar_resize(rows, row + 1) != XAR_OK)
        return K_FAILED;
    double*& block = (*rows)[row];
    if (block == nullptr)
        block = static_cast<double*>(getmem(sizeof(double) * MP_DEBUG_ROW_SIZE));
    if (count > 0)
        memcpy(block + g_debug_column * MP_DEBUG_VALUES, values, sizeof(double) * count);
    return K_OK;
}

const double* dbug_mp_saved_row(int32_t kind, int32_t row) {
    double*** rows = rows_of(kind);
    if (rows == nullptr || row < 0 || row >= xar_count(rows))
        return nullptr;
    return (*rows)[row];
}

void dbug_mp_release_data(void) {
    release_rows(&g_face_rows);
    release_rows(&g_edge_rows);
}

double* mp_tolerance_vector(void) {
    return g_tolerances;
}

void mp_scale_tolerances(double factor, int32_t n) {
    if (n > MP_TOLERANCE_COUNT)
        n = MP_TOLERANCE_COUNT;
    for (int32_t i = 0; i < n; ++i)
        g_tolerances[i] *= factor;
}
