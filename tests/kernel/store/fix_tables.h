// Id tables with fix bits for the fix tests, and a release level held in force for a scope.
#pragma once
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part.h>

#include <qb/ugc_file.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <bit>

namespace fix_test {

// An id table that owns its fix bits; made with `words` zeroed words (0: none).
struct bits_table {
    fid_tab table{};
    explicit bits_table(int32_t words = FIX_BIT_WORDS) {
        if (words > 0)
            table.cr_flags_xar =
                static_cast<int32_t*>(xar_alloc(words, static_cast<int32_t>(sizeof(int32_t)), 1));
    }
    ~bits_table() { xar_free(&table.cr_flags_xar); }
    bits_table(const bits_table&) = delete;
    bits_table& operator=(const bits_table&) = delete;

    uint32_t word(int32_t i) const { return static_cast<uint32_t>(table.cr_flags_xar[i]); }
    int32_t words() const { return xar_count(&table.cr_flags_xar); }
    int32_t set_bits() const {
        int32_t n = 0;
        for (int32_t i = 0; i < words(); ++i)
            n += std::popcount(word(i));
        return n;
    }
};

// While it lives, the model being read comes from release `level`.
class release_level {
public:
    explicit release_level(int32_t level)
        : file_(ugc_file_create(UGC_FILE_INPUT, level, level, 0)) {}
    ~release_level() { ugc_file_dispose(&file_); }
    release_level(const release_level&) = delete;
    release_level& operator=(const release_level&) = delete;

private:
    ugc_file* file_;
};

// Installs an id context for a scope and puts the empty one back.
class context_scope {
public:
    context_scope(int32_t mode, fid_tab* table, int32_t feat_id) {
        set_fid_mode(mode, table, feat_id);
    }
    ~context_scope() { set_fid_mode(KEY_NONE, nullptr, K_NOT_USED); }
    context_scope(const context_scope&) = delete;
    context_scope& operator=(const context_scope&) = delete;
};

} // namespace fix_test
