/*
 * Looks functions up by name across several libraries, here the C and math libraries of Linux.
 * Opening comes first, and its result decides whether find() can succeed at all; names that were
 * not found gather in missing().
 */
#include "ui/base/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace ui {
namespace {

TEST(SharedLibraries, FindsEachFunctionInTheFirstLibraryThatHasItAndNamesThoseNoneHas) {
    SharedLibraries libs({"libm.so.6", "libc.so.6"});
    ASSERT_EQ(libs.open_error(), "");
    double (*cosine)(double) = nullptr;
    std::size_t (*length)(const char*) = nullptr;
    void (*nothing)() = nullptr;
    void (*nor_this)() = nullptr;
    libs.find(cosine, "cos");     // the first library's
    libs.find(length, "strlen");  // only the second's
    libs.find(nothing, "nuvo_no_such_function");
    libs.find(nor_this, "nuvo_nor_this_one");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(nor_this, nullptr);
    // Names are listed in the order they were asked for.
    EXPECT_EQ(libs.missing(), "nuvo_no_such_function, nuvo_nor_this_one");
}

TEST(SharedLibraries, ALibraryThatCannotBeOpenedIsNamedAndNothingIsFound) {
    SharedLibraries libs({"libc.so.6", "libnuvo-not-there.so.1"});
    EXPECT_NE(libs.open_error().find("libnuvo-not-there.so.1"), std::string::npos) << libs.open_error();
    std::size_t (*length)(const char*) = nullptr;
    // The C library itself can be opened and has this function, yet one library that fails to open
    // leaves every lookup empty.
    libs.find(length, "strlen");
    EXPECT_EQ(length, nullptr);
    EXPECT_EQ(libs.missing(), "strlen");
}

}  // namespace
}  // namespace ui
