// Entity lists: linking, unlinking, look-ups, reversal and joining of chains, and release.
#include <sectools/ent_alloc.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_list.h>

#include <kernel/status.h>
#include <qb/report.h>

namespace {

sec_entity* chain_end(sec_entity* e) {
    while (e && e->next_line_ptr) {
        e = e->next_line_ptr;
    }
    return e;
}

void join(sec_entity* const* heads, int32_t n, sec_entity** first, sec_entity** last,
          bool back_links) {
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    for (int32_t i = 0; heads && i < n; ++i) {
        sec_entity* chain = heads[i];
        if (!chain) {
            continue;
        }
        if (!head) {
            head = chain;
            if (back_links) {
                chain->prev_line_ptr = nullptr;
            }
        } else {
            tail->next_line_ptr = chain;
            if (back_links) {
                chain->prev_line_ptr = tail;
            }
        }
        tail = chain;
        while (tail->next_line_ptr) {
            if (back_links) {
                tail->next_line_ptr->prev_line_ptr = tail;
            }
            tail = tail->next_line_ptr;
        }
    }
    if (first) {
        *first = head;
    }
    if (last) {
        *last = tail;
    }
}

// Where a chain runs into itself: the entity whose forward link goes back to an entity met
// before, or null for a proper chain. Two cursors, one at half the other's speed, meet inside a
// cycle; a cursor from the start and one from the meeting point then meet at its entry.
sec_entity* ent_list_cycle_end(sec_entity* first) {
    sec_entity* slow = first;
    sec_entity* fast = first;
    do {
        if (!fast->next_line_ptr || !fast->next_line_ptr->next_line_ptr) {
            return nullptr;
        }
        fast = fast->next_line_ptr->next_line_ptr;
        slow = slow->next_line_ptr;
    } while (slow != fast);
    sec_entity* entry = first;
    while (entry != slow) {
        entry = entry->next_line_ptr;
        slow = slow->next_line_ptr;
    }
    sec_entity* end = entry;
    while (end->next_line_ptr != entry) {
        end = end->next_line_ptr;
    }
    return end;
}

} // namespace

extern "C" {

int release_entity_list(sec_entity* first) {
    if (!first) {
        return K_OK;
    }
    // The back links are made from the forward links first: callers hand over lists whose
    // back links were never kept (and a chain that runs into itself is cut there).
    relink_entity_back_links(first);
    sec_entity* last = chain_end(first);
    for (sec_entity* e = last; e;) {
        sec_entity* before = e->prev_line_ptr;
        if (release_sec_entity(e) != K_OK) {
            return K_FAILED;
        }
        if (before) {
            before->next_line_ptr = nullptr;
        }
        e = before;
    }
    return K_OK;
}

int release_sec_entities(sec_entity* first) {
    return release_entity_list(first);
}

void relink_entity_back_links(sec_entity* first) {
    if (!first) {
        return;
    }
    if (sec_entity* end = ent_list_cycle_end(first)) {
        dbg_err_crash("relink_entity_back_links", "entity list runs into itself after entity %d",
                      end->id);
        end->next_line_ptr = nullptr;
    }
    first->prev_line_ptr = nullptr;
    for (sec_entity* e = first; e->next_line_ptr; e = e->next_line_ptr) {
        e->next_line_ptr->prev_line_ptr = e;
    }
}

int link_entity(sec_entity** head, sec_entity** tail_cursor, sec_entity* ent, int32_t mode) {
    if (!ent || !head) {
        return K_FAILED;
    }
    sec_entity* after = (tail_cursor && *tail_cursor) ? *tail_cursor : chain_end(*head);
    if (!*head) {
        *head = ent;
        ent->prev_line_ptr = nullptr;
    } else {
        after->next_line_ptr = ent;
        ent->prev_line_ptr = after;
    }
    sec_entity* end = ent;
    if (mode == ENT_LINK_CHAIN) {
        while (end->next_line_ptr) {
            end->next_line_ptr->prev_line_ptr = end;
            end = end->next_line_ptr;
        }
    }
    if (tail_cursor) {
        *tail_cursor = end;
    }
    return K_OK;
}

sec_entity* insert_ent_chain_after(sec_entity* after, sec_entity* chain, int32_t is_chain) {
    if (!after || !chain) {
        return nullptr;
    }
    sec_entity* last = is_chain ? chain_end(chain) : chain;
    sec_entity* next = after->next_line_ptr;
    after->next_line_ptr = chain;
    chain->prev_line_ptr = after;
    last->next_line_ptr = next;
    if (next) {
        next->prev_line_ptr = last;
    }
    return last;
}

int unlink_entity(sec_entity** head, sec_entity** tail_cursor, sec_entity* ent) {
    if (!head || !ent) {
        return K_NOT_FOUND;
    }
    sec_entity* before = nullptr;
    sec_entity* e = *head;
    while (e && e != ent) {
        before = e;
        e = e->next_line_ptr;
    }
    if (!e) {
        return K_NOT_FOUND;
    }
    if (before) {
        before->next_line_ptr = ent->next_line_ptr;
    } else {
        *head = ent->next_line_ptr;
    }
    if (ent->next_line_ptr) {
        ent->next_line_ptr->prev_line_ptr = before;
    } else if (tail_cursor) {
        *tail_cursor = before;
    }
    ent->next_line_ptr = nullptr;
    ent->prev_line_ptr = nullptr;
    return K_OK;
}

int find_ent_by_id(sec_entity* first, int32_t id, sec_entity** found, sec_entity** predecessor) {
    sec_entity* before = nullptr;
    for (sec_entity* e = first; e; before = e, e = e->next_line_ptr) {
        if (e->id == id) {
            if (found) {
                *found = e;
            }
            if (predecessor) {
                *predecessor = before;
            }
            return K_OK;
        }
    }
    if (found) {
        *found = nullptr;
    }
    if (predecessor) {
        *predecessor = nullptr;
    }
    return K_NOT_FOUND;
}

int find_ent_by_type_word(sec_entity* first, int32_t type_word, sec_entity** found) {
    for (sec_entity* e = first; e; e = e->next_line_ptr) {
        if (e->type == type_word) {
            if (found) {
                *found = e;
            }
            return K_OK;
        }
    }
    if (found) {
        *found = nullptr;
    }
    return K_NOT_FOUND;
}

sec_entity* find_ent_by_code(sec_entity* first, int32_t code) {
    for (sec_entity* e = first; e; e = e->next_line_ptr) {
        if ((e->type & SEC_TYPE_CODE_MASK) == code) {
            return e;
        }
    }
    return nullptr;
}

sec_entity* last_entity(sec_entity* first) {
    return chain_end(first);
}

void reverse_ent_chain(sec_entity* last, sec_entity** new_first, sec_entity** new_last) {
    sec_entity* head = last;
    sec_entity* tail = nullptr;
    sec_entity* e = last;
    while (e) {
        sec_entity* before = e->prev_line_ptr;
        // Only the types with an orientation word are turned: others keep a field of their own
        // (an id, a pointer) in that word.
        set_entity_flip(e, -get_entity_flip(e));
        e->next_line_ptr = before;
        e->prev_line_ptr = tail;
        tail = e;
        e = before;
    }
    if (new_first) {
        *new_first = head;
    }
    if (new_last) {
        *new_last = tail;
    }
}

void join_ent_chains(sec_entity* const* heads, int32_t n, sec_entity** first, sec_entity** last) {
    join(heads, n, first, last, false);
}

void join_ent_chains_linked(sec_entity* const* heads, int32_t n, sec_entity** first,
                            sec_entity** last) {
    join(heads, n, first, last, true);
}

int32_t clear_ent_links(sec_entity* const* ents, int32_t n) {
    int32_t cleared = 0;
    for (int32_t i = 0; ents && i < n; ++i) {
        if (ents[i]) {
            ents[i]->next_line_ptr = nullptr;
            ents[i]->prev_line_ptr = nullptr;
            ++cleared;
        }
    }
    return cleared;
}

} // extern "C"
