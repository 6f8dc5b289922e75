// Keys filed while one section of a model file is read. The engine takes back the records of a
// section whose read fails; the keys filed for them in the part being read must go too, before
// anything looks the records up by key (model_retrieve.cpp).
#pragma once
#include <stdint.h>

struct ugc_file;

namespace part_dd {

// Notes that a record read was filed under `key` (nothing while no section read is noting).
void read_key_noted(int32_t key);

// The main-table keys a read of `file` may file: ids beyond it name nothing a part of that file
// can hold (a null file: the whole key range).
int64_t read_key_limit(const ugc_file* file);

} // namespace part_dd
