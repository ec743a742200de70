#pragma once
// Golden screenshots: a frame the display showed, compared with the PNG kept
// under tests/screens/goldens/. Small differences are tolerated (a channel
// off by a few steps, a handful of pixels), so that an antialiasing change
// in a corner does not fail every screen, while a moved label does.
//
// With VEXOR_UPDATE_GOLDENS=1 in the environment the frame is written as the
// new golden instead (scripts/update-goldens does this for every golden).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vexor_test {

// Where the goldens live in the source tree.
std::string golden_dir();

// name is the golden's file name without ".png" (lower case, underscores;
// the contact sheet captions it from the name). pixels: width x height
// RGB565, row after row. On a mismatch the frame and a difference image are
// written to the test's working directory as NAME.actual.png and
// NAME.diff.png, and the result says where.
::testing::AssertionResult matches_golden(const std::string &name, const uint16_t *pixels, unsigned width,
                                          unsigned height);

} // namespace vexor_test
