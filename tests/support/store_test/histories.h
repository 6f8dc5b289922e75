// Adding a history record to an id table the way a feature's regeneration does: a key of the
// kind with its leading words set, filed under the id.
#pragma once
#include <kernel/status.h>
#include <store/fid_tab.h>
#include <store/idhist.h>

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace store_test {

inline void add_history(fid_tab* table, int32_t kind, int32_t id, std::vector<int32_t> fields) {
    idhist_key* key = nullptr;
    ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
    for (size_t f = 0; f < fields.size(); ++f) {
        key->words[f + 1] = fields[f];
        key->set[f] = 1;
    }
    ASSERT_EQ(FeatureIdhistAdd(table, id, key, kind, nullptr), K_OK);
    IdhistFree(key);
}

} // namespace store_test
