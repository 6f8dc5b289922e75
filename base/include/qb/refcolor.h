// Reference colours: the appearance of a coloured item as one object. Besides its red, green
// and blue (each 0 to 1) an appearance carries its lighting (highlight colour, ambient, diffuse,
// specular, specular coefficient, transmission, reflection) and the names of up to three images
// (bump map, decal, texture). The object owns copies of the names it is given.
#pragma once
#include <qb/export.h>

QB_BEGIN_C

typedef struct tal_ref_color tal_ref_color;

// The values a new or initialised reference colour holds: black, no highlight, ambient and
// diffuse 0.9, specular 0.8, specular coefficient 0.5, no transmission or reflection, no images.
#define TAL_REF_COLOR_AMBIENT 0.9
#define TAL_REF_COLOR_DIFFUSE 0.9
#define TAL_REF_COLOR_SPECULAR 0.8
#define TAL_REF_COLOR_SPEC_COEF 0.5

// A new reference colour holding the initial values; released with talRefColorFree.
QB_API tal_ref_color* talRefColorAlloc(void);
// Releases the colour and its names; null is allowed.
QB_API void talRefColorFree(tal_ref_color* color);
// Sets the initial values again (the names are released). 1, or 0 for null.
QB_API int talRefColorInit(tal_ref_color* color);

// Red, green and blue. 1, or 0 for a null colour or array.
QB_API int talRefColorSetRGB(tal_ref_color* color, const double rgb[3]);
QB_API int talRefColorGetRGB(const tal_ref_color* color, double rgb[3]);

// Every value at once. Each out argument that is given receives its value; a name comes back as
// the colour's own text (valid while the colour holds it) or null when the colour has no such
// image. 1, or 0 for a null colour.
QB_API int talRefColorGetValues(const tal_ref_color* color, double rgb[3], double highlight[3],
                                double* ambient, double* diffuse, double* specular,
                                double* spec_coef, double* transmission, double* reflection,
                                const char** bump, const char** decal, const char** texture);

// Sets everything but the RGB: a null highlight sets black, a null or empty name removes that
// image; the names are copied. 1, or 0 for a null colour.
QB_API int talRefColorSetValues(tal_ref_color* color, const double highlight[3], double ambient,
                                double diffuse, double specular, double spec_coef,
                                double transmission, double reflection, const char* bump,
                                const char* decal, const char* texture);

// Makes `target` a copy of `source` (a null source gives the initial values). 1, or 0 for a
// null target.
QB_API int color_copy(tal_ref_color* target, const tal_ref_color* source);

// 1 when the two show the same appearance: every value within 1e-9 and the same image names
// (no name and an empty one are the same); 0 otherwise, and for a null colour.
QB_API int is_same_material(const tal_ref_color* a, const tal_ref_color* b);

QB_END_C
