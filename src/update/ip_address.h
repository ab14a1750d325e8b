#pragma once
// IPv4 addresses as the update window and the updater handle them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireon {

// True when `text`, trimmed, holds at least three "." and each of the four
// parts (trimmed; the fourth is everything after the third ".") is a decimal
// number from 0 to 255. On success `parts` receives the four trimmed parts.
bool Valid_IP(std::string_view text, std::array<std::string, 4>& parts);

// A dotted-decimal IPv4 literal: exactly four parts of one to three decimal
// digits, each at most 255, nothing else (no blanks, no host names). Leading
// zeros are decimal, as in the address fields. The result is in host order.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string format_ipv4(std::uint32_t address);

}  // namespace vireon
