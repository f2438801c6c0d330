/*
 * Checks that NewGuidString gives 38 characters: braces at both ends, hyphens at positions 9, 14,
 * 19 and 24, and upper-case hex digits elsewhere. It also checks that two calls differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "guid.h"

namespace {

TEST(NewGuidStringTest, RegistryFormInUpperCaseAndNewEachTime)
{
    const std::string a = NewGuidString(), b = NewGuidString();
    ASSERT_EQ(a.size(), 38u) << a;
    EXPECT_NE(a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if (i == 0) {
            EXPECT_EQ(c, '{');
        } else if (i == 37) {
            EXPECT_EQ(c, '}');
        } else if (i == 9 || i == 14 || i == 19 || i == 24) {
            EXPECT_EQ(c, '-') << i;
        } else {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << a;
        }
    }
}

}  // namespace
