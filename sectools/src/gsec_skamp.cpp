// The sketcher's assumptions ("skamps") and the references of sketch dimensions.
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_list.h>
#include <sectools/gsec_ops.h>

#include <cmath>

namespace {

constexpr double k_skamp_aux_tol = 1e-9;

template <typename T>
T* skamp_new_xar(int32_t step) {
    return static_cast<T*>(xar_alloc(0, static_cast<int32_t>(sizeof(T)), step));
}

// Aux values equal within 1e-9, relative when the larger magnitude exceeds 1.
bool skamp_aux_close(double a, double b) {
    const double big = std::fmax(std::fabs(a), std::fabs(b));
    const double tol = big > 1.0 ? k_skamp_aux_tol * big : k_skamp_aux_tol;
    return std::fabs(a - b) <= tol;
}

bool skamp_index_ok(const skamp* table, int32_t index) {
    return table != nullptr && index >= 0 && index < xar_count(&table);
}

} // namespace

extern "C" {

int32_t skamp_new_id(const skamp* table) {
    int32_t largest = -1;
    const int32_t n = table != nullptr ? xar_count(&table) : 0;
    for (int32_t i = 0; i < n; ++i)
        if (table[i].id > largest)
            largest = table[i].id;
    return largest + 1;
}

int skamp_append(skamp** table, int32_t type, int32_t flags, const skamp_item* items,
                 int32_t n_items, const double* aux, int32_t n_aux, int32_t* out_index) {
    if (table == nullptr || n_items < 0 || n_aux < 0 || (n_items > 0 && items == nullptr) ||
        (n_aux > 0 && aux == nullptr)) {
        dbg_err_crash("skamp_append", "bad arguments");
        return GSEC_ST_BAD_SIZE;
    }
    if (*table == nullptr)
        *table = skamp_new_xar<skamp>(GSEC_STEP_SKAMPS);
    if (xar_count(table) + 2 > xar_max_count_get(static_cast<int32_t>(sizeof(skamp)))) {
        dbg_err_crash("skamp_append", "Too many skamps to append");
        return GSEC_ST_SKAMP_REFUSED;
    }
    skamp amp{};
    amp.id = skamp_new_id(*table);
    amp.type = type;
    amp.flags = flags;
    amp.status = 0;
    amp.items = skamp_new_xar<skamp_item>(GSEC_STEP_SKAMPS);
    if (n_items > 0 && xar_append(&amp.items, n_items, items) == nullptr) {
        xar_free(&amp.items);
        return GSEC_ST_BAD_SIZE;
    }
    if (n_aux > 0) {
        amp.aux = skamp_new_xar<double>(GSEC_STEP_SKAMPS);
        if (xar_append(&amp.aux, n_aux, aux) == nullptr) {
            xar_free(&amp.items);
            xar_free(&amp.aux);
            return GSEC_ST_BAD_SIZE;
        }
    }
    if (xar_append(table, 1, &amp) == nullptr) {
        xar_free(&amp.items);
        xar_free(&amp.aux);
        return GSEC_ST_BAD_SIZE;
    }
    if (out_index != nullptr)
        *out_index = xar_count(table) - 1;
    return 0;
}

int skamp_equal(const skamp* a, const skamp* b) {
    if (a == nullptr || b == nullptr || a->type != b->type)
        return 0;
    if ((a->flags & ~SKAMP_FLAGS_IGNORED) != (b->flags & ~SKAMP_FLAGS_IGNORED))
        return 0;
    const int32_t na = a->items != nullptr ? xar_count(&a->items) : 0;
    const int32_t nb = b->items != nullptr ? xar_count(&b->items) : 0;
    if (na != nb)
        return 0;
    // Each item of the query is looked for from where the previous one was found, wrapping.
    int32_t at = 0;
    for (int32_t i = 0; i < na; ++i) {
        bool found = false;
        for (int32_t k = 0; k < nb && !found; ++k) {
            const int32_t j = (at + k) % nb;
            if (b->items[j].ent_id == a->items[i].ent_id &&
                b->items[j].sense == a->items[i].sense) {
                found = true;
                at = j;
            }
        }
        if (!found)
            return 0;
    }
    if (a->type == SKAMP_EQUAL_VALUE) {
        const int32_t ma = a->aux != nullptr ? xar_count(&a->aux) : 0;
        const int32_t mb = b->aux != nullptr ? xar_count(&b->aux) : 0;
        if (ma != mb)
            return 0;
        for (int32_t i = 0; i < ma; ++i)
            if (!skamp_aux_close(a->aux[i], b->aux[i]))
                return 0;
    }
    return 1;
}

int skamp_find_low_w_chk(const skamp* table, int32_t from, int32_t backwards, const skamp* query,
                         skamp_find_cb cb, void* arg6, int32_t status_check, int32_t* found) {
    if (found != nullptr)
        *found = -1;
    const int32_t n = table != nullptr ? xar_count(&table) : 0;
    const int32_t step = backwards ? -1 : 1;
    for (int32_t i = from + step; i >= 0 && i < n; i += step) {
        if (status_check && (table[i].status & SKAMP_STATUS_CHECKED) == 0)
            return 0;
        int answer = 0;
        if (cb != nullptr)
            answer = cb(table, i, query, arg6);
        else
            answer = skamp_equal(query, &table[i]);
        if (answer == 1) {
            if (found != nullptr)
                *found = i;
            return 1;
        }
        if (answer == -1)
            return 0;
        if (answer != 0)
            dbg_err_crash("skamp_find_low_w_chk", "Unexpected status %d", answer);
    }
    return 0;
}

int skamp_find_next_of_type(const skamp* table, int32_t type, int32_t from, int32_t* found) {
    if (found != nullptr)
        *found = -1;
    const int32_t n = table != nullptr ? xar_count(&table) : 0;
    for (int32_t i = from + 1 < 0 ? 0 : from + 1; i < n; ++i)
        if (table[i].type == type) {
            if (found != nullptr)
                *found = i;
            return 1;
        }
    return 0;
}

int skamp_get_item(const skamp* table, int32_t index, int32_t item, int32_t* flags, int32_t* ent_id,
                   int32_t* sense) {
    if (!skamp_index_ok(table, index))
        return GSEC_ST_FAILED;
    const skamp& amp = table[index];
    if (flags != nullptr)
        *flags = amp.flags;
    if (ent_id == nullptr && sense == nullptr)
        return 0;
    if (amp.items == nullptr || item < 0 || item >= xar_count(&amp.items))
        return GSEC_ST_FAILED;
    if (ent_id != nullptr)
        *ent_id = amp.items[item].ent_id;
    if (sense != nullptr)
        *sense = amp.items[item].sense;
    return 0;
}

int skamp_add_w_chk(Gsection* gsec, int32_t type, int32_t flags, const skamp_item* items,
                    int32_t n_items, const double* aux, int32_t n_aux, int32_t status_check,
                    int32_t* out_index) {
    if (gsec == nullptr || gsec->gsec2d_ptr == nullptr || n_items < 0 ||
        (n_items > 0 && items == nullptr)) {
        dbg_err_crash("skamp_add_w_chk", "gsec or its sketch is NULL");
        return GSEC_ST_BAD_SIZE;
    }
    gsec2d* sketch = gsec->gsec2d_ptr;
    // The query as an assumption, over the caller's arrays (never released here).
    skamp query{};
    query.type = type;
    query.flags = flags;
    skamp_item* q_items = skamp_new_xar<skamp_item>(GSEC_STEP_SKAMPS);
    double* q_aux = nullptr;
    if (n_items > 0)
        xar_append(&q_items, n_items, items);
    if (n_aux > 0 && aux != nullptr) {
        q_aux = skamp_new_xar<double>(GSEC_STEP_SKAMPS);
        xar_append(&q_aux, n_aux, aux);
    }
    query.items = q_items;
    query.aux = q_aux;
    int32_t found = -1;
    const int hit = skamp_find_low_w_chk(sketch->skamp_ptr, -1, 0, &query, nullptr, nullptr,
                                         status_check, &found);
    xar_free(&q_items);
    xar_free(&q_aux);
    if (hit) {
        if (out_index != nullptr)
            *out_index = found;
        return (sketch->skamp_ptr[found].status & SKAMP_STATUS_CHECKED) != 0 ? GSEC_ST_SKAMP_REFUSED
                                                                             : GSEC_ST_SKAMP_EXISTS;
    }
    if (sketch->skamp_ptr == nullptr)
        sketch->skamp_ptr = skamp_new_xar<skamp>(GSEC_STEP_SKAMPS);
    if (type == SKAMP_PNT_ON_ENT && (n_items != 2 || items[0].ent_id == items[1].ent_id)) {
        dbg_err_crash("skamp_add_w_chk", "Pnt on self, ext_id %d",
                      n_items > 0 ? items[0].ent_id : -1);
        return GSEC_ST_SKAMP_REFUSED;
    }
    return skamp_append(&sketch->skamp_ptr, type, flags, items, n_items, aux, n_aux, out_index);
}

int skamp_add(Gsection* gsec, int32_t type, int32_t flags, const skamp_item* items, int32_t n_items,
              const double* aux, int32_t n_aux, int32_t* out_index) {
    return skamp_add_w_chk(gsec, type, flags, items, n_items, aux, n_aux, 0, out_index);
}

int skamp_add_aligned_ents(Gsection* gsec, int32_t seg1, int32_t seg2) {
    if (gsec == nullptr || gsec->gsec2d_ptr == nullptr || seg1 < 0 || seg2 < 0)
        return GSEC_ST_FAILED;
    const gsec2d* sketch = gsec->gsec2d_ptr;
    const int32_t nseg = sketch->segtab_ptr != nullptr ? xar_count(&sketch->segtab_ptr) : 0;
    if (seg1 >= nseg || seg2 >= nseg)
        return GSEC_ST_FAILED;
    int32_t first = sketch->segtab_ptr[seg1].ext_id;
    int32_t second = sketch->segtab_ptr[seg2].ext_id;
    // The segment whose entity is known goes first.
    const bool known1 = (sketch->segtab_ptr[seg1].type & SEGM_KNOWN_FLAG) != 0;
    const bool known2 = (sketch->segtab_ptr[seg2].type & SEGM_KNOWN_FLAG) != 0;
    if (known2 && !known1) {
        const int32_t t = first;
        first = second;
        second = t;
    }
    const skamp_item items[2] = {{first, 0}, {second, 0}};
    int32_t index = -1;
    const int status =
        skamp_add_w_chk(gsec, SKAMP_ALIGNED_ENTS, 0, items, 2, nullptr, 0, 0, &index);
    if (status == 0)
        gsec->gsec2d_ptr->skamp_ptr[index].status |=
            SKAMP_STATUS_ALIGNED_A | SKAMP_STATUS_ALIGNED_B;
    return status;
}

void skamp_release(skamp* amp) {
    if (amp == nullptr)
        return;
    xar_free(&amp->items);
    xar_free(&amp->aux);
    const int32_t n = amp->ent_pairs != nullptr ? xar_count(&amp->ent_pairs) : 0;
    for (int32_t i = 0; i < n; ++i)
        for (sec_entity*& ent : amp->ent_pairs[i].ent) {
            if (ent != nullptr) {
                ent->next_line_ptr = nullptr;
                release_sec_entities(ent);
            }
            ent = nullptr;
        }
    xar_free(&amp->ent_pairs);
}

int skamp_remove(skamp** table, int32_t index) {
    if (table == nullptr || !skamp_index_ok(*table, index))
        return GSEC_ST_FAILED;
    skamp_release(&(*table)[index]);
    return xar_remove(table, index, 1) == 0 ? 0 : GSEC_ST_FAILED;
}

// ---- Dimension references -------------------------------------------------------------------

int size_dim_tab_refs(dim_tab_ref** refs, int32_t n) {
    if (refs == nullptr || n < 0) {
        dbg_err_crash("size_dim_tab_refs", "sizing to %d", n);
        return GSEC_ST_BAD_SIZE;
    }
    if (*refs == nullptr)
        *refs = skamp_new_xar<dim_tab_ref>(GSEC_STEP_DIMENSIONS);
    const int32_t old = xar_count(refs);
    if (xar_resize(refs, n) != 0)
        return GSEC_ST_BAD_SIZE;
    for (int32_t i = old; i < n; ++i)
        (*refs)[i] = dim_tab_ref{-1, 0, {0, 0}};
    return 0;
}

int set_dim_tab_ref(Dim_tab* dim, int32_t index, int32_t item_id, int32_t sense,
                    const int32_t* point) {
    if (dim == nullptr || index < 0) {
        dbg_err_crash("set_dim_tab_ref", "do NOT pass negative index to me please");
        return GSEC_ST_BAD_SIZE;
    }
    const int32_t n = dim->dim_ref != nullptr ? xar_count(&dim->dim_ref) : 0;
    if (index >= n) {
        const int status = size_dim_tab_refs(&dim->dim_ref, index + 1);
        if (status != 0)
            return status;
    }
    dim_tab_ref& ref = dim->dim_ref[index];
    ref.item_id = item_id;
    ref.sense = sense;
    if (point != nullptr) {
        ref.point[0] = point[0];
        ref.point[1] = point[1];
    }
    return 0;
}

int get_dim_tab_ref(const Dim_tab* dim, int32_t index, dim_tab_ref* out) {
    if (dim == nullptr || dim->dim_ref == nullptr || index < 0 || index >= xar_count(&dim->dim_ref))
        return GSEC_ST_MISSING;
    if (out != nullptr)
        *out = dim->dim_ref[index];
    return 0;
}

int ce_sec_dim_temp_save(Gsection* gsec, const int32_t* item_ids, const int32_t* senses, int32_t n,
                         int32_t dim_type, int32_t, int32_t ext_id) {
    if (gsec == nullptr || gsec->gsec2d_ptr == nullptr || n < 0 ||
        (n > 0 && (item_ids == nullptr || senses == nullptr))) {
        dbg_err_crash("ce_sec_dim_temp_save", "bad arguments");
        return GSEC_ST_BAD_SIZE;
    }
    gsec2d* sketch = gsec->gsec2d_ptr;
    const int32_t count = sketch->dimtab_ptr != nullptr ? xar_count(&sketch->dimtab_ptr) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (sketch->dimtab_ptr[i].ext_id == ext_id)
            return GSEC_ST_DIM_EXISTS;
    Dim_tab dim{};
    dim.type = dim_type;
    dim.ext_id = ext_id;
    for (int32_t i = 0; i < n; ++i) {
        const int status = set_dim_tab_ref(&dim, i, item_ids[i], senses[i], nullptr);
        if (status != 0) {
            xar_free(&dim.dim_ref);
            return status;
        }
    }
    if (sketch->dimtab_ptr == nullptr)
        sketch->dimtab_ptr = skamp_new_xar<Dim_tab>(GSEC_STEP_DIMENSIONS);
    if (xar_append(&sketch->dimtab_ptr, 1, &dim) == nullptr) {
        xar_free(&dim.dim_ref);
        return GSEC_ST_BAD_SIZE;
    }
    return 0;
}

} // extern "C"
