// Debugging aids of the mass-property integrals: a selected surface whose per-edge values are
// kept, a switch that turns the keeping on, the column the values go to, the tables that keep
// them (one for whole faces, kind 5, one for edges, kind 6), and the process-wide tolerance per
// integral value that the mass-property driver fills and scales. All of it is process-wide and
// single-threaded, as the integrals are.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// The shape of a kept row: eleven columns of eleven values each.
inline constexpr int32_t MP_DEBUG_COLUMNS = 11;
inline constexpr int32_t MP_DEBUG_VALUES = 11; // values in one column, the integrals of mode 0
inline constexpr int32_t MP_DEBUG_ROW_SIZE = MP_DEBUG_COLUMNS * MP_DEBUG_VALUES;
// The number of per-value tolerances: one for each value of the full integral set.
inline constexpr int32_t MP_TOLERANCE_COUNT = 11;

// The two kinds of kept values: a face's sums and an edge's share.
enum mp_debug_kind : int32_t {
    MP_DEBUG_FACE = 5,
    MP_DEBUG_EDGE = 6,
};

QUARNEL_BEGIN_C

// The selected surface: its id, -1 (none) at load. The setter answers the previous id.
int32_t dbug_set_srf_id(int32_t id);
int32_t dbug_srf_id(void);
// 1 when `id` is that of the selected surface; never for -1.
int is_dbug_srf(int32_t id);

// The keeping switch, off at load; the setter answers the previous value.
int mp_debug_on(void);
int mp_set_debug_on(int on);

// The column that dbug_mp_save_data writes: clamped into 0 to 10; answers the column now in use.
int32_t mp_set_debug_column(int32_t column);
int32_t mp_debug_column(void);

// Keeps `count` values (at most eleven) in the current column of row `row` of the table of
// `kind` (5 or 6). The table grows to hold the row; a row met for the first time gets a block of
// 121 zeros. K_OK; another kind prints "dbug_mp_save_data:  called with invalid type\n" and keeps
// nothing (K_INVALID_INPUT); a negative row, no values, or a count outside 0 to 11 is reported
// and keeps nothing (K_INVALID_INPUT).
int dbug_mp_save_data(int32_t row, const double* values, int32_t count, int32_t kind);
// The 121 values kept in row `row` of the table of `kind`; null for a row never written.
const double* dbug_mp_saved_row(int32_t kind, int32_t row);
// Frees both tables.
void dbug_mp_release_data(void);

// The process-wide per-value tolerances, in the order of the integral values; zero at load.
double* mp_tolerance_vector(void);
// Multiplies the first `n` tolerances (n clamped into 0 to 11) by `factor`, in place.
void mp_scale_tolerances(double factor, int32_t n);

QUARNEL_END_C
