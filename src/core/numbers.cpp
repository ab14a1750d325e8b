#include "core/numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vireon {

std::string_view trim(std::string_view s) {
    auto blank = [](unsigned char c) { return c <= ' '; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string trimmed(std::string_view s) {
    return std::string(trim(s));
}

std::string to_upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::int32_t> parse_int(std::string_view text) {
    // The same rule as over 64 bits, held to the signed 32-bit range.
    const auto value = parse_int64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

namespace {

// The power of ten of the first significant digit of a plain decimal whose
// syntax is already checked ("0.004e-3" gives -6); the exponent saturates.
long long leading_power(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    long long power = 0;
    bool significant = false, after_point = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            after_point = true;
        } else if (!significant && s[i] != '0') {
            significant = true;
            power = after_point ? power - 1 : 0;
        } else if (!significant && after_point) {
            --power;
        } else if (significant && !after_point) {
            ++power;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
    }
    return power + (negative ? -exponent : exponent);
}

}  // namespace

bool Text_To_Float(std::string_view text, char separator, float& out) {
    std::string s(trim(text));
    const char other = separator == '.' ? ',' : '.';
    for (char& c : s) {
        if (c == other) c = separator;
    }
    // A plain decimal: sign, digits, at most one separator, optional exponent.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool seen_separator = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++digits;
        } else if (s[i] == separator && !seen_separator) {
            seen_separator = true;
            s[i] = '.';
        } else {
            break;
        }
    }
    bool ok = digits > 0;
    if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t exp_digits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++exp_digits;
        ok = exp_digits > 0;
        i = j;
    }
    ok = ok && i == s.size();
    double value = 0;
    if (ok) {
        const char* first = s.data();
        if (*first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
        // A number too small for a double is still a number: as a 32-bit float
        // it is zero, like any other value below the float's range.
        if (ec == std::errc::result_out_of_range && leading_power(s) < 0) {
            value = s.front() == '-' ? -0.0 : 0.0;
            ec = std::errc();
        }
        // Anything below the midpoint between the largest float and the next power of
        // two rounds to a finite float; "3.4028235e38", the usual text of that largest
        // float, lies just above it and must still convert.
        ok = ec == std::errc() && ptr == s.data() + s.size() && std::fabs(value) < 0x1.ffffffp127;
    }
    out = ok ? static_cast<float>(value) : 1.0f;
    return ok;
}

}  // namespace vireon

namespace vireon {

std::optional<std::int64_t> parse_int64(std::string_view text) {
    // Only the blank itself may lead: a tab or another control character makes
    // the text no number, as it does anywhere else in it.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    constexpr std::uint64_t magnitude_limit = std::uint64_t(1) << 63;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (value > (magnitude_limit - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    if (!negative) {
        if (value >= magnitude_limit) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (value == magnitude_limit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(value);
}

}  // namespace vireon
