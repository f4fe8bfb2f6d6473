// The short number form of money and prices, and the general float format under it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/NumberFormat.h"
#include "core/SaveManager.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

struct ShortCase {
    int64_t num;
    int32_t digit;
    const char* text;
};

TEST(NumDispose, ShortFormTable) {
    const ShortCase cases[] = {
        {0, 1, "0"},
        {200, 1, "200"},
        {999, 1, "999"},
        {1000, 1, "1K"},
        {1049, 1, "1K"},
        {1050, 1, "1.1K"},
        {1150, 1, "1.2K"},  // 1.15f * 10 is exactly 11.5 in float arithmetic
        {1234, 1, "1.2K"},
        {1250, 1, "1.3K"},
        {1500, 1, "1.5K"},
        {999949, 1, "999.9K"},
        {999950, 1, "1000K"},  // the unit is chosen before the rounding
        {1000000, 1, "1M"},
        {2500000000, 1, "2.5B"},
        {INT64_MAX, 1, "9.2ab"},
        {-5000, 1, "-5000"},
        {-7, 1, "-7"},
        {800, 1, "800"},
        {1600, 1, "1.6K"},
        {2100, 1, "2.1K"},
        {1234, 2, "1.23K"},
        {150, 2, "150"},
        {99999, 2, "100K"},
        {-5000, 2, "-5000"},
        {1234, 0, "1K"},
        {1999, 0, "2K"},
        {1000000000000, 2, "1T"},
        {1500000000000000, 1, "1.5aa"},
    };
    for (const ShortCase& c : cases)
        EXPECT_EQ(SaveManager::NumDispose(c.num, c.digit), c.text)
            << c.num << " with " << c.digit << " decimals";
}

// The rounding step floors the scaled value into a 32-bit int; values outside that range are held at
// its ends instead of an undefined conversion.
TEST(NumDispose, ScaledValuesOutsideTheIntRangeAreHeldAtItsEnds) {
    const ShortCase cases[] = {
        {INT64_MIN, 1, "-2.147484E+08"},    // -2^31 / 10
        {-3000000000, 1, "-2.147484E+08"},  // the same clamp
        {-3000000000, 2, "-2.147484E+07"},  // -2^31 / 100
        {-214748364, 1, "-2.147484E+08"},   // just inside after float rounding: same text
        {999, 9, "2.147484"},               // 999e9 held at 2^31 - 1, shown divided by 1e9
        {0, 40, "0"},                       // 0 * inf: not a number, read as 0
    };
    for (const ShortCase& c : cases)
        EXPECT_EQ(SaveManager::NumDispose(c.num, c.digit), c.text)
            << c.num << " with " << c.digit << " decimals";
}

TEST(NumDispose, UnitTableAndNoErrorForAnyCount) {
    ASSERT_EQ(SaveManager::symbol.size(), 9u);
    EXPECT_EQ(SaveManager::symbol[0], "");
    EXPECT_EQ(SaveManager::symbol[6], "ab");
    EXPECT_EQ(SaveManager::symbol[8], "ad");
    LogCapture log;
    for (int64_t n = 1; n > 0 && n <= INT64_MAX / 7; n *= 7)
        SaveManager::NumDispose(n, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

struct FloatCase {
    float value;
    const char* text;
};

TEST(GeneralFormat, SevenSignificantDigitsWithoutTrailingZeros) {
    const FloatCase cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {100.0f, "100"},
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {1.1f, "1.1"},
        {999.9f, "999.9"},
        {-5000.0f, "-5000"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.99999994f, "0.9999999"},
        {99999.99f, "99999.99"},
        {1234567.0f, "1234567"},
        {1234567.5f, "1234568"},    // an exact half goes away from zero
        {-1234567.5f, "-1234568"},  // on both sides
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568E+07"},
        {10000000.0f, "1E+07"},
        {1e10f, "1E+10"},
        {18446744073709551616.0f, "1.844674E+19"},
        {FLT_MAX, "3.402823E+38"},
        {1e-7f, "1E-07"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const FloatCase& c : cases) {
        std::string out = "x";
        AppendGeneral7(out, c.value);
        EXPECT_EQ(out, std::string("x") + c.text) << "value " << c.value;
    }
}

}  // namespace
}  // namespace cattery
