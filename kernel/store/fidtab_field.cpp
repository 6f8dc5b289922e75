// The typed fields of a feature's id table.
#include <store/fidtab_field.h>

#include <kernel/status.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/idhist.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cstring>

namespace {

constexpr int32_t FIELD_PARENT_GROWTH = 2;
constexpr int32_t FIELD_PAIR_GROWTH = 5;
constexpr int32_t FIELD_RECORD_GROWTH = 2;

bool type_ok(const void* idtab, int32_t type, const char* routine) {
    if (idtab && type >= FIDTAB_SURF && type <= FIDTAB_LO)
        return true;
    dbg_err_crash(routine, "invalid call");
    return false;
}

// The history kind of a field, IDNONE for the plain arrays.
int32_t hist_kind(int32_t type) {
    const int32_t kind = field_type_hist_kind(type);
    return kind >= IDHIST_SURF && kind <= IDHIST_LO ? kind : IDNONE;
}

// The holder of a plain array field with its element size and growth step.
struct plain_field {
    void* holder;
    int32_t size;
    int32_t growth;
};

plain_field plain_of(fid_tab* idtab, int32_t type) {
    switch (type) {
    case FIDTAB_PARENT:
        return {&idtab->par_id_tab, sizeof(int32_t), FIELD_PARENT_GROWTH};
    case FIDTAB_PAIR:
        return {&idtab->pair_tab, FID_PAIR_SIZE, FIELD_PAIR_GROWTH};
    default:
        return {&idtab->rec_tab, FID_RECORD_SIZE, FIELD_RECORD_GROWTH};
    }
}

// Growth of a field that fidtab_field_alloc creates.
constexpr int32_t ALLOC_GROWTH = 10;

// The holder of a history field and whether it is a chunked array.
void* hist_holder(fid_tab* idtab, int32_t type, bool* chunked) {
    *chunked = type == FIDTAB_EDGE;
    switch (type) {
    case FIDTAB_SURF:
        return &idtab->srf_id_tab_ptr;
    case FIDTAB_EDGE:
        return &idtab->edg_id_tab_ptr;
    case FIDTAB_MISC:
        return &idtab->misc_id_tab_ptr;
    default:
        return &idtab->lo_id_tab_ptr;
    }
}

bool field_exists(fid_tab* idtab, int32_t type) {
    bool chunked = false;
    void* holder = hist_kind(type) != IDNONE ? hist_holder(idtab, type, &chunked)
                                             : plain_of(idtab, type).holder;
    return *static_cast<void**>(holder) != nullptr;
}

void* plain_element(const plain_field& f, int32_t i) {
    return static_cast<char*>(*static_cast<void**>(f.holder)) + static_cast<size_t>(i) * f.size;
}

} // namespace

void* fidtab_field_access(fid_tab* idtab, int32_t type, int32_t i) {
    if (!type_ok(idtab, type, "fidtab_field_access"))
        return nullptr;
    if (i < 0 || i >= fidtab_field_count(idtab, type)) {
        dbg_err_crash("fidtab_field_access", "invalid call");
        return nullptr;
    }
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE) {
        void** slot = FeatureIdhistPosInit(idtab, kind, 0, nullptr, i);
        return slot ? *slot : nullptr;
    }
    return plain_element(plain_of(idtab, type), i);
}

int32_t fidtab_field_count(const fid_tab* idtab, int32_t type) {
    if (!type_ok(idtab, type, "fidtab_field_count"))
        return 0;
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE)
        return FeatureHisttkCount(idtab, kind);
    return xar_count(plain_of(const_cast<fid_tab*>(idtab), type).holder);
}

int fidtab_field_free(fid_tab* idtab, int32_t type) {
    if (!type_ok(idtab, type, "fidtab_field_free"))
        return K_INVALID_INPUT;
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE)
        return FeatureHisttkFree(idtab, kind);
    xar_free(plain_of(idtab, type).holder);
    return K_OK;
}

int fidtab_field_append(fid_tab* idtab, int32_t type, int32_t n, const void* elements) {
    if (!type_ok(idtab, type, "fidtab_field_append"))
        return K_INVALID_INPUT;
    if (n < 0 || (n > 0 && !elements)) {
        dbg_err_crash("fidtab_field_append", "invalid call");
        return K_INVALID_INPUT;
    }
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE) {
        idhist_key* key = nullptr;
        IdhistAlloc(kind, &key);
        const int32_t words = kind == IDHIST_SURF ? 4 : (kind == IDHIST_MISC ? 5 : 6);
        int status = K_OK;
        for (int32_t i = 0; i < n && status == K_OK; ++i) {
            const auto* rec = static_cast<const int32_t* const*>(elements)[i];
            if (!rec) {
                dbg_err_crash("fidtab_field_append", "invalid call");
                status = K_INVALID_INPUT;
                break;
            }
            std::memcpy(key->words, rec, sizeof(int32_t) * static_cast<size_t>(words));
            for (int32_t f = 1; f < words; ++f)
                key->set[f - 1] = 1;
            status = FeatureIdhistAdd(idtab, rec[0], key, kind, nullptr);
        }
        IdhistFree(key);
        return status;
    }
    const plain_field f = plain_of(idtab, type);
    if (!*static_cast<void**>(f.holder))
        *static_cast<void**>(f.holder) = xar_alloc(0, f.size, f.growth);
    if (n > 0 && !xar_append(f.holder, n, elements))
        return K_INVALID_INPUT;
    return K_OK;
}

int fidtab_field_resize(fid_tab* idtab, int32_t type, int32_t n) {
    if (!type_ok(idtab, type, "fidtab_field_resize"))
        return K_INVALID_INPUT;
    if (n < 0) {
        dbg_err_crash("fidtab_field_resize", "invalid call");
        return K_INVALID_INPUT;
    }
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE)
        return FeatureHisttkResize(idtab, kind, n);
    const plain_field f = plain_of(idtab, type);
    return xar_alloc_or_resize(f.holder, n, f.size, f.growth) ? K_OK : K_INVALID_INPUT;
}

int fidtab_field_assign(fid_tab* source, fid_tab* destination, int32_t type) {
    if (!type_ok(source, type, "fidtab_field_assign") ||
        !type_ok(destination, type, "fidtab_field_assign"))
        return K_INVALID_INPUT;
    if (source == destination)
        return K_OK;
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE) {
        FeatureHisttkFree(destination, kind);
        // The records move with their table; both indexes are rebuilt by the resets.
        void** from_table = nullptr;
        void** to_table = nullptr;
        switch (kind) {
        case IDHIST_SURF:
            from_table = reinterpret_cast<void**>(&source->srf_id_tab_ptr);
            to_table = reinterpret_cast<void**>(&destination->srf_id_tab_ptr);
            break;
        case IDHIST_EDGE:
            from_table = &source->edg_id_tab_ptr;
            to_table = &destination->edg_id_tab_ptr;
            break;
        case IDHIST_MISC:
            from_table = reinterpret_cast<void**>(&source->misc_id_tab_ptr);
            to_table = reinterpret_cast<void**>(&destination->misc_id_tab_ptr);
            break;
        default:
            from_table = reinterpret_cast<void**>(&source->lo_id_tab_ptr);
            to_table = reinterpret_cast<void**>(&destination->lo_id_tab_ptr);
            break;
        }
        *to_table = *from_table;
        *from_table = nullptr;
        FeatureIdhistReset(source, kind);
        return FeatureIdhistReset(destination, kind);
    }
    const plain_field from = plain_of(source, type);
    const plain_field to = plain_of(destination, type);
    xar_free(to.holder);
    *static_cast<void**>(to.holder) = *static_cast<void**>(from.holder);
    *static_cast<void**>(from.holder) = nullptr;
    return K_OK;
}

void* first_fidtab_field(fid_tab* idtab, int32_t type, fidtab_field_iter* iter) {
    if (!type_ok(idtab, type, "first_fidtab_field"))
        return nullptr;
    if (iter)
        *iter = fidtab_field_iter{idtab, type, 0};
    if (fidtab_field_count(idtab, type) == 0)
        return nullptr;
    return fidtab_field_access(idtab, type, 0);
}

void* next_fidtab_field(fidtab_field_iter* iter) {
    if (!iter || !type_ok(iter->table, iter->type, "next_fidtab_field"))
        return nullptr;
    if (iter->position + 1 >= fidtab_field_count(iter->table, iter->type))
        return nullptr;
    ++iter->position;
    return fidtab_field_access(iter->table, iter->type, iter->position);
}

int fidtab_field_copy(fid_tab* destination, const fid_tab* source, int32_t type) {
    if (!type_ok(source, type, "fidtab_field_copy") ||
        !type_ok(destination, type, "fidtab_field_copy"))
        return K_INVALID_INPUT;
    if (fidtab_field_count(source, type) == 0)
        return K_OK;
    const int32_t kind = hist_kind(type);
    auto* from_table = const_cast<fid_tab*>(source);
    if (kind != IDNONE) {
        FeatureHisttkFree(destination, kind);
        return FeatureHisttkCopy(from_table, destination, kind);
    }
    const plain_field from = plain_of(from_table, type);
    const plain_field to = plain_of(destination, type);
    const int32_t first = xar_count(to.holder);
    const int32_t n = xar_count(from.holder);
    const int status = fidtab_field_append(destination, type, n, *static_cast<void**>(from.holder));
    if (status == K_OK && type == FIDTAB_RECORD)
        for (int32_t i = first; i < first + n; ++i) {
            const int32_t zero = 0;
            std::memcpy(static_cast<char*>(plain_element(to, i)) + FID_RECORD_SIZE - sizeof zero,
                        &zero, sizeof zero);
        }
    return status;
}

int fidtab_field_alloc(fid_tab* idtab, int32_t type, int32_t count) {
    if (!type_ok(idtab, type, "fidtab_field_alloc"))
        return K_INVALID_INPUT;
    if (fidtab_field_count(idtab, type) > 0)
        dbg_err_crash("fidtab_field_alloc", "WARNING old data not freed");
    // Whatever the field held goes: replacing it without release would lose the records.
    fidtab_field_free(idtab, type);
    const int32_t kind = hist_kind(type);
    if (kind != IDNONE) {
        bool chunked = false;
        void* holder = hist_holder(idtab, type, &chunked);
        *static_cast<void**>(holder) = chunked ? har_alloc(sizeof(void*), ALLOC_GROWTH)
                                               : xar_alloc(0, sizeof(void*), ALLOC_GROWTH);
        return FeatureHisttkRestart(idtab, kind);
    }
    const plain_field f = plain_of(idtab, type);
    *static_cast<void**>(f.holder) = xar_alloc(0, f.size, ALLOC_GROWTH);
    return count > 0 ? fidtab_field_resize(idtab, type, count) : K_OK;
}

int fidtab_field_alloc_if_null(fid_tab* idtab, int32_t type) {
    if (!type_ok(idtab, type, "fidtab_field_alloc_if_null"))
        return K_INVALID_INPUT;
    return field_exists(idtab, type) ? K_OK : fidtab_field_alloc(idtab, type, 0);
}
