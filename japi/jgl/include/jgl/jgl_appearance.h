// Appearance records of the shape model: materials, textures, line styles and appearances,
// with their creation, naming and comparison. The appearance library (japp) gathers them per
// file context; each record notes the library it belongs to.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct jappFile;

typedef struct jglMaterial {
    struct jglMaterial* next;
    struct jappFile* library;
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float shininess;
    float emission[3];
    float opacity; // 1 = opaque
} jglMaterial;

typedef struct jglTexture {
    struct jglTexture* next;
    struct jappFile* library;
    char* name;
    char* file;
    uint8_t parameters[64];
    uint8_t mode1;
    uint8_t mode2;
} jglTexture;

typedef struct jglLineStyle {
    struct jglLineStyle* next;
    struct jappFile* library;
    char* name;
    int32_t pattern_length;
    float width;
} jglLineStyle;

typedef struct jglAppearance {
    struct jglAppearance* next;
    struct jappFile* library;
    char* name;
    jglMaterial* material;
    jglTexture* texture;
    jglLineStyle* line_style;
    float width;
    uint8_t colour_appearance; // made for a colour by the appearance library
} jglAppearance;

// Colour quantisation: a component c counts as the byte int(c * 255 + 0.5), clamped to 0..255;
// a shininess s as int(s * 2 + 0.5) and an opacity o as int(o * 255 + 0.5), likewise clamped.
int jglColourByte(float c);
int jglShininessByte(float s);
int jglOpacityByte(float o);

// Default material: ambient and diffuse white, specular and emission black, shininess 0,
// opacity 1.
jglMaterial* jglMaterialCreate(void);
// Material made from a colour: ambient c, diffuse 0.85 c, specular 0.8, shininess 32, emission
// black, opacity 1.
jglMaterial* jglMaterialFromColour(const float colour[3]);
void jglMaterialFree(jglMaterial* material);
// 0 when the materials are equal (the same record, or equal quantised colours, shininess and
// opacity), 1 when not; null equals nothing else.
int jglMaterialCompare(const jglMaterial* a, const jglMaterial* b);

// Copies of the texts (null stays null).
jglTexture* jglTextureCreate(const char* name, const char* file);
void jglTextureFree(jglTexture* texture);
// 0 when equal: same name, file name, both mode bytes and the 64 parameter bytes.
int jglTextureCompare(const jglTexture* a, const jglTexture* b);

jglLineStyle* jglLineStyleCreate(const char* name);
void jglLineStyleFree(jglLineStyle* style);

// An appearance with a copy of the name (or none) and the material (not owned).
jglAppearance* jglAppearanceCreate(const char* name, jglMaterial* material);
// Replaces the name by a copy of `name`.
void jglAppearanceSetName(jglAppearance* appearance, const char* name);
// Frees the record and its name; material, texture and line style belong to their library.
void jglAppearanceFree(jglAppearance* appearance);
// 0 when the two have the same characteristics (material, texture, line style and width;
// the name does not count), 1 when they differ.
int jglAppearanceCompare(const jglAppearance* a, const jglAppearance* b);

#ifdef __cplusplus
}
#endif
