// The id context as tests read it back in one value.
#pragma once
#include <store/id_context.h>

#include <stdint.h>

struct fid_tab;

namespace store_test {

struct id_context_state {
    int32_t mode;
    fid_tab* idtab;
    int32_t feat_id;
};

inline id_context_state cur_id_context() {
    id_context_state c{};
    get_fid_mode(&c.mode, &c.idtab, &c.feat_id);
    return c;
}

} // namespace store_test
