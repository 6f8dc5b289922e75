// Appearance library: materials kept once by their quantised values, named and colour
// appearances, code names spelled out by hand.
#include "japi_capture.h"
#include "japp/japp.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>

namespace {

class Japp : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        lib_ = jappFileCreate();
    }
    void TearDown() override { jappFileFree(lib_); }
    jappFile* lib_ = nullptr;
};

TEST(JappQuantise, BytesByHand) {
    EXPECT_EQ(jglColourByte(1.0f), 255);
    EXPECT_EQ(jglColourByte(0.5f), 128);  // 128.0
    EXPECT_EQ(jglColourByte(0.001f), 0);  // 0.755
    EXPECT_EQ(jglColourByte(0.002f), 1);  // 1.01
    EXPECT_EQ(jglShininessByte(0.2f), 0); // int(0.9)
    EXPECT_EQ(jglShininessByte(32.0f), 64);
    EXPECT_EQ(jglOpacityByte(0.5f), 128);
    EXPECT_EQ(jglColourByte(2.0f), 255); // clamped
    EXPECT_EQ(jglColourByte(-1.0f), 0);
}

TEST(JappHex, ColourDigits) {
    const float red[3] = {1, 0, 0}, mixed[3] = {0.5f, 0.0625f, 1.0f};
    char buf[8] = {0};
    char* end = jappColourHex(buf, red);
    EXPECT_EQ(end, buf + 6);
    EXPECT_STREQ(buf, "ff0000");
    jappColourHex(buf, mixed);
    // 0.5 -> 128 = 80, 0.0625 * 255 + 0.5 = 16.44 -> 16 = 10, 1 -> ff.
    EXPECT_STREQ(buf, "8010ff");
}

TEST_F(Japp, NearlyEqualMaterialsAreKeptOnce) {
    jglMaterial* a = jglMaterialCreate();
    jglMaterial* b = jglMaterialCreate();
    a->diffuse[1] = 0.5f;
    b->diffuse[1] = 0.501f; // 128.255 and 128.0: the same byte
    EXPECT_EQ(jappFileAddMaterial(lib_, a), a);
    EXPECT_EQ(jappFileAddMaterial(lib_, b), a);
    jglMaterialFree(b); // the caller's own
    jglMaterial* c = jglMaterialCreate();
    c->opacity = 0.5f;
    EXPECT_EQ(jappFileAddMaterial(lib_, c), c);
    EXPECT_EQ(lib_->materials_first, a);
    EXPECT_EQ(lib_->materials_last, c);
    EXPECT_EQ(c->library, lib_);
    EXPECT_EQ(jappFileAddMaterial(lib_, nullptr), nullptr);
    EXPECT_EQ(jappFileAddMaterial(nullptr, c), nullptr);
}

TEST_F(Japp, ColourMaterialValuesAndSharing) {
    const float c[3] = {0.2f, 0.4f, 1.0f};
    jglMaterial* m = jappFileAddColourMaterial(lib_, c);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->ambient[1], 0.4f);
    EXPECT_FLOAT_EQ(m->diffuse[1], 0.34f);
    EXPECT_FLOAT_EQ(m->specular[0], 0.8f);
    EXPECT_FLOAT_EQ(m->shininess, 32.0f);
    EXPECT_FLOAT_EQ(m->opacity, 1.0f);
    EXPECT_EQ(jappFileAddColourMaterial(lib_, c), m); // the second one is freed
    EXPECT_EQ(lib_->materials_first, lib_->materials_last);
}

TEST_F(Japp, TexturesComparedByAllTheirFields) {
    jglTexture* a = jglTextureCreate("wood", "wood.png");
    jglTexture* b = jglTextureCreate("wood", "wood.png");
    EXPECT_EQ(jappFileAddTexture(lib_, a), a);
    EXPECT_EQ(jappFileAddTexture(lib_, b), a);
    b->parameters[63] = 1;
    EXPECT_EQ(jappFileAddTexture(lib_, b), b);
    jglTexture* c = jglTextureCreate("wood", "wood.png");
    c->mode2 = 1;
    EXPECT_EQ(jappFileAddTexture(lib_, c), c);
}

TEST_F(Japp, NamedAppearancesAndTheWarning) {
    jglMaterial* red = jappFileAddColourMaterial(lib_, (const float[3]){1, 0, 0});
    jglMaterial* blue = jappFileAddColourMaterial(lib_, (const float[3]){0, 0, 1});
    jglAppearance* x = jglAppearanceCreate("X", red);
    EXPECT_EQ(jappFileAddAppearance(lib_, x), x);
    jglAppearance* same = jglAppearanceCreate("X", red);
    {
        japi_test::FdCapture err(2);
        EXPECT_EQ(jappFileAddAppearance(lib_, same), x);
        EXPECT_EQ(err.text(), ""); // equal characteristics: no warning
    }
    jglAppearance* other = jglAppearanceCreate("X", blue);
    {
        japi_test::FdCapture err(2);
        EXPECT_EQ(jappFileAddAppearance(lib_, other), x);
        EXPECT_NE(err.text().find("2 appearances with the same name [X] but different "
                                  "characteristics.\n!!! NEW APPEARANCE IGNORED!!!"),
                  std::string::npos);
    }
    jglAppearanceFree(same);
    jglAppearanceFree(other);
    jglAppearance* nameless = jglAppearanceCreate(nullptr, red);
    {
        japi_test::FdCapture err(2);
        EXPECT_EQ(jappFileAddAppearance(lib_, nameless), nullptr);
        EXPECT_NE(err.text().find("Appearance with no name given to jappFileAddAppearance"),
                  std::string::npos);
    }
    jglAppearanceFree(nameless);
    EXPECT_EQ(jappFileFindAppearance(lib_, "X"), x);
    EXPECT_EQ(jappFileFindAppearance(lib_, "x"), nullptr);
}

TEST_F(Japp, ColourAppearanceNamedAndShared) {
    const float red[3] = {1, 0, 0};
    jglAppearance* a = jappFileColourAppearance(lib_, red);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "Cff0000");
    EXPECT_EQ(a->colour_appearance, 1);
    EXPECT_EQ(a->library, lib_);
    ASSERT_NE(a->material, nullptr);
    EXPECT_FLOAT_EQ(a->material->diffuse[0], 0.85f);
    EXPECT_EQ(jappFileColourAppearance(lib_, red), a);
}

struct CodeCase {
    const char* what;
    void (*setup)(jglMaterial*);
    const char* name;
};

TEST(JappCodeName, ElementsOnlyWhereNotDefault) {
    const CodeCase cases[] = {
        {"default", [](jglMaterial*) {}, "DEFAULT"},
        {"red diffuse", [](jglMaterial* m) { m->diffuse[1] = m->diffuse[2] = 0; }, "Dff0000"},
        {"half transparent", [](jglMaterial* m) { m->opacity = 0.5f; }, "O80"},
        {"shininess 0.2 alone", [](jglMaterial* m) { m->shininess = 0.2f; }, "DEFAULT"},
        {"shininess 10", [](jglMaterial* m) { m->shininess = 10; }, "S00000014"},
        {"grey ambient, emission",
         [](jglMaterial* m) {
             m->ambient[0] = m->ambient[1] = m->ambient[2] = 0.5f;
             m->emission[2] = 1;
         },
         "A808080E0000ff"},
        {"all",
         [](jglMaterial* m) {
             m->ambient[0] = 0;
             m->diffuse[1] = 0;
             m->specular[0] = 1;
             m->shininess = 1;
             m->emission[1] = 1;
             m->opacity = 0;
         },
         "A00ffffDff00ffSff000002E00ff00O00"},
    };
    for (const CodeCase& c : cases) {
        jglMaterial* m = jglMaterialCreate();
        c.setup(m);
        jglAppearance* a = jglAppearanceCreate("old", m);
        jappAppearanceSetCodeName(a);
        EXPECT_STREQ(a->name, c.name) << c.what;
        jglAppearanceFree(a);
        jglMaterialFree(m);
    }
}

TEST(JappCodeName, TextureAndLineStyle) {
    jglTexture* t = jglTextureCreate("wood", "w.png");
    jglLineStyle* l = jglLineStyleCreate("dash");
    jglAppearance* a = jglAppearanceCreate(nullptr, nullptr);
    a->texture = t;
    jappAppearanceSetCodeName(a);
    EXPECT_STREQ(a->name, "Twood"); // modes 0 and 0: not written
    t->mode1 = 0;
    t->mode2 = 2;
    jappAppearanceSetCodeName(a);
    EXPECT_STREQ(a->name, "Twood02");
    t->mode1 = 1;
    t->mode2 = 1;
    a->line_style = l;
    jappAppearanceSetCodeName(a);
    EXPECT_STREQ(a->name, "Twood11Ldash");
    jglAppearanceFree(a);
    jglTextureFree(t);
    jglLineStyleFree(l);
}

TEST_F(Japp, RemovingMembersClearsReferences) {
    jglMaterial* m = jappFileAddColourMaterial(lib_, (const float[3]){0, 1, 0});
    jglTexture* t = jappFileAddTexture(lib_, jglTextureCreate("t", "t.png"));
    jglLineStyle* l = jappFileAddLineStyle(lib_, jglLineStyleCreate("solid"));
    jglAppearance* a = jglAppearanceCreate("A", m);
    a->texture = t;
    a->line_style = l;
    ASSERT_EQ(jappFileAddAppearance(lib_, a), a);
    jappMaterialUnlink(m);
    EXPECT_EQ(a->material, nullptr);
    EXPECT_EQ(lib_->materials_first, nullptr);
    EXPECT_EQ(lib_->materials_last, nullptr);
    jglMaterialFree(m);
    jappTextureUnlink(t);
    EXPECT_EQ(a->texture, nullptr);
    jglTextureFree(t);
    jappLineStyleUnlink(l);
    EXPECT_EQ(a->line_style, nullptr);
    jglLineStyleFree(l);
    jappAppearanceUnlink(a);
    EXPECT_EQ(lib_->appearances_first, nullptr);
    EXPECT_EQ(a->library, nullptr);
    jglAppearanceFree(a);
}

TEST(JappWireframe, BuiltInAppearance) {
    EXPECT_STREQ(jappWireframe.name, "jappWireframe");
    EXPECT_EQ(jappWireframe.library, nullptr);
    ASSERT_NE(jappWireframe.material, nullptr);
    EXPECT_EQ(jglColourByte(jappWireframe.material->ambient[0]), 255);
    EXPECT_EQ(jglColourByte(jappWireframe.material->ambient[1]), 0);
}

} // namespace
