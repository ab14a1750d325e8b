#pragma once
// The code tables of the M-Bus decoder (EN 13757-3 codes with the texts,
// scales and indices of this product), looked up by small functions. The
// tables themselves are data in mbus_tables.cpp, one line per entry.

#include <cstdint>
#include <string>
#include <string_view>

namespace vireon {

// How the low two bits of a code choose a time unit appended to the text.
enum class VifUnitSuffix : std::uint8_t {
    None,
    Plural,    // "Seconds", "Minutes", "Hours", "Days"
    Brackets,  // "Second(s)", "Minute(s)", "Hour(s)", "Day(s)"
    Long,      // "Hour(s)", "Day(s)", "Month(s)", "Year(s)"
};

enum class VifKind : std::uint8_t {
    Plain,
    TimePoint,  // description and value text depend on the data field
    Extension,  // 0x7B/0x7D: the first VIFE names the quantity
    PlainText,  // 0x7C: the unit arrives as text
};

// A primary VIF range or an entry of the 0xFD/0xFB extension tables.
// Scale = 10^((code & exp_mask) + exp_offset).
struct VifRow {
    std::uint8_t first;
    std::uint8_t last;
    std::string_view text;
    VifUnitSuffix suffix;
    std::uint8_t exp_mask;
    std::int8_t exp_offset;
    std::int16_t index;  // type index (primary) or VIFE index (extensions); -1 none
    VifKind kind = VifKind::Plain;
};

enum class CombinableKind : std::uint8_t {
    Plain,
    Date,   // the value becomes a date text (data fields 2 and 4)
    Phase,  // the next VIFE selects a phase text
};

// A combinable (orthogonal) VIFE. Scale = 10^exponent.
struct CombinableVifeRow {
    std::uint8_t code;
    std::string_view text;
    std::int16_t index;  // -1 leaves the VIFE index unchanged
    std::int8_t exponent;
    CombinableKind kind = CombinableKind::Plain;
};

enum class DataFieldKind : std::uint8_t { None, Integer, Real, Bcd, Variable, Special, Selection };

// A data field code of the DIF: fixed data length and data-type text.
struct DataFieldRow {
    std::uint8_t code;
    std::uint8_t length;
    std::string_view text;
    DataFieldKind kind;
};

enum class LvarKind : std::uint8_t { Ascii, PositiveBcd, NegativeBcd, Binary, Float, Reserved };

// What the LVAR byte of variable-length data says: the number of data bytes
// that follow, their kind and the data-type text.
struct LvarInfo {
    std::uint8_t length;
    LvarKind kind;
    std::string_view text;  // e.g. "Variable Length - Binary Number with 16 Bytes"
};

// Row of a primary VIF (VIF & 0x7F); always found.
const VifRow& primary_vif(std::uint8_t code);
// Rows of the first VIFE after VIF 0xFD / 0xFB (VIFE & 0x7F); nullptr for a
// reserved code.
const VifRow* vif_extension_fd(std::uint8_t code);
const VifRow* vif_extension_fb(std::uint8_t code);
// Text of a reserved extension code.
inline constexpr std::string_view kReservedExtensionText = "Reserved";

// Combinable VIFE (VIFE & 0x7F); nullptr for a reserved code.
const CombinableVifeRow* combinable_vife(std::uint8_t code);
inline constexpr std::string_view kReservedCombinableText = " - Reserved";
// Text of the VIFE that follows a combinable 0x7C; empty when it names nothing.
std::string_view vife_phase_text(std::uint8_t code);

namespace detail {
// Data field code of the DIF: code, data length, data-type text, kind.
inline constexpr DataFieldRow kDataFields[16] = {
    {0, 0, "", DataFieldKind::None},
    {1, 1, "8 Bit Integer", DataFieldKind::Integer},
    {2, 2, "16 Bit Integer", DataFieldKind::Integer},
    {3, 3, "24 Bit Integer", DataFieldKind::Integer},
    {4, 4, "32 Bit Integer", DataFieldKind::Integer},
    {5, 4, "32 Bit Real", DataFieldKind::Real},
    {6, 6, "48 Bit Integer", DataFieldKind::Integer},
    {7, 8, "64 Bit Integer", DataFieldKind::Integer},
    {8, 0, "", DataFieldKind::Selection},
    {9, 1, "2 Digit BCD", DataFieldKind::Bcd},
    {10, 2, "4 Digit BCD", DataFieldKind::Bcd},
    {11, 3, "6 Digit BCD", DataFieldKind::Bcd},
    {12, 4, "8 Digit BCD", DataFieldKind::Bcd},
    {13, 0, "", DataFieldKind::Variable},
    {14, 6, "12 Digit BCD", DataFieldKind::Bcd},
    {15, 0, "Special Function", DataFieldKind::Special},
};

// Texts of the function field, (DIF >> 4) & 3.
inline constexpr std::string_view kFunctionTexts[4] = {
    "Istantaneous value",
    "Maximum value",
    "Minimum value",
    "Value during error state",
};
}  // namespace detail

// The tables are here so that the record decoder reads them without a call.
inline const DataFieldRow& data_field_row(std::uint8_t code) {  // code 0..15
    return detail::kDataFields[code & 0x0F];
}
const LvarInfo& lvar_info(std::uint8_t lvar);

// Name of a medium (device type) code of EN 13757-3, 0x00..0x37; "Other"
// for any other code.
std::string_view medium_name(int medium);
inline std::string_view function_field_text(int function_field) {  // 0..3
    return detail::kFunctionTexts[function_field & 3];
}
std::string_view weekday_name(int day);  // 0..7; 0 gives ""

// The whole description of a row for one code: text plus the chosen unit
// suffix. The text lives as long as the program.
std::string_view primary_vif_text(std::uint8_t code);   // VIF & 0x7F
std::string_view extension_fd_text(std::uint8_t code);  // first VIFE & 0x7F; "" when reserved
std::string_view extension_fb_text(std::uint8_t code);
inline int row_exponent(const VifRow& row, std::uint8_t code) {
    return (code & row.exp_mask) + row.exp_offset;
}

// Descriptions of VIF 0x6C/0x6D by data field ("" for other data fields).
std::string_view time_point_text(std::uint8_t data_field);

}  // namespace vireon
