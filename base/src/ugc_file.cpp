// The model-file engine's file context and the per-file solid-retrieval state.
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/ugc_file.h>

#include "ugc_internal.h"

#include <algorithm>
#include <vector>

struct tal_sret_info {
    struct Slot {
        tal_sret_callback callback;
        void* state;
    };
    std::vector<Slot> slots; // in order of creation
};

namespace {

struct Registration {
    tal_sret_callback callback;
    int32_t flag;
};

std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

// Input contexts still open, oldest first; the last is the model being handled.
std::vector<const ugc_file*>& open_inputs() {
    static std::vector<const ugc_file*> list;
    return list;
}

bool check_file(const char* routine, const ugc_file* file) {
    if (file != nullptr)
        return true;
    dbg_err_crash(routine, "NULL file");
    return false;
}

// Hands every state back to the callback that made it, newest first, and drops the record.
void free_sret_info(ugc_file* file) {
    tal_sret_info* info = file->sret;
    if (info == nullptr)
        return;
    for (auto slot = info->slots.rbegin(); slot != info->slots.rend(); ++slot) {
        int status = slot->callback(&slot->state, TAL_SRET_FREE);
        if (status != 0)
            dbg_err_crash("ugc_file_dispose", "solid retrieval callback failed to free (%d)",
                          status);
    }
    delete info;
    file->sret = nullptr;
}

int create_sret_info(const char* routine, ugc_file* file) {
    // A callback may register others while it runs; those come to files set up later.
    const std::vector<Registration> now = registrations();
    auto* info = new tal_sret_info;
    info->slots.reserve(now.size());
    file->sret = info;
    int result = UGC_OK;
    for (const Registration& registration : now) {
        info->slots.push_back({registration.callback, nullptr});
        int status = registration.callback(&info->slots.back().state, TAL_SRET_CREATE);
        if (status != 0) {
            dbg_err_crash(routine, "solid retrieval callback failed to create its state (%d)",
                          status);
            result = UGC_ERROR;
        }
    }
    return result;
}

// The base library's own retrieval state of a file.
struct CoreSretInfo {
    int32_t freeze_symbol_chars;
};

int coreutils_sret_callback(void** slot, int32_t mode) {
    if (mode == TAL_SRET_CREATE)
        *slot = getmem(sizeof(CoreSretInfo));
    else
        relmem(slot);
    return 0;
}

CoreSretInfo* core_info(const ugc_file* file) {
    return static_cast<CoreSretInfo*>(
        tal_get_solid_retr_info_data(tal_get_solid_retr_info(file), &coreutils_sret_callback));
}

} // namespace

extern "C" {

ugc_file* ugc_file_create(int32_t mode, int32_t version, int32_t retr_version, int32_t product_id) {
    if (mode != UGC_FILE_INPUT && mode != UGC_FILE_OUTPUT) {
        dbg_err_crash("ugc_file_create", "bad mode %d", mode);
        return nullptr;
    }
    if (version < 0) {
        dbg_err_crash("ugc_file_create", "bad version %d", version);
        return nullptr;
    }
    auto* file = new ugc_file{mode,
                              version,
                              retr_version < 0 ? version : retr_version,
                              product_id < 0 ? UGC_NO_VALUE : product_id,
                              nullptr,
                              nullptr};
    if (mode == UGC_FILE_INPUT)
        open_inputs().push_back(file);
    return file;
}

void ugc_file_dispose(ugc_file** file) {
    if (file == nullptr || *file == nullptr)
        return;
    ugc_file* doomed = *file;
    *file = nullptr;
    free_sret_info(doomed);
    if (doomed->io != nullptr)
        ugc_io_release(doomed);
    auto& inputs = open_inputs();
    inputs.erase(std::remove(inputs.begin(), inputs.end(), doomed), inputs.end());
    delete doomed;
}

int32_t ugc_file_get_version(const ugc_file* file) {
    return check_file("ugc_file_get_version", file) ? file->version : UGC_NO_VALUE;
}

int32_t ugc_file_get_retr_version(const ugc_file* file) {
    return check_file("ugc_file_get_retr_version", file) ? file->retr_version : UGC_NO_VALUE;
}

int32_t ugc_file_get_prod_id(const ugc_file* file) {
    return check_file("ugc_file_get_prod_id", file) ? file->product_id : UGC_NO_VALUE;
}

int64_t ugc_file_input_size(const ugc_file* file) {
    if (file == nullptr || file->io == nullptr || file->io->output)
        return 0;
    return static_cast<int64_t>(file->io->in.bytes.size());
}

int ugc_file_is_input(const ugc_file* file) {
    return file != nullptr && file->mode == UGC_FILE_INPUT ? 1 : 0;
}

int ugc_file_is_output(const ugc_file* file) {
    return file != nullptr && file->mode == UGC_FILE_OUTPUT ? 1 : 0;
}

int trl_vers_is_less(int32_t release) {
    const auto& inputs = open_inputs();
    if (inputs.empty())
        return 0;
    return inputs.back()->retr_version < release ? 1 : 0;
}

int tal_solid_retr_register(tal_sret_callback callback, int32_t flag) {
    if (callback == nullptr) {
        dbg_err_crash("tal_solid_retr_register", "NULL callback");
        return UGC_ERROR;
    }
    auto& list = registrations();
    auto known = std::find_if(list.begin(), list.end(),
                              [callback](const Registration& r) { return r.callback == callback; });
    if (known != list.end())
        known->flag = flag;
    else
        list.push_back({callback, flag});
    return UGC_OK;
}

int tal_setup_solid_retr_info_if_empty(ugc_file* file) {
    if (!check_file("tal_setup_solid_retr_info_if_empty", file))
        return UGC_ERROR;
    if (file->sret != nullptr)
        return UGC_OK;
    return create_sret_info("tal_setup_solid_retr_info_if_empty", file);
}

int tal_setup_solid_retr_info(ugc_file* file) {
    if (!check_file("tal_setup_solid_retr_info", file))
        return UGC_ERROR;
    free_sret_info(file);
    return create_sret_info("tal_setup_solid_retr_info", file);
}

tal_sret_info* tal_get_solid_retr_info(const ugc_file* file) {
    return file != nullptr ? file->sret : nullptr;
}

void* tal_get_solid_retr_info_data(const tal_sret_info* info, tal_sret_callback callback) {
    if (info == nullptr)
        return nullptr;
    for (const auto& slot : info->slots)
        if (slot.callback == callback)
            return slot.state;
    return nullptr;
}

int coreutils_sret_initialize(void) {
    // A second call finds the callback registered and changes nothing.
    return tal_solid_retr_register(&coreutils_sret_callback, 0);
}

int coreutils_sret_fp_get_freeze_symbol_chars(const ugc_file* file) {
    const CoreSretInfo* info = core_info(file);
    return info != nullptr ? info->freeze_symbol_chars : 0;
}

int coreutils_sret_fp_set_freeze_symbol_chars(ugc_file* file, int freeze) {
    CoreSretInfo* info = core_info(file);
    if (info == nullptr) {
        dbg_err_crash("coreutils_sret_fp_set_freeze_symbol_chars",
                      "the file has no retrieval state of the base library");
        return UGC_ERROR;
    }
    info->freeze_symbol_chars = freeze != 0 ? 1 : 0;
    return UGC_OK;
}

} // extern "C"
