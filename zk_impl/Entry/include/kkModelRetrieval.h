// Reading a model file straight into a kernel part record, for a companion library or the host:
// no session object and no model list of the interface layer knows the model it yields.
#pragma once
#include <quarnel/export.h>

struct sld_part;

QUARNEL_BEGIN_C

// Reads the model file `name` (a bare name, a name with extension and version, or a full path
// when `full_path` is non-zero) of `file_type` (1 assembly, 2 part, -1 not known: assembly first,
// then part). `version` receives the file's format version, `model` (may be null) the model.
// The retrieval's status: 0, 4 (name or file not found), 138 (read with a warning) or the
// failing read's status.
QUARNEL_API int kk0001(const char* name, int file_type, int full_path, int* version,
                       sld_part** model);

QUARNEL_END_C
