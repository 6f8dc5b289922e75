// Reading a model file straight into a kernel part record (kkModelRetrieval.h).
#include <kkModelRetrieval.h>

#include <store/model_file.h>

extern "C" int kk0001(const char* name, int file_type, int full_path, int* version,
                      sld_part** model) {
    return retr_model_char(name, file_type, full_path != 0 ? 1 : 0, version, model);
}
