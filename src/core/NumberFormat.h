#pragma once
// Locale-independent number text for the screen.
#include <string>

namespace cattery {

// Appends a float in the general format with at most 7 significant digits: "." as the decimal
// separator, no grouping, no trailing zeros, no separator when the fraction is zero. Exponent form
// ("2.147484E+08", "1E-05") only when the decimal exponent is 7 or more or below -4. Rounding to the
// 7 digits is exact on the float's value, halves away from zero. NaN and the infinities are written
// "NaN", "Infinity" and "-Infinity"; negative zero as "0".
void AppendGeneral7(std::string& out, float value);

}  // namespace cattery
