// Singly linked lists held by a first and a last pointer, whose records chain through `next`:
// the form the visualisation libraries keep their appearance, property and node lists in.
#pragma once

// Unlinks `item` from the list; an item not in it only loses its `next`.
template <typename T>
void jpg_list_remove(T** first, T** last, T* item) {
    T* prev = nullptr;
    for (T* p = *first; p; prev = p, p = p->next) {
        if (p != item)
            continue;
        if (prev)
            prev->next = p->next;
        else
            *first = p->next;
        if (*last == p)
            *last = prev;
        break;
    }
    item->next = nullptr;
}

// Links `item` as the list's last record.
template <typename T>
void jpg_list_append(T** first, T** last, T* item) {
    item->next = nullptr;
    if (*last)
        (*last)->next = item;
    else
        *first = item;
    *last = item;
}
