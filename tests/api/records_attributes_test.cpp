// Type records of the attribute and material namespaces: the attributes an item carries, their
// data and placements, the attribute action, the lists and the enumerations; and attributes
// read by name through small attribute objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>
#include <qb_test/records_objects.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace qb_test;

TEST(AttributeRecords, ClassesNameTheirParentsAndAttributesInOrder) {
    const RecordFn attribute = rec<&KAttribute::getClassRtti>;
    const RecordFn real = rec<&cipGetRtti_real>;
    const RecordFn text = rec<&cipGetRtti_string>;
    const RecordFn colour = rec<&KColorRGB::getClassRtti>;
    const RecordFn common = rec<&KCommon::getClassRtti>;

    const ClassRow rows[] = {
        {"KMetaData::Attribute",
         attribute,
         {common},
         {{"Data", rec<&KAttributeData::getClassRtti>, 0}}},
        {"KMetaData::NameAttribute",
         rec<&KNameAttribute::getClassRtti>,
         {attribute},
         {{"Name", text, 0}}},
        {"KMetaData::ColorAttribute",
         rec<&KColorAttribute::getClassRtti>,
         {attribute},
         {{"Color", colour, 0},
          {"Ambient", real, 0},
          {"Diffuse", real, 0},
          {"Specular", real, 0},
          {"SpecularCoefficient", real, 0},
          {"Transmission", real, 0},
          {"Highlight", colour, 0},
          {"Reflection", real, 0},
          {"PlacementSide", rec<&cipGetRtti_KColorPlacement>, 0}}},
        {"KMetaData::GeneralAttribute",
         rec<&KGeneralAttribute::getClassRtti>,
         {attribute},
         {{"Name", text, 0}, {"Value", rec<&cipGetRtti_any>, 0}}},
        {"KMetaData::CAttributeAction",
         rec<&KCAttributeAction::getClassRtti>,
         {rec<&KCAction::getClassRtti>},
         {}},
        {"KMetaData::AttributeData",
         rec<&KAttributeData::getClassRtti>,
         {common},
         {{"ItemType", rec<&cipGetRtti_KItemType>, 0},
          {"ItemId", rec<&cipGetRtti_int>, 0},
          {"AttributePlacement", rec<&cipGetRtti_KAttributePlacement>, 0}}},
    };
    for (const ClassRow& row : rows)
        expectClass(row);
}

// The material class is declared with the models; its name and parent are pinned here, with
// the namespace it registers in.
TEST(AttributeRecords, MaterialIsACommonObjectOfItsOwnNamespace) {
    xrtti* found =
        expectRegistered("KMaterial::Material", rec<&KMaterial::getClassRtti>, xrtti::RTTI_STRUCT);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->getKind(), xrtti::RTTI_STRUCT);
    const auto* record = static_cast<const xrttistruct*>(found);
    ASSERT_EQ(record->getParentCount(), 1);
    EXPECT_EQ(record->getParent(0), KCommon::getClassRtti());
}

TEST(AttributeRecords, ListsNameTheirElements) {
    expectList(listOf<KAttributeList>("KMetaData::AttributeList", rec<&KAttribute::getClassRtti>));
    expectList(listOf<KMaterialList>("KMaterial::MaterialList", rec<&KMaterial::getClassRtti>));
}

TEST(AttributeRecords, EnumeratorsInValueOrder) {
    const EnumRow rows[] = {
        {"KMetaData::ColorPlacement",
         rec<&cipGetRtti_KColorPlacement>,
         {"KCOLOR_PLACEMENT_FRONT", "KCOLOR_PLACEMENT_BACK"}},
        {"KMetaData::AttributePlacement",
         rec<&cipGetRtti_KAttributePlacement>,
         {"KATTRIBUTE_PLACEMENT_ITEM", "KATTRIBUTE_PLACEMENT_ASSEMBLY",
          "KATTRIBUTE_PLACEMENT_MODEL"}},
        {"KMaterial::MaterialPropertyType",
         rec<&cipGetRtti_KMaterialPropertyType>,
         {"KMATERIAL_YOUNG_MODULUS", "KMATERIAL_POISSON_RATIO", "KMATERIAL_SHEAR_MODULUS",
          "KMATERIAL_MASS_DENSITY", "KMATERIAL_THERMAL_EXPANSION_COEFFICIENT",
          "KMATERIAL_THERM_EXPANSION_REF_TEMPERATURE", "KMATERIAL_STRUCTURAL_DAMPING_COEFFICIENT",
          "KMATERIAL_STRESS_LIMIT_FOR_TENSION", "KMATERIAL_STRESS_LIMIT_FOR_COMPRESSION",
          "KMATERIAL_STRESS_LIMIT_FOR_SHEAR", "KMATERIAL_THERMAL_CONDUCTIVITY",
          "KMATERIAL_EMISSIVITY", "KMATERIAL_SPECIFIC_HEAT", "KMATERIAL_HARDNESS",
          "KMATERIAL_CONDITION", "KMATERIAL_INITIAL_BEND_Y_FACTOR", "KMATERIAL_MASS_UNIT",
          "KMATERIAL_LENGTH_UNIT"}},
    };
    for (const EnumRow& row : rows)
        expectEnum(row);
    EXPECT_EQ(KMATERIAL_LENGTH_UNIT, 17);
}

// ---- attributes read by name ----

class TestAttributeData : public CommonOps<KAttributeData> {
public:
    KItemType GetItemType() override { return KITEM_EDGE; }
    int32_t GetItemId() override { return 1234; }
    KAttributePlacement GetAttributePlacement() override { return KATTRIBUTE_PLACEMENT_MODEL; }
    void SetAttributePlacement(KAttributePlacement) override {}
};

template <class T>
class AttributeOps : public CommonOps<T> {
public:
    xrchandle<KAttributeData> data{new TestAttributeData};
    xrchandle<KAttributeData> GetData() override { return data; }
    void SetData(xrchandle<KAttributeData> value) override { data = value; }
};

class TestColorAttribute : public AttributeOps<KColorAttribute> {
public:
    xrchandle<KColorRGB> color = KCreateColorRGB(0.25, 0.5, 1);
    xrchandle<KColorRGB> GetColor() override { return color; }
    void SetColor(xrchandle<KColorRGB>) override {}
    double GetAmbient() override { return 0.125; }
    void SetAmbient(double) override {}
    double GetDiffuse() override { return 0.25; }
    void SetDiffuse(double) override {}
    double GetSpecular() override { return 0.375; }
    void SetSpecular(double) override {}
    double GetSpecularCoefficient() override { return 0.5; }
    void SetSpecularCoefficient(double) override {}
    double GetTransmission() override { return 0.625; }
    void SetTransmission(double) override {}
    xrchandle<KColorRGB> GetHighlight() override { return {}; }
    void SetHighlight(xrchandle<KColorRGB>) override {}
    double GetReflection() override { return 0.75; }
    void SetReflection(double) override {}
    void SetPlacementSide(KColorPlacement) override {}
    KColorPlacement GetPlacementSide() override { return KCOLOR_PLACEMENT_BACK; }
};

class TestGeneralAttribute : public AttributeOps<KGeneralAttribute> {
public:
    xany value;
    xstring GetName() override { return xstring("material_note"); }
    void SetName(const char*) override {}
    xany GetValue() override { return value; }
    void SetValue(xany v) override { value = v; }
};

class TestNameAttribute : public AttributeOps<KNameAttribute> {
public:
    xstring GetName() override { return xstring("bore"); }
    void SetName(const char*) override {}
};

TEST(AttributeAttributes, ColourReadsEachGetterByItsKind) {
    xrchandle<TestColorAttribute> colour(new TestColorAttribute);
    const struct {
        const char* name;
        double value;
    } reals[] = {{"Ambient", 0.125},           {"Diffuse", 0.25},       {"Specular", 0.375},
                 {"SpecularCoefficient", 0.5}, {"Transmission", 0.625}, {"Reflection", 0.75}};
    for (const auto& r : reals) {
        xany value = colour->getAttribute(r.name);
        ASSERT_EQ(value.getKind(), xany::XANY_REAL) << r.name;
        EXPECT_EQ(value.getReal(), r.value) << r.name;
    }
    EXPECT_EQ(colour->getAttribute("Color").getObject(),
              static_cast<xobject*>(colour->color.GetPtr()));
    xany highlight = colour->getAttribute("Highlight");
    ASSERT_EQ(highlight.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(highlight.getObject(), nullptr);
    xany side = colour->getAttribute("PlacementSide");
    ASSERT_EQ(side.getKind(), xany::XANY_INT);
    EXPECT_EQ(side.getInt(), 1);
    // The attribute's data reaches the colour through the parent's record.
    EXPECT_EQ(colour->getAttribute("Data").getObject(),
              static_cast<xobject*>(colour->data.GetPtr()));
}

TEST(AttributeAttributes, DataReadsItsEnumerationsAsIntegers) {
    xrchandle<TestAttributeData> data(new TestAttributeData);
    xany item_type = data->getAttribute("ItemType");
    ASSERT_EQ(item_type.getKind(), xany::XANY_INT);
    EXPECT_EQ(item_type.getInt(), static_cast<int32_t>(KITEM_EDGE));
    EXPECT_EQ(data->getAttribute("ItemId").getInt(), 1234);
    xany placement = data->getAttribute("AttributePlacement");
    ASSERT_EQ(placement.getKind(), xany::XANY_INT);
    EXPECT_EQ(placement.getInt(), 2);
}

TEST(AttributeAttributes, GeneralValuePassesThroughWhateverItHolds) {
    xrchandle<TestGeneralAttribute> general(new TestGeneralAttribute);
    EXPECT_STREQ(general->getAttribute("Name").getString().c_str(), "material_note");

    general->value = xany(xstring("steel"));
    xany text = general->getAttribute("Value");
    ASSERT_EQ(text.getKind(), xany::XANY_STRING);
    EXPECT_STREQ(text.getString().c_str(), "steel");

    xrchandle<TestNameAttribute> other(new TestNameAttribute);
    general->value = xany(static_cast<xobject*>(other.GetPtr()));
    xany object = general->getAttribute("Value");
    ASSERT_EQ(object.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(object.getObject(), static_cast<xobject*>(other.GetPtr()));
    general->value = xany(); // let go of the other attribute before it goes
}

TEST(AttributeCasts, KindsOfAttributeAreAttributesButNotEachOther) {
    xrchandle<TestColorAttribute> colour(new TestColorAttribute);
    xrchandle<TestNameAttribute> name(new TestNameAttribute);
    EXPECT_EQ(KAttribute::cast(colour.GetPtr()), static_cast<KAttribute*>(colour.GetPtr()));
    EXPECT_EQ(KAttribute::cast(name.GetPtr()), static_cast<KAttribute*>(name.GetPtr()));
    EXPECT_EQ(KNameAttribute::softcast(colour.GetPtr()), nullptr);
    EXPECT_EQ(mismatchOf([&] { KNameAttribute::cast(colour.GetPtr()); }),
              "KMetaData::NameAttribute");
    EXPECT_STREQ(name->getAttribute("Name").getString().c_str(), "bore");
}

} // namespace
