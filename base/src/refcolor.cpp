// Reference colours (qb/refcolor.h).
#include <qb/refcolor.h>

#include <qb/mem.h>

#include <math.h>
#include <string.h>

struct tal_ref_color {
    double rgb[3];
    double highlight[3];
    double ambient;
    double diffuse;
    double specular;
    double spec_coef;
    double transmission;
    double reflection;
    char* names[3]; // bump, decal, texture; getmem blocks or null
};

namespace {

constexpr double refcolor_equal_tol = 1e-9;

char* refcolor_dup_name(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const size_t n = strlen(name) + 1;
    char* copy = static_cast<char*>(getmem(n));
    if (copy != nullptr)
        memcpy(copy, name, n);
    return copy;
}

void refcolor_drop_names(tal_ref_color* color) {
    for (char*& name : color->names) {
        if (name != nullptr)
            rlsmem(name);
        name = nullptr;
    }
}

void refcolor_set_initial(tal_ref_color* color) {
    for (int i = 0; i < 3; ++i) {
        color->rgb[i] = 0.0;
        color->highlight[i] = 0.0;
    }
    color->ambient = TAL_REF_COLOR_AMBIENT;
    color->diffuse = TAL_REF_COLOR_DIFFUSE;
    color->specular = TAL_REF_COLOR_SPECULAR;
    color->spec_coef = TAL_REF_COLOR_SPEC_COEF;
    color->transmission = 0.0;
    color->reflection = 0.0;
}

bool refcolor_close(double a, double b) {
    return fabs(a - b) <= refcolor_equal_tol;
}

bool refcolor_same_name(const char* a, const char* b) {
    return strcmp(a ? a : "", b ? b : "") == 0;
}

} // namespace

tal_ref_color* talRefColorAlloc(void) {
    auto* color = static_cast<tal_ref_color*>(getmem(sizeof(tal_ref_color)));
    if (color == nullptr)
        return nullptr;
    memset(color, 0, sizeof *color);
    refcolor_set_initial(color);
    return color;
}

void talRefColorFree(tal_ref_color* color) {
    if (color == nullptr)
        return;
    refcolor_drop_names(color);
    rlsmem(color);
}

int talRefColorInit(tal_ref_color* color) {
    if (color == nullptr)
        return 0;
    refcolor_drop_names(color);
    refcolor_set_initial(color);
    return 1;
}

int talRefColorSetRGB(tal_ref_color* color, const double rgb[3]) {
    if (color == nullptr || rgb == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i)
        color->rgb[i] = rgb[i];
    return 1;
}

int talRefColorGetRGB(const tal_ref_color* color, double rgb[3]) {
    if (color == nullptr || rgb == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i)
        rgb[i] = color->rgb[i];
    return 1;
}

int talRefColorGetValues(const tal_ref_color* color, double rgb[3], double highlight[3],
                         double* ambient, double* diffuse, double* specular, double* spec_coef,
                         double* transmission, double* reflection, const char** bump,
                         const char** decal, const char** texture) {
    if (color == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (rgb)
            rgb[i] = color->rgb[i];
        if (highlight)
            highlight[i] = color->highlight[i];
    }
    if (ambient)
        *ambient = color->ambient;
    if (diffuse)
        *diffuse = color->diffuse;
    if (specular)
        *specular = color->specular;
    if (spec_coef)
        *spec_coef = color->spec_coef;
    if (transmission)
        *transmission = color->transmission;
    if (reflection)
        *reflection = color->reflection;
    if (bump)
        *bump = color->names[0];
    if (decal)
        *decal = color->names[1];
    if (texture)
        *texture = color->names[2];
    return 1;
}

int talRefColorSetValues(tal_ref_color* color, const double highlight[3], double ambient,
                         double diffuse, double specular, double spec_coef, double transmission,
                         double reflection, const char* bump, const char* decal,
                         const char* texture) {
    if (color == nullptr)
        return 0;
    // Copied before the old names go: a caller may pass the colour's own texts back.
    char* fresh[3] = {refcolor_dup_name(bump), refcolor_dup_name(decal),
                      refcolor_dup_name(texture)};
    refcolor_drop_names(color);
    for (int i = 0; i < 3; ++i) {
        color->highlight[i] = highlight ? highlight[i] : 0.0;
        color->names[i] = fresh[i];
    }
    color->ambient = ambient;
    color->diffuse = diffuse;
    color->specular = specular;
    color->spec_coef = spec_coef;
    color->transmission = transmission;
    color->reflection = reflection;
    return 1;
}

int color_copy(tal_ref_color* target, const tal_ref_color* source) {
    if (target == nullptr)
        return 0;
    if (target == source)
        return 1;
    if (source == nullptr)
        return talRefColorInit(target);
    char* fresh[3] = {refcolor_dup_name(source->names[0]), refcolor_dup_name(source->names[1]),
                      refcolor_dup_name(source->names[2])};
    refcolor_drop_names(target);
    *target = *source;
    for (int i = 0; i < 3; ++i)
        target->names[i] = fresh[i];
    return 1;
}

int is_same_material(const tal_ref_color* a, const tal_ref_color* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (!refcolor_close(a->rgb[i], b->rgb[i]) ||
            !refcolor_close(a->highlight[i], b->highlight[i]))
            return 0;
    }
    if (!refcolor_close(a->ambient, b->ambient) || !refcolor_close(a->diffuse, b->diffuse) ||
        !refcolor_close(a->specular, b->specular) || !refcolor_close(a->spec_coef, b->spec_coef) ||
        !refcolor_close(a->transmission, b->transmission) ||
        !refcolor_close(a->reflection, b->reflection))
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (!refcolor_same_name(a->names[i], b->names[i]))
            return 0;
    }
    return 1;
}
