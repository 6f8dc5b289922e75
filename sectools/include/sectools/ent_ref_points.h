// Reference points of entities by point kind: start, end, middle, centre, an interpolation point
// of a spline, or a point of the entity's box; optionally placed by a 4 x 4 matrix. And the small
// companions of the kinds: the opposite kind, the box point of a kind, the entity frame in which
// boxes are taken.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Point kinds.
enum {
    ENT_PNT_START = 1, // the end at parameter 0 in the direction of travel
    ENT_PNT_END = 2,   // the end at parameter 1
    ENT_PNT_CENTRE = 3,
    ENT_PNT_NONE = 4,
    ENT_PNT_MIDDLE = 5,      // the point at parameter 0.5
    ENT_PNT_BOX_TOP = 16,    // mid x, max y
    ENT_PNT_BOX_BOTTOM = 17, // mid x, min y
    ENT_PNT_BOX_LEFT = 18,   // min x, mid y
    ENT_PNT_BOX_RIGHT = 19,  // max x, mid y
    ENT_PNT_BOX_TOP_LEFT = 20,
    ENT_PNT_BOX_BOTTOM_LEFT = 21,
    ENT_PNT_BOX_TOP_RIGHT = 22,
    ENT_PNT_BOX_BOTTOM_RIGHT = 23,
};
// Interpolation point i of a spline: low byte 1 and i in bits 12 to 27 (i non-zero).
inline constexpr int32_t ent_pnt_spline_ipnt(int32_t i) {
    return ENT_PNT_START | (i << 12);
}

// Statuses.
enum {
    ENT_PNT_OK = 0,
    ENT_PNT_NO_BOX = 26,        // no entity (box points) or no box
    ENT_PNT_NOT_AVAILABLE = 32, // the kind is not available for this entity
    ENT_PNT_NOT_BOX_KIND = 100,
    ENT_PNT_CLOSED_END = 189, // the end of a closed arc or ellipse (the point is still returned)
};

QUARNEL_BEGIN_C

// The point of a kind: ent_point_by_kind_xf without a matrix.
QUARNEL_API int ent_point_by_kind(const sec_entity* ent, int32_t kind, double pnt[3]);
// The point of a kind placed by the matrix (null: none); box kinds are taken in the matrix's
// frame. ENT_PNT_*.
QUARNEL_API int ent_point_by_kind_xf(const sec_entity* ent, int32_t kind, const double m4[4][4],
                                     double pnt[3]);
// As ent_point_by_kind, but start and end of a full arc (code 3) or full ellipse (30, 58) are
// its stored end1 and end2, whatever the flip, with status 0.
QUARNEL_API int ent_point_by_kind_ends(const sec_entity* ent, int32_t kind, double pnt[3]);
// Start, end (with ENT_PNT_CLOSED_END for full arcs and ellipses) and middle.
QUARNEL_API int ent_end_mid_point(int32_t kind, const sec_entity* ent, double pnt[3]);
// The point at parameter 0.5: 0, or 32 for null or an entity without distinct ends.
QUARNEL_API int ent_mid_point(const sec_entity* ent, double pnt[3]);
// The type's centre field when the type has one (ENT_PROP_CENTER): 0, else 32.
QUARNEL_API int get_ent_ref_vector(const sec_entity* ent, double pnt[3]);
// Interpolation point (kind >> 12) & 0xFFFF of a spline (12, 59); the point is zeroed first.
// 0, or 32 for another type or an index out of range.
QUARNEL_API int spline_ipnt_by_kind(const sec_entity* ent, int32_t kind, double pnt[3]);
// A box point (kinds 16 to 23) of the entity's box in its own frame, returned in the caller's
// coordinates (through the matrix, null: none). 26 for a null entity or without a box.
QUARNEL_API int ent_box_point(const sec_entity* ent, const double m4[4][4], int32_t kind,
                              double pnt[3]);
// The point of a box kind of a box (z the box's maximum z): 0, or 100 (zero point) for another
// kind.
QUARNEL_API int box_point_by_kind(const double box[6], int32_t kind, double pnt[3]);
// The opposite kind: 0, or 100 with ENT_PNT_NONE for a kind without one.
QUARNEL_API int opposite_point_kind(int32_t kind, int32_t* opposite);
// out = point, with x taken from the box point for the top and bottom kinds, y for left and
// right: 1 then, else 0.
QUARNEL_API int align_pnt_to_box_kind(const double point[3], const double box_pnt[3], int32_t kind,
                                      double out[3]);
// The frame in which an entity's box is taken, combined with the matrix (null: identity): the
// ellipse's own axes, the matrix for points, arcs, circles and closed entities, else the frame
// along the chord of the ends in the xy plane. 0, or 26 for a null entity.
QUARNEL_API int ent_local_frame(const sec_entity* ent, const double m4[4][4], double frame[4][4]);

QUARNEL_END_C
