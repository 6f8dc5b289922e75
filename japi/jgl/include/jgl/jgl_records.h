// Face, datum and body-list records of the shape model.
//
// Faces share their surfaces through the surfaces' use counts; a face owns its loops and its
// tessellation object (an octree object). Datums and faces hang on a body; bodies on a body
// list, newest first.
#pragma once

#include "jgl/jgl.h"

#ifdef __cplusplus
extern "C" {
#endif

struct jotObject;

// A zeroed face that uses its surface's whole range (default loop 1).
jglFace* jglFaceCreate(void);
// Takes the face out of its body's face list; next and owner cleared.
void jglFaceUnlink(jglFace* face);
// Unlinks the face, deletes its loops, releases both surfaces, deletes its tessellation object,
// clears its attributes and frees it.
void jglFaceDelete(jglFace* face);
// Release the previous surface and hold the new one (null allowed).
void jglFaceSetSurface(jglFace* face, jglSurface* surface);
void jglFaceSetSecondarySurface(jglFace* face, jglSurface* surface);
// Releases the secondary surface and the loops' secondary parameter-space curves.
void jglFaceDropSecondary(jglFace* face);
// Exchanges primary and secondary surfaces together with the loops' curves: 0, or -1 (face as
// it was) without a secondary surface or when a loop cannot swap.
int jglFaceSwapSurfaces(jglFace* face);
// Deletes the previous tessellation object and holds the new one.
void jglFaceSetTessellation(jglFace* face, struct jotObject* object);

jglDatumPoint* jglDatumPointCreate(const double point[3]);
void jglDatumPointUnlink(jglDatumPoint* point);
void jglDatumPointDelete(jglDatumPoint* point);
jglDatumAxis* jglDatumAxisCreate(const double point[3], const double direction[3], int flag);
void jglDatumAxisUnlink(jglDatumAxis* axis);
void jglDatumAxisDelete(jglDatumAxis* axis);
// The X axis from the first vector (or second x third), the Z axis from the third (or first x
// second), both normalised.
jglDatumCsys* jglDatumCsysCreate(const double origin[3], const double first[3],
                                 const double second[3], const double third[3], int flag);
void jglDatumCsysUnlink(jglDatumCsys* csys);
void jglDatumCsysDelete(jglDatumCsys* csys);

// Unlinks the list from its owner, deletes each body with what it holds, frees the list.
void jglBodyListDelete(jglBodyList* list);
// Moves the body to the front of the list.
void jglBodyListAdd(jglBodyList* list, jglBody* body);
// The first body with the key, or a new zeroed body with the key at the front.
jglBody* jglBodyListGet(jglBodyList* list, int key);

#ifdef __cplusplus
}
#endif
