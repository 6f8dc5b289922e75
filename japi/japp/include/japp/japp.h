// Appearance library of a file context: the materials, textures, line styles and named
// appearances its shapes refer to. Each material and texture is kept once; an appearance
// without a name of its own can be given a name that spells out its characteristics; a second,
// different appearance under a name already in use is refused.
//
// Members record their library; removing a member unlinks it, and removing a material or a
// texture clears the library's appearance references to it.
#pragma once

#include "jgl/jgl_appearance.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JAPP_ERR_NO_NAME 4000

typedef struct jappFile {
    jglMaterial* materials_first;
    jglMaterial* materials_last;
    jglLineStyle* line_styles_first;
    jglLineStyle* line_styles_last;
    jglTexture* textures_first;
    jglTexture* textures_last;
    jglAppearance* appearances_first;
    jglAppearance* appearances_last;
} jappFile;

// The built-in wireframe appearance (named "jappWireframe", red material, in no library): the
// writers draw a mesh or face that refers to it as wireframe.
extern jglAppearance jappWireframe;

// Registers the "japp" channel once.
void jappInit(void);

jappFile* jappFileCreate(void);
// Frees the appearances, line styles, textures and materials (in that order), then the library.
void jappFileFree(jappFile* library);

// The material to use: an equal one already in the library, or `material` appended. Null
// arguments give null. The caller frees its own material when another one is returned.
jglMaterial* jappFileAddMaterial(jappFile* library, jglMaterial* material);
// A material made from the colour, added as above; an equal one found is returned and the new
// one freed.
jglMaterial* jappFileAddColourMaterial(jappFile* library, const float colour[3]);
// An equal texture already in the library, or `texture` appended.
jglTexture* jappFileAddTexture(jappFile* library, jglTexture* texture);
// Appends the line style (null arguments give null).
jglLineStyle* jappFileAddLineStyle(jappFile* library, jglLineStyle* style);
// The first appearance with exactly this name, or null.
jglAppearance* jappFileFindAppearance(jappFile* library, const char* name);
// Adds a named appearance: the appearance to use (an existing one of the same name, with a
// warning when it differs), or null (null arguments; no name: error 4000).
jglAppearance* jappFileAddAppearance(jappFile* library, jglAppearance* appearance);
// The colour appearance "C" + six hexadecimal digits, created when needed.
jglAppearance* jappFileColourAppearance(jappFile* library, const float colour[3]);

// Unlinking from the owning library (no-ops for records in no library).
void jappMaterialUnlink(jglMaterial* material);
void jappTextureUnlink(jglTexture* texture);
void jappLineStyleUnlink(jglLineStyle* style);
void jappAppearanceUnlink(jglAppearance* appearance);

// Replaces the appearance's name by its code name ("DEFAULT" when everything is default).
void jappAppearanceSetCodeName(jglAppearance* appearance);
// Writes the colour as six lower-case hexadecimal digits; answers the position after them (no
// terminator is written).
char* jappColourHex(char* destination, const float colour[3]);

#ifdef __cplusplus
}
#endif
