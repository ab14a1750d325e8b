#include "core/codes.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/numbers.h"

namespace vireon {
namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string_view::npos ? s.npos : p - start));
        if (p == std::string_view::npos) return parts;
        start = p + 1;
    }
}

std::optional<int> part(std::string_view s) {
    return parse_int(trim(s));
}

bool in(std::optional<int> v, int lo, int hi) {
    return v && *v >= lo && *v <= hi;
}

bool valid_group(std::string_view text) {
    if (text.find('.') != text.npos) return false;
    auto parts = split(text, '/');
    switch (parts.size()) {
        case 1:
            return in(part(parts[0]), 1, 65535);
        case 2: {
            auto main = part(parts[0]), sub = part(parts[1]);
            return in(main, 0, 31) && in(sub, 0, 2047) && (*main != 0 || *sub != 0);
        }
        case 3: {
            auto main = part(parts[0]), middle = part(parts[1]), sub = part(parts[2]);
            return in(main, 0, 31) && in(middle, 0, 7) && in(sub, 0, 255) &&
                   (*main != 0 || *middle != 0 || *sub != 0);
        }
        default:
            return false;
    }
}

bool valid_individual(std::string_view text, bool allow_zero) {
    if (text.find('/') != text.npos) return false;
    auto parts = split(text, '.');
    if (parts.size() == 1) return in(part(parts[0]), 1, 65535);
    if (parts.size() != 3) return false;
    auto area = part(parts[0]), line = part(parts[1]), device = part(parts[2]);
    if (!in(area, 0, 15) || !in(line, 0, 15) || !in(device, 0, 255)) return false;
    return allow_zero || *area != 0 || *line != 0 || *device != 0;
}

struct Keyword {
    std::string_view word;
    int code;
};

std::optional<int> lookup(std::string_view keyword, std::span<const Keyword> table) {
    const std::string upper = to_upper_ascii(keyword);
    for (const Keyword& k : table) {
        if (upper == k.word) return k.code;
    }
    return std::nullopt;
}

constexpr std::array<Keyword, 4> kPriorities{
    {{"SYSTEM", 0}, {"NORMAL", 1}, {"URGENT", 2}, {"LOW", 3}}};

constexpr std::array<Keyword, 8> kSwaps{{
    {"NONE", 0},
    {"SWAP16", 0x1000},
    {"SWAP32", 0x2000},
    {"SWAP ALL", 0x3000},
    {"INT TO FLOAT", 0x4000},
    {"FLOAT TO INT", 0x5000},
    {"FLOAT16 TO FLOAT32", 0x6000},
    {"FLOAT16 TO INT", 0x7000},
}};

}  // namespace

int Check_KNX_Address(std::string_view text, bool is_group, bool allow_zero) {
    const bool valid = is_group ? valid_group(text) : valid_individual(text, allow_zero);
    return valid ? 0 : 1;
}

bool Has_No_Dot(std::string_view text) {
    return text.find('.') == text.npos;
}

int APCI_Code(std::string_view keyword) {
    constexpr std::array<Keyword, 2> kApci{{{"WRITE", 0x80}, {"READ", 0}}};
    if (auto code = lookup(keyword, kApci)) return *code;
    return parse_int(keyword).value_or(0);
}

int Priority_Code(std::string_view keyword) {
    return lookup(keyword, kPriorities).value_or(1);
}
int Swap_Code(std::string_view keyword) {
    return Swap_Code_Of(keyword).value_or(0);
}
std::optional<int> Swap_Code_Of(std::string_view keyword) {
    return lookup(keyword, kSwaps);
}

}  // namespace vireon
