#include <gtest/gtest.h>
// Keeps this binary present while its library's own tests are being written.
TEST(Build, Links) { SUCCEED(); }
