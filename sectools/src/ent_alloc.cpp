// Allocation, initialisation and release of single entities.
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>

namespace {

sec_entity_release_hook release_hook = nullptr;

// A cleaned record reads all ones: id -1 and type -1.
constexpr int CLEANED_BYTE = 0xFF;

// Display defaults of a construction entity whose header is set up again.
constexpr int32_t CONSTRUCTION_FONT = 4;
constexpr int32_t CONSTRUCTION_COLOR = 5;

bool has_flip(int32_t type) {
    const ent_type_info* info = get_ent_info_by_type(type);
    return info && (info->props & ENT_PROP_FLIP);
}

} // namespace

extern "C" {

int init_sec_ent_header(sec_entity* ent) {
    if (!ent) {
        return K_FAILED;
    }
    ent->id = -1;
    ent->db_type = SEC_ENT_DB_TYPE;
    ent->next_line_ptr = nullptr;
    ent->prev_line_ptr = nullptr;
    byte_fill_func(&ent->gen_info, sizeof(ent->gen_info), 0);
    if (ent->type >= SEC_FLAG_CONSTRUCTION && ent->type <= (SEC_FLAG_CONSTRUCTION | 0xFF)) {
        ent->gen_info.font = CONSTRUCTION_FONT;
        ent->gen_info.color = CONSTRUCTION_COLOR;
    }
    return K_OK;
}

int32_t get_entity_type_word(const sec_entity* ent) {
    return ent ? ent->type : -1;
}

int32_t get_entity_type(const sec_entity* ent) {
    return ent ? (ent->type & SEC_TYPE_CODE_MASK) : -1;
}

int32_t get_sec_ent_id(const sec_entity* ent) {
    if (!ent || (ent->type & SEC_TYPE_CODE_MASK) == SEC_ENT_TEXT) {
        return -1;
    }
    return ent->id;
}

int entity_point_count(const sec_entity* ent) {
    ent_point_count_fcn count = get_ent_point_count_fcn(ent ? ent->type : -1);
    return count ? count(ent) : entity_point_count_default(ent);
}

int alloc_entity(int32_t type, sec_entity** cell) {
    if (!cell) {
        return K_FAILED;
    }
    const int32_t size = get_ent_size(type);
    if (size < 1) {
        return K_NOT_IMPLEMENTED;
    }
    sec_entity* ent = static_cast<sec_entity*>(getmem(static_cast<size_t>(size)));
    const int status = init_entity_low(ent, type);
    if (status != K_OK) {
        rlsmem(ent);
        return status;
    }
    *cell = ent;
    return K_OK;
}

int init_entity_low(sec_entity* ent, int32_t type) {
    if (!ent) {
        return K_FAILED;
    }
    init_sec_ent_header(ent);
    ent->type = type;
    if (has_flip(type)) {
        ent->flip = 1;
    }
    if (ent_init_fcn init = get_ent_init_fcn(type)) {
        init(ent);
    }
    return K_OK;
}

int init_entity(sec_entity* ent, int32_t type) {
    if (!ent) {
        return K_FAILED;
    }
    const int32_t size = get_ent_size(type);
    if (size <= 0) {
        return K_NOT_IMPLEMENTED;
    }
    byte_fill_func(ent, static_cast<size_t>(size), 0);
    return init_entity_low(ent, type);
}

int clean_entity(sec_entity* ent) {
    if (!ent) {
        return K_OK;
    }
    const int32_t size = get_ent_size(ent->type);
    if (size < 1) {
        dbg_err_crash("clean_entity", "unknown entity size");
        return K_OK;
    }
    if (ent_clean_fcn clean = get_ent_clean_fcn(ent->type)) {
        clean(ent);
    }
    byte_fill_func(ent, static_cast<size_t>(size), CLEANED_BYTE);
    return K_OK;
}

int release_sec_entity(sec_entity* ent) {
    if (!ent) {
        return K_OK;
    }
    if (get_ent_size(ent->type) < 1) {
        dbg_err_crash("release_sec_entity", "unknown entity size");
        return K_FAILED;
    }
    if (release_hook) {
        release_hook(ent);
    }
    clean_entity(ent);
    rlsmem(ent);
    return K_OK;
}

void free_sec_entity_rec(sec_entity* ent) {
    rlsmem(ent);
}

sec_entity_release_hook set_sec_entity_release_hook(sec_entity_release_hook hook) {
    sec_entity_release_hook previous = release_hook;
    release_hook = hook;
    return previous;
}

} // extern "C"
