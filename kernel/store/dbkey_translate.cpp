// Translation between record pointers and the ids a model file holds in their place.
#include <store/dbkey.h>
#include <store/dbkey_translate.h>

#include <cstring>

namespace {

// On at load: a read or write translates unless a stretch of the file says otherwise.
int dbkey_translation_on = 1;

} // namespace

extern "C" int set_dbkey_translation(int on) {
    const int previous = dbkey_translation_on;
    dbkey_translation_on = on;
    return previous;
}

extern "C" int get_dbkey_translation(void) {
    return dbkey_translation_on != 0;
}

extern "C" void* dbkey_ptr_to_id(void* field, int32_t /*kind*/) {
    if (field == nullptr || !dbkey_translation_on)
        return field;
    void* record = nullptr;
    std::memcpy(&record, field, sizeof record);
    if (record == nullptr)
        return field;
    int32_t id = 0;
    std::memcpy(&id, record, sizeof id);
    // Widened over the whole word: the first four bytes are the id a file stores.
    const intptr_t word = id;
    std::memcpy(field, &word, sizeof word);
    return field;
}

extern "C" void* dbkey_id_to_ptr(const sld_part* model, void* field) {
    if (field == nullptr || !dbkey_translation_on)
        return nullptr;
    int32_t id = 0;
    std::memcpy(&id, field, sizeof id);
    void* record = nullptr;
    if (id != 0 && model != nullptr)
        record = dbkey_get(model, id);
    std::memcpy(field, &record, sizeof record);
    return record;
}
