// The debugging aids of the mass-property integrals: the selected surface, the keeping switch,
// the column, the kept rows of faces and edges, and the per-value tolerances scaled in place.
#include <store/mp_debug.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts from the state at load and leaves it so.
class MpDebug : public ::testing::Test {
protected:
    void TearDown() override {
        dbug_mp_release_data();
        mp_set_debug_column(0);
        mp_set_debug_on(0);
        dbug_set_srf_id(-1);
        for (int i = 0; i < MP_TOLERANCE_COUNT; ++i)
            mp_tolerance_vector()[i] = 0.0;
    }
};

// The row as a vector, or empty for a row never written.
std::vector<double> row_of(int32_t kind, int32_t row) {
    const double* block = dbug_mp_saved_row(kind, row);
    return block ? std::vector<double>(block, block + MP_DEBUG_ROW_SIZE) : std::vector<double>{};
}

TEST_F(MpDebug, SelectedSurfaceAndSwitchAnswerTheirPreviousValues) {
    EXPECT_EQ(dbug_srf_id(), -1);
    EXPECT_EQ(is_dbug_srf(-1), 0); // no surface is selected, not the surface of id -1
    EXPECT_EQ(dbug_set_srf_id(17), -1);
    EXPECT_EQ(dbug_srf_id(), 17);
    EXPECT_EQ(is_dbug_srf(17), 1);
    EXPECT_EQ(is_dbug_srf(18), 0);
    EXPECT_EQ(is_dbug_srf(-1), 0);
    EXPECT_EQ(dbug_set_srf_id(4), 17);
    EXPECT_EQ(is_dbug_srf(17), 0);

    EXPECT_EQ(mp_debug_on(), 0);
    EXPECT_EQ(mp_set_debug_on(1), 0);
    EXPECT_EQ(mp_debug_on(), 1);
    EXPECT_EQ(mp_set_debug_on(0), 1);
    EXPECT_EQ(mp_debug_on(), 0);
}

TEST_F(MpDebug, TheColumnIsClampedIntoZeroToTen) {
    const struct {
        int32_t asked, used;
    } cases[] = {{0, 0}, {7, 7}, {10, 10}, {11, 10}, {99, 10}, {-1, 0}, {-40, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(mp_set_debug_column(c.asked), c.used) << c.asked;
        EXPECT_EQ(mp_debug_column(), c.used) << c.asked;
    }
}

TEST_F(MpDebug, ValuesGoToTheCurrentColumnOfTheirRowAndTable) {
    const double face[4] = {1.5, -2.0, 3.25, 4.0};
    const double edge[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    mp_set_debug_column(3);
    ASSERT_EQ(dbug_mp_save_data(2, face, 4, MP_DEBUG_FACE), K_OK);
    mp_set_debug_column(10);
    ASSERT_EQ(dbug_mp_save_data(2, face, 2, MP_DEBUG_FACE), K_OK);
    mp_set_debug_column(0);
    ASSERT_EQ(dbug_mp_save_data(0, edge, 11, MP_DEBUG_EDGE), K_OK);

    std::vector<double> expected(MP_DEBUG_ROW_SIZE, 0.0);
    for (int k = 0; k < 4; ++k)
        expected[3 * 11 + k] = face[k]; // column 3: values 33 to 36
    expected[110] = face[0];            // column 10: values 110 and 111
    expected[111] = face[1];
    EXPECT_EQ(row_of(MP_DEBUG_FACE, 2), expected);

    std::vector<double> expected_edge(MP_DEBUG_ROW_SIZE, 0.0);
    for (int k = 0; k < 11; ++k)
        expected_edge[k] = edge[k];
    EXPECT_EQ(row_of(MP_DEBUG_EDGE, 0), expected_edge);

    // Rows below the one written exist in the table but were never given a block; the tables
    // are apart.
    EXPECT_TRUE(row_of(MP_DEBUG_FACE, 0).empty());
    EXPECT_TRUE(row_of(MP_DEBUG_FACE, 1).empty());
    EXPECT_TRUE(row_of(MP_DEBUG_FACE, 3).empty());
    EXPECT_TRUE(row_of(MP_DEBUG_EDGE, 2).empty());
}

TEST_F(MpDebug, TheTableGrowsToARowFarAheadAndKeepsTheRowsItHad) {
    const double a[2] = {7.0, 8.0};
    const double b[1] = {-1.0};
    mp_set_debug_column(1);
    ASSERT_EQ(dbug_mp_save_data(3, a, 2, MP_DEBUG_EDGE), K_OK);
    ASSERT_EQ(dbug_mp_save_data(250, b, 1, MP_DEBUG_EDGE), K_OK);
    const std::vector<double> row3 = row_of(MP_DEBUG_EDGE, 3);
    ASSERT_EQ(row3.size(), size_t(MP_DEBUG_ROW_SIZE));
    EXPECT_EQ(row3[11], 7.0);
    EXPECT_EQ(row3[12], 8.0);
    const std::vector<double> row250 = row_of(MP_DEBUG_EDGE, 250);
    ASSERT_EQ(row250.size(), size_t(MP_DEBUG_ROW_SIZE));
    EXPECT_EQ(row250[11], -1.0);
    EXPECT_EQ(row250[12], 0.0);
    EXPECT_TRUE(row_of(MP_DEBUG_EDGE, 251).empty());
}

TEST_F(MpDebug, AnotherKindIsPrintedAndKeepsNothing) {
    const double v[1] = {1.0};
    for (int32_t kind : {0, 4, 7, -1, 57}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(dbug_mp_save_data(0, v, 1, kind), K_INVALID_INPUT) << kind;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "dbug_mp_save_data:  called with invalid type\n")
            << kind;
        EXPECT_EQ(dbug_mp_saved_row(kind, 0), nullptr) << kind;
    }
    EXPECT_EQ(dbug_mp_saved_row(MP_DEBUG_FACE, 0), nullptr);
    EXPECT_EQ(dbug_mp_saved_row(MP_DEBUG_EDGE, 0), nullptr);
}

TEST_F(MpDebug, BadRowsCountsAndValuesKeepNothing) {
    const double v[12] = {};
    const struct {
        int32_t row;
        const double* values;
        int32_t count;
    } cases[] = {{-1, v, 1}, {0, v, 12}, {0, v, -1}, {0, nullptr, 3}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(dbug_mp_save_data(c.row, c.values, c.count, MP_DEBUG_FACE), K_INVALID_INPUT);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(dbug_mp_saved_row(MP_DEBUG_FACE, 0), nullptr);
    EXPECT_EQ(dbug_mp_saved_row(MP_DEBUG_FACE, -1), nullptr);
}

TEST_F(MpDebug, TolerancesAreScaledInPlaceUpToTheCountGiven) {
    double* tol = mp_tolerance_vector();
    ASSERT_EQ(tol, mp_tolerance_vector()); // one process-wide array
    for (int i = 0; i < MP_TOLERANCE_COUNT; ++i)
        EXPECT_EQ(tol[i], 0.0) << i;
    for (int i = 0; i < MP_TOLERANCE_COUNT; ++i)
        tol[i] = i + 1.0;

    const struct {
        double factor;
        int32_t n;
        double expected[MP_TOLERANCE_COUNT];
    } steps[] = {
        {2.0, 3, {2, 4, 6, 4, 5, 6, 7, 8, 9, 10, 11}},
        {0.5, 0, {2, 4, 6, 4, 5, 6, 7, 8, 9, 10, 11}},
        {0.5, -2, {2, 4, 6, 4, 5, 6, 7, 8, 9, 10, 11}},
        {10.0, 11, {20, 40, 60, 40, 50, 60, 70, 80, 90, 100, 110}},
        {0.1, 40, {2, 4, 6, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& s : steps) {
        mp_scale_tolerances(s.factor, s.n);
        for (int i = 0; i < MP_TOLERANCE_COUNT; ++i)
            EXPECT_DOUBLE_EQ(tol[i], s.expected[i]) << s.factor << " " << s.n << " at " << i;
    }
}

} // namespace
