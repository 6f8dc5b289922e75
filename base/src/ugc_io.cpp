// The model-file engine: first answers of its operations until the walker lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <qb/report.h>
#include <qb/ugc_io.h>

extern "C" {

ugc_file* ugc_open_output(const char16_t* path, int32_t inst_type, int32_t version) {
    dbg_err_crash("ugc_open_output", "not available yet");
    return nullptr;
}

ugc_file* ugc_open_output_flags(const char16_t* path, int32_t kind, int32_t version,
                                int32_t flags) {
    dbg_err_crash("ugc_open_output_flags", "not available yet");
    return nullptr;
}

int ugc_close_output(ugc_file* file) {
    dbg_err_crash("ugc_close_output", "not available yet");
    return UGC_E_STATE;
}

void ugc_abort_output(ugc_file* file) {
    dbg_err_crash("ugc_abort_output", "not available yet");
}

int ugc_writestruct(ugc_file* out, ugc_dd_entry* entry, void* place) {
    dbg_err_crash("ugc_writestruct", "not available yet");
    return UGC_E_STATE;
}

int ugc_insert_tagstruct(ugc_file* out, const char16_t* tag, ugc_dd_entry* view, void* record) {
    dbg_err_crash("ugc_insert_tagstruct", "not available yet");
    return UGC_E_STATE;
}

int ugc_comment(ugc_file* out, const char* text) {
    dbg_err_crash("ugc_comment", "not available yet");
    return UGC_E_STATE;
}

int should_use_solid_tags(const ugc_file* file) {
    dbg_err_crash("should_use_solid_tags", "not available yet");
    return UGC_E_STATE;
}

int ugc_init_file_toc(ugc_file* out) {
    dbg_err_crash("ugc_init_file_toc", "not available yet");
    return UGC_E_STATE;
}

int ugc_set_alt_version(ugc_file* out, int32_t version, int32_t save_option) {
    dbg_err_crash("ugc_set_alt_version", "not available yet");
    return UGC_E_STATE;
}

int ugc_file_supports_tag_hints(const ugc_file* file) {
    dbg_err_crash("ugc_file_supports_tag_hints", "not available yet");
    return UGC_E_STATE;
}

int ugc_file_put_tag_hints(ugc_file* file, const char16_t* const* tags, int32_t count) {
    dbg_err_crash("ugc_file_put_tag_hints", "not available yet");
    return UGC_E_STATE;
}

ugc_file* ugc_open_input(const char16_t* path, int32_t kind) {
    dbg_err_crash("ugc_open_input", "not available yet");
    return nullptr;
}

ugc_file* ugc_open_input_char(const char* path, int32_t kind) {
    dbg_err_crash("ugc_open_input_char", "not available yet");
    return nullptr;
}

int dbmsop_info_init(dbmsop_info* info, int32_t operation, int32_t file_type,
                     const char16_t* path) {
    dbg_err_crash("dbmsop_info_init", "not available yet");
    return UGC_E_STATE;
}

void dbmsop_info_clear(dbmsop_info* info) {
    dbg_err_crash("dbmsop_info_clear", "not available yet");
}

ugc_file* ugc_open_input_dbmsop(const char16_t* path, int32_t inst_type, ugc_open_info* info,
                                const dbmsop_info* op) {
    dbg_err_crash("ugc_open_input_dbmsop", "not available yet");
    return nullptr;
}

ugc_file* ugc_tfa_open_input(tal_file* stream, int32_t kind) {
    dbg_err_crash("ugc_tfa_open_input", "not available yet");
    return nullptr;
}

tal_file* ugc_tfa_open_memory(const void* data, size_t size) {
    dbg_err_crash("ugc_tfa_open_memory", "not available yet");
    return nullptr;
}

ugc_file* ugc_open_input_bytes(const void* data, size_t size, int32_t kind) {
    dbg_err_crash("ugc_open_input_bytes", "not available yet");
    return nullptr;
}

int ugc_last_status(void) {
    dbg_err_crash("ugc_last_status", "not available yet");
    return UGC_E_STATE;
}

int ugc_close_input(ugc_file* in) {
    dbg_err_crash("ugc_close_input", "not available yet");
    return UGC_E_STATE;
}

int ugc_readstruct(ugc_file* in, ugc_dd_entry* entry, void* place) {
    dbg_err_crash("ugc_readstruct", "not available yet");
    return UGC_E_STATE;
}

int ugc_read_tagstruct(ugc_file* in, ugc_dd_entry* view, const char16_t* tag, void* record) {
    dbg_err_crash("ugc_read_tagstruct", "not available yet");
    return UGC_E_STATE;
}

int is_ugc_tag_in_file(const ugc_file* in, const char16_t* tag) {
    dbg_err_crash("is_ugc_tag_in_file", "not available yet");
    return UGC_E_STATE;
}

int ugc_neutral_data_propagate(ugc_file* in) {
    dbg_err_crash("ugc_neutral_data_propagate", "not available yet");
    return UGC_E_STATE;
}

int go_to_ugc_banner(ugc_file* in) {
    dbg_err_crash("go_to_ugc_banner", "not available yet");
    return UGC_E_STATE;
}

const char* go_past_ugc_banner(ugc_file* in) {
    dbg_err_crash("go_past_ugc_banner", "not available yet");
    return nullptr;
}

int ugc_gets(ugc_file* in, char* line, int32_t size) {
    dbg_err_crash("ugc_gets", "not available yet");
    return UGC_E_STATE;
}

int ugc_get_header(ugc_file* in, int32_t kind, ugc_header* header) {
    dbg_err_crash("ugc_get_header", "not available yet");
    return UGC_E_STATE;
}

int file_get_header(tal_file* stream, char* buffer, int32_t size) {
    dbg_err_crash("file_get_header", "not available yet");
    return UGC_E_STATE;
}

int parse_file_header_lines(const char* lines, ugc_header* header) {
    dbg_err_crash("parse_file_header_lines", "not available yet");
    return UGC_E_STATE;
}

int32_t find_dtype(const char* type_text) {
    dbg_err_crash("find_dtype", "not available yet");
    return -1;
}

int32_t ugc_inst_type(int32_t inst_type) {
    dbg_err_crash("ugc_inst_type", "not available yet");
    return -1;
}

int ugc_add_long_term_vers_incs(int32_t inst_type, const int32_t (*incs)[3], int32_t count) {
    dbg_err_crash("ugc_add_long_term_vers_incs", "not available yet");
    return UGC_E_STATE;
}

int ugc_clear_long_term_vers_incs(int32_t inst_type) {
    dbg_err_crash("ugc_clear_long_term_vers_incs", "not available yet");
    return UGC_E_STATE;
}

int32_t get_save_version(int32_t save_option) {
    dbg_err_crash("get_save_version", "not available yet");
    return -1;
}

int32_t get_save_ver(void) {
    dbg_err_crash("get_save_ver", "not available yet");
    return -1;
}

int set_ugc_version_string(const char* text) {
    dbg_err_crash("set_ugc_version_string", "not available yet");
    return UGC_E_STATE;
}

const char* get_ugc_version_string(void) {
    dbg_err_crash("get_ugc_version_string", "not available yet");
    return nullptr;
}

int file_set_default_prod_id(int32_t product_id, int32_t revision, int32_t build) {
    dbg_err_crash("file_set_default_prod_id", "not available yet");
    return UGC_E_STATE;
}

int32_t file_get_default_prod_id(void) {
    dbg_err_crash("file_get_default_prod_id", "not available yet");
    return -1;
}

int set_lang_env(int32_t language) {
    dbg_err_crash("set_lang_env", "not available yet");
    return UGC_E_STATE;
}

int32_t get_lang_env(void) {
    dbg_err_crash("get_lang_env", "not available yet");
    return -1;
}

int set_ugc_save_lang_env(int32_t language, int32_t* previous) {
    dbg_err_crash("set_ugc_save_lang_env", "not available yet");
    return UGC_E_STATE;
}

} // extern "C"
