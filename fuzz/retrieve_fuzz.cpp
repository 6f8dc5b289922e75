// Retrieval of a part from the bytes of a model file: the input is opened from memory and the
// part read as a retrieval reads it (sections or one record, every callback of the part, feature
// and id-table records). A read part is released; a failed read must leave nothing behind.
#include <kernel/status.h>
#include <qb/ugc_io.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/sret_info.h>
#include <units/unit_db.h>

#include <cstddef>
#include <cstdint>

namespace {

bool retrieve_fuzz_setup() {
    // The entity type table, as start-up builds it: entities are made and released through it.
    register_all_ent_types();
    build_ent_type_table();
    um_initiate_std(0);
    bind_name_list_funcs();
    part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
    setup_model_schema();
    register_geom_sret_info();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = retrieve_fuzz_setup();
    (void)ready;
    ugc_file* in = ugc_open_input_bytes(data, size, UGC_KIND_ANY);
    if (in == nullptr)
        return 0;
    sld_part* part = nullptr;
    int32_t version = -1;
    read_solid_keep_cur(MODEL_TYPE_PART, in, &version, &part, 1, 0);
    ugc_close_input(in);
    if (part != nullptr)
        free_g_model(part);
    return 0;
}
