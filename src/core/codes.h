#pragma once
// KNX address checks and the maps from table keywords to image codes.

#include <optional>
#include <string_view>

namespace vireon {

// 0 when `text` is a valid KNX address, 1 when not. Group addresses are
// 5/3/8 or 5/11 bits; individual addresses 4.4.8 bits; both also as the
// 16-bit number itself.
int Check_KNX_Address(std::string_view text, bool is_group, bool allow_zero);
bool Has_No_Dot(std::string_view text);

int APCI_Code(std::string_view keyword);      // WRITE 0x80, READ 0, else the number
int Priority_Code(std::string_view keyword);  // SYSTEM 0, NORMAL 1, URGENT 2, LOW 3
int Swap_Code(std::string_view keyword);      // bits 12 to 14 of the record word
// The conversion code of one of the eight conversion words (letter case
// free, nothing around it), or nothing for any other text.
std::optional<int> Swap_Code_Of(std::string_view keyword);
constexpr int No_Units_Code() {
    return 95;
}  // BACnet "no units"

}  // namespace vireon
