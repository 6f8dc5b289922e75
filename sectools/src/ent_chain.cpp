// Entity chains and the conversions between entity arrays and entity lists.
#include <sectools/ent_chain.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>

#include "ent_cast.h"

#include <initializer_list>

using sectools_detail::code_of;

namespace {

using ent_array = sec_entity**;

ent_array chn_new_array(int32_t room) {
    return static_cast<ent_array>(xar_alloc(0, sizeof(sec_entity*), room > 0 ? room : 4));
}

int32_t* chn_new_dirs(int32_t room) {
    return static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), room > 0 ? room : 4));
}

uint32_t chn_props(const sec_entity* e) {
    const ent_type_info* info = get_ent_info_by_type(e->type);
    return info != nullptr ? info->props : 0u;
}

int chn_is_coord_sys(const sec_entity* e) {
    const ent_type_info* info = get_ent_info_by_type(e->type);
    return info != nullptr && (info->role & ENT_ROLE_COORD_SYS) != 0;
}

// A curve that may take part in a chain: its type word, construction and display suppression
// aside, is one of the curve codes.
int chn_is_geom_curve(const sec_entity* e) {
    switch (e->type & SEC_MASK_GEOM_CURVE) {
    case SEC_ENT_LINE:
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_SPLINE:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_TRF_ARC:
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_FRAME:
    case SEC_ENT_EDGE_CURVE:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_UV_CURVE:
    case SEC_ENT_FULL_ELLIPSE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_HUGE_B_SPLINE:
    case SEC_ENT_HUGE_SPLINE:
        return 1;
    default:
        return 0;
    }
}

// 1 when both ends of the chain meet (its first entity's start, its last one's end).
int chn_closed(ent_ends_match_fn match, sec_entity* const* chain, double tol) {
    const int32_t n = xar_count(&chain);
    if (n < 2)
        return 0;
    int32_t a = -1, b = -1;
    return match(chain[0], chain[n - 1], tol, &a, &b) && a == 0 && b == 1;
}

} // namespace

void init_chain_opts(chain_opts* opts) {
    if (opts == nullptr)
        return;
    for (int32_t& w : opts->words)
        w = 0;
}

void init_chain_opts_default(chain_opts* opts) {
    if (opts == nullptr)
        return;
    init_chain_opts(opts);
    for (int k : {0, 1, 2, 3, 4, 6, 9})
        opts->words[k] = 1;
}

ent_ends_match_fn get_chain_matcher(const chain_opts* opts) {
    if (opts == nullptr || opts->words[2] == 0)
        return ent_ends_match;
    const int m = opts->words[9] != 0;
    if (opts->words[3] == 0)
        return m ? ent_ends_nearest_m : ent_ends_nearest;
    if (opts->words[4] == 0)
        return m ? ent_ends_nearest_pref_rev_m : ent_ends_nearest_pref_rev;
    return m ? ent_ends_nearest_pref_m : ent_ends_nearest_pref;
}

int find_chain_neighbour(const chain_opts* opts, sec_entity* const* ents, sec_entity* const* chain,
                         double tol, int32_t* index, int32_t* at_back, int32_t* sign) {
    const int32_t n = xar_count(&ents), m = xar_count(&chain);
    if (m <= 0)
        return ENT_CHAIN_STOPPED;
    const ent_ends_match_fn match = get_chain_matcher(opts);
    sec_entity* first = chain[0];
    sec_entity* last = chain[m - 1];
    for (int32_t i = 0; i < n; ++i) {
        sec_entity* e = ents[i];
        if (e == nullptr)
            continue;
        // Entities are compared in their given direction.
        if ((chn_props(e) & ENT_PROP_FLIP) && e->flip != -1)
            e->flip = 1;
        const int32_t flip = get_entity_flip(e);
        int32_t e_end = -1, c_end = -1;
        int32_t back = -1, s = 0;
        if (match(e, first, tol, &e_end, &c_end) && c_end == 0) {
            back = 0;
            s = e_end == 1 ? flip : -flip;
        } else if (match(e, last, tol, &e_end, &c_end) && c_end == 1) {
            back = 1;
            s = e_end == 0 ? flip : -flip;
        }
        if (back >= 0) {
            if (index != nullptr)
                *index = i;
            if (at_back != nullptr)
                *at_back = back;
            if (sign != nullptr)
                *sign = s;
            return 0;
        }
    }
    return ENT_CHAIN_STOPPED;
}

int grow_chain(const chain_opts* opts, sec_entity*** ents, sec_entity*** chain, int32_t** dirs,
               double tol) {
    if (ents == nullptr || chain == nullptr || *chain == nullptr)
        return K_INVALID_INPUT;
    int status = 0;
    while (status == 0 && xar_count(ents) > 0) {
        int32_t idx = -1, back = 1, sign = 1;
        status = find_chain_neighbour(opts, *ents, *chain, tol, &idx, &back, &sign);
        if (status != 0)
            break;
        sec_entity* e = (*ents)[idx];
        const int32_t n = xar_count(ents);
        if (chn_is_coord_sys(e)) {
            // A coordinate system on the chain's end ends the chain once nothing but it is left
            // to try; otherwise the others are tried first.
            if (n == 1 || idx == n - 1)
                return 0;
            xar_remove(ents, idx, 1);
            xar_append(ents, 1, &e);
            continue;
        }
        xar_remove(ents, idx, 1);
        if ((e->type & SEC_FLAG_KNOWN) != 0 || !chn_is_geom_curve(e))
            continue; // left out of the chain
        const int32_t factor = get_entity_flip(e) == sign ? 1 : -1;
        if (chn_props(e) & ENT_PROP_FLIP)
            e->flip *= factor;
        if (back) {
            xar_append(chain, 1, &e);
            if (dirs != nullptr && *dirs != nullptr)
                xar_append(dirs, 1, &factor);
        } else {
            xar_insert(chain, 0, 1, &e);
            if (dirs != nullptr && *dirs != nullptr)
                xar_insert(dirs, 0, 1, &factor);
        }
        if (opts != nullptr && opts->words[7] != 0 &&
            chn_closed(get_chain_matcher(opts), *chain, tol))
            return 0;
    }
    return status;
}

int chain_entities(sec_entity*** ents, int32_t** dirs, double tol, sec_entity*** rest) {
    if (ents == nullptr || xar_count(ents) <= 0)
        return ENT_CHAIN_NOTHING;
    const int32_t n = xar_count(ents);
    // The entities and their flips as they came.
    ent_array work = nullptr;
    xar_copy(ents, &work);
    int32_t* flips = chn_new_dirs(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t f = (*ents)[i] != nullptr ? (*ents)[i]->flip : 0;
        xar_append(&flips, 1, &f);
    }
    ent_array chain = chn_new_array(n);
    int32_t* factors = chn_new_dirs(n);
    const int32_t plus = 1;
    xar_append(&chain, 1, &work[0]);
    xar_append(&factors, 1, &plus);
    xar_remove(&work, 0, 1);
    chain_opts opts;
    init_chain_opts(&opts);
    const int status = grow_chain(&opts, &work, &chain, &factors, tol);

    if (rest != nullptr) {
        xar_free(rest);
        *rest = work;
    } else {
        xar_free(&work);
    }
    if (dirs != nullptr || (status != 0 && rest == nullptr))
        for (int32_t i = 0; i < n; ++i)
            if ((*ents)[i] != nullptr)
                (*ents)[i]->flip = flips[i];
    xar_free(&flips);
    if (status == 0 || rest != nullptr) {
        xar_free(ents);
        *ents = chain;
        if (dirs != nullptr) {
            xar_free(dirs);
            *dirs = factors;
        } else {
            xar_free(&factors);
        }
    } else {
        // The caller's array stays as it came.
        xar_free(&chain);
        xar_free(&factors);
    }
    return status;
}

int chain_entities_simple(sec_entity*** ents, int32_t** dirs, double tol) {
    return chain_entities(ents, dirs, tol, nullptr);
}

int sort_ents_into_chains(sec_entity*** ents, sec_entity**** chains, int32_t*** chain_dirs,
                          double tol) {
    if (ents == nullptr || chains == nullptr || chain_dirs == nullptr)
        return K_INVALID_INPUT;
    *chains = static_cast<sec_entity***>(xar_alloc(0, sizeof(sec_entity**), 4));
    *chain_dirs = static_cast<int32_t**>(xar_alloc(0, sizeof(int32_t*), 4));
    int status = ENT_CHAIN_NOTHING;
    while (status != 0 && xar_count(ents) > 0) {
        int32_t* dirs = nullptr;
        ent_array rest = nullptr;
        status = chain_entities(ents, &dirs, tol, &rest);
        xar_append(chains, 1, ents);
        xar_append(chain_dirs, 1, &dirs);
        *ents = rest;
    }
    xar_free(ents);
    return status;
}

int32_t ent_array_to_list(sec_entity* const* array, sec_entity** head, sec_entity** tail,
                          int copy) {
    if (head == nullptr)
        return 0;
    *head = nullptr;
    sec_entity* cursor = nullptr;
    int32_t count = 0;
    const int32_t n = xar_count(&array);
    for (int32_t i = 0; i < n; ++i) {
        sec_entity* e = copy ? curve_copy(array[i]) : array[i];
        if (e == nullptr)
            continue;
        e->next_line_ptr = nullptr;
        e->prev_line_ptr = nullptr;
        if (link_entity(head, &cursor, e, ENT_LINK_ENTITY) == K_OK)
            ++count;
    }
    if (tail != nullptr)
        *tail = cursor;
    return count;
}

int32_t link_ent_array(sec_entity* const* array, sec_entity** head, sec_entity** tail) {
    return ent_array_to_list(array, head, tail, 0);
}

int chain_entity_list(sec_entity* first, double tol, int copy, sec_entity** head,
                      sec_entity** tail) {
    if (first == nullptr)
        return ENT_CHAIN_NOTHING;
    sec_entity* list = copy ? copy_entity_list(first) : first;
    ent_array all = chn_new_array(8);
    for (sec_entity* e = list; e != nullptr; e = e->next_line_ptr)
        xar_append(&all, 1, &e);
    ent_array arr = nullptr;
    xar_copy(&all, &arr);
    const int status = chain_entities_simple(&arr, nullptr, tol);
    sec_entity* h = nullptr;
    sec_entity* t = nullptr;
    link_ent_array(arr, &h, &t);
    // Entities left out of the chain leave the list: copies belong to no one and are released,
    // the caller's own keep no links into the chained list.
    for (int32_t i = 0; i < xar_count(&all); ++i) {
        int kept = 0;
        for (int32_t j = 0; j < xar_count(&arr) && !kept; ++j)
            kept = arr[j] == all[i];
        if (kept)
            continue;
        all[i]->next_line_ptr = all[i]->prev_line_ptr = nullptr;
        if (copy)
            release_sec_entity(all[i]);
    }
    xar_free(&all);
    xar_free(&arr);
    if (head != nullptr)
        *head = h;
    if (tail != nullptr)
        *tail = t;
    return status;
}

int32_t reverse_ent_array(sec_entity*** array) {
    if (array == nullptr || *array == nullptr)
        return 0;
    const int32_t n = xar_count(array);
    ent_array out = chn_new_array(n);
    for (int32_t i = n - 1; i >= 0; --i) {
        sec_entity* e = (*array)[i];
        if (e != nullptr)
            set_entity_flip(e, -get_entity_flip(e));
        xar_append(&out, 1, &e);
    }
    xar_free(array);
    *array = out;
    return n;
}

int32_t count_entity_list(const sec_entity* first, const sec_entity* stop) {
    int32_t n = 0;
    for (const sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        ++n;
        if (e == stop)
            break;
    }
    return n;
}

int entity_in_list_upto(const sec_entity* ent, const sec_entity* first, const sec_entity* stop) {
    for (const sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        if (e == ent)
            return 1;
        if (e == stop)
            break;
    }
    return 0;
}

int entity_in_list(const sec_entity* ent, const sec_entity* first) {
    return entity_in_list_upto(ent, first, nullptr);
}

int ent_successors_to_array(const sec_entity* ent, sec_entity*** array) {
    if (ent == nullptr || array == nullptr || ent->next_line_ptr == nullptr)
        return 0;
    *array = chn_new_array(8);
    for (sec_entity* e = ent->next_line_ptr; e != nullptr; e = e->next_line_ptr)
        xar_append(array, 1, &e);
    return 1;
}

void release_ent_array(sec_entity*** array) {
    if (array == nullptr || *array == nullptr)
        return;
    const int32_t n = xar_count(array);
    for (int32_t i = 0; i < n; ++i)
        release_sec_entity((*array)[i]);
    xar_free(array);
}
