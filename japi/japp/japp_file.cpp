// The appearance library: materials and textures kept once, named appearances, colour
// appearances and code names.
#include "japp/japp.h"
#include "jpg/jpg_init.h"
#include "jpg/jpg_list.h"
#include "jpg/jpg_output.h"

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

int g_japp_channel = 0;

jglMaterial g_japp_wireframe_material = {
    nullptr, nullptr, {1, 0, 0}, {0.85f, 0, 0}, {0.8f, 0.8f, 0.8f}, 32.0f, {0, 0, 0}, 1.0f};

const char kJappHexDigits[] = "0123456789abcdef";

void japp_hex_byte(std::string& out, int byte) {
    out += kJappHexDigits[(byte >> 4) & 0xf];
    out += kJappHexDigits[byte & 0xf];
}

void japp_hex_colour(std::string& out, const float colour[3]) {
    char buf[6];
    jappColourHex(buf, colour);
    out.append(buf, 6);
}

bool japp_colour_is(const float c[3], int byte) {
    for (int k = 0; k < 3; ++k)
        if (jglColourByte(c[k]) != byte)
            return false;
    return true;
}

} // namespace

extern "C" {

jglAppearance jappWireframe = {
    nullptr, nullptr, (char*)"jappWireframe", &g_japp_wireframe_material, nullptr, nullptr,
    0.0f,    0};

void jappInit(void) {
    if (g_japp_channel != 0)
        return;
    jpgInit();
    g_japp_channel = jpgChannelRegister("japp");
    jpgChannelSetInfo(g_japp_channel, "Appearance Library", JPG_VERSION_TEXT, 0, 0);
}

jappFile* jappFileCreate(void) {
    return (jappFile*)jpgCalloc(1, sizeof(jappFile));
}

void jappMaterialUnlink(jglMaterial* material) {
    if (!material || !material->library)
        return;
    jappFile* lib = material->library;
    jpg_list_remove(&lib->materials_first, &lib->materials_last, material);
    for (jglAppearance* a = lib->appearances_first; a; a = a->next)
        if (a->material == material)
            a->material = nullptr;
    material->library = nullptr;
}

void jappTextureUnlink(jglTexture* texture) {
    if (!texture || !texture->library)
        return;
    jappFile* lib = texture->library;
    jpg_list_remove(&lib->textures_first, &lib->textures_last, texture);
    for (jglAppearance* a = lib->appearances_first; a; a = a->next)
        if (a->texture == texture)
            a->texture = nullptr;
    texture->library = nullptr;
}

void jappLineStyleUnlink(jglLineStyle* style) {
    if (!style || !style->library)
        return;
    jappFile* lib = style->library;
    jpg_list_remove(&lib->line_styles_first, &lib->line_styles_last, style);
    for (jglAppearance* a = lib->appearances_first; a; a = a->next)
        if (a->line_style == style)
            a->line_style = nullptr;
    style->library = nullptr;
}

void jappAppearanceUnlink(jglAppearance* appearance) {
    if (!appearance || !appearance->library)
        return;
    jappFile* lib = appearance->library;
    jpg_list_remove(&lib->appearances_first, &lib->appearances_last, appearance);
    appearance->library = nullptr;
}

void jappFileFree(jappFile* library) {
    if (!library)
        return;
    while (library->appearances_first) {
        jglAppearance* a = library->appearances_first;
        jappAppearanceUnlink(a);
        jglAppearanceFree(a);
    }
    while (library->line_styles_first) {
        jglLineStyle* s = library->line_styles_first;
        jappLineStyleUnlink(s);
        jglLineStyleFree(s);
    }
    while (library->textures_first) {
        jglTexture* t = library->textures_first;
        jappTextureUnlink(t);
        jglTextureFree(t);
    }
    while (library->materials_first) {
        jglMaterial* m = library->materials_first;
        jappMaterialUnlink(m);
        jglMaterialFree(m);
    }
    free(library);
}

jglMaterial* jappFileAddMaterial(jappFile* library, jglMaterial* material) {
    if (!library || !material)
        return nullptr;
    for (jglMaterial* m = library->materials_first; m; m = m->next)
        if (jglMaterialCompare(m, material) == 0)
            return m;
    jpg_list_append(&library->materials_first, &library->materials_last, material);
    material->library = library;
    return material;
}

jglMaterial* jappFileAddColourMaterial(jappFile* library, const float colour[3]) {
    if (!library || !colour)
        return nullptr;
    jglMaterial* made = jglMaterialFromColour(colour);
    jglMaterial* used = jappFileAddMaterial(library, made);
    if (used != made)
        jglMaterialFree(made);
    return used;
}

jglTexture* jappFileAddTexture(jappFile* library, jglTexture* texture) {
    if (!library || !texture)
        return nullptr;
    for (jglTexture* t = library->textures_first; t; t = t->next)
        if (jglTextureCompare(t, texture) == 0)
            return t;
    jpg_list_append(&library->textures_first, &library->textures_last, texture);
    texture->library = library;
    return texture;
}

jglLineStyle* jappFileAddLineStyle(jappFile* library, jglLineStyle* style) {
    if (!library || !style)
        return nullptr;
    jpg_list_append(&library->line_styles_first, &library->line_styles_last, style);
    style->library = library;
    return style;
}

jglAppearance* jappFileFindAppearance(jappFile* library, const char* name) {
    if (!library || !name)
        return nullptr;
    for (jglAppearance* a = library->appearances_first; a; a = a->next)
        if (a->name && strcmp(a->name, name) == 0)
            return a;
    return nullptr;
}

jglAppearance* jappFileAddAppearance(jappFile* library, jglAppearance* appearance) {
    if (!library || !appearance)
        return nullptr;
    if (!appearance->name) {
        jpgErrorReport(JAPP_ERR_NO_NAME, 1,
                       "Appearance with no name given to jappFileAddAppearance\n");
        return nullptr;
    }
    jglAppearance* existing = jappFileFindAppearance(library, appearance->name);
    if (existing) {
        if (jglAppearanceCompare(existing, appearance) != 0)
            jpgPrintLevel(1,
                          "2 appearances with the same name [%s] but different "
                          "characteristics.\n!!! NEW APPEARANCE IGNORED!!!\n",
                          appearance->name);
        return existing;
    }
    jpg_list_append(&library->appearances_first, &library->appearances_last, appearance);
    appearance->library = library;
    return appearance;
}

jglAppearance* jappFileColourAppearance(jappFile* library, const float colour[3]) {
    if (!library || !colour)
        return nullptr;
    char name[8];
    name[0] = 'C';
    *jappColourHex(name + 1, colour) = '\0';
    jglAppearance* found = jappFileFindAppearance(library, name);
    if (found)
        return found;
    jglMaterial* material = jappFileAddColourMaterial(library, colour);
    jglAppearance* made = jglAppearanceCreate(name, material);
    made->colour_appearance = 1;
    jglAppearance* used = jappFileAddAppearance(library, made);
    if (used != made)
        jglAppearanceFree(made);
    return used;
}

void jappAppearanceSetCodeName(jglAppearance* appearance) {
    if (!appearance)
        return;
    std::string name;
    const jglMaterial* m = appearance->material;
    if (m) {
        if (!japp_colour_is(m->ambient, 255)) {
            name += 'A';
            japp_hex_colour(name, m->ambient);
        }
        if (!japp_colour_is(m->diffuse, 255)) {
            name += 'D';
            japp_hex_colour(name, m->diffuse);
        }
        int shininess = jglShininessByte(m->shininess);
        if (!japp_colour_is(m->specular, 0) || shininess != 0) {
            name += 'S';
            japp_hex_colour(name, m->specular);
            japp_hex_byte(name, shininess);
        }
        if (!japp_colour_is(m->emission, 0)) {
            name += 'E';
            japp_hex_colour(name, m->emission);
        }
        int opacity = jglOpacityByte(m->opacity);
        if (opacity != 255) {
            name += 'O';
            japp_hex_byte(name, opacity);
        }
    }
    const jglTexture* t = appearance->texture;
    if (t) {
        name += 'T';
        if (t->name)
            name += t->name;
        if (t->mode1 != 0 || t->mode1 != t->mode2) {
            name += (char)('0' + t->mode1);
            name += (char)('0' + t->mode2);
        }
    }
    if (appearance->line_style) {
        name += 'L';
        if (appearance->line_style->name)
            name += appearance->line_style->name;
    }
    if (name.empty())
        name = "DEFAULT";
    jglAppearanceSetName(appearance, name.c_str());
}

char* jappColourHex(char* destination, const float colour[3]) {
    if (!destination || !colour)
        return destination;
    for (int k = 0; k < 3; ++k) {
        int b = jglColourByte(colour[k]);
        *destination++ = kJappHexDigits[(b >> 4) & 0xf];
        *destination++ = kJappHexDigits[b & 0xf];
    }
    return destination;
}

} // extern "C"
