/*
 * Checks that percent-decoding turns well-formed escapes into raw bytes, a zero byte included, and
 * passes malformed ones through unchanged.
 */
#include "common/percent.h"

#include <gtest/gtest.h>

namespace common::percent {
namespace {

TEST(Percent, DecodesEscapesAndLeavesBrokenOnesAlone) {
    EXPECT_EQ(decoded("/My%20File%2F%c3%a9"), "/My File/\xc3\xa9");
    EXPECT_EQ(decoded("%00"), std::string(1, '\0'));
    EXPECT_EQ(decoded("100%"), "100%");
    EXPECT_EQ(decoded("%4"), "%4");
    EXPECT_EQ(decoded("%zz%41"), "%zzA");
}

}  // namespace
}  // namespace common::percent
