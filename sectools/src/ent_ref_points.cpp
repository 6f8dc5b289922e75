// Reference points of entities by point kind.
#include <sectools/ent_ref_points.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_kinds.h>
#include <sectools/ent_type.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kRefPntTwoPi = 6.28318530717958647692;
// An arc whose range passes 2 pi less this is full.
constexpr double kRefPntFullArcGap = 0.0001;
// A line whose type word carries the construction flag is read by its stored ends unless it is
// an infinite line.
constexpr int32_t kRefPntInfiniteAttr = SEC_ATTR_INFINITE_LINE;

// The box of an entity under a 4 x 4 matrix, bound by the display family that owns it:
// (entity, matrix or null, init flag, box) -> 0, or its error status.
typedef int (*ref_view_outline_fn)(const sec_entity* ent, const double m4[4][4], int init,
                                   double box[6]);

int ref_view_outline(const sec_entity* ent, const double m4[4][4], double box[6]) {
    if (!tal_is_bound("entity_view_outline"))
        return ENT_PNT_NO_BOX;
    const ref_view_outline_fn fn =
        reinterpret_cast<ref_view_outline_fn>(tal_call("entity_view_outline"));
    return fn(ent, m4, 1, box);
}

void ref_zero(double* p) {
    p[0] = p[1] = p[2] = 0.0;
}

void ref_identity4(double m[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void ref_copy4(const double in[4][4], double out[4][4]) {
    if (in == nullptr) {
        ref_identity4(out);
        return;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = in[i][j];
}

// The inverse of an affine 4 x 4 matrix: false when it is singular.
bool ref_invert4(const double m4[4][4], double out[4][4]) {
    double f[4][3], inv[4][3];
    matrix4_to_matrix(m4, f);
    if (invtranf(f, inv) != 0)
        return false;
    matrix_to_matrix4(inv, out);
    return true;
}

bool ref_is_ellipse(const sec_entity* ent) {
    const int32_t code = code_of(ent);
    return code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE;
}

// The inverse of an ellipse's own frame as a 4 x 4 matrix: false when it is singular.
bool ref_ellipse_inverse(const sec_entity* ent, double out[4][4]) {
    double inv[4][3];
    if (invtranf(as<sec_conic>(ent)->local_sys, inv) != 0)
        return false;
    matrix_to_matrix4(inv, out);
    return true;
}

bool ref_is_box_kind(int32_t kind) {
    return kind >= ENT_PNT_BOX_TOP && kind <= ENT_PNT_BOX_BOTTOM_RIGHT;
}

bool ref_is_full_arc(const sec_entity* ent) {
    const sec_arc* a = as<sec_arc>(ent);
    return a->t1 - a->t0 > kRefPntTwoPi - kRefPntFullArcGap;
}

} // namespace

extern "C" {

int ent_point_by_kind(const sec_entity* ent, int32_t kind, double pnt[3]) {
    return ent_point_by_kind_xf(ent, kind, nullptr, pnt);
}

int ent_point_by_kind_xf(const sec_entity* ent, int32_t kind, const double m4[4][4],
                         double pnt[3]) {
    if (ent == nullptr || pnt == nullptr)
        return ENT_PNT_NOT_AVAILABLE;
    int status = ENT_PNT_NOT_AVAILABLE;
    if (kind == ENT_PNT_START || kind == ENT_PNT_END || kind == ENT_PNT_MIDDLE)
        status = ent_end_mid_point(kind, ent, pnt);
    else if (kind == ENT_PNT_CENTRE)
        status = get_ent_ref_vector(ent, pnt);
    else if (kind == ENT_PNT_NONE)
        status = ENT_PNT_NOT_AVAILABLE;
    else if (ref_is_box_kind(kind))
        return ent_box_point(ent, m4, kind, pnt); // placed by the matrix itself
    else {
        const int32_t word = ent->type & ~SEC_FLAG_CONSTRUCTION;
        const bool spline = word == SEC_ENT_SPLINE || word == SEC_ENT_SPLINE2ND;
        const bool ipnt_kind = (kind & 0xFF) == 1 && ((kind >> 12) & 0xFFFF) != 0;
        if (spline && ipnt_kind)
            status = spline_ipnt_by_kind(ent, kind, pnt);
    }
    if (status == ENT_PNT_OK && m4 != nullptr) {
        const double p[3] = {pnt[0], pnt[1], pnt[2]};
        point_x_matrix4(p, m4, pnt);
    }
    return status;
}

int ent_point_by_kind_ends(const sec_entity* ent, int32_t kind, double pnt[3]) {
    if (ent != nullptr && pnt != nullptr && (kind == ENT_PNT_START || kind == ENT_PNT_END)) {
        const int32_t code = code_of(ent);
        if (code == SEC_ENT_ARC && ref_is_full_arc(ent)) {
            const sec_arc* a = as<sec_arc>(ent);
            copy_vector(kind == ENT_PNT_START ? a->end1 : a->end2, pnt);
            return ENT_PNT_OK;
        }
        if (ref_is_ellipse(ent) && is_full_ellipse(ent)) {
            const sec_conic* c = as<sec_conic>(ent);
            copy_vector(kind == ENT_PNT_START ? c->end1 : c->end2, pnt);
            return ENT_PNT_OK;
        }
    }
    return ent_point_by_kind(ent, kind, pnt);
}

int ent_end_mid_point(int32_t kind, const sec_entity* ent, double pnt[3]) {
    if (ent == nullptr || pnt == nullptr)
        return ENT_PNT_NOT_AVAILABLE;
    if (kind != ENT_PNT_START && kind != ENT_PNT_END && kind != ENT_PNT_MIDDLE)
        return ENT_PNT_NOT_AVAILABLE;
    if (kind != ENT_PNT_MIDDLE) {
        const bool flipped = ent->flip == -1;
        const bool start = (kind == ENT_PNT_START) != flipped;
        const int32_t word = ent->type;
        const bool plain_line =
            word == SEC_ENT_LINE || (word == (SEC_FLAG_CONSTRUCTION | SEC_ENT_LINE) &&
                                     (ent->gen_info.attributes & kRefPntInfiniteAttr) == 0);
        if (plain_line) {
            const sec_line* l = as<sec_line>(ent);
            copy_vector(start ? l->end1 : l->end2, pnt);
            return ENT_PNT_OK;
        }
        if ((word & ~SEC_FLAG_CONSTRUCTION) == SEC_ENT_ARC) {
            const sec_arc* a = as<sec_arc>(ent);
            copy_vector(start ? a->end1 : a->end2, pnt);
            return ref_is_full_arc(ent) ? ENT_PNT_CLOSED_END : ENT_PNT_OK;
        }
        if (ref_is_ellipse(ent)) {
            const sec_conic* c = as<sec_conic>(ent);
            copy_vector(start ? c->end1 : c->end2, pnt);
            return is_full_ellipse(ent) ? ENT_PNT_CLOSED_END : ENT_PNT_OK;
        }
    }
    if (is_unchainable_entity(ent, 1))
        return ENT_PNT_NOT_AVAILABLE;
    const double t = kind == ENT_PNT_START ? 0.0 : kind == ENT_PNT_END ? 1.0 : 0.5;
    eval_section_entity(ent, t, pnt, nullptr, nullptr);
    return ENT_PNT_OK;
}

int ent_mid_point(const sec_entity* ent, double pnt[3]) {
    if (ent == nullptr || pnt == nullptr || is_unchainable_entity(ent, 1))
        return ENT_PNT_NOT_AVAILABLE;
    eval_section_entity(ent, 0.5, pnt, nullptr, nullptr);
    return ENT_PNT_OK;
}

int get_ent_ref_vector(const sec_entity* ent, double pnt[3]) {
    if (ent == nullptr || pnt == nullptr)
        return ENT_PNT_NOT_AVAILABLE;
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    if (info == nullptr || (info->props & ENT_PROP_CENTER) == 0)
        return ENT_PNT_NOT_AVAILABLE;
    get_ent_field_vec(ent, pnt);
    return ENT_PNT_OK;
}

int spline_ipnt_by_kind(const sec_entity* ent, int32_t kind, double pnt[3]) {
    if (pnt == nullptr)
        return ENT_PNT_NOT_AVAILABLE;
    ref_zero(pnt);
    if (ent == nullptr)
        return ENT_PNT_NOT_AVAILABLE;
    const int32_t code = code_of(ent);
    const sec_vec3* pts = nullptr;
    if (code == SEC_ENT_SPLINE)
        pts = as<sec_spline>(ent)->i_pnts;
    else if (code == SEC_ENT_SPLINE2ND)
        pts = as<sec_spline2nd>(ent)->i_pnts;
    else
        return ENT_PNT_NOT_AVAILABLE;
    const int32_t i = (kind >> 12) & 0xFFFF;
    if (i < 0 || i >= xar_count(&pts))
        return ENT_PNT_NOT_AVAILABLE;
    copy_vector(pts[i], pnt);
    return ENT_PNT_OK;
}

int box_point_by_kind(const double box[6], int32_t kind, double pnt[3]) {
    if (pnt == nullptr)
        return ENT_PNT_NOT_BOX_KIND;
    ref_zero(pnt);
    if (box == nullptr)
        return ENT_PNT_NO_BOX;
    const double midx = 0.5 * (box[0] + box[3]), midy = 0.5 * (box[1] + box[4]);
    double x = 0, y = 0;
    switch (kind) {
    case ENT_PNT_BOX_TOP:
        x = midx, y = box[4];
        break;
    case ENT_PNT_BOX_BOTTOM:
        x = midx, y = box[1];
        break;
    case ENT_PNT_BOX_LEFT:
        x = box[0], y = midy;
        break;
    case ENT_PNT_BOX_RIGHT:
        x = box[3], y = midy;
        break;
    case ENT_PNT_BOX_TOP_LEFT:
        x = box[0], y = box[4];
        break;
    case ENT_PNT_BOX_BOTTOM_LEFT:
        x = box[0], y = box[1];
        break;
    case ENT_PNT_BOX_TOP_RIGHT:
        x = box[3], y = box[4];
        break;
    case ENT_PNT_BOX_BOTTOM_RIGHT:
        x = box[3], y = box[1];
        break;
    default:
        return ENT_PNT_NOT_BOX_KIND;
    }
    pnt[0] = x, pnt[1] = y, pnt[2] = box[5];
    return ENT_PNT_OK;
}

int opposite_point_kind(int32_t kind, int32_t* opposite) {
    static const int32_t pairs[][2] = {{ENT_PNT_START, ENT_PNT_END},
                                       {ENT_PNT_BOX_TOP, ENT_PNT_BOX_BOTTOM},
                                       {ENT_PNT_BOX_LEFT, ENT_PNT_BOX_RIGHT},
                                       {ENT_PNT_BOX_TOP_LEFT, ENT_PNT_BOX_BOTTOM_RIGHT},
                                       {ENT_PNT_BOX_BOTTOM_LEFT, ENT_PNT_BOX_TOP_RIGHT}};
    int32_t found = ENT_PNT_NONE;
    for (const auto& p : pairs) {
        if (kind == p[0])
            found = p[1];
        else if (kind == p[1])
            found = p[0];
    }
    if (opposite)
        *opposite = found;
    return found == ENT_PNT_NONE ? ENT_PNT_NOT_BOX_KIND : ENT_PNT_OK;
}

int align_pnt_to_box_kind(const double point[3], const double box_pnt[3], int32_t kind,
                          double out[3]) {
    copy_vector(point, out);
    if (kind == ENT_PNT_BOX_TOP || kind == ENT_PNT_BOX_BOTTOM) {
        out[0] = box_pnt[0];
        return 1;
    }
    if (kind == ENT_PNT_BOX_LEFT || kind == ENT_PNT_BOX_RIGHT) {
        out[1] = box_pnt[1];
        return 1;
    }
    return 0;
}

int ent_local_frame(const sec_entity* ent, const double m4[4][4], double frame[4][4]) {
    ref_copy4(m4, frame);
    if (ent == nullptr)
        return ENT_PNT_NO_BOX;
    double matrix[4][4];
    ref_copy4(m4, matrix);
    if (ref_is_ellipse(ent)) {
        double inv[4][4];
        if (ref_ellipse_inverse(ent, inv))
            matrix4_x_matrix4(inv, matrix, frame);
        return ENT_PNT_OK;
    }
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_POINT || code == SEC_ENT_ARC || code == SEC_ENT_CIRCLE ||
        code == SEC_ENT_FILLED_POINT || is_unchainable_entity(ent, 1))
        return ENT_PNT_OK;
    double p0[3], p1[3], x[3];
    eval_section_entity(ent, 0.0, p0, nullptr, nullptr);
    eval_section_entity(ent, 1.0, p1, nullptr, nullptr);
    const double chord[3] = {p1[0] - p0[0], p1[1] - p0[1], 0.0};
    if (normalize_vector(chord, x) != 0)
        return ENT_PNT_OK;
    const double z[3] = {0, 0, 1};
    double y[3], f[4][3], inv[4][3];
    cross(z, x, y);
    put_vectors(f, x, y, z, p0);
    if (invtranf(f, inv) != 0)
        return ENT_PNT_OK;
    double inv4[4][4];
    matrix_to_matrix4(inv, inv4);
    matrix4_x_matrix4(inv4, matrix, frame);
    return ENT_PNT_OK;
}

int ent_box_point(const sec_entity* ent, const double m4[4][4], int32_t kind, double pnt[3]) {
    if (pnt == nullptr)
        return ENT_PNT_NO_BOX;
    ref_zero(pnt);
    if (ent == nullptr)
        return ENT_PNT_NO_BOX;
    double frame[4][4], box[6];
    ent_local_frame(ent, m4, frame);
    double back[4][4];
    const bool invertible = ref_invert4(frame, back);
    double own_inv[4][4];
    if (ref_is_ellipse(ent) && ref_ellipse_inverse(ent, own_inv) && invertible) {
        const sec_conic* c = as<sec_conic>(ent);
        box[0] = -std::fabs(c->c1), box[1] = -std::fabs(c->c2), box[2] = 0.0;
        box[3] = std::fabs(c->c1), box[4] = std::fabs(c->c2), box[5] = 0.0;
    } else {
        const int status = ref_view_outline(ent, frame, box);
        if (status != 0)
            return status;
    }
    const int status = box_point_by_kind(box, kind, pnt);
    if (status != ENT_PNT_OK)
        return status;
    if (invertible) {
        double p[3];
        point_x_matrix4(pnt, back, p);
        if (m4 != nullptr)
            point_x_matrix4(p, m4, pnt);
        else
            copy_vector(p, pnt);
    }
    return ENT_PNT_OK;
}

} // extern "C"
