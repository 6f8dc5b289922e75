// A material of the interface over a kernel material record (zk/KMaterial_i.h).
#include <zk/KMaterial_i.h>

#include <features/materials.h>
#include <qb/text.h>
#include <store/part_subrecords.h>

KMaterial_i::KMaterial_i(const char* name) {
    char16_t wide[MATERIAL_TEXT_LEN] = {};
    strtows(name != nullptr ? name : "", wide, MATERIAL_TEXT_LEN);
    ref_.record = material_record_new(wide);
    ref_.owned = false;
}

KMaterial_i::KMaterial_i(material_rec* record) {
    ref_.record = record;
    ref_.owned = false;
}

xstring KMaterial_i::GetName() {
    if (ref_.record == nullptr)
        return xstring("");
    char narrow[4 * MATERIAL_TEXT_LEN];
    wstostr(ref_.record->name, narrow, sizeof narrow);
    return xstring(narrow);
}
