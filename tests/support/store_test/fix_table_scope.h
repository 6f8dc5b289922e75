// An id table of fix bits alone, current in KEY_REUSE mode for a scope.
#pragma once
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/id_context.h>

#include <stdint.h>

#include <initializer_list>

namespace store_test {

// An id table with only the given fixes on, made current in mode KEY_REUSE (feature 7) for the
// object's life; the previous context comes back at the end. Only the table's fix words are made:
// 32 fixes to a word, enough words for every fix number.
class fix_table_scope {
public:
    static constexpr int32_t fix_words = 4639 / 32 + 1;
    explicit fix_table_scope(std::initializer_list<int32_t> fixes) {
        table_.cr_flags_xar = static_cast<int32_t*>(xar_alloc(fix_words, sizeof(int32_t), 1));
        for (int32_t fix : fixes)
            table_.cr_flags_xar[fix / 32] |= static_cast<int32_t>(1u << (fix % 32));
        get_fid_mode(&mode_, &idtab_, &feat_id_);
        set_fid_mode(KEY_REUSE, &table_, 7);
    }
    ~fix_table_scope() {
        set_fid_mode(mode_, idtab_, feat_id_);
        xar_free(&table_.cr_flags_xar);
    }
    fix_table_scope(const fix_table_scope&) = delete;
    fix_table_scope& operator=(const fix_table_scope&) = delete;

private:
    fid_tab table_{};
    int32_t mode_ = KEY_NONE;
    fid_tab* idtab_ = nullptr;
    int32_t feat_id_ = K_NOT_USED;
};

} // namespace store_test
