/*
 * Runs ParseInt64 over a table of texts and checks whether each one yields a value and, where one
 * is expected, which.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/StoredInt64.h"

namespace cattery {
namespace {

TEST(StoredInt64, ParsesOnlyDecimalCounts) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"200", true, 200},
        {"-5", true, -5},
        {"+7", true, 7},
        {"007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"\t1", false, 0},
    };
    for (const Case& c : cases) {
        auto v = ParseInt64(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
        // Guards the dereference: a text that wrongly fails to parse is already reported above,
        // and the loop goes on to the next case.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace cattery
