// Deep copies of entities and entity lists. What a copy duplicates is exactly what the record
// owns; the kinds whose copy belongs to another family (texts, sketched texts, UV-curves,
// equation curves, curve sets, cosmetic entities ...) copy through their row's copy callback.
#include "ent_cast.h"
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

using sectools_detail::as;

// id, type word, flip word and gen_info; the links stay the target's.
void copy_header(const sec_entity* s, sec_entity* t) {
    t->id = s->id;
    t->type = s->type;
    t->flip = s->flip;
    t->gen_info = s->gen_info;
}

// The whole record byte for byte, links nulled. Owned pointers of such kinds are shared. A kind
// without a record size cannot be copied so.
int copy_plain(const sec_entity* s, sec_entity* t) {
    const int32_t size = get_ent_size(s->type);
    if (size < 1) {
        dbg_err_crash("curve_copy_low", "not implemented for %d.", s->type & SEC_TYPE_CODE_MASK);
        return K_NOT_IMPLEMENTED;
    }
    bytcpy_func(t, s, static_cast<size_t>(size));
    t->next_line_ptr = nullptr;
    t->prev_line_ptr = nullptr;
    return K_OK;
}

// The type's copy callback; a kind without one is reported and nothing is copied.
int copy_by_row(const sec_entity* s, sec_entity* t) {
    const ent_type_info* info = get_ent_info_by_type(s->type);
    ent_copy_geom_fcn copy = info ? info->copy_geom_fcn : nullptr;
    if (!copy || copy == copy_ent_geom) {
        copy_ent_geom(s, t);
        return K_NOT_IMPLEMENTED;
    }
    copy(s, t);
    return K_OK;
}

// Kinds whose copy is the header and then the row's copy callback.
bool copies_by_row(int32_t code) {
    switch (code) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_HUGE_B_SPLINE:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_UV_CURVE:
    case SEC_ENT_CRV_SET:
    case SEC_ENT_FRAME:
        return true;
    default:
        return false;
    }
}

void copy_dimension(const sec_entity* s, sec_entity* t) {
    const sec_dimen* a = as<sec_dimen>(s);
    sec_dimen* b = as<sec_dimen>(t);
    // The target keeps its own array of doubles, which then takes the source's values.
    double* values = b->dim_values;
    b->id = a->id;
    b->type = a->type;
    b->text_type = a->text_type;
    b->font = a->font;
    b->color = a->color;
    b->width = a->width;
    b->new_disp_mode = a->new_disp_mode;
    b->transparency = a->transparency;
    b->flip = a->flip;
    b->word_after_flip = a->word_after_flip;
    b->dim_values = values;
    if (a->dim_values) {
        if (b->dim_values) {
            xar_cpy(&a->dim_values, &b->dim_values);
        } else {
            xar_copy(&a->dim_values, &b->dim_values);
        }
    } else {
        xar_free(&b->dim_values);
    }
}

void copy_polyline(const sec_entity* s, sec_entity* t) {
    const sec_polyline* a = as<sec_polyline>(s);
    sec_polyline* b = as<sec_polyline>(t);
    copy_header(s, t);
    const int32_t n = entity_point_count(s);
    // An existing target starts over, so that the count word and the array agree.
    if (b->pnts) {
        xar_resize(&b->pnts, 0);
    } else {
        b->pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 10));
    }
    if (n > 0) {
        xar_append(&b->pnts, n, a->pnts);
    }
    b->n_pnts = n > 0 ? n : 0;
}

// The multiline owns both arrays: a shared array would be freed twice.
void copy_multiline(const sec_entity* s, sec_entity* t) {
    sec_multiline* b = as<sec_multiline>(t);
    xar_free(&b->seg_starts);
    xar_free(&b->seg_ends);
    copy_plain(s, t);
    b->seg_starts = nullptr;
    b->seg_ends = nullptr;
    xar_copy(&as<sec_multiline>(s)->seg_starts, &b->seg_starts);
    xar_copy(&as<sec_multiline>(s)->seg_ends, &b->seg_ends);
}

int copy_compcrv(const sec_entity* s, sec_entity* t) {
    const sec_compcrv* a = as<sec_compcrv>(s);
    sec_compcrv* b = as<sec_compcrv>(t);
    // An existing target gives up its own components first.
    ent_clean_fcn clean = get_ent_clean_fcn(t->type);
    if (clean) {
        clean(t);
    }
    copy_header(s, t);
    b->closed = a->closed;
    b->attributes = a->attributes;
    b->comprefs = nullptr;
    xar_copy(&a->comprefs, &b->comprefs);
    const int32_t n = xar_count(&b->comprefs);
    int status = K_OK;
    for (int32_t i = 0; i < n; ++i) {
        sec_compref& r = b->comprefs[i];
        if (r.copied && r.component_ptr) {
            r.component_ptr = curve_copy(r.component_ptr);
            if (!r.component_ptr) {
                r.copied = 0;
                status = K_NOT_IMPLEMENTED;
            }
        }
    }
    return status;
}

void copy_vertex(const sec_entity* s, sec_entity* t) {
    sec_vertex_ent* b = as<sec_vertex_ent>(t);
    xar_free(&b->vertex_info_ar);
    xar_free(&b->ribbon_ar);
    copy_plain(s, t);
    b->vertex_info_ar = nullptr;
    b->ribbon_ar = nullptr;
    xar_copy(&as<sec_vertex_ent>(s)->vertex_info_ar, &b->vertex_info_ar);
    xar_copy(&as<sec_vertex_ent>(s)->ribbon_ar, &b->ribbon_ar);
}

// The plain copy of a datum or axis: its text and line entities are its own and are copied; the
// host's attach point cannot be duplicated here and stays with the source.
void copy_axis_datum(const sec_entity* s, sec_entity* t) {
    ent_clean_fcn clean = get_ent_clean_fcn(t->type);
    if (clean) {
        clean(t);
    }
    copy_plain(s, t);
    sec_axis_datum* b = as<sec_axis_datum>(t);
    b->text_ptr = curve_copy(as<sec_axis_datum>(s)->text_ptr);
    b->line_ptr = curve_copy(as<sec_axis_datum>(s)->line_ptr);
    b->p_attach = nullptr;
    b->p_attach_aux = nullptr;
}

int copy_into(const sec_entity* s, sec_entity* t) {
    const int32_t code = s->type & SEC_TYPE_CODE_MASK;
    if (copies_by_row(code)) {
        copy_header(s, t);
        return copy_by_row(s, t);
    }
    switch (code) {
    case SEC_ENT_DIMENSION:
        copy_dimension(s, t);
        return K_OK;
    case SEC_ENT_POLYLINE:
        copy_polyline(s, t);
        return K_OK;
    case SEC_ENT_MULTILINE:
        copy_multiline(s, t);
        return K_OK;
    case SEC_ENT_COMPCRV:
        return copy_compcrv(s, t);
    case SEC_ENT_VERTEX:
        copy_vertex(s, t);
        return K_OK;
    case SEC_ENT_DATUM:
    case SEC_ENT_AXIS:
        copy_axis_datum(s, t);
        return K_OK;
    case SEC_ENT_TEXT:
        copy_text_whole(s, t);
        return K_OK;
    case SEC_ENT_SKETCHED_TEXT:
        return copy_sketched_text(s, &t);
    case SEC_ENT_COSMETIC:
        copy_cosmetic(s, t);
        return K_OK;
    case SEC_ENT_POLYGON:
        copy_polygon(s, t);
        return K_OK;
    case SEC_ENT_IMAGE:
        copy_image(s, t);
        return K_OK;
    case SEC_ENT_RIGID_GROUP:
        copy_rg_entity(s, t);
        return K_OK;
    case SEC_ENT_TRAIN:
        copy_train(s, t);
        return K_OK;
    default:
        return copy_plain(s, t);
    }
}

} // namespace

extern "C" {

int curve_copy_low(const sec_entity* source, sec_entity** cell) {
    if (!source || !cell) {
        return K_FAILED;
    }
    const int32_t code = source->type & SEC_TYPE_CODE_MASK;
    sec_entity* target = *cell;
    if (target && (target->type & SEC_TYPE_CODE_MASK) != code) {
        dbg_err_crash("curve_copy_low", "mismatched entity types");
        return K_FAILED;
    }
    if (code == SEC_ENT_DATUM) {
        // The host copies its datums itself unless it asks for the plain copy.
        const int answer = copy_datum_ent(source, cell);
        if (answer != HK_COPY_DATUM_PLAIN) {
            return answer;
        }
    }
    const bool fresh = target == nullptr;
    if (fresh) {
        const int status = alloc_entity(source->type, &target);
        if (status != K_OK) {
            dbg_err_crash("curve_copy_low", "not implemented for %d.", code);
            return status;
        }
    }
    const int status = copy_into(source, target);
    if (fresh) {
        if (status != K_OK) {
            release_sec_entity(target);
            return status;
        }
        target->next_line_ptr = nullptr;
        target->prev_line_ptr = nullptr;
        *cell = target;
    }
    return status;
}

sec_entity* curve_copy(const sec_entity* source) {
    sec_entity* copy = nullptr;
    if (source && curve_copy_low(source, &copy) != K_OK) {
        return nullptr;
    }
    return copy;
}

int copy_entity(const sec_entity* source, sec_entity* target) {
    if (!target) {
        dbg_err_crash("copy_entity", "to_ent_ptr is NULL");
        return K_OK;
    }
    const int32_t id = target->id;
    const int32_t type = target->type;
    sec_entity* next = target->next_line_ptr;
    sec_entity* prev = target->prev_line_ptr;
    sec_entity* cell = target;
    const int status = curve_copy_low(source, &cell);
    target->id = id;
    target->type = type;
    target->next_line_ptr = next;
    target->prev_line_ptr = prev;
    return status;
}

sec_entity* copy_entity_list(const sec_entity* first) {
    if (!first) {
        return nullptr;
    }
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        sec_entity* copy = nullptr;
        if (curve_copy_low(e, &copy) != K_OK) {
            release_entity_list(head);
            return nullptr;
        }
        link_entity(&head, &tail, copy, ENT_LINK_ENTITY);
    }
    // A text owned by an entity of the list is given the copy of its owner.
    int32_t index = 0;
    for (sec_entity* c = head; c; c = c->next_line_ptr, ++index) {
        if ((c->type & SEC_TYPE_CODE_MASK) != SEC_ENT_TEXT) {
            continue;
        }
        sec_text* text = as<sec_text>(c);
        if (!text->owner_ptr) {
            continue;
        }
        int32_t at = 0;
        const sec_entity* s = first;
        while (s && s != text->owner_ptr) {
            s = s->next_line_ptr;
            ++at;
        }
        if (!s) {
            continue;
        }
        sec_entity* owner = head;
        for (int32_t i = 0; i < at; ++i) {
            owner = owner->next_line_ptr;
        }
        text->owner_ptr = owner;
    }
    return head;
}

} // extern "C"
