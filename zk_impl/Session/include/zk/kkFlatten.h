// Flattening of an assembly tree into the list of its placed leaves, for the analyses that work
// on placed parts rather than on a tree of components.
//
// The plain walk hands back the components themselves; the flattened walk makes new components
// that stand alone, each carrying the placement accumulated from the top (its own transform
// times its parent's accumulated one), its source's density and mass-unit factor, its source's
// body and the bare name of its source.
#pragma once
#include <qb/KMatrix3D.h>
#include <quarnel/KAssembly.h>
#include <quarnel/KComponent.h>
#include <quarnel/KComponentList.h>

// The leaves of `assembly` below `placement` (null: none), preceded by a component for the
// assembly's own solid body when it has one. Invalid argument 1 for a null assembly.
xrchandle<KComponentList> kkFlattenAssembly(xrchandle<KAssembly> assembly,
                                            xrchandle<KMatrix3D> placement, bool plain);

// The leaves below `assembly` in component order; null when the assembly has no component list.
// Invalid argument 1 for a null assembly.
xrchandle<KComponentList> kkFlattenComponents(xrchandle<KAssembly> assembly,
                                              xrchandle<KMatrix3D> placement, bool plain);

// The flattened leaves of the assembly `component` places, or a list of the component alone
// when it places a part. Invalid argument 1 for a null component.
xrchandle<KComponentList> kkComponentLeaves(xrchandle<KComponent> component);
