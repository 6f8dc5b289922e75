// The library's own colour store: a model's neutral-part record, colour entries shared by
// elements, their removal, quilts passing their colour on, and the hooks that fall back on it.
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <qb/mem.h>
#include <qb/refcolor.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/geom_records.h>

#include <memory>
#include <string.h>

#include "neutral_test_support.h"

namespace {

struct ColorDeleter {
    void operator()(tal_ref_color* c) const { talRefColorFree(c); }
};
using color_ptr = std::unique_ptr<tal_ref_color, ColorDeleter>;

color_ptr rgb_color(double r, double g, double b) {
    color_ptr c(talRefColorAlloc());
    const double rgb[3] = {r, g, b};
    talRefColorSetRGB(c.get(), rgb);
    return c;
}

// The RGB of the colour an element shows on a side; {-1,-1,-1} when it has none.
struct rgb3 {
    double v[3];
};
rgb3 shown(const neut_colors* record, int32_t element, int32_t side) {
    rgb3 out = {{-1, -1, -1}};
    if (!element_has_color(record, element, side))
        return out;
    neut_color_tab entry;
    get_element_color_entry(record, element, &entry, side);
    memcpy(out.v, entry.color_rgb, sizeof out.v);
    return out;
}

void expect_rgb(const rgb3& got, double r, double g, double b, const char* what) {
    EXPECT_DOUBLE_EQ(got.v[0], r) << what;
    EXPECT_DOUBLE_EQ(got.v[1], g) << what;
    EXPECT_DOUBLE_EQ(got.v[2], b) << what;
}

using NeutralColors = NeutralModel;

} // namespace

TEST_F(NeutralColors, NeutralPartIsMadeOnlyWhenAskedAndOnlyForPartsAndAssemblies) {
    sld_part* part = make_model();
    EXPECT_EQ(get_model_neutral_part(part, 0), nullptr);
    Neutral_part* record = get_model_neutral_part(part, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(part->neut_part, record);
    EXPECT_EQ(record->colors, nullptr);
    EXPECT_EQ(record->layers, nullptr);
    EXPECT_EQ(get_model_neutral_part(part, 1), record); // made once

    sld_part* other = make_model(MODEL_TYPE_GMODEL);
    EXPECT_EQ(get_model_neutral_part(other, 1), nullptr);
    EXPECT_EQ(other->neut_part, nullptr);
    EXPECT_EQ(get_color_table_slot(other), nullptr);
    EXPECT_EQ(get_model_neutral_part(nullptr, 1), nullptr);

    // An assembly's record is the first field of its neutral-assembly record.
    sld_part* assembly = make_assembly_with_record();
    Neutral_part* top = get_model_neutral_part(assembly, 1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(static_cast<test_neut_assem*>(assembly->neut_assem)->assem_top, top);
    EXPECT_EQ(assembly->neut_part, nullptr);
    EXPECT_EQ(get_color_table_slot(assembly), &top->colors);
}

TEST_F(NeutralColors, EqualColoursShareOneEntryThatGoesWithItsLastUser) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    ASSERT_NE(slot, nullptr);
    color_ptr red = rgb_color(1, 0, 0);
    ASSERT_EQ(set_element_color(red.get(), slot, 11, 0), 0);
    ASSERT_EQ(set_element_color(red.get(), slot, 12, 0), 0);
    neut_colors* record = *slot;
    EXPECT_EQ(intf_number_of_colors_nl(record), 1);
    EXPECT_EQ(intf_number_of_coloreds_nl(record), 2);

    clear_element_color(record, 11, 0, 1);
    EXPECT_EQ(intf_number_of_colors_nl(record), 1); // 12 still uses it
    EXPECT_EQ(intf_number_of_coloreds_nl(record), 1);
    EXPECT_EQ(element_has_color(record, 11, -1), 0); // both sides clear: the entry went
    clear_element_color(record, 12, 0, 1);
    EXPECT_EQ(intf_number_of_colors_nl(record), 0);
    EXPECT_EQ(intf_number_of_coloreds_nl(record), 0);
}

TEST_F(NeutralColors, RemovingAColourMovesTheLastIntoItsPlace) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr a = rgb_color(0.1, 0, 0), b = rgb_color(0, 0.2, 0), c = rgb_color(0, 0, 0.3);
    set_element_color(a.get(), slot, 1, 0);
    set_element_color(b.get(), slot, 2, 0);
    set_element_color(c.get(), slot, 3, 0);
    set_element_color(c.get(), slot, 4, 1); // the last colour, used twice, on side 1
    neut_colors* record = *slot;
    ASSERT_EQ(intf_number_of_colors_nl(record), 3);
    clear_element_color(record, 1, 0, 1);
    ASSERT_EQ(intf_number_of_colors_nl(record), 2);
    double rgb[3];
    ASSERT_EQ(intf_get_color_rgb_nl(record, 0, rgb), 1);
    EXPECT_DOUBLE_EQ(rgb[2], 0.3); // c now sits where a was
    // Every element that used the last entry refers to the freed index.
    const int32_t i3 = find_element_color(record->element_colors, 3);
    const int32_t i4 = find_element_color(record->element_colors, 4);
    ASSERT_GE(i3, 0);
    ASSERT_GE(i4, 0);
    EXPECT_EQ(intf_get_colored_color_index_nl(record, i3, 0), 0);
    EXPECT_EQ(intf_get_colored_color_index_nl(record, i4, 1), 0);
    expect_rgb(shown(record, 2, 0), 0, 0.2, 0, "b unchanged");
    expect_rgb(shown(record, 4, 1), 0, 0, 0.3, "c through its new index");
}

TEST_F(NeutralColors, ANewColourOnASideReplacesTheOldOne) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr red = rgb_color(1, 0, 0), blue = rgb_color(0, 0, 1), green = rgb_color(0, 1, 0);
    set_element_color(red.get(), slot, 7, 0);
    set_element_color(green.get(), slot, 7, 1);
    set_element_color(blue.get(), slot, 7, 0);
    neut_colors* record = *slot;
    EXPECT_EQ(intf_number_of_colors_nl(record), 2); // red went, nothing else used it
    expect_rgb(shown(record, 7, 0), 0, 0, 1, "side 0");
    expect_rgb(shown(record, 7, 1), 0, 1, 0, "side 1 untouched");
    EXPECT_EQ(intf_number_of_coloreds_nl(record), 1);
}

TEST_F(NeutralColors, SettersRefuseNullColourSlotAndBadSide) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr red = rgb_color(1, 0, 0);
    EXPECT_EQ(set_element_color(nullptr, slot, 1, 0), NEUT_REFUSED);
    EXPECT_EQ(set_element_color(red.get(), nullptr, 1, 0), NEUT_REFUSED);
    EXPECT_EQ(set_element_color(red.get(), slot, 1, 2), NEUT_REFUSED);
    EXPECT_EQ(set_element_color(red.get(), slot, 1, -1), NEUT_REFUSED);
    EXPECT_EQ(intf_number_of_colors_nl(*slot), 0); // nothing stored
    EXPECT_EQ(intf_number_of_coloreds_nl(*slot), 0);
}

TEST_F(NeutralColors, ElementTestsAndEntriesBySide) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr red = rgb_color(1, 0, 0);
    set_element_color(red.get(), slot, 20, 1);
    set_element_color(red.get(), slot, 40, 0);
    const neut_colors* record = *slot;
    struct {
        int32_t element;
        int32_t side;
        int want;
    } cases[] = {
        {20, 1, 1},  {20, 0, 0}, {20, -1, 1}, // an entry, coloured on side 1 only
        {30, -1, 0},                          // inside the range, not there
        {10, -1, 0}, {50, 0, 0},              // outside the range of ids
        {40, 0, 1},  {40, 5, 0},              // a side that does not exist
    };
    for (const auto& c : cases)
        EXPECT_EQ(element_has_color(record, c.element, c.side), c.want)
            << c.element << "/" << c.side;
    EXPECT_EQ(element_has_color(nullptr, 20, 1), 0);
    neut_color_tab entry;
    memset(&entry, 0x55, sizeof entry);
    EXPECT_EQ(get_element_color_entry(record, 20, &entry, 0), 0);
    EXPECT_EQ(entry.color_rgb[0], 0.0); // cleared: no colour on that side
    EXPECT_EQ(entry.bump, nullptr);
}

TEST_F(NeutralColors, ColourEntryRgbIsSnappedOrRefused) {
    struct {
        double red;
        int want;
        double stored; // the entry's red afterwards
    } cases[] = {
        {1.0000000005, 1, 1.0},                // within 1e-9 of 1: exactly 1
        {-5e-10, 1, 0.0},                      // within 1e-9 of 0: exactly 0
        {0.5, 1, 0.5},          {1.1, 0, 1.1}, // out of range: refused
        {-0.01, 0, -0.01},
    };
    for (const auto& c : cases) {
        color_ptr color = rgb_color(0.25, 0.25, 0.25);
        neut_color_tab entry;
        memset(&entry, 0, sizeof entry);
        entry.color_rgb[0] = c.red;
        entry.ambient = 0.9;
        EXPECT_EQ(ref_color_from_color_entry(color.get(), &entry), c.want) << c.red;
        EXPECT_EQ(entry.color_rgb[0], c.stored) << c.red;
        double rgb[3];
        talRefColorGetRGB(color.get(), rgb);
        EXPECT_EQ(rgb[0], c.want ? c.stored : 0.25) << "a refused entry sets nothing";
    }
    EXPECT_EQ(ref_color_from_color_entry(rgb_color(0, 0, 0).get(), nullptr), 0);
}

TEST_F(NeutralColors, EntryWithAmbientBelowMinusOneGivesItsRgbOnly) {
    color_ptr color = rgb_color(0, 0, 0);
    talRefColorSetValues(color.get(), nullptr, 0.3, 0.4, 0.5, 0.6, 0.1, 0.2, nullptr, nullptr,
                         nullptr);
    neut_color_tab entry;
    memset(&entry, 0, sizeof entry);
    entry.color_rgb[1] = 0.75;
    entry.ambient = -2;
    entry.diffuse = 0.99;
    ASSERT_EQ(ref_color_from_color_entry(color.get(), &entry), 1);
    double rgb[3], amb, dif;
    talRefColorGetValues(color.get(), rgb, nullptr, &amb, &dif, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    EXPECT_EQ(rgb[1], 0.75);
    EXPECT_EQ(amb, 0.3); // the colour's own lighting stays
    EXPECT_EQ(dif, 0.4);
}

TEST_F(NeutralColors, ImagesAreNamedAndReadBack) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr color = rgb_color(0.5, 0.5, 0.5);
    const char* long_name = "a_texture_name_that_is_longer_than_31_chars";
    talRefColorSetValues(color.get(), nullptr, 0.9, 0.9, 0.8, 0.5, 0, 0, "bumpy", nullptr,
                         long_name);
    ASSERT_EQ(set_element_color(color.get(), slot, 5, 0), 0);
    neut_texture_name bump, decal, texture;
    memset(&decal, 0x41, sizeof decal);
    double amb = 0;
    ASSERT_EQ(intf_get_ref_color_values_nl(*slot, 0, nullptr, nullptr, &amb, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, &bump, &decal, &texture),
              1);
    EXPECT_EQ(amb, 0.9);
    EXPECT_STREQ(bump.name, "bumpy");
    EXPECT_EQ(decal.name[0], '\0'); // no decal: the buffer is zeroed
    EXPECT_EQ(decal.path[259], '\0');
    EXPECT_EQ(strlen(texture.name), 31u);
    EXPECT_EQ(strncmp(texture.name, long_name, 31), 0);
    EXPECT_EQ(intf_get_ref_color_values_nl(*slot, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0); // no such entry

    // The stored image name is cut, so the entry no longer shows this appearance: the model gets
    // an entry of its own. The model's colour reads it back whole.
    set_element_color(color.get(), slot, -1, 0);
    EXPECT_EQ(intf_number_of_colors_nl(*slot), 2);
    // With a name that fits, the same appearance shares the entry.
    talRefColorSetValues(color.get(), nullptr, 0.9, 0.9, 0.8, 0.5, 0, 0, "bumpy", nullptr, "oak");
    set_element_color(color.get(), slot, 6, 0);
    set_element_color(color.get(), slot, 7, 1);
    EXPECT_EQ(intf_number_of_colors_nl(*slot), 3);
    color_ptr back(get_model_color(model));
    ASSERT_NE(back, nullptr);
    const char* name = nullptr;
    talRefColorGetValues(back.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &name, nullptr, nullptr);
    EXPECT_STREQ(name, "bumpy");
}

TEST_F(NeutralColors, ModelColourIsElementMinusOneOnSideZero) {
    sld_part* model = make_model();
    EXPECT_EQ(get_model_color(model), nullptr);
    EXPECT_EQ(model->neut_part, nullptr); // reading creates nothing
    color_ptr teal = rgb_color(0, 0.5, 0.5);
    EXPECT_EQ(tal_update_object_color_nl(model, 2, teal.get(), 0, nullptr, 1), 0);
    color_ptr got(get_model_color(model));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(is_same_material(got.get(), teal.get()), 1);
    EXPECT_EQ(get_model_color(nullptr), nullptr);
}

TEST_F(NeutralColors, ObjectsAreColouredByKind) {
    sld_part* model = make_model();
    geom_record s1{}, s2{};
    s1.geom_id = 31;
    s2.geom_id = 32;
    s1.next_geom_ptr = &s2;
    quilt_record quilt{};
    quilt.quilt_id = 90;
    quilt.first_geom_ptr = &s1;
    color_ptr red = rgb_color(1, 0, 0);
    tal_update_object_color_nl(model, 34, red.get(), 0, &s1, 1); // a surface: always side 0
    const neut_colors* record = *get_color_table_slot(model);
    EXPECT_EQ(element_has_color(record, 31, 0), 1);
    EXPECT_EQ(element_has_color(record, 31, 1), 0);
    tal_update_object_color_nl(model, 57, red.get(), 0, &quilt, 1); // a quilt, on its side
    EXPECT_EQ(element_has_color(record, 90, 1), 1);
    EXPECT_EQ(element_has_color(record, 32, 1), 1);
    // Kind 5 without the quilt and surface walks of the families above: the surface alone.
    s2.next_geom_ptr = nullptr;
    geom_record s3{};
    s3.geom_id = 33;
    tal_update_object_color_nl(model, 5, red.get(), 0, &s3, 0);
    EXPECT_EQ(element_has_color(record, 33, 0), 1);
    // Other kinds colour nothing.
    const int before = intf_number_of_coloreds_nl(record);
    for (int32_t kind : {0, 3, 56, 58, 1000})
        EXPECT_EQ(tal_update_object_color_nl(model, kind, red.get(), 0, &s3, 1), 0);
    EXPECT_EQ(intf_number_of_coloreds_nl(record), before);
}

TEST_F(NeutralColors, QuiltPassesItsColourToSurfacesThatShowedIt) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    geom_record plain{}, same{}, own{};
    plain.geom_id = 1;
    same.geom_id = 2;
    own.geom_id = 3;
    plain.next_geom_ptr = &same;
    same.next_geom_ptr = &own;
    quilt_record quilt{};
    quilt.quilt_id = 50;
    quilt.first_geom_ptr = &plain;
    color_ptr grey = rgb_color(0.5, 0.5, 0.5), gold = rgb_color(1, 0.8, 0),
              blue = rgb_color(0, 0, 1);
    set_element_color(grey.get(), slot, 50, 0); // the quilt's colour
    set_element_color(grey.get(), slot, 2, 0);  // a surface showing it
    set_element_color(blue.get(), slot, 3, 0);  // a surface of its own colour

    // A null colour changes nothing.
    EXPECT_EQ(spread_quilt_color(&quilt, nullptr, model, 0, 0), 0);
    EXPECT_EQ(element_has_color(*slot, 1, 0), 0);
    expect_rgb(shown(*slot, 50, 0), 0.5, 0.5, 0.5, "quilt kept");

    EXPECT_EQ(spread_quilt_color(&quilt, gold.get(), model, 0, 0), 0);
    expect_rgb(shown(*slot, 50, 0), 1, 0.8, 0, "quilt");
    expect_rgb(shown(*slot, 1, 0), 1, 0.8, 0, "uncoloured surface");
    expect_rgb(shown(*slot, 2, 0), 1, 0.8, 0, "surface that showed the quilt");
    expect_rgb(shown(*slot, 3, 0), 0, 0, 1, "surface of its own colour");
    EXPECT_EQ(intf_number_of_colors_nl(*slot), 2); // grey went, gold and blue stay
}

TEST_F(NeutralColors, SortedListAndRenamedElement) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr red = rgb_color(1, 0, 0);
    for (int32_t id : {9, 3, 6})
        set_element_color(red.get(), slot, id, 0);
    neut_element_color** list = nullptr;
    ASSERT_EQ(list_sorted_element_colors(*slot, &list), 1);
    ASSERT_EQ(xar_count(&list), 3);
    EXPECT_EQ(list[0]->element_id, 3);
    EXPECT_EQ(list[1]->element_id, 6);
    EXPECT_EQ(list[2]->element_id, 9);
    EXPECT_EQ(update_colored_element_id(6, 12, &list), 1);
    EXPECT_EQ(xar_count(&list), 2);
    EXPECT_EQ(update_colored_element_id(6, 13, &list), 0); // already taken out
    EXPECT_EQ(sort_surf_ind_tab_nl(*slot), 3);
    EXPECT_EQ(intf_get_colored_id_nl(*slot, 2), 12);
    EXPECT_EQ(intf_get_colored_id_nl(*slot, 3), -1);
    xar_free(&list);
    EXPECT_EQ(list_sorted_element_colors(nullptr, &list), 0);
}

TEST_F(NeutralColors, PlacementsMoveIntoTheEntryAndToACopy) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_table_slot(model);
    color_ptr red = rgb_color(1, 0, 0);
    talRefColorSetValues(red.get(), nullptr, 0.9, 0.9, 0.8, 0.5, 0, 0, nullptr, "decal", nullptr);
    void* placement = getmem(24);
    void* const block = placement;
    ASSERT_EQ(set_element_color_placement(red.get(), slot, 4, 1, &placement), 0);
    EXPECT_EQ(placement, nullptr); // the entry took it
    const int32_t at = find_element_color((*slot)->element_colors, 4);
    ASSERT_GE(at, 0);
    EXPECT_EQ((*slot)->element_colors[at].surf_pl[1], block);

    neut_colors* copy = copy_model_colors(model);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->element_colors[0].surf_pl[1], block);
    EXPECT_EQ((*slot)->element_colors[at].surf_pl[1], nullptr); // moved, not shared
    ASSERT_NE(copy->color_tab[0].decal, nullptr);
    EXPECT_NE(copy->color_tab[0].decal, (*slot)->color_tab[0].decal); // images duplicated
    EXPECT_STREQ(copy->color_tab[0].decal->name, "decal");
    free_color_record(&copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(copy_model_colors(make_model()), nullptr);
}

TEST_F(NeutralColors, UnboundHooksFallBackOnTheStore) {
    sld_part* model = make_model();
    neut_colors** slot = get_color_prop_ptr(model);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, get_color_table_slot(model));
    color_ptr red = rgb_color(1, 0, 0), green = rgb_color(0, 1, 0);
    EXPECT_EQ(change_elem_color(red.get(), slot, 8, 0), 0);
    EXPECT_EQ(change_elem_color_placement(green.get(), slot, 8, 1, nullptr), 0);
    EXPECT_EQ(intf_number_of_colors(*slot), 2);
    EXPECT_EQ(intf_number_of_coloreds(*slot), 1);
    EXPECT_EQ(intf_get_colored_id(*slot, 0), 8);
    EXPECT_EQ(intf_get_colored_color_index(*slot, 0, 1), 1);
    double rgb[3];
    EXPECT_EQ(intf_get_color_rgb(*slot, 1, rgb), 1);
    EXPECT_EQ(rgb[1], 1.0);
    EXPECT_EQ(tal_update_object_color(model, 1, red.get(), 0, nullptr, 0), 0);
    tal_ref_color* model_color = get_intf_model_color(model);
    ASSERT_NE(model_color, nullptr);
    EXPECT_EQ(is_same_material(model_color, red.get()), 1);
    intf_free_ref_color(model_color);
    EXPECT_EQ(sort_surf_ind_tab(*slot), 2);
    double got_rgb[3] = {}, diffuse = 0;
    EXPECT_EQ(intf_get_ref_color_values(*slot, 0, got_rgb, nullptr, nullptr, &diffuse, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(got_rgb[0], 1.0);
    EXPECT_EQ(diffuse, 0.9);
    neut_texture_name image;
    EXPECT_EQ(tal_get_texture_name("wood", &image), 1);
    EXPECT_STREQ(image.name, "wood");
}
