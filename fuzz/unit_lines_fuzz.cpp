// The reader of the supplementary units file: each line of the input is one instruction, read
// into the file database as the file's own reader would, then the database is emptied again.
#include <units/unit_db.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = um_initiate_std(0) == 0;
    if (!ready)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    int32_t line_no = 1;
    for (size_t start = 0; start <= text.size(); ++line_no) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        um_read_unit_line(1, 0, "units.sup", line_no, line.c_str(), 0);
        start = end + 1;
    }
    um_free_unit_info(um_file_db());
    return 0;
}
