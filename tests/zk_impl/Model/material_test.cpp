// The interface's material object over a kernel material record: made from a name it refers to
// a new record without properties, named in upper case; made from a part's record it answers
// that record's name. It never frees its record.
#include <zk/KMaterial_i.h>

#include <features/materials.h>
#include <qb/xar.h>
#include <store/part_subrecords.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Material, AMaterialMadeFromANameHasANewRecordWithoutProperties) {
    const struct {
        const char* name;
        const char* expected;
    } rows[] = {{"Steel", "STEEL"},
                {"alu-6061 t6", "ALU-6061 T6"},
                {"", ""},
                {nullptr, ""},
                {"a_name_of_forty_characters_and_more_xyz", "A_NAME_OF_FORTY_CHARACTERS_AND_"}};
    for (const auto& row : rows) {
        xrchandle<KMaterial_i> material(new KMaterial_i(row.name));
        EXPECT_EQ(std::string(material->GetName().c_str()), row.expected);
        material_rec* record = material->GetRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->id, 0); // in no part yet
        ASSERT_EQ(xar_count(&record->temp_prop_arr), 1);
        EXPECT_EQ(xar_count(&record->temp_prop_arr[0]->property_arr), 0);
        // The record is not the object's: it outlives it.
        material = xrchandle<KMaterial_i>();
        material_record_free(record);
    }
}

TEST(Material, AMaterialOverAnExistingRecordAnswersItsName) {
    material_rec* record = material_record_new(u"bronze");
    {
        xrchandle<KMaterial_i> material(new KMaterial_i(record));
        EXPECT_EQ(material->GetRecord(), record);
        EXPECT_EQ(std::string(material->GetName().c_str()), "BRONZE");
        xrchandle<KMaterial> as_interface(material.GetPtr());
        EXPECT_EQ(std::string(as_interface->GetName().c_str()), "BRONZE");
    }
    EXPECT_EQ(std::u16string(record->name), u"BRONZE");
    material_record_free(record);
    xrchandle<KMaterial_i> none(new KMaterial_i(static_cast<material_rec*>(nullptr)));
    EXPECT_EQ(std::string(none->GetName().c_str()), "");
}

} // namespace
