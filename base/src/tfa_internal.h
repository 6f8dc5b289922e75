// What the two halves of the file layer share: the record itself and the name helpers.
#pragma once
#include <qb/tfa.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct tal_file {
    int32_t location = TFA_LOC_UNI;
    std::string scheme; // the prefix a location claimed ("insession:"), empty for the default
    std::string folder; // without a trailing "/" except the root itself; empty for none
    std::string name;
    std::string extension;
    int32_t version = 0; // 0: no version
    FILE* stream = nullptr;
    bool binary = false;
    bool is_stdout = false;
    int32_t encoding = TFA_ENCODE_RAW;
};

namespace qb_tfa {

// "name.ext.N" as it appears in a folder listing.
std::string leaf_name(const tal_file& record);
// Scheme, folder and leaf name.
std::string full_name(const tal_file& record);
// Parses into a fresh record state; TFA_OK or TFA_BAD_ARG (the record is untouched then).
int parse_path(tal_file& record, const char* path);
// UTF-16 to UTF-8 without cutting; false for a null text.
bool wide_to_utf8(const char16_t* text, std::string& out);
// `path` with every "\" read as "/"; with `trim`, also without trailing "/" (a lone "/" stays).
std::string slash_path(std::string path, bool trim);
// Newest version of the record's name.ext in its folder (TFA_OK / TFA_NO_VERSION / TFA_FAILED).
int latest_version(const tal_file& record, int32_t& version);

} // namespace qb_tfa
