// The kernel's retrieval state of one open model file (store/sret_info.h).
#include <store/sret_info.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <store/part_accuracy.h>

#include <cstddef>

namespace {

const char16_t k_sret_empty_name[1] = {0};

bool sret_guards_hold(const GeomSolidRetrInfo* info) {
    return info->magic1 == GEOM_SRET_MAGIC && info->magic2 == GEOM_SRET_MAGIC &&
           info->magic3 == GEOM_SRET_MAGIC;
}

// Copies at most capacity - 1 characters and terminates; a null source is empty.
void sret_copy_name(char16_t* target, int32_t capacity, const char16_t* source) {
    int32_t i = 0;
    if (source != nullptr)
        for (; i < capacity - 1 && source[i] != 0; ++i)
            target[i] = source[i];
    target[i] = 0;
}

void sret_report_multiple(const char* place) {
    dbg_err_crash(place, "multiple initialize ");
}

} // namespace

extern "C" {

GeomSolidRetrInfo* alloc_geom_sret_info(void) {
    auto* info = static_cast<GeomSolidRetrInfo*>(getmem(sizeof(GeomSolidRetrInfo)));
    if (info == nullptr)
        return nullptr;
    info->kind = GEOM_SRET_KIND;
    info->size = static_cast<int32_t>(sizeof(GeomSolidRetrInfo));
    info->magic1 = info->magic2 = info->magic3 = GEOM_SRET_MAGIC;
    info->cur_retr_solid_type = GEOM_SRET_NO_TYPE;
    return info;
}

int geom_sret_info_callback(void** slot, int32_t mode) {
    if (slot == nullptr)
        return K_INVALID_INPUT;
    if (mode == TAL_SRET_CREATE) {
        *slot = alloc_geom_sret_info();
        return *slot != nullptr ? K_OK : K_FAILED;
    }
    relmem(slot);
    return K_OK;
}

int register_geom_sret_info(void) {
    return tal_solid_retr_register(&geom_sret_info_callback, 0);
}

GeomSolidRetrInfo* geom_sret_get_info_handle(const tal_sret_info* info, const ugc_file*) {
    return static_cast<GeomSolidRetrInfo*>(
        tal_get_solid_retr_info_data(info, &geom_sret_info_callback));
}

GeomSolidRetrInfo* geom_sret_fp_get_info(const ugc_file* file) {
    return geom_sret_get_info_handle(tal_get_solid_retr_info(file), file);
}

int geom_sret_validate(const GeomSolidRetrInfo* info) {
    const bool ok = info != nullptr && sret_guards_hold(info);
    if (!ok && !user_run_mode())
        dbg_err_crash("geom_sret_validate", "GeomSolidRetrInfo corrupted");
    return ok ? 1 : 0;
}

sld_part* geom_sret_get_cur_part(const GeomSolidRetrInfo* info) {
    if (!geom_sret_validate(info))
        return nullptr;
    if (info->cur_part != get_cur_part())
        dbg_err_crash("geom_sret_get_cur_part", "wrong value of current part ");
    return info->cur_part;
}

int32_t geom_sret_get_cur_retr_solid_type(const GeomSolidRetrInfo* info) {
    if (!geom_sret_validate(info))
        return GEOM_SRET_NO_TYPE;
    if (info->cur_retr_solid_type == GEOM_SRET_NO_TYPE)
        dbg_err_crash("geom_sret_get_cur_retr_solid_type", "wrong value of cur solid type ");
    return info->cur_retr_solid_type;
}

int geom_sret_init_data(GeomSolidRetrInfo* info, int32_t slot, void* pointer) {
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    void** field = nullptr;
    const char* message = nullptr;
    switch (slot) {
    case GEOM_SOLID_RETR_CUR_PART:
        field = reinterpret_cast<void**>(&info->cur_part);
        message = " GEOM_SOLID_RETR_CUR_PART : multiple initialize ";
        break;
    case GEOM_SOLID_RETR_CUR_ASM:
        field = &info->cur_asm;
        message = " GEOM_SOLID_RETR_CUR_ASM : multiple initialize ";
        break;
    case GEOM_SOLID_RETR_CUR_FEAT:
        field = &info->cur_feat;
        message = " GEOM_SOLID_RETR_CUR_FEAT : multiple initialize ";
        break;
    default:
        dbg_err_crash("geom_sret_init_data", "bad slot %d", slot);
        return K_INVALID_INPUT;
    }
    if (*field != nullptr) {
        dbg_err_crash("geom_sret_init_data", "%s", message);
        return K_FAILED;
    }
    *field = pointer;
    return K_OK;
}

int32_t geom_sret_get_dup_flag(const GeomSolidRetrInfo* info) {
    return geom_sret_validate(info) ? info->dup_flag : 0;
}

int geom_sret_set_dup_flag(GeomSolidRetrInfo* info, int32_t flag) {
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    info->dup_flag = flag;
    return K_OK;
}

void* geom_sret_get_cur_asm(const GeomSolidRetrInfo* info) {
    return geom_sret_validate(info) ? info->cur_asm : nullptr;
}

void* geom_sret_get_cur_feat(const GeomSolidRetrInfo* info) {
    return geom_sret_validate(info) ? info->cur_feat : nullptr;
}

sld_part* geom_sret_fp_get_cur_part(const ugc_file* file) {
    return geom_sret_get_cur_part(geom_sret_fp_get_info(file));
}

int32_t geom_sret_fp_get_cur_retr_solid_type(const ugc_file* file) {
    return geom_sret_get_cur_retr_solid_type(geom_sret_fp_get_info(file));
}

int geom_sret_fp_set_cur_retr_solid_type(ugc_file* file, int32_t type) {
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    if (info->cur_retr_solid_type != GEOM_SRET_NO_TYPE) {
        sret_report_multiple("geom_sret_fp_set_cur_retr_solid_type");
        return K_FAILED;
    }
    info->cur_retr_solid_type = type;
    return K_OK;
}

void* geom_sret_fp_get_solidmem_addr(const ugc_file* file) {
    const GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    return geom_sret_validate(info) ? info->part_mem : nullptr;
}

int geom_sret_fp_set_solidmem_addr(ugc_file* file, void* address) {
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    if (info->part_mem != nullptr) {
        sret_report_multiple("geom_sret_fp_set_solidmem_addr");
        return K_FAILED;
    }
    info->part_mem = address;
    return K_OK;
}

const char16_t* geom_sret_fp_get_cur_retr_solid_name(const ugc_file* file) {
    const GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    return geom_sret_validate(info) ? info->solid_name : k_sret_empty_name;
}

int geom_sret_fp_set_cur_retr_solid_name(ugc_file* file, const char16_t* name) {
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    if (info->solid_name[0] != 0) {
        sret_report_multiple("geom_sret_fp_set_cur_retr_solid_name");
        return K_FAILED;
    }
    sret_copy_name(info->solid_name, GEOM_SRET_NAME_LEN, name);
    return K_OK;
}

int geom_sret_fp_set_orig_model_name(ugc_file* file, const char16_t* name) {
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    if (!geom_sret_validate(info))
        return K_INVALID_INPUT;
    const bool clearing = name == nullptr || name[0] == 0;
    if (info->orig_model_name[0] != 0 && !clearing) {
        sret_report_multiple("geom_sret_fp_set_orig_model_name");
        return K_FAILED;
    }
    sret_copy_name(info->orig_model_name, GEOM_SRET_ORIG_NAME_LEN, name);
    return K_OK;
}

const char16_t* geom_sret_fp_get_orig_model_name(const ugc_file* file) {
    const GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    return geom_sret_validate(info) ? info->orig_model_name : k_sret_empty_name;
}

void* get_solidmem_addr(int32_t length, ugc_dd_entry*, ugc_file* file) {
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    if (!geom_sret_validate(info))
        return nullptr;
    if (info->part_mem != nullptr)
        return info->part_mem;
    if (length < 1)
        return nullptr;
    // The block becomes the part record that every section fills and that is released as one.
    const size_t size = static_cast<size_t>(length) < sizeof(sld_part)
                            ? sizeof(sld_part)
                            : static_cast<size_t>(length);
    info->part_mem = getmem(size);
    return info->part_mem;
}

} // extern "C"
