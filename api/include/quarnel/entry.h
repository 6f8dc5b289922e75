// The library's way in: the five root functions through which a client reaches everything, and
// the two through which a companion library reaches the kernel records behind an interface model
// or feature.
//
// The first call of any root function chooses, once for the process, between the plain and the
// journaling environment. The first KGetSession starts the kernel and creates the one session;
// every later KGetSession hands out that same session. The other four make a new object on every
// call and do not start the kernel.
#pragma once

#include <qb/xobject.h>
#include <quarnel/export.h>
#include <quarnel/kfwd.h>

// Kernel records, complete only inside the kernel.
struct sld_part;
struct td_feature_record;

// The one session; the first call starts the kernel. What the start-up throws (a second session
// is kernel error 10003) reaches the caller, and the next call tries again.
QUARNEL_API xrchandle<KSession> KGetSession();
// A new analysis object, hidden-line renderer, triangulator or translator on every call.
QUARNEL_API xrchandle<KAnalysis> KGetAnalysis();
QUARNEL_API xrchandle<KHlrRenderer> KGetHlrRenderer();
QUARNEL_API xrchandle<KTriangulator> KGetTriangulator();
QUARNEL_API xrchandle<KTranslator> KGetTranslator();

// The kernel part record behind an interface model, and the kernel feature record behind an
// interface feature (a journaling proxy is seen through); null for a null argument. Neither
// changes any state or the current part. Plain functions, so a companion library may also look
// them up by name. The model and feature implementations that hold the records are not in the
// library yet: until they are, any other argument raises kernel error 26.
QUARNEL_BEGIN_C
QUARNEL_API sld_part* kkGetGeomToolsModel(KModel* model);
QUARNEL_API td_feature_record* kkGetGeomToolsFeature(KFeature* feature);
QUARNEL_END_C
