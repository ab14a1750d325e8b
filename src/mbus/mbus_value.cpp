#include "mbus/mbus_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "mbus/mbus_tables.h"

namespace vireon {

double detail::power_of_ten_beyond_exact(int exponent) {
    return std::pow(10.0, exponent);
}
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

using detail::kExactPowers;

void append_two_digits(std::string& out, int value) {
    if (value < 10) out += '0';
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_clock(std::string& out, int hour, int minute) {
    append_two_digits(out, hour);
    out += ':';
    append_two_digits(out, minute);
}

}  // namespace

float mbus_real(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return 0;
    const std::uint32_t u =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

namespace {

// Writes m x 10^-k (m without trailing zeros, 0 < k <= 22, |m| < 10^15) the
// way the general form with 15 significant digits writes it, composed in a
// local buffer and appended at once.
void append_decimal(std::string& out, std::int64_t m, int k, std::string_view separator) {
    // The usual case, a one-character separator and the fixed form (at least
    // 0.0001): the digits are written from the right, the point among them,
    // and appended at once.
    if (separator.size() == 1) {
        const std::uint64_t u = m < 0 ? 0 - static_cast<std::uint64_t>(m) : m;
        if (k <= 4 || u >= static_cast<std::uint64_t>(kExactPowers[k - 4])) {
            char text[48];
            char* const end = text + sizeof text;
            char* q = end;
            std::uint64_t rest = u;
            for (int i = 0; i < k; ++i) {
                *--q = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
            *--q = separator[0];
            do {
                *--q = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            if (m < 0) *--q = '-';
            out.append(q, static_cast<std::size_t>(end - q));
            return;
        }
    }
    char buf[96];
    char* p = buf;
    auto put = [&p](const char* from, std::size_t count) {
        std::memcpy(p, from, count);
        p += count;
    };
    if (separator.size() > 16) {  // no such locale, but never overflow
        std::string text;
        append_decimal(text, m, k, ".");
        for (char c : text) c == '.' ? out.append(separator) : out.append(1, c);
        return;
    }
    if (m < 0) {
        *p++ = '-';
        m = -m;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, m);
    const int n = static_cast<int>(r.ptr - digits);
    const int point = n - k;  // digits before the decimal point
    if (point - 1 < -4) {
        // Exponent form: d.ddd e-XX
        *p++ = digits[0];
        if (n > 1) {
            put(separator.data(), separator.size());
            put(digits + 1, static_cast<std::size_t>(n - 1));
        }
        const int exponent = k - n + 1;  // 5..22
        *p++ = 'e';
        *p++ = '-';
        *p++ = static_cast<char>('0' + exponent / 10);
        *p++ = static_cast<char>('0' + exponent % 10);
    } else if (point > 0) {
        put(digits, static_cast<std::size_t>(point));
        put(separator.data(), separator.size());
        put(digits + point, static_cast<std::size_t>(k));
    } else {
        *p++ = '0';
        put(separator.data(), separator.size());
        for (int i = 0; i < -point; ++i) *p++ = '0';
        put(digits, static_cast<std::size_t>(n));
    }
    out.append(buf, static_cast<std::size_t>(p - buf));
}

}  // namespace

void append_number(std::string& out, double value, std::string_view separator) {
    char buf[64];
    // Whole numbers of up to 15 digits print the same in both forms; the
    // integer path is the fast one (and turns -0 into "0").
    if (value > -1e15 && value < 1e15 && value == std::trunc(value)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
        out.append(buf, static_cast<std::size_t>(r.ptr - buf));
        return;
    }
    // A meter's value is mostly a whole number times a power of ten. When the
    // value is the double nearest to m x 10^-k with at most 15 digits, those
    // digits are exactly what the general form prints, and writing them
    // directly is much faster.
    if (value > -1e15 && value < 1e15) {
        for (int k = 1; k <= 15; ++k) {
            const double scaled = std::nearbyint(value * kExactPowers[k]);
            if (scaled <= -1e15 || scaled >= 1e15) break;
            if (scaled / kExactPowers[k] == value) {
                append_decimal(out, static_cast<std::int64_t>(scaled), k, separator);
                return;
            }
        }
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    for (const char* p = buf; p != r.ptr; ++p) {
        if (*p == '.')
            out += separator;
        else
            out += *p;
    }
}

void append_scaled(std::string& out, std::int64_t m, int exponent, double value,
                   std::string_view separator) {
    constexpr std::int64_t kLimit = 1'000'000'000'000'000;  // 15 digits
    if (m > -kLimit && m < kLimit) {
        if (exponent >= 0 && exponent <= 15) {
            const auto power = static_cast<std::int64_t>(kExactPowers[exponent]);
            if (m > -kLimit / power && m < kLimit / power) {
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, m * power);
                out.append(buf, static_cast<std::size_t>(r.ptr - buf));
                return;
            }
        } else if (exponent < 0 && exponent >= -22) {
            // value is the double nearest to m x 10^-k (an exact power divides),
            // and a decimal of at most 15 digits reads back from it unchanged.
            int k = -exponent;
            while (k > 0 && m % 10 == 0) {
                m /= 10;
                --k;
            }
            if (k == 0) {
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, m);
                out.append(buf, static_cast<std::size_t>(r.ptr - buf));
            } else {
                append_decimal(out, m, k, separator);
            }
            return;
        }
    }
    append_number(out, value, separator);
}

void append_date_g(std::string& out, std::uint8_t b0, std::uint8_t b1) {
    append_two_digits(out, b0 & 0x1F);
    out += '/';
    append_two_digits(out, b1 & 0x0F);
    out += '/';
    append_two_digits(out, (b0 >> 5) | ((b1 >> 1) & 0x78));
}

void append_type_g(std::string& out, std::span<const std::uint8_t> b) {
    if (b.size() < 2) return;
    if (b[0] == 0xFF && b[1] == 0xFF) {
        out += kInvalidDateText;
        return;
    }
    append_date_g(out, b[0], b[1]);
}

void append_type_f(std::string& out, std::span<const std::uint8_t> b) {
    if (b.size() < 4) return;
    if (b[0] & 0x80) {
        out += kInvalidDateTimeText;
        return;
    }
    append_date_g(out, b[2], b[3]);
    out += ' ';
    append_clock(out, b[1] & 0x1F, b[0] & 0x3F);
}

void append_type_j(std::string& out, std::span<const std::uint8_t> b) {
    if (b.size() < 3) return;
    append_clock(out, b[2] & 0x1F, b[1] & 0x3F);
    out += ':';
    append_two_digits(out, b[0] & 0x3F);
}

void append_type_i(std::string& out, std::span<const std::uint8_t> b) {
    if (b.size() < 6) return;
    if (b[1] & 0x80) {
        out += kInvalidDateTimeText;
        return;
    }
    out += weekday_name(b[2] >> 5);
    append_date_g(out, b[3], b[4]);
    out += ' ';
    append_type_j(out, b.first(3));
}

void append_dollar_hex(std::string& out, std::uint8_t byte) {
    const char text[3] = {'$', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    out.append(text, 3);
}

namespace {

// Eight hexadecimal digits of four bytes (the first byte in the low eight
// bits), in memory order: the digits of the first byte come first. Computed
// in a register, so the text is stored with one write and read back whole.
std::uint64_t hex_digits_of(std::uint32_t bytes) {
    std::uint64_t x = bytes;
    x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
    x = (x | x << 8) & 0x00FF00FF00FF00FFULL;  // byte 2i = byte i, byte 2i + 1 = 0
    const std::uint64_t nibbles =
        ((x >> 4) & 0x000F000F000F000FULL) | ((x & 0x000F000F000F000FULL) << 8);
    // '0' + n, and 7 more for the letters A..F.
    const std::uint64_t letters = ((nibbles + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    return nibbles + 0x3030303030303030ULL + letters * 7;
}

}  // namespace

void append_hex(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    if (n <= 8) {  // most data: the digits are made in registers, appended at once
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (n >= 4) {
            std::memcpy(&low, bytes.data(), 4);
            if (n == 8)
                std::memcpy(&high, bytes.data() + 4, 4);
            else
                for (std::size_t i = 4; i < n; ++i)
                    high |= std::uint32_t{bytes[i]} << (8 * (i - 4));
        } else {
            for (std::size_t i = 0; i < n; ++i) low |= std::uint32_t{bytes[i]} << (8 * i);
        }
        // One 16-byte write: the append then reads within it.
        alignas(16) char text[16];
        const std::uint64_t digits[2] = {hex_digits_of(low), n > 4 ? hex_digits_of(high) : 0};
        std::memcpy(text, digits, 16);
        out.append(text, 2 * n);
        return;
    }
    if (bytes.size() <= 16) {  // one append from a local buffer
        char text[32];
        char* p = text;
        for (std::uint8_t b : bytes) {
            *p++ = kHexDigits[b >> 4];
            *p++ = kHexDigits[b & 0x0F];
        }
        out.append(text, static_cast<std::size_t>(p - text));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* p = out.data() + start;
    for (std::uint8_t b : bytes) {
        *p++ = kHexDigits[b >> 4];
        *p++ = kHexDigits[b & 0x0F];
    }
}

void append_latin1(std::string& out, std::uint8_t byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

}  // namespace vireon
