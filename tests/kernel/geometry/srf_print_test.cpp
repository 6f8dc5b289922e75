// The text summary of a surface, read back from the file it was written to and compared with
// the text its fields give by hand.
#include <geometry/srf_print.h>

#include <qb/tfa.h>

#include <geometry_test/analytic.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace geometry_test;

std::string srf_print_text(const geom_record* srf) {
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/srf_print_test.txt";
    tal_file* f = tfa_kdm_fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return {};
    print_basic_srf_to_tfa(f, srf, nullptr);
    tfa_dispose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

TEST(SrfPrint, APlacedSurfaceWithItsPlacementBoxAndOutline) {
    srf_handle g = make_plane(tilted_frame(), -1.5, -2, 3.25, 0.125);
    g->geom_id = 17;
    const double lo[3] = {-1, 0.5, 2}, hi[3] = {4, 5.25, 7.125};
    for (int k = 0; k < 3; ++k)
        g->outline[0][k] = lo[k], g->outline[1][k] = hi[k];
    const std::string want = "geom id 17, type 34:\n"
                             "local_sys:\n"
                             "       0.666667       0.666667       0.333333\n"
                             "      -0.666667       0.333333       0.666667\n"
                             "       0.333333      -0.666667       0.666667\n"
                             "       1.000000      -2.000000       3.000000\n"
                             "\nenvlp:\n"
                             "(-1.500000, -2.000000), (3.250000, 0.125000)\n\n"
                             "outline:\n"
                             "(-1.000000, 0.500000, 2.000000)\n"
                             "(4.000000, 5.250000, 7.125000)\n\n";
    EXPECT_EQ(srf_print_text(g.get()), want);
}

TEST(SrfPrint, ASurfaceWithoutPlacementAndNothingForNull) {
    srf_handle g = new_surface(SPLSRF, 0, 0, 1, 2);
    g->geom_id = -3;
    const std::string want = "geom id -3, type 40:\n"
                             "\nenvlp:\n"
                             "(0.000000, 0.000000), (1.000000, 2.000000)\n\n"
                             "outline:\n"
                             "(0.000000, 0.000000, 0.000000)\n"
                             "(0.000000, 0.000000, 0.000000)\n\n";
    EXPECT_EQ(srf_print_text(g.get()), want);
    EXPECT_EQ(srf_print_text(nullptr), "");
    print_basic_srf_to_tfa(nullptr, g.get(), nullptr); // no file: nothing, no crash
}

} // namespace
