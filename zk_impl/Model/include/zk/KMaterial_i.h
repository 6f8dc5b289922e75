// A material of the interface over a kernel material record. The object never frees its record:
// a record made from a name belongs to the part it is added to, one taken from a part stays the
// part's.
#pragma once
#include <stdint.h>

#include <qb/kimpl.h>
#include <quarnel_unbuilt/KMaterial_unbuilt.h>

struct material_rec;

// The record a material object refers to, and whether the object owns it (never, so far).
struct kkMaterialRecordRef {
    material_rec* record = nullptr;
    bool owned = false;
};

class KMaterial_i : public KCommon_i, public virtual KMaterial_unbuilt {
public:
    // A new record named `name` (upper-cased), without properties; not owned. A null name gives
    // the empty name.
    explicit KMaterial_i(const char* name);
    // An existing record (a part's); not owned.
    explicit KMaterial_i(material_rec* record);
    ~KMaterial_i() override = default;

    KMaterial_i(const KMaterial_i&) = delete;
    KMaterial_i& operator=(const KMaterial_i&) = delete;

    // The record's name.
    xstring GetName() override;

    material_rec* GetRecord() const { return ref_.record; }

private:
    kkMaterialRecordRef ref_;
};
