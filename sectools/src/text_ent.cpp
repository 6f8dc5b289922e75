// Texts and sketched texts: filling a text, copying it without sharing its stroke and box lists,
// and the sketched text that owns a text, a font name and the host's symbol handler.
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>

namespace {

sec_text* as_text(sec_entity* e) {
    return reinterpret_cast<sec_text*>(e);
}
const sec_text* as_text(const sec_entity* e) {
    return reinterpret_cast<const sec_text*>(e);
}
sec_sketched_text* as_sketched(sec_entity* e) {
    return reinterpret_cast<sec_sketched_text*>(e);
}
const sec_sketched_text* as_sketched(const sec_entity* e) {
    return reinterpret_cast<const sec_sketched_text*>(e);
}

// Text defaults of a bare text, as the type table initialises one.
constexpr int32_t BARE_TEXT_ATTRIBUTE = 1;

void release_text_lists(sec_text* t) {
    release_entity_list(t->first_stroke);
    t->first_stroke = nullptr;
    release_entity_list(t->bounding_box);
    t->bounding_box = nullptr;
}

} // namespace

extern "C" {

int init_text(sec_entity* next, int32_t type_word, int32_t text_type, const char16_t* text,
              int32_t attribute, const double* position, sec_entity* owner, sec_entity** cell,
              const int32_t* part_ref, int32_t owner_id) {
    if (!cell) {
        return K_FAILED;
    }
    if (!*cell) {
        *cell = static_cast<sec_entity*>(getmem(static_cast<size_t>(sizeof(sec_text))));
    }
    sec_text* t = as_text(*cell);
    t->next_line_ptr = next;
    t->db_type = SEC_ENT_DB_TYPE;
    t->prev_line_ptr = nullptr;
    t->type = type_word;
    t->text_type = text_type;
    // The value holds at most SEC_TEXT_MAX_CHARS units; a longer text is cut there.
    int32_t n = 0;
    for (; text && text[n] && n < SEC_TEXT_MAX_CHARS; ++n) {
        t->text_value[n] = text[n];
    }
    t->text_value[n] = 0;
    t->txt_attrib = attribute;
    t->txt_attrib2 = 0;
    for (int i = 0; i < 3; ++i) {
        t->coord[i] = position ? position[i] : 0.0;
    }
    t->height = -1.0;
    t->angle = 0.0;
    t->width_factor = -1.0;
    t->slant_angle = 0.0;
    t->thickness = -1.0;
    t->actual_vertical_extent_start = -1.0;
    t->actual_vertical_extent_end = -1.0;
    t->owner_id = owner_id;
    t->aux_id = -1;
    t->font_id = 0;
    t->annot_ref_idx = 0;
    t->format_info = -1;
    t->part_id[0] = part_ref ? part_ref[0] : -1;
    t->part_id[1] = part_ref ? part_ref[1] : -1;
    t->owner_ptr = owner;
    return K_OK;
}

void init_text_entity(sec_entity* ent) {
    sec_entity* cell = ent;
    init_text(nullptr, SEC_ENT_TEXT, 0, u"", BARE_TEXT_ATTRIBUTE, nullptr, nullptr, &cell, nullptr,
              -1);
}

void copy_text_geom(const sec_entity* source, sec_entity* target) {
    if (!source || !target) {
        dbg_err_crash("copy_text_geom", "invalid call");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        as_text(target)->coord[i] = as_text(source)->coord[i];
    }
}

void copy_text_whole(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target) {
        return;
    }
    sec_text* t = as_text(target);
    release_text_lists(t);
    bytcpy_func(t, source, sizeof(sec_text));
    t->next_line_ptr = nullptr;
    t->prev_line_ptr = nullptr;
    // A byte copy would leave both texts holding the same lists, freed twice.
    t->first_stroke = copy_entity_list(as_text(source)->first_stroke);
    t->bounding_box = copy_entity_list(as_text(source)->bounding_box);
}

void clean_text(sec_entity* ent) {
    if (ent) {
        release_text_lists(as_text(ent));
    }
}

int reset_text_format_info(sec_entity* ent) {
    if (!ent) {
        return K_FAILED;
    }
    as_text(ent)->format_info = -1;
    return K_OK;
}

int copy_sketched_text(const sec_entity* source, sec_entity** cell) {
    if (!source || !cell) {
        return K_FAILED;
    }
    if (!*cell) {
        const int status = alloc_entity(SEC_ENT_SKETCHED_TEXT, cell);
        if (status != K_OK) {
            return status;
        }
    }
    if (*cell == source) {
        return K_OK;
    }
    const sec_sketched_text* s = as_sketched(source);
    sec_sketched_text* t = as_sketched(*cell);
    sec_entity* const next = t->next_line_ptr;
    sec_entity* const prev = t->prev_line_ptr;
    sec_entity* const text = t->text_ptr;
    char16_t* const font = t->font_name;
    bytcpy_func(t, s, sizeof(sec_sketched_text));
    t->next_line_ptr = next;
    t->prev_line_ptr = prev;
    t->text_ptr = text;
    t->font_name = font;

    // The handler is the host's: only the host can duplicate it, and a shared one would be
    // released twice.
    t->p_sym_handler = nullptr;
    if (s->control_by_param && s->p_sym_handler) {
        sket_text_sym_handler_copy(s->p_sym_handler, &t->p_sym_handler);
    } else {
        t->control_by_param = 0;
    }

    if (!s->text_ptr) {
        release_sec_entity(t->text_ptr);
        t->text_ptr = nullptr;
    } else if (!t->text_ptr) {
        t->text_ptr = curve_copy(s->text_ptr);
    } else {
        // The target's text takes the source's data, with copies of the source's lists in
        // place of its own.
        sec_entity* const tnext = t->text_ptr->next_line_ptr;
        sec_entity* const tprev = t->text_ptr->prev_line_ptr;
        copy_text_whole(s->text_ptr, t->text_ptr);
        t->text_ptr->next_line_ptr = tnext;
        t->text_ptr->prev_line_ptr = tprev;
    }

    rlsmem(t->font_name);
    t->font_name = wsdup(s->font_name);
    return K_OK;
}

void clean_sketched_text(sec_entity* ent) {
    if (!ent) {
        return;
    }
    sec_sketched_text* t = as_sketched(ent);
    release_sec_entity(t->text_ptr);
    t->text_ptr = nullptr;
    relmem(&t->font_name);
}

} // extern "C"
