// The model-file schema of annotation elements.
#include <store/annot_elem_schema.h>

#include "part_schema_fields.h"

#include <store/annot_elem.h>

using namespace part_dd;

namespace {

#define AE(field) PS_OFF(ae_obj, field)
#define HDR(field) PS_OFF(ae_header, field)

ugc_dd_entry g_item_fields[] = {f_int("AE_Id", PS_OFF(AE_Item, id), "0"),
                                f_int("AE_Type", PS_OFF(AE_Item, type), "0")};
ugc_dd_entry g_annot_fields[] = {f_int("Annot_Id", PS_OFF(AE_Annot, annot_id), "0"),
                                 f_int("Annot_Type", PS_OFF(AE_Annot, annot_type), "0")};
ugc_dd_entry g_appl_fields[] = {f_int("Appl_Id", PS_OFF(AE_Appl, appl_id), "0"),
                                f_int("Appl_Type", PS_OFF(AE_Appl, appl_type), "0")};

// A sub-record inside its record.
template <size_t N>
constexpr ugc_dd_entry embedded(const char* name, int32_t off, int32_t size,
                                ugc_dd_entry (&members)[N]) {
    return {.name = name,
            .elem_size = size,
            .members = members,
            .member_count = count_of(members),
            .mem_offset = off};
}

// The option bits: one word before version 1400, an array of one word from then on.
constexpr ugc_dd_entry k_attr_word = f_int("AE_Attr", HDR(attr), "0");
constexpr ugc_dd_entry k_attr_array = f_iarr("AE_Attr", HDR(attr), 1, "0");

ugc_dd_entry g_header_fields[] = {
    embedded("AE_Item", HDR(item), PS_SIZE(AE_Item), g_item_fields), k_attr_array,
    embedded("AE_Annot", HDR(annot), PS_SIZE(AE_Annot), g_annot_fields),
    embedded("AE_Appl", HDR(appl), PS_SIZE(AE_Appl), g_appl_fields)};
ugc_dd_entry g_owner_fields[] = {f_int("Owner_Type", PS_OFF(AE_Owner, Owner_Type), "0"),
                                 f_int("Owner_Id", PS_OFF(AE_Owner, Owner_Id), "0"),
                                 f_int("Owner_Sub_Id", PS_OFF(AE_Owner, Owner_Sub_Id), "0")};
ugc_dd_entry g_gen_info_fields[] = {f_darr("AE_trf", PS_OFF(AE_GenInfo, AE_trf), 4, 3, "1.0"),
                                    f_ixar("Children_Ids", PS_OFF(AE_GenInfo, Children_Ids))};

ugc_dd_entry make_header() {
    ugc_dd_entry header = embedded("AE_Header", AE(header), PS_SIZE(ae_header), g_header_fields);
    header.after_read = &ae_header_after_read;
    header.adjust = &ae_header_adjust;
    return header;
}

ugc_dd_entry g_elem_fields[] = {
    make_header(), embedded("AE_Owner", AE(owner), PS_SIZE(AE_Owner), g_owner_fields),
    embedded("AE_GenInfo", AE(gen_info), PS_SIZE(AE_GenInfo), g_gen_info_fields)};

ugc_dd_entry g_elem = record("annot_elem", UGC_K_PTR, PS_SIZE(ae_obj), g_elem_fields);

#define RI(field) PS_OFF(ae_ref_info, field)

constexpr ugc_dd_entry k_ref_attr_word = f_int("ref_attr", RI(ref_attr), "0");
constexpr ugc_dd_entry k_ref_attr_array = f_iarr("ref_attr", RI(ref_attr), 1, "0");

ugc_dd_entry g_ref_info_fields[] = {f_int("ref_db_idx", RI(ref_db_idx), "-1"),
                                    f_int("ref_idx", RI(ref_idx), "-1"),
                                    f_int("coll_type", RI(coll_type), "-1"),
                                    f_int("srch_type", RI(srch_type), "-1"),
                                    k_ref_attr_array,
                                    f_wtext("ref_desc", RI(ref_desc), AE_REF_DESC_LEN, "NULL")};

ugc_dd_entry make_ref_info() {
    ugc_dd_entry r = record("ref_info", UGC_K_PTR, PS_SIZE(ae_ref_info), g_ref_info_fields);
    r.after_read = &ref_info_after_read;
    r.adjust = &ref_info_adjust;
    return r;
}

ugc_dd_entry g_ref_info = make_ref_info();

// The option bits of a file: one word before the array form's version.
bool attr_is_array(const ugc_file* file) {
    return file == nullptr || ugc_file_get_version(file) >= AE_ATTR_ARRAY_VERSION;
}

} // namespace

ugc_dd_entry* annot_elem_dd_record(void) {
    return &g_elem;
}

ugc_dd_entry* annot_elem_dd_place(ugc_dd_entry* record, int32_t mem_offset) {
    const ugc_dd_entry elems = f_rec_xar("annot_elems", 0, PS_SIZE(ae_obj), g_elem_fields,
                                         AE_STORED_ELEMS_GROWTH, UGC_K_XAR | UGC_K_PTR);
    return ugc_replace_entry(record, "annot_elems", &elems, mem_offset);
}

ugc_dd_entry* ae_header_adjust(ugc_dd_entry* header, ugc_file* file) {
    if (header == nullptr)
        return nullptr;
    const ugc_dd_entry attr = attr_is_array(file) ? k_attr_array : k_attr_word;
    ugc_replace_entry(header, "AE_Attr", &attr, HDR(attr));
    return header;
}

int ae_header_after_read(void* header, ugc_dd_entry*, ugc_file*) {
    if (header != nullptr)
        postread_ae_header_struct(static_cast<ae_header*>(header));
    return 0;
}

ugc_dd_entry* annot_ref_info_dd_record(void) {
    return &g_ref_info;
}

ugc_dd_entry* ref_info_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    const ugc_dd_entry attr = attr_is_array(file) ? k_ref_attr_array : k_ref_attr_word;
    ugc_replace_entry(record, "ref_attr", &attr, RI(ref_attr));
    return record;
}

int ref_info_after_read(void*, ugc_dd_entry*, ugc_file*) {
    return 0;
}

// The macros above are this file's own: a unity batch goes on with the next file.
#undef AE
#undef HDR
#undef RI
