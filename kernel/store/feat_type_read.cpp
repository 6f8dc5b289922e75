// The after-read step of a feature's type block.
#include <store/feat_type_read.h>

#include <store/dbkey_translate.h>
#include <store/part_subrecords.h>

#include <qb/report.h>

#include <string.h>

namespace {

// Files from this engine version on hold the attribute words as an array; older ones one word.
constexpr int32_t attr_array_file_version = 452;
// Type blocks of this type keep their records' pointers in the file.
constexpr int32_t feat_type_untranslated = 1061;

// The one attribute word an old file holds: read into the external place of the block's
// `attributes` field; 0 when the field has no such place.
int32_t old_attribute_word(ugc_dd_entry* block_entry) {
    ugc_dd_entry* field =
        block_entry != nullptr ? ugc_find_dd_entry(block_entry, "attributes") : nullptr;
    if (field == nullptr || (field->kind & UGC_K_EXTERNAL) == 0 || field->ext_addr == nullptr)
        return 0;
    return *static_cast<const int32_t*>(field->ext_addr);
}

} // namespace

extern "C" int feat_type_after_read(void* type_block, ugc_dd_entry* entry, ugc_file* file) {
    if (type_block == nullptr) {
        dbg_err_crash("feat_type_after_read", "null type block");
        return 0;
    }
    feat_type* block = static_cast<feat_type*>(type_block);
    const int32_t version = ugc_file_get_version(file);
    if (version != UGC_NO_VALUE && version < attr_array_file_version) {
        const int32_t word = old_attribute_word(entry);
        memset(block->attributes, 0, sizeof block->attributes);
        block->attributes[0] = word;
    }
    if (block->type == feat_type_untranslated)
        set_dbkey_translation(0);
    return 0;
}
