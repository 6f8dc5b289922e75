// What a call writes to the standard error stream, for tests of reports.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace qb_test {

template <typename F>
std::string stderr_of(F&& call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

} // namespace qb_test
