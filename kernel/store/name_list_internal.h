// What the name lists and their in-session location share.
#pragma once
#include <store/name_list.h>

#include <qb/tfa.h>

#include <string>

namespace nl_detail {

// A name or path split into its parts; a name without path characters is all name.
struct split_name {
    std::u16string folder; // with a location's scheme ("insession:")
    std::u16string name;
    std::u16string extension;
    int32_t version = 0;
    int32_t location = TFA_LOC_NONE; // the file layer's location of the path, when parsed
};

// false when the path does not parse; an empty or null path is all empty.
bool split_path(const char16_t* path, split_name& out);

// The array of a list's items (null for no list; reported unless `report` is false or the list
// is -1). Creates the lists at first use.
name_list_item** list_items(int32_t list, bool report);

// The index of the first named item of `name` (any case) whose folder matches `*path` when a
// path is given; -1.
int32_t find_index(int32_t list, const std::u16string& name, const std::u16string* path);

// A fresh copy of a file record, or null.
tal_file* copy_file(const tal_file* file);
// The folder a location record names, "" for none.
std::u16string folder_of(const tal_file* location);
// A record naming `folder`; null for the empty folder or one that does not parse.
tal_file* folder_record(const std::u16string& folder);
// A record naming the folder of a file record; null when it has none.
tal_file* folder_record_of_file(const tal_file* file);

} // namespace nl_detail
