// Reparametrised split surfaces: foreign surfaces that stand for a patch of an ordinary surface
// (SPLSRF, B_SPLSRF, RULED_SRF, SRF_REV or TAB_CYL) with a parametrisation of the host's making.
// They are turned into an ordinary primitive of the underlying type whose parametrisation follows
// arc length along the patch's iso lines, unless the underlying surface is close enough to that
// already (every speed ratio inside the band), in which case its primitive is copied.
//
// Directions: an iso line "of direction d" is the line of constant parameter d; it runs along
// the other parameter over the patch's range there. The patch box is (u first, u last, v first,
// v last).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct spl_data;
union srf_prim;

// Statuses of the reparametrisation.
enum reparm_status : int {
    REPARM_NO_DATA = 26, // no patch box, no data record, or a type without a patch
    REPARM_UNIFORM = 66, // the iso line is within the speed band: nothing to do
};

// Speed ratio band and the arc-length test limits.
inline constexpr double REPARM_BAND_LOW = 0.88;
inline constexpr double REPARM_BAND_HIGH = 1.12;

// The arc-length data of one iso line: the patch range of the reparametrised direction, the
// total length and the length table (ent_arclen_table) of the iso line over its [0, 1].
struct reparm_iso_rec {
    double first, last;
    double length;
    spl_data* table;
};

QUARNEL_BEGIN_C

// The host's underlying primitive made standard: *out (may be null) receives the primitive made
// and *type (may be null) its type. 1 when the primitive made is a new one (fitted), 0 when it is
// a copy of the underlying primitive, when nothing could be made (*out null) or for a type
// without reparametrisation.
QUARNEL_API int reparm_split_srf_to_std(const geom_record* geom, srf_prim** out, int32_t* type);
// The patch box: the host's answer ("get_reparm_split_srf_patch", in envlp order) reordered, or
// from the underlying type. 0, or REPARM_NO_DATA.
QUARNEL_API int get_reparm_split_srf_patch(double box[4], const geom_record* geom);
// A spline fitted to the iso line of direction `index` at fraction x of that direction's patch
// range; null when there is no box or the fit fails.
QUARNEL_API sec_entity* reparm_iso_curve(const geom_record* geom, int index, double x);
// A spline fitted within get_new_part_eps to the underlying surface along the line of constant
// parameter `index` = value, over range[2] of the other parameter; null when the fit fails.
QUARNEL_API sec_entity* fit_iso_spline(const geom_record* geom, int index, double value,
                                       const double range[2]);
// The arc-length table of a spline entity (trailing points within 1e-9 in total of its last
// point not counted); null when no point is left (or for bad input). Free with
// release_spl_data.
QUARNEL_API spl_data* iso_arclen_data(const sec_entity* spline);
// The least and the largest speed ratio (the table's speed over the total length L, each
// starting at 1) of the table; a table with a ratio below 2e-9 is first regularised: with
// f = 3e-9 - m, every length value becomes (L / (f + L)) (f t + value) and every speed
// (L / (f + L)) (f + speed). L below 1e-9: (1, 1).
QUARNEL_API void iso_table_speed_bounds(spl_data* table, double bounds[2]);
// The iso curve of direction index at fraction x (*curve, may be null: then released) with its
// arc-length data (*data, may be null: then released) and their speed bounds.
QUARNEL_API void iso_speed_bounds(const geom_record* geom, int index, double x, spl_data** data,
                                  sec_entity** curve, double bounds[2]);
// Fills `rec` for the iso line of direction index at fraction x: REPARM_NO_DATA without a patch
// box, a record or an iso line; REPARM_UNIFORM (the table released, rec->table null) when the
// speed ratios lie strictly inside (low, high); else 0.
QUARNEL_API int reparm_iso_data(const geom_record* geom, reparm_iso_rec* rec, int index, double x,
                                sec_entity** curve, double low, double high);
// The parameter on [0, 1] where the table's length reaches `length` (a bracketed Newton solve
// from length / L) and the length's derivative there. 0, or K_FAILED when it does not converge.
QUARNEL_API int arclen_to_param(double length, const reparm_iso_rec* rec, double* param,
                                double* derivative);
// The old parameter *out of the new (arc-length) parameter t in [first, last], and the ratio of
// the speed there to the mean speed; the identity (and ratio 1) without usable data or for a
// range shorter than 1e-9. 0.
QUARNEL_API int reparm_param(double* ratio, const reparm_iso_rec* rec, double* out, double t);
// The per-type reparametrisations: a new primitive (a copy of the underlying one when its iso
// lines are within the band), null on failure; *type the primitive's type.
QUARNEL_API srf_prim* reparm_srf_rev_tab_cyl(const geom_record* geom, double low, double high,
                                             double tol, int32_t* type);
QUARNEL_API srf_prim* reparm_ruled(const geom_record* geom, double low, double high, double tol,
                                   int32_t* type);
QUARNEL_API srf_prim* reparm_spline_srf(const geom_record* geom, double low, double high,
                                        double tol, int32_t* type);

QUARNEL_END_C
