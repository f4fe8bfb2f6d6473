// The digits come from the float's exact binary value (mantissa m, exponent e: |x| = m * 2^e). For the
// magnitudes the game shows, m * 10^p fits in 64 bits and the rounding is decided by integer remainders;
// anything else (below 1e-6 or from 2^63 up) goes through an exact decimal expansion, which is slow but
// only reached by absurd arguments.
#include "core/NumberFormat.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace cattery {
namespace {

constexpr uint32_t kSig = 7;
constexpr uint64_t kLow = 1'000'000;    // 10^(kSig-1)
constexpr uint64_t kHigh = 10'000'000;  // 10^kSig

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1'000ull,
                               10'000ull,
                               100'000ull,
                               1'000'000ull,
                               10'000'000ull,
                               100'000'000ull,
                               1'000'000'000ull,
                               10'000'000'000ull,
                               100'000'000'000ull,
                               1'000'000'000'000ull,
                               10'000'000'000'000ull,
                               100'000'000'000'000ull,
                               1'000'000'000'000'000ull,
                               10'000'000'000'000'000ull,
                               100'000'000'000'000'000ull,
                               1'000'000'000'000'000'000ull};

// 5^p for p up to 17: m * 5^17 < 2^24 * 5^17 < 2^64.
constexpr uint64_t Pow5(int p) {
    uint64_t r = 1;
    for (int i = 0; i < p; ++i)
        r *= 5;
    return r;
}
constexpr uint64_t kPow5[] = {Pow5(0),  Pow5(1),  Pow5(2),  Pow5(3),  Pow5(4),  Pow5(5),
                              Pow5(6),  Pow5(7),  Pow5(8),  Pow5(9),  Pow5(10), Pow5(11),
                              Pow5(12), Pow5(13), Pow5(14), Pow5(15), Pow5(16), Pow5(17)};

// |x| rounded to kSig significant digits: kLow <= digits < kHigh and |x| ~ digits * 10^(exp10 - kSig + 1).
struct Rounded {
    uint64_t digits;
    int exp10;
};

// floor(m * 2^e * 10^p) and whether the dropped part is at least a half; false when it does not fit.
bool ScaleExact(uint32_t m, int e, int p, uint64_t& whole, bool& roundUp) {
    if (p >= 0) {
        if (p > 17) return false;
        const uint64_t prod = m * kPow5[p];  // the factor 2^p joins the binary exponent
        const int s = e + p;
        if (s >= 0) {
            if (s > 40) return false;  // the result is below 10^8, so a larger shift never happens
            whole = prod << s;
            roundUp = false;
            return true;
        }
        const int sh = -s;
        if (sh >= 64) return false;
        whole = prod >> sh;
        const uint64_t rem = prod & ((uint64_t{1} << sh) - 1);
        roundUp = rem >= (uint64_t{1} << (sh - 1));
        return true;
    }
    // |x| >= 10^7 > 2^23, so it is an integer and e >= 0.
    const int q = -p;
    if (e < 0 || e > 39 || q > 18) return false;
    const uint64_t n = uint64_t{m} << e;
    whole = n / kPow10[q];
    roundUp = (n % kPow10[q]) * 2 >= kPow10[q];
    return true;
}

// Exact decimal expansion of m * 2^e; at most 113 digits for a float.
Rounded RoundSlow(uint32_t m, int e) {
    uint8_t d[128];  // little-endian decimal digits
    int n = 0;
    for (uint32_t t = m; t; t /= 10)
        d[n++] = static_cast<uint8_t>(t % 10);
    const int factor = e >= 0 ? 2 : 5;  // m * 2^-k = m * 5^k / 10^k
    for (int step = 0; step < (e >= 0 ? e : -e); ++step) {
        unsigned carry = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned v = d[i] * factor + carry;
            d[i] = static_cast<uint8_t>(v % 10);
            carry = v / 10;
        }
        while (carry) {
            d[n++] = static_cast<uint8_t>(carry % 10);
            carry /= 10;
        }
    }
    const int point = e >= 0 ? 0 : e;  // value = digits * 10^point
    Rounded r{0, n - 1 + point};
    for (int i = 0; i < static_cast<int>(kSig); ++i)
        r.digits = r.digits * 10 + (n - 1 - i >= 0 ? d[n - 1 - i] : 0);
    if (n > static_cast<int>(kSig) && d[n - 1 - kSig] >= 5) ++r.digits;
    if (r.digits == kHigh) {
        r.digits = kLow;
        ++r.exp10;
    }
    return r;
}

Rounded Round7(float magnitude) {
    const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
    const uint32_t expBits = bits >> 23;
    const uint32_t frac = bits & 0x7FFFFFu;
    const uint32_t m = expBits ? (frac | 0x800000u) : frac;
    const int e = expBits ? static_cast<int>(expBits) - 150 : -149;

    // floor(log10 |x|) is k0 or k0 + 1 (the multiplier is log10(2) to 18 bits, exact for these exponents).
    const int log2 = e + 31 - std::countl_zero(m);
    int k = (log2 * 78913) >> 18;
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        uint64_t whole = 0;
        bool up = false;
        if (!ScaleExact(m, e, static_cast<int>(kSig) - 1 - k, whole, up)) return RoundSlow(m, e);
        if (whole >= kHigh) continue;
        Rounded r{whole + (up ? 1 : 0), k};
        if (r.digits == kHigh) {
            r.digits = kLow;
            ++r.exp10;
        }
        return r;
    }
    return RoundSlow(m, e);
}

void AppendExponent(std::string& out, int exp10) {
    out += 'E';
    out += exp10 < 0 ? '-' : '+';
    const int a = exp10 < 0 ? -exp10 : exp10;
    if (a >= 100) out += static_cast<char>('0' + a / 100);
    out += static_cast<char>('0' + a / 10 % 10);
    out += static_cast<char>('0' + a % 10);
}

}  // namespace

void AppendGeneral7(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0.0f) {
        out += '0';
        return;
    }
    if (value < 0.0f) out += '-';
    const Rounded r = Round7(std::fabs(value));

    char digits[kSig];
    int n = static_cast<int>(kSig);
    uint64_t d = r.digits;
    for (int i = n - 1; i >= 0; --i, d /= 10)
        digits[i] = static_cast<char>('0' + d % 10);
    while (n > 1 && digits[n - 1] == '0')
        --n;

    const int k = r.exp10;
    if (k >= static_cast<int>(kSig) || k < -4) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, n - 1);
        }
        AppendExponent(out, k);
        return;
    }
    if (k >= 0) {
        const int intDigits = k + 1;
        if (n <= intDigits) {
            out.append(digits, n);
            out.append(intDigits - n, '0');
        } else {
            out.append(digits, intDigits);
            out += '.';
            out.append(digits + intDigits, n - intDigits);
        }
        return;
    }
    out += "0.";
    out.append(-k - 1, '0');
    out.append(digits, n);
}

}  // namespace cattery
