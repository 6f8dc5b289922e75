// Kernel records that hooks pass along without looking inside. They stay incomplete here: the
// store declares their fields, and a hook only forwards their addresses.
#pragma once

struct sld_part;          // a model: part, assembly or the third model kind
struct td_feature_record; // a feature of a part
struct fid_tab;           // a feature's id table
struct geom_record;       // a surface
struct edge_record;       // an edge (curve header)
struct sec_entity;        // a section entity (general curve)
struct tal_file;          // an open file of the base library

// One row of a kernel transform (4 x 3 doubles: three axis rows, then the origin). A hook that
// writes a transform takes the address of its first row.
typedef double hk_xform_row[3];
