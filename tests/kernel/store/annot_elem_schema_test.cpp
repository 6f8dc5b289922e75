// The stored form of annotation elements: the element's three embedded parts and the header's
// fields in stored order over the element's memory layout, the option bits by file version, the
// old-file conversion after a header is read, and the part's "annot_elems" placed by the model
// schema's set-up on the full-data view.
#include <store/annot_elem.h>
#include <store/annot_elem_schema.h>
#include <store/part.h>
#include <store/part_schema.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names(const ugc_dd_entry* record) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < record->member_count; ++i)
        out.emplace_back(record->members[i].name);
    return out;
}

ugc_dd_entry* field(ugc_dd_entry* record, const char* name) {
    ugc_dd_entry* f = ugc_find_dd_entry(record, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

} // namespace

TEST(AnnotElemSchema, PartsAndFieldsInStoredOrderOverTheElementsLayout) {
    ugc_dd_entry* elem = annot_elem_dd_record();
    EXPECT_EQ(names(elem), (std::vector<std::string>{"AE_Header", "AE_Owner", "AE_GenInfo"}));
    EXPECT_EQ(elem->elem_size, static_cast<int32_t>(sizeof(ae_obj)));
    ugc_dd_entry* header = field(elem, "AE_Header");
    // The option bits are stored second, though the header keeps them last.
    EXPECT_EQ(names(header),
              (std::vector<std::string>{"AE_Item", "AE_Attr", "AE_Annot", "AE_Appl"}));
    struct place {
        ugc_dd_entry* entry;
        size_t offset;
    };
    const place places[] = {
        {header, offsetof(ae_obj, header)},
        {field(elem, "AE_Owner"), offsetof(ae_obj, owner)},
        {field(elem, "AE_GenInfo"), offsetof(ae_obj, gen_info)},
        {field(header, "AE_Item"), offsetof(ae_header, item)},
        {field(header, "AE_Attr"), offsetof(ae_header, attr)},
        {field(header, "AE_Annot"), offsetof(ae_header, annot)},
        {field(header, "AE_Appl"), offsetof(ae_header, appl)},
        {field(field(header, "AE_Appl"), "Appl_Type"), offsetof(AE_Appl, appl_type)},
        {field(field(elem, "AE_Owner"), "Owner_Sub_Id"), offsetof(AE_Owner, Owner_Sub_Id)},
        {field(field(elem, "AE_GenInfo"), "Children_Ids"), offsetof(AE_GenInfo, Children_Ids)},
    };
    for (const place& p : places) {
        SCOPED_TRACE(p.entry->name);
        EXPECT_EQ(p.entry->mem_offset, static_cast<int32_t>(p.offset));
    }
    ugc_dd_entry* trf = field(field(elem, "AE_GenInfo"), "AE_trf");
    EXPECT_EQ(trf->kind, UGC_K_FIXED | UGC_K_DOUBLE);
    EXPECT_EQ(trf->dim1 * trf->dim2, 12);
    EXPECT_STREQ(trf->default_text, "1.0");
    EXPECT_EQ(field(field(elem, "AE_GenInfo"), "Children_Ids")->kind, UGC_K_XAR | UGC_K_INT32);
}

TEST(AnnotElemSchema, OptionBitsAreOneWordBeforeVersion1400AndAnArrayOfOneFromThen) {
    ugc_dd_entry* header = ugc_find_dd_entry(annot_elem_dd_record(), "AE_Header");
    ASSERT_NE(header->adjust, nullptr);
    struct row {
        int32_t version; // -1: no file, the current form
        bool array;
    };
    for (const row r : {row{1399, false}, row{1400, true}, row{900, false}, row{-1, true}}) {
        SCOPED_TRACE(r.version);
        ugc_file* file =
            r.version < 0 ? nullptr : ugc_file_create(UGC_FILE_INPUT, r.version, -1, UGC_NO_VALUE);
        header->adjust(header, file);
        const ugc_dd_entry* attr = ugc_find_dd_entry(header, "AE_Attr");
        EXPECT_EQ(attr->kind, r.array ? (UGC_K_FIXED | UGC_K_INT32) : UGC_K_INT32);
        if (r.array)
            EXPECT_EQ(attr->dim1, 1);
        EXPECT_EQ(attr->mem_offset, static_cast<int32_t>(offsetof(ae_header, attr)));
        ugc_file_dispose(&file);
    }
}

TEST(AnnotElemSchema, AHeaderReadGetsItsOldApplicationTypesConverted) {
    ugc_dd_entry* header_entry = ugc_find_dd_entry(annot_elem_dd_record(), "AE_Header");
    ASSERT_NE(header_entry->after_read, nullptr);
    struct row {
        int32_t appl_type_read, annot_type_read;
        int32_t appl_type, annot_type;
    };
    const row rows[] = {
        {0, 12, -1, 12},                   // no application: the annotation stays
        {1, 12, AE_APPL_TYPE_HISTORY, -1}, // an application: no annotation type
        {900, 12, 900, -1},
    };
    for (const row& r : rows) {
        ae_header h{};
        h.appl.appl_type = r.appl_type_read;
        h.annot.annot_type = r.annot_type_read;
        EXPECT_EQ(header_entry->after_read(&h, header_entry, nullptr), 0);
        EXPECT_EQ(h.appl.appl_type, r.appl_type);
        EXPECT_EQ(h.annot.annot_type, r.annot_type);
    }
}

TEST(AnnotElemSchema, ThePartsElementsArePlacedOnTheFullData) {
    setup_model_schema();
    {
        ugc_dd_entry* record = part_dd_find_record("Sld_FullData");
        ASSERT_NE(record, nullptr);
        ugc_dd_entry* elems = ugc_find_dd_entry(record, "annot_elems");
        ASSERT_NE(elems, nullptr);
        EXPECT_EQ(elems->kind, UGC_K_XAR | UGC_K_PTR);
        EXPECT_EQ(elems->dim1, AE_STORED_ELEMS_GROWTH);
        EXPECT_EQ(elems->mem_offset, static_cast<int32_t>(offsetof(sld_part, annot_elems)));
        EXPECT_EQ(elems->elem_size, static_cast<int32_t>(sizeof(ae_obj)));
        EXPECT_EQ(names(elems), names(annot_elem_dd_record()));
    }
}
