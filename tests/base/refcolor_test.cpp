// Reference colours: initial values, setting and reading back, copies and the appearance test.
#include <qb/refcolor.h>
#include <qb/text.h>

#include <gtest/gtest.h>

#include <memory>
#include <string.h>

namespace {

struct ColorDeleter {
    void operator()(tal_ref_color* c) const { talRefColorFree(c); }
};
using color_ptr = std::unique_ptr<tal_ref_color, ColorDeleter>;

color_ptr new_color() {
    return color_ptr(talRefColorAlloc());
}

} // namespace

TEST(RefColor, NewColourHoldsTheInitialAppearance) {
    color_ptr c = new_color();
    ASSERT_NE(c, nullptr);
    double rgb[3] = {7, 7, 7}, hl[3] = {7, 7, 7};
    double amb = 0, dif = 0, spec = 0, coef = 0, trans = 7, refl = 7;
    const char* names[3] = {"x", "x", "x"};
    ASSERT_EQ(talRefColorGetValues(c.get(), rgb, hl, &amb, &dif, &spec, &coef, &trans, &refl,
                                   &names[0], &names[1], &names[2]),
              1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rgb[i], 0.0);
        EXPECT_EQ(hl[i], 0.0);
        EXPECT_EQ(names[i], nullptr);
    }
    EXPECT_EQ(amb, 0.9);
    EXPECT_EQ(dif, 0.9);
    EXPECT_EQ(spec, 0.8);
    EXPECT_EQ(coef, 0.5);
    EXPECT_EQ(trans, 0.0);
    EXPECT_EQ(refl, 0.0);
}

TEST(RefColor, ValuesSetComeBackAndNamesAreCopies) {
    color_ptr c = new_color();
    const double rgb[3] = {0.25, 0.5, 1.0};
    ASSERT_EQ(talRefColorSetRGB(c.get(), rgb), 1);
    char bump[] = "stone";
    const double hl[3] = {0.1, 0.2, 0.3};
    ASSERT_EQ(talRefColorSetValues(c.get(), hl, 0.4, 0.6, 0.7, 0.3, 0.05, 0.02, bump, "", nullptr),
              1);
    bump[0] = 'X'; // the colour keeps its own copy
    double got[3], got_hl[3], amb, dif, spec, coef, trans, refl;
    const char *b, *d, *t;
    talRefColorGetValues(c.get(), got, got_hl, &amb, &dif, &spec, &coef, &trans, &refl, &b, &d, &t);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i], rgb[i]);
        EXPECT_EQ(got_hl[i], hl[i]);
    }
    EXPECT_EQ(amb, 0.4);
    EXPECT_EQ(dif, 0.6);
    EXPECT_EQ(spec, 0.7);
    EXPECT_EQ(coef, 0.3);
    EXPECT_EQ(trans, 0.05);
    EXPECT_EQ(refl, 0.02);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "stone");
    EXPECT_EQ(d, nullptr); // an empty name is no image
    EXPECT_EQ(t, nullptr);
    // Every out argument is optional.
    EXPECT_EQ(talRefColorGetValues(c.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    // Setting the values again with the colour's own name keeps it.
    EXPECT_EQ(
        talRefColorSetValues(c.get(), nullptr, 0.4, 0.6, 0.7, 0.3, 0.05, 0.02, b, nullptr, nullptr),
        1);
    talRefColorGetValues(c.get(), nullptr, got_hl, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &b, nullptr, nullptr);
    EXPECT_STREQ(b, "stone");
    EXPECT_EQ(got_hl[0], 0.0); // a null highlight is black
}

TEST(RefColor, CopyIsIndependentAndEqual) {
    color_ptr a = new_color(), b = new_color();
    const double rgb[3] = {0.3, 0.2, 0.1};
    talRefColorSetRGB(a.get(), rgb);
    talRefColorSetValues(a.get(), nullptr, 0.5, 0.5, 0.5, 0.5, 0, 0, nullptr, "logo", "wood");
    ASSERT_EQ(color_copy(b.get(), a.get()), 1);
    EXPECT_EQ(is_same_material(a.get(), b.get()), 1);
    // Changing the source leaves the copy as it was.
    talRefColorSetValues(a.get(), nullptr, 0.5, 0.5, 0.5, 0.5, 0, 0, nullptr, "other", "wood");
    EXPECT_EQ(is_same_material(a.get(), b.get()), 0);
    const char* decal = nullptr;
    talRefColorGetValues(b.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &decal, nullptr);
    EXPECT_STREQ(decal, "logo");
    // A null source gives the initial values; a null target is refused.
    ASSERT_EQ(color_copy(b.get(), nullptr), 1);
    EXPECT_EQ(is_same_material(b.get(), new_color().get()), 1);
    EXPECT_EQ(color_copy(nullptr, a.get()), 0);
}

TEST(RefColor, SameMaterialComparesEveryValueWithinATolerance) {
    struct {
        double red;
        double ambient;
        const char* texture;
        int want;
    } cases[] = {
        {0.5, 0.9, nullptr, 1},         // identical
        {0.5 + 5e-10, 0.9, nullptr, 1}, // within 1e-9
        {0.5 + 1e-8, 0.9, nullptr, 0},  // beyond it
        {0.5, 0.8, nullptr, 0},         // another lighting value
        {0.5, 0.9, "wood", 0},          // an image more
        {0.5, 0.9, "", 1},              // an empty name is no image
    };
    for (const auto& c : cases) {
        color_ptr a = new_color(), b = new_color();
        const double base[3] = {0.5, 0.5, 0.5};
        const double other[3] = {c.red, 0.5, 0.5};
        talRefColorSetRGB(a.get(), base);
        talRefColorSetRGB(b.get(), other);
        talRefColorSetValues(b.get(), nullptr, c.ambient, 0.9, 0.8, 0.5, 0, 0, nullptr, nullptr,
                             c.texture);
        EXPECT_EQ(is_same_material(a.get(), b.get()), c.want) << c.red << " " << c.ambient;
        EXPECT_EQ(is_same_material(b.get(), a.get()), c.want);
    }
    EXPECT_EQ(is_same_material(nullptr, nullptr), 0);
}

TEST(RefColor, NullColoursAreRefused) {
    double rgb[3] = {1, 1, 1};
    EXPECT_EQ(talRefColorSetRGB(nullptr, rgb), 0);
    EXPECT_EQ(talRefColorGetRGB(nullptr, rgb), 0);
    EXPECT_EQ(talRefColorInit(nullptr), 0);
    EXPECT_EQ(talRefColorGetValues(nullptr, rgb, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(talRefColorSetValues(nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr),
              0);
    talRefColorFree(nullptr);
}

TEST(WideText, CompareOfTheFirstUnits) {
    struct {
        const char16_t* a;
        const char16_t* b;
        int count;
        int sign; // -1, 0 or 1
    } cases[] = {
        {u"LAYER_ONE", u"LAYER_TWO", 6, 0},  // equal in the first six
        {u"LAYER_ONE", u"LAYER_TWO", 7, -1}, // 'O' < 'T'
        {u"AB", u"ABC", 2, 0},
        {u"AB", u"ABC", 3, -1}, // the shorter text ends first
        {u"ABC", u"AB", 32, 1},
        {u"SAME", u"SAME", 32, 0}, // the count may pass the end
        {nullptr, u"", 4, 0},      // null is the empty text
        {u"X", u"Y", 0, 0},        // nothing compared
    };
    for (const auto& c : cases) {
        const int r = wu_strncmp(c.a, c.b, c.count);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.count;
    }
}
