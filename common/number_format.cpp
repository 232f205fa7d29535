// Number fields: integers, fixed-point, general and exponent forms, and the free-form real item,
// correctly rounded from the exact binary value with exact ties going to the even digit.
#include "number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void fill_stars(char* dst, int width) { std::memset(dst, '*', static_cast<std::size_t>(width)); }

// Right-aligns the `len` characters of src in the field; false when they do not fit.
bool place(char* dst, int width, const char* src, int len) {
    if (len > width) return false;
    std::memset(dst, ' ', static_cast<std::size_t>(width - len));
    std::memcpy(dst + (width - len), src, static_cast<std::size_t>(len));
    return true;
}

// NaN and infinities are shown by name when the field has room (never mistaken for overflow).
void format_not_finite(char* dst, int width, double value) {
    const char* text = std::isnan(value) ? "NaN" : (value < 0 ? (width >= 9 ? "-Infinity" : "-Inf")
                                                              : (width >= 8 ? "Infinity" : "Inf"));
    if (!place(dst, width, text, static_cast<int>(std::strlen(text)))) fill_stars(dst, width);
}

// Decimal digits of n, most significant first; returns the count (n == 0 gives "0").
int unsigned_digits(char* out, std::uint64_t n) {
    char tmp[24];
    int k = 0;
    do {
        tmp[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (int i = 0; i < k; ++i) out[i] = tmp[k - 1 - i];
    return k;
}

constexpr double powers_of_ten[16] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double two_to_52 = 4503599627370496.0;

// The digits of |value| rounded to `decimals` places, without the point: the integer
// round(|value| * 10^decimals) written out, leading zeros removed. glibc prints the exact
// binary value correctly rounded with ties to even. `out` must hold 330 + decimals characters.
int rounded_fixed_digits(char* out, int decimals, double magnitude) {
    static thread_local char buffer[1200];
    const int len = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    int k = 0;
    for (int i = 0; i < len; ++i)
        if (buffer[i] != '.') out[k++] = buffer[i];
    // strip leading zeros but keep at least one digit
    int lead = 0;
    while (lead < k - 1 && out[lead] == '0') ++lead;
    if (lead > 0) {
        std::memmove(out, out + lead, static_cast<std::size_t>(k - lead));
        k -= lead;
    }
    return k;
}

// Digits of |value| rounded to `digits` significant digits and the decimal exponent of the
// first one (value = 0.d1d2... * 10^exponent). Zero gives zeros and exponent 0.
void rounded_significant(double magnitude, int digits, char* out, int& exponent) {
    if (magnitude == 0.0) {
        std::memset(out, '0', static_cast<std::size_t>(digits));
        exponent = 0;
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, magnitude);
    int k = 0;
    const char* c = buffer;
    for (; *c != 'e'; ++c)
        if (*c != '.') out[k++] = *c;
    exponent = std::atoi(c + 1) + 1;
}

constexpr std::uint64_t integer_powers_of_ten[] = {1ull,
                                                   10ull,
                                                   100ull,
                                                   1000ull,
                                                   10000ull,
                                                   100000ull,
                                                   1000000ull,
                                                   10000000ull,
                                                   100000000ull,
                                                   1000000000ull,
                                                   10000000000ull,
                                                   100000000000ull,
                                                   1000000000000ull,
                                                   10000000000000ull,
                                                   100000000000000ull,
                                                   1000000000000000ull};

// Writes n right-aligned ending at `end`, most significant digit first; returns the new start.
inline char* digits_backwards(char* end, std::uint64_t n) {
    do {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

// Number of decimal digits of n < 10^16 (1 for zero).
inline int digit_count(std::uint64_t n) {
    int k = 1;
    while (k < 16 && n >= integer_powers_of_ten[k]) ++k;
    return k;
}

// The rounding error of p = a * b: a * b - p exactly (no overflow or underflow assumed).
inline double exact_product_error(double a, double b, double p) {
#ifdef __FMA__
    return __builtin_fma(a, b, -p);
#else
    return std::fma(a, b, -p);
#endif
}

}  // namespace

int format_integer(char* dst, int width, int min_digits, long long value) {
    // the common case: a non-negative number that fits, at most one forced digit
    if (value >= 0 && (min_digits == 1 || (min_digits == 0 && value != 0)) && width >= 1 && width <= 15 &&
        static_cast<std::uint64_t>(value) < integer_powers_of_ten[width]) {
        char* start = digits_backwards(dst + width, static_cast<std::uint64_t>(value));
        while (start > dst) *--start = ' ';
        return width;
    }
    char text[32];
    int len = 0;
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (negative) text[len++] = '-';
    if (magnitude == 0 && min_digits == 0) {
        // Iw.0 writes a zero as blanks only
    } else {
        char digits[24];
        const int n = unsigned_digits(digits, magnitude);
        for (int i = n; i < min_digits && len < 30; ++i) text[len++] = '0';
        if (len + n > 31) {
            fill_stars(dst, width);
            return width;
        }
        std::memcpy(text + len, digits, static_cast<std::size_t>(n));
        len += n;
    }
    if (!place(dst, width, text, len)) fill_stars(dst, width);
    return width;
}

// Characters of a fixed-point number with int_digits digits before the point (0 for a
// magnitude below 1) and `decimals` after it; a value below 1 gets its leading 0 only when the
// field has room for it (leading_zero tells). -1 when the number does not fit the field.
static int fixed_length(bool negative, int int_digits, int decimals, int width, bool& leading_zero) {
    int len = (negative ? 1 : 0) + (int_digits > 0 ? int_digits : 1) + 1 + decimals;
    leading_zero = int_digits == 0;
    if (len > width && leading_zero) {
        leading_zero = false;
        --len;
    }
    return len > width ? -1 : len;
}

int format_fixed(char* dst, int width, int decimals, double value) {
    if (!std::isfinite(value)) {
        format_not_finite(dst, width, value);
        return width;
    }
    const double magnitude = std::fabs(value);
    const bool negative = value < 0.0;
    if (decimals <= 15 && decimals >= 0) {
        const double scale = powers_of_ten[decimals];
        const double p = magnitude * scale;
        if (p < two_to_52) {
            // p + e is the exact product; the rounding is decided on it exactly
            const double e = exact_product_error(magnitude, scale, p);
            auto n = static_cast<std::uint64_t>(p);  // p >= 0: truncation is the floor
            // t is exact whenever the sign of t + e is in doubt (p >= 0.25); below that the
            // product is far under one half and e is too small to matter
            const double t = (p - static_cast<double>(n)) - 0.5;
            if (t > -e || (t == -e && (n & 1u) != 0)) ++n;
            const int all_digits = digit_count(n);
            const int int_digits = all_digits > decimals ? all_digits - decimals : 0;
            bool leading_zero = false;
            if (fixed_length(negative, int_digits, decimals, width, leading_zero) < 0) {
                fill_stars(dst, width);
                return width;
            }
            char* q = dst + width;
            for (int i = 0; i < decimals; ++i) {
                *--q = static_cast<char>('0' + n % 10);
                n /= 10;
            }
            *--q = '.';
            if (int_digits > 0) {
                q = digits_backwards(q, n);
            } else if (leading_zero) {
                *--q = '0';
            }
            if (negative) *--q = '-';
            while (q > dst) *--q = ' ';
            return width;
        }
    }
    if (decimals > 200 || width > 600) {
        fill_stars(dst, width);
        return width;
    }
    char digits[1200];
    int n = rounded_fixed_digits(digits, decimals, magnitude);
    // a negative value keeps its sign even when every shown digit is zero; zero has none
    const int int_digits = n > decimals ? n - decimals : 0;
    bool leading_zero = false;
    const int len = fixed_length(negative, int_digits, decimals, width, leading_zero);
    if (len < 0) {
        fill_stars(dst, width);
        return width;
    }
    char* p = dst;
    std::memset(p, ' ', static_cast<std::size_t>(width - len));
    p += width - len;
    if (negative) *p++ = '-';
    if (int_digits > 0) {
        std::memcpy(p, digits, static_cast<std::size_t>(int_digits));
        p += int_digits;
    } else if (leading_zero) {
        *p++ = '0';
    }
    *p++ = '.';
    // fraction: the last `decimals` digits, zero-filled on the left when n < decimals
    const int fraction_digits = n - int_digits;
    std::memset(p, '0', static_cast<std::size_t>(decimals - fraction_digits));
    p += decimals - fraction_digits;
    std::memcpy(p, digits + int_digits, static_cast<std::size_t>(fraction_digits));
    return width;
}

int format_exponent(char* dst, int width, int digits, double value) {
    if (!std::isfinite(value)) {
        format_not_finite(dst, width, value);
        return width;
    }
    if (digits < 1 || digits > 40) {
        fill_stars(dst, width);
        return width;
    }
    char mantissa[48];
    int exponent = 0;
    rounded_significant(std::fabs(value), digits, mantissa, exponent);
    char text[80];
    int len = 0;
    if (value < 0.0) text[len++] = '-';
    text[len++] = '0';
    text[len++] = '.';
    std::memcpy(text + len, mantissa, static_cast<std::size_t>(digits));
    len += digits;
    const int e = exponent < 0 ? -exponent : exponent;
    if (e <= 99) {
        text[len++] = 'E';
        text[len++] = exponent < 0 ? '-' : '+';
    } else {
        text[len++] = exponent < 0 ? '-' : '+';
        text[len++] = static_cast<char>('0' + e / 100);
    }
    text[len++] = static_cast<char>('0' + (e / 10) % 10);
    text[len++] = static_cast<char>('0' + e % 10);
    if (!place(dst, width, text, len)) fill_stars(dst, width);
    return width;
}

int format_general(char* dst, int width, int digits, double value) {
    if (!std::isfinite(value)) {
        format_not_finite(dst, width, value);
        return width;
    }
    if (width < 5 || digits < 1 || digits > 40) return format_exponent(dst, width, digits, value);
    const double magnitude = std::fabs(value);
    int decimals = -1;
    if (magnitude == 0.0) {
        decimals = digits - 1;
    } else {
        char mantissa[48];
        int exponent = 0;  // digits before the point of the rounded magnitude, when >= 0
        rounded_significant(magnitude, digits, mantissa, exponent);
        if (exponent >= 0 && exponent <= digits) decimals = digits - exponent;
    }
    if (decimals < 0) return format_exponent(dst, width, digits, value);
    format_fixed(dst, width - 4, decimals, value);
    std::memset(dst + width - 4, ' ', 4);
    return width;
}

void format_free_real(char* dst24, double value) {
    if (!std::isfinite(value)) {
        format_not_finite(dst24, 24, value);
        return;
    }
    const double magnitude = std::fabs(value);
    int decimals = -1;
    if (magnitude == 0.0) {
        decimals = 14;
    } else {
        char mantissa[48];
        int exponent = 0;
        rounded_significant(magnitude, 15, mantissa, exponent);
        if (exponent >= 0 && exponent <= 15) decimals = 15 - exponent;
    }
    if (decimals >= 0) {
        format_fixed(dst24, 19, decimals, value);
        std::memset(dst24 + 19, ' ', 5);
        return;
    }
    // one digit, the point, 15 more digits, E, the exponent's sign and three digits
    char buffer[48];
    const int len = std::snprintf(buffer, sizeof buffer, "%.15E", magnitude);
    char text[48];
    int k = 0;
    if (value < 0.0) text[k++] = '-';
    int i = 0;
    while (buffer[i] != 'E') text[k++] = buffer[i++];
    text[k++] = 'E';
    ++i;
    text[k++] = buffer[i++];  // sign
    const int exp_digits = len - i;
    for (int z = exp_digits; z < 3; ++z) text[k++] = '0';
    while (i < len) text[k++] = buffer[i++];
    if (!place(dst24, 24, text, k)) fill_stars(dst24, 24);
}
