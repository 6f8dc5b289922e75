// Display names of entity type codes and the parameter-range line of the dump.
#include <sectools/ent_names.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <math.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <qb/tfa.h>

namespace {

struct name_case {
    int32_t code;
    const char* base;
    const char* full;
};

const name_case name_cases[] = {
    {2, "line", "line entity"},
    {41, "composite curve", "composite curve"},
    {15, "arc_z", "arc_z"},
    {6, "text_ ", "text_  entity"}, // the table name keeps its trailing blank
    {99, "unknown", "unknown entity"},
    {29, "unknown", "unknown entity"}, // handled by the kernel, but without a display name
    {13, "AXIS (Line_3d)", "AXIS (Line_3d) entity"},
    {11, "SLINE (Line_3d)", "SLINE (Line_3d) entity"},
    {58, "Full Ellipse(Conic)", "Full Ellipse(Conic) entity"},
    {67, "huge_spline", "huge_spline entity"},
    {16, "Datum datum_ent", "Datum datum_ent"},
    {17, "Axis", "Axis"},
    {42, "filled point", "filled point"},
    {4, "dimension", "dimension"},
    {49, "placeholder", "placeholder"},
};

TEST(EntTypeNames, BaseAndDisplayNames) {
    for (const name_case& c : name_cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(get_ent_type_base_name(c.code), c.base);
        EXPECT_STREQ(get_ent_type_name(c.code), c.full);
    }
}

TEST(EntTypeNames, TableHasThirtySixNamedCodes) {
    int named = 0;
    for (int32_t code = 0; code < 256; ++code) {
        if (std::string(get_ent_type_base_name(code)) != "unknown") {
            ++named;
        }
    }
    EXPECT_EQ(named, 36);
}

std::string print_range(double t0, double t1, int32_t is_not_angle) {
    const char* tmp = getenv("TMPDIR");
    // One file per process and call: tests of this family run in parallel processes.
    static int calls = 0;
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/sectools_param_range_" +
                       std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
    tal_file* f = tfa_kdm_fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    print_param_range(f, t0, t1, is_not_angle);
    tfa_dispose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    remove(path.c_str());
    return text.str();
}

TEST(PrintParamRange, AngleRangeMovedByWholeTurns) {
    EXPECT_EQ(print_range(4 * M_PI, 5 * M_PI, 0), " t0 = 0\n t1 = 3.14159\n");
}

TEST(PrintParamRange, OtherRangesPrintUnchanged) {
    EXPECT_EQ(print_range(4 * M_PI, 5 * M_PI, 1), " t0 = 12.5664\n t1 = 15.708\n");
    // An angle that whole turns do not bring to 0 stays as given.
    EXPECT_EQ(print_range(1.5, 2.5, 0), " t0 = 1.5\n t1 = 2.5\n");
}

} // namespace
