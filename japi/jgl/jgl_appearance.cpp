// Appearance records of the shape model.
#include "jgl/jgl_appearance.h"
#include "jpg/jpg_output.h"

#include <stdlib.h>
#include <string.h>

namespace {

int jgl_quantise(float value, float scale) {
    float v = value * scale + 0.5f;
    if (!(v >= 0.0f)) // also NaN
        return 0;
    if (v >= 255.0f)
        return 255;
    return (int)v;
}

bool jgl_colour_equal(const float a[3], const float b[3]) {
    for (int k = 0; k < 3; ++k)
        if (jglColourByte(a[k]) != jglColourByte(b[k]))
            return false;
    return true;
}

bool jgl_text_equal(const char* a, const char* b) {
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

} // namespace

extern "C" {

int jglColourByte(float c) {
    return jgl_quantise(c, 255.0f);
}

int jglShininessByte(float s) {
    return jgl_quantise(s, 2.0f);
}

int jglOpacityByte(float o) {
    return jgl_quantise(o, 255.0f);
}

jglMaterial* jglMaterialCreate(void) {
    jglMaterial* m = (jglMaterial*)jpgCalloc(1, sizeof(jglMaterial));
    for (int k = 0; k < 3; ++k)
        m->ambient[k] = m->diffuse[k] = 1.0f;
    m->opacity = 1.0f;
    return m;
}

jglMaterial* jglMaterialFromColour(const float colour[3]) {
    jglMaterial* m = (jglMaterial*)jpgCalloc(1, sizeof(jglMaterial));
    for (int k = 0; k < 3; ++k) {
        float c = colour ? colour[k] : 1.0f;
        m->ambient[k] = c;
        m->diffuse[k] = 0.85f * c;
        m->specular[k] = 0.8f;
    }
    m->shininess = 32.0f;
    m->opacity = 1.0f;
    return m;
}

void jglMaterialFree(jglMaterial* material) {
    free(material);
}

int jglMaterialCompare(const jglMaterial* a, const jglMaterial* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return 1;
    if (!jgl_colour_equal(a->ambient, b->ambient) || !jgl_colour_equal(a->diffuse, b->diffuse) ||
        !jgl_colour_equal(a->specular, b->specular) || !jgl_colour_equal(a->emission, b->emission))
        return 1;
    if (jglShininessByte(a->shininess) != jglShininessByte(b->shininess))
        return 1;
    return jglOpacityByte(a->opacity) != jglOpacityByte(b->opacity) ? 1 : 0;
}

jglTexture* jglTextureCreate(const char* name, const char* file) {
    jglTexture* t = (jglTexture*)jpgCalloc(1, sizeof(jglTexture));
    t->name = jpgStrdup(name);
    t->file = jpgStrdup(file);
    return t;
}

void jglTextureFree(jglTexture* texture) {
    if (!texture)
        return;
    free(texture->name);
    free(texture->file);
    free(texture);
}

int jglTextureCompare(const jglTexture* a, const jglTexture* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return 1;
    if (!jgl_text_equal(a->name, b->name) || !jgl_text_equal(a->file, b->file))
        return 1;
    if (a->mode1 != b->mode1 || a->mode2 != b->mode2)
        return 1;
    return memcmp(a->parameters, b->parameters, sizeof a->parameters) != 0 ? 1 : 0;
}

jglLineStyle* jglLineStyleCreate(const char* name) {
    jglLineStyle* s = (jglLineStyle*)jpgCalloc(1, sizeof(jglLineStyle));
    s->name = jpgStrdup(name);
    return s;
}

void jglLineStyleFree(jglLineStyle* style) {
    if (!style)
        return;
    free(style->name);
    free(style);
}

jglAppearance* jglAppearanceCreate(const char* name, jglMaterial* material) {
    jglAppearance* a = (jglAppearance*)jpgCalloc(1, sizeof(jglAppearance));
    a->name = jpgStrdup(name);
    a->material = material;
    return a;
}

void jglAppearanceSetName(jglAppearance* appearance, const char* name) {
    if (!appearance)
        return;
    char* copy = jpgStrdup(name);
    free(appearance->name);
    appearance->name = copy;
}

void jglAppearanceFree(jglAppearance* appearance) {
    if (!appearance)
        return;
    free(appearance->name);
    free(appearance);
}

int jglAppearanceCompare(const jglAppearance* a, const jglAppearance* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return 1;
    if (jglMaterialCompare(a->material, b->material) != 0)
        return 1;
    if (jglTextureCompare(a->texture, b->texture) != 0)
        return 1;
    const jglLineStyle* la = a->line_style;
    const jglLineStyle* lb = b->line_style;
    if (la != lb && (!la || !lb || !jgl_text_equal(la->name, lb->name) ||
                     la->pattern_length != lb->pattern_length || la->width != lb->width))
        return 1;
    return a->width != b->width ? 1 : 0;
}

} // extern "C"
