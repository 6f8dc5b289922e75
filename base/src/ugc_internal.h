// What the model-file engine's files share: the file context, the state of an open output or
// input, and the record walker that ugc_io.cpp drives. docs/model-file-format.md describes the
// bytes.
#pragma once
#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <qb/ugc_io.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct tal_sret_info;
struct ugc_io;

struct ugc_file {
    int32_t mode;
    int32_t version;
    int32_t retr_version;
    int32_t product_id;
    tal_sret_info* sret; // owned; null until set up
    ugc_io* io;          // owned; null for a context made with ugc_file_create alone
};

// Frees the engine state of a context (an output is abandoned: its temporary file is deleted).
void ugc_io_release(ugc_file* file);

namespace ugc_eng {

// Value forms of the stored bytes (docs/model-file-format.md).
enum Form : uint8_t {
    FORM_VALUES = 1,  // element type, count, the values
    FORM_NULL = 2,    // null pointer or absent array
    FORM_RECORD = 3,  // fields of a sub-record, then the end mark
    FORM_CHOICE = 4,  // the alternative's name, then its fields
    FORM_LIST = 5,    // count, then the elements
    FORM_TEXTS = 6,   // count, then texts
    FORM_COMMENT = 7, // a comment kept inside a record
};

// Reserved field name of comments inside a record.
inline constexpr const char* COMMENT_FIELD = "#";
// Deepest nesting of records the walker follows.
inline constexpr int MAX_DEPTH = 64;

// One item of a file: a record or a section.
struct Item {
    bool section = false;
    std::string name; // record name, or the section view's name
    std::string tag;  // sections only
    size_t line_start = 0;
    size_t body_start = 0;
    size_t body_length = 0;
};

// One section written into an output.
struct SectionRef {
    std::string tag;
    std::string view;
    size_t line_start; // from the start of the items
    size_t body_length;
};

// State of an open output or input.
struct Output {
    std::string path;      // UTF-8 target
    std::string temp_path; // where the bytes go until the close
    int32_t kind = 0;
    int32_t flags = 0;
    bool toc = false;
    int32_t alt_version = UGC_NO_VALUE;
    int32_t save_option = UGC_NO_VALUE;
    int32_t language = -1;
    std::vector<std::array<int32_t, 3>> long_term;
    int status = UGC_OK; // first failure; a failed output is never committed
    std::vector<uint8_t> items;
    size_t item_count = 0;
    std::vector<SectionRef> sections;
    // While a record is being written: its buffer and name table, for comments.
    void* writer = nullptr;
};

struct Input {
    std::vector<uint8_t> bytes;
    ugc_header header{};
    std::vector<Item> items;                // in file order
    std::map<std::string, size_t> sections; // tag -> its item
    size_t items_end = 0;                   // where the table of contents or the end line starts
    size_t pos = 0;                         // next byte ugc_gets reads
    int pending = -1;                       // the item whose start line ugc_gets gave last, or -1
    tal_file* stream = nullptr;             // owned once opened through ugc_tfa_open_input
    std::string banner;
};

} // namespace ugc_eng

struct ugc_io {
    bool output = false;
    int32_t kind = 0;
    ugc_eng::Output out;
    ugc_eng::Input in;
    std::set<const ugc_dd_entry*> adjusted; // entries whose adjust ran for this file
};

namespace ugc_eng {

// Writes the value of `entry` found at `place` as one stored value (form and payload) onto
// `out`. UGC_OK or a negative status (reported).
int write_top_value(ugc_file* file, ugc_dd_entry* entry, void* place, std::vector<uint8_t>& out);
// Writes the fields of `record` by the record entry `entry` (callbacks included) as a record
// body (fields and end mark).
int write_record_body(ugc_file* file, ugc_dd_entry* entry, void* record, std::vector<uint8_t>& out);

// Reads one stored value from `body` into the place of `entry` (as write_top_value).
int read_top_value(ugc_file* file, ugc_dd_entry* entry, void* place, const uint8_t* body,
                   size_t length);
// Reads a record body into `record` by `entry` (callbacks included).
int read_record_body(ugc_file* file, ugc_dd_entry* entry, void* record, const uint8_t* body,
                     size_t length);

// Runs the adjust of `entry` once per file.
void adjust_once(ugc_file* file, ugc_dd_entry* entry);

// Appends a comment field to the record being written, when one is.
bool comment_into_record(ugc_file* file, const std::string& text);

} // namespace ugc_eng
