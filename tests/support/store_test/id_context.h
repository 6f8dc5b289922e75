// The id context as tests read it back in one value.
#pragma once
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>

#include <stdint.h>

#include <initializer_list>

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

// For its lifetime, an id table current whose compatibility fixes are all on but the ones given
// (a feature made before those fixes); the id context before it comes back at the end.
class fixes_off_scope {
public:
    explicit fixes_off_scope(std::initializer_list<int32_t> fixes) : before_(cur_id_context()) {
        table_ = alloc_fid_tab(nullptr, 1);
        fidtab_fix_bits_ensure(table_, nullptr);
        for (int32_t f : fixes)
            fidtab_fix_bit_set(table_, f, 0);
        set_fid_mode(KEY_NO_FID, table_, K_NOT_USED);
    }
    ~fixes_off_scope() {
        set_fid_mode(before_.mode, before_.idtab, before_.feat_id);
        free_fid_tab(table_);
    }
    fixes_off_scope(const fixes_off_scope&) = delete;
    fixes_off_scope& operator=(const fixes_off_scope&) = delete;

private:
    id_context_state before_;
    fid_tab* table_ = nullptr;
};

// For its lifetime, an id table current with exactly the fixes given on; the id context before it
// comes back at the end.
class fixes_on_scope {
public:
    explicit fixes_on_scope(std::initializer_list<int32_t> fixes) : before_(cur_id_context()) {
        table_ = alloc_fid_tab(nullptr, 1);
        fidtab_fix_bits_ensure(table_, nullptr);
        for (int32_t f = 0; f < FIX_BIT_WORDS * 32; ++f)
            fidtab_fix_bit_set(table_, f, 0);
        for (int32_t f : fixes)
            fidtab_fix_bit_set(table_, f, 1);
        set_fid_mode(KEY_NO_FID, table_, K_NOT_USED);
    }
    ~fixes_on_scope() {
        set_fid_mode(before_.mode, before_.idtab, before_.feat_id);
        free_fid_tab(table_);
    }
    fixes_on_scope(const fixes_on_scope&) = delete;
    fixes_on_scope& operator=(const fixes_on_scope&) = delete;

private:
    id_context_state before_;
    fid_tab* table_ = nullptr;
};

} // namespace store_test
