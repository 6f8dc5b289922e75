// Cosmetic entities, trains, rigid groups, curve sets, polygons and images, and the replacement
// of an arc that runs a whole turn by a circle.
#include "ent_cast.h"
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <cmath>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

// Growth step of a vertex array.
constexpr int32_t VERTEX_GROWTH = 10;

// Full-turn test of an arc: ranges and angles closer than this are equal, and a radius at most
// this is none. Relative when it compares the radius with the distances to the ends.
constexpr double ARC_TURN_TOL = 1e-9;
constexpr double SPECIAL_TWO_PI = 6.283185307179586476925286766559;

sec_sys43* copy_plane(const sec_sys43* plane) {
    auto* copy = static_cast<sec_sys43*>(getmem(sizeof(sec_sys43)));
    bytcpy_func(copy, plane, sizeof(sec_sys43));
    return copy;
}

// Duplicates `bytes` bytes of a block, or null for none.
uint8_t* dup_bytes(const uint8_t* block, size_t bytes) {
    if (!block) {
        return nullptr;
    }
    auto* copy = static_cast<uint8_t*>(getmem(bytes));
    bytcpy_func(copy, block, bytes);
    return copy;
}

void free_image_buffer(sec_image_buffer*& b) {
    if (!b) {
        return;
    }
    rlsmem(b->color_table1);
    rlsmem(b->color_table2);
    rlsmem(b->color_table3);
    rlsmem(b->pixels8);
    rlsmem(b->pixels32);
    xar_free(&b->extra);
    rlsmem(b);
    b = nullptr;
}

sec_image_buffer* dup_image_buffer(const sec_image_buffer* s) {
    if (!s) {
        return nullptr;
    }
    auto* b = static_cast<sec_image_buffer*>(getmem(sizeof(sec_image_buffer)));
    b->width = s->width;
    b->height = s->height;
    b->bit_depth = s->bit_depth;
    const size_t entries =
        (s->bit_depth >= 0 && s->bit_depth < 31) ? (size_t{1} << s->bit_depth) : 0;
    const size_t pixels = (s->width > 0 && s->height > 0)
                              ? static_cast<size_t>(s->width) * static_cast<size_t>(s->height)
                              : 0;
    b->color_table1 = dup_bytes(s->color_table1, 2 * entries);
    b->color_table2 = dup_bytes(s->color_table2, 6 * entries);
    b->color_table3 = dup_bytes(s->color_table3, 6 * entries);
    if (s->pixels8) {
        b->pixels8 = dup_bytes(s->pixels8, pixels);
    } else {
        b->pixels32 = dup_bytes(s->pixels32, 4 * pixels);
    }
    xar_copy(&s->extra, &b->extra);
    b->last_word = 0;
    return b;
}

// Copies the members of a curve set from `first` to `last` into a new chain.
void copy_members(const sec_entity* first, const sec_entity* last, sec_entity** new_first,
                  sec_entity** new_last) {
    *new_first = nullptr;
    *new_last = nullptr;
    if (!first) {
        return;
    }
    if (first == last) {
        *new_first = *new_last = curve_copy(first);
        return;
    }
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    const sec_entity* e = first;
    for (; e && e != last; e = e->next_line_ptr) {
        sec_entity* copy = curve_copy(e);
        if (!copy) {
            release_entity_list(head);
            return;
        }
        link_entity(&head, &tail, copy, ENT_LINK_ENTITY);
    }
    // The last member is copied on its own; a set whose last member is not in the chain ends
    // with the chain.
    if (e == last && last) {
        sec_entity* copy = curve_copy(last);
        if (!copy) {
            release_entity_list(head);
            return;
        }
        link_entity(&head, &tail, copy, ENT_LINK_ENTITY);
    }
    // Back links along the new chain.
    sec_entity* prev = nullptr;
    for (sec_entity* c = head; c; c = c->next_line_ptr) {
        c->prev_line_ptr = prev;
        prev = c;
    }
    *new_first = head;
    *new_last = prev;
}

} // namespace

extern "C" {

// ---- Cosmetic entity ------------------------------------------------------------------------

int make_cosm_entity(int32_t owner_type, int32_t owner_id, sec_entity* text, sec_entity* first_disp,
                     const sec_sys43* plane, int32_t attr, sec_entity** cell) {
    if (!cell) {
        return K_FAILED;
    }
    sec_entity* ent = nullptr;
    const int status = alloc_entity(SEC_ENT_COSMETIC, &ent);
    if (status != K_OK) {
        return status;
    }
    sec_cosmetic* c = as<sec_cosmetic>(ent);
    if (owner_type == SEC_COSM_OWNER_PLANE && plane) {
        c->plane_ptr = copy_plane(plane);
    }
    c->cosm_disp_ents = static_cast<sec_entity**>(getmem(sizeof(sec_entity*)));
    *c->cosm_disp_ents = first_disp;
    c->owner_id = owner_id;
    c->text_ptr = text;
    c->attr = attr;
    c->owner_type = owner_type;
    c->id = -1;
    *cell = ent;
    return K_OK;
}

void copy_cosmetic(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    const sec_cosmetic* s = as<sec_cosmetic>(source);
    sec_cosmetic* t = as<sec_cosmetic>(target);
    if (t->cosm_disp_ents) {
        release_entity_list(*t->cosm_disp_ents);
        relmem(&t->cosm_disp_ents);
    }
    release_sec_entity(t->text_ptr);
    t->text_ptr = nullptr;
    relmem(&t->plane_ptr);

    t->gen_info = s->gen_info;
    if (s->owner_type == SEC_COSM_OWNER_TEXT) {
        t->text_ptr = curve_copy(s->text_ptr);
    }
    t->cosm_disp_ents = static_cast<sec_entity**>(getmem(sizeof(sec_entity*)));
    *t->cosm_disp_ents = s->cosm_disp_ents ? copy_entity_list(*s->cosm_disp_ents) : nullptr;
    if (s->owner_type == SEC_COSM_OWNER_PLANE && s->plane_ptr) {
        t->plane_ptr = copy_plane(s->plane_ptr);
    }
    t->next_line_ptr = s->next_line_ptr;
    t->prev_line_ptr = s->prev_line_ptr;
    t->type = s->type;
    t->id = s->id;
    t->owner_type = s->owner_type;
    t->owner_id = s->owner_id;
    t->attr = s->attr;
}

// ---- Train and rigid group ------------------------------------------------------------------

void release_train_components(sec_entity* train) {
    if (!train) {
        return;
    }
    sec_train* t = as<sec_train>(train);
    const int32_t n = xar_count(&t->components);
    for (int32_t i = 0; i < n; ++i) {
        if (t->components[i].component_ptr) {
            release_sec_entity(t->components[i].component_ptr);
        }
    }
    xar_free(&t->components);
}

void copy_train(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    const sec_train* s = as<sec_train>(source);
    sec_train* t = as<sec_train>(target);
    release_train_components(target);
    t->next_line_ptr = nullptr;
    t->prev_line_ptr = nullptr;
    t->type = s->type;
    t->flip = s->flip;
    t->id = s->id;
    t->attributes = s->attributes;
    t->gen_info = s->gen_info;
    xar_copy(&s->components, &t->components);
    const int32_t n = xar_count(&t->components);
    for (int32_t i = 0; i < n; ++i) {
        sec_train_comp& c = t->components[i];
        c.component_ptr = c.component_ptr ? curve_copy(c.component_ptr) : nullptr;
    }
}

sec_entity* alloc_rg_entity(void) {
    const int32_t size = get_ent_size(SEC_ENT_RIGID_GROUP);
    if (size < 1) {
        return nullptr;
    }
    sec_entity* ent = static_cast<sec_entity*>(getmem(static_cast<size_t>(size)));
    init_entity_low(ent, SEC_ENT_RIGID_GROUP);
    as<sec_rg_entity>(ent)->model_id = -1;
    return ent;
}

void copy_rg_entity(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    sec_entity* const next = target->next_line_ptr;
    sec_entity* const prev = target->prev_line_ptr;
    bytcpy_func(target, source, sizeof(sec_rg_entity));
    target->next_line_ptr = next;
    target->prev_line_ptr = prev;
}

// ---- Curve set ------------------------------------------------------------------------------

void copy_crv_set(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    const sec_crv_set_ent* s = as<sec_crv_set_ent>(source);
    sec_crv_set_ent* t = as<sec_crv_set_ent>(target);
    // The target's own members go first: they would otherwise be lost.
    if (ent_clean_fcn clean = get_ent_clean_fcn(SEC_ENT_CRV_SET)) {
        clean(target);
    }
    t->type = s->type;
    t->flip = s->flip;
    t->id = s->id;
    t->gen_info = s->gen_info;
    for (int i = 0; i < 3; ++i) {
        t->end1[i] = s->end1[i];
        t->end2[i] = s->end2[i];
    }
    copy_members(s->first_ent, s->last_ent, &t->first_ent, &t->last_ent);
}

// ---- Polygon and image ----------------------------------------------------------------------

int fill_polygon(const sec_vec3* points, int32_t count, const sec_ent_gen_info* gen_info,
                 int32_t fill_color, sec_entity** cell) {
    if (!cell || (count > 0 && !points)) {
        return K_FAILED;
    }
    if (!*cell) {
        const int status = alloc_entity(SEC_ENT_POLYGON, cell);
        if (status != K_OK) {
            return status;
        }
    }
    sec_polygon* p = as<sec_polygon>(*cell);
    if (gen_info) {
        p->gen_info = *gen_info;
    } else {
        byte_fill_func(&p->gen_info, sizeof(p->gen_info), 0);
    }
    if (fill_color != -1) {
        p->fill_color = fill_color;
    }
    if (p->vertex) {
        xar_resize(&p->vertex, 0);
    } else {
        p->vertex = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), VERTEX_GROWTH));
    }
    if (count > 0) {
        xar_append(&p->vertex, count, points);
    }
    return K_OK;
}

int polygon_outline(const sec_entity* ent, double box[6]) {
    if (!ent || !box || code_of(ent) != SEC_ENT_POLYGON) {
        return K_NOT_FOUND;
    }
    const sec_polygon* p = as<sec_polygon>(ent);
    const int32_t n = xar_count(&p->vertex);
    if (n < 1) {
        return K_NOT_FOUND;
    }
    for (int k = 0; k < 3; ++k) {
        box[k] = box[k + 3] = p->vertex[0][k];
    }
    for (int32_t i = 1; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            box[k] = std::fmin(box[k], p->vertex[i][k]);
            box[k + 3] = std::fmax(box[k + 3], p->vertex[i][k]);
        }
    }
    return K_OK;
}

void copy_polygon(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    sec_polygon* t = as<sec_polygon>(target);
    sec_vec3* const vertex = t->vertex;
    bytcpy_func(t, source, sizeof(sec_polygon));
    t->vertex = vertex;
    t->next_line_ptr = nullptr;
    t->prev_line_ptr = nullptr;
    const sec_polygon* s = as<sec_polygon>(source);
    fill_polygon(s->vertex, xar_count(&s->vertex), &s->gen_info, s->fill_color, &target);
}

void copy_image(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    // The target's own image record gives way to a copy of the source's.
    free_image_buffer(as<sec_image>(target)->im_buffer);
    // The shape is copied as a polygon: the copy is told so by the type codes.
    sec_entity* s = const_cast<sec_entity*>(source);
    const int32_t source_type = s->type;
    const int32_t target_type = target->type;
    s->type = (source_type & ~SEC_TYPE_CODE_MASK) | SEC_ENT_POLYGON;
    target->type = (target_type & ~SEC_TYPE_CODE_MASK) | SEC_ENT_POLYGON;
    copy_polygon(source, target);
    s->type = source_type;
    // The record copy carried the source's type word; its code goes back to the image's.
    target->type = (target->type & ~SEC_TYPE_CODE_MASK) | (target_type & SEC_TYPE_CODE_MASK);
    sec_image* t = as<sec_image>(target);
    t->im_buffer = dup_image_buffer(as<sec_image>(source)->im_buffer);
}

void clean_polygon(sec_entity* ent) {
    if (!ent) {
        return;
    }
    if (code_of(ent) == SEC_ENT_IMAGE) {
        free_image_buffer(as<sec_image>(ent)->im_buffer);
    }
    xar_free(&as<sec_polygon>(ent)->vertex);
}

// ---- Full-turn arcs -------------------------------------------------------------------------

int replace_one_360_arc(sec_entity** cell) {
    if (!cell || !*cell || ((*cell)->type & SEC_MASK_SAME_KIND) != SEC_ENT_ARC) {
        return 0;
    }
    sec_arc* arc = as<sec_arc>(*cell);
    if (arc->t1 - arc->t0 < ARC_TURN_TOL) {
        dbg_err_crash("replace_one_360_arc", "t1 - t0 is zero or negative for arc");
        return 0;
    }
    // The end angle moved by whole turns to within half a turn of the start.
    const double t1 = arc->t1 - SPECIAL_TWO_PI * std::round((arc->t1 - arc->t0) / SPECIAL_TWO_PI);
    if (std::fabs(t1 - arc->t0) > ARC_TURN_TOL) {
        return 0;
    }
    if (arc->radius > ARC_TURN_TOL) {
        const double d1 = std::hypot(arc->end1[0] - arc->center[0], arc->end1[1] - arc->center[1]);
        const double d2 = std::hypot(arc->end2[0] - arc->center[0], arc->end2[1] - arc->center[1]);
        if (std::fabs(d1 - arc->radius) / arc->radius > ARC_TURN_TOL ||
            std::fabs(d2 - arc->radius) / arc->radius > ARC_TURN_TOL) {
            dbg_err_syserr("replace_one_360_arc", "replacing inconsistent arc with circle");
        }
    } else {
        dbg_err_crash("replace_one_360_arc", "arc has zero radius");
    }
    sec_entity* ent = nullptr;
    if (alloc_entity(SEC_ENT_CIRCLE | (arc->type & SEC_FLAG_CONSTRUCTION), &ent) != K_OK) {
        return 0;
    }
    sec_circle* circle = as<sec_circle>(ent);
    circle->next_line_ptr = arc->next_line_ptr;
    circle->prev_line_ptr = arc->prev_line_ptr;
    circle->id = arc->id;
    circle->flip = arc->flip;
    for (int i = 0; i < 3; ++i) {
        circle->center[i] = arc->center[i];
    }
    circle->radius = arc->radius;
    if (circle->prev_line_ptr) {
        circle->prev_line_ptr->next_line_ptr = ent;
    }
    if (circle->next_line_ptr) {
        circle->next_line_ptr->prev_line_ptr = ent;
    }
    free_sec_entity_rec(*cell);
    *cell = ent;
    return 1;
}

} // extern "C"
