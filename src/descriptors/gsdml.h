#pragma once
// The GSDML device description of the PROFINET products: a fixed template
// in which the vendor texts, the data lengths of the open configuration and
// two optional modules vary.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"

namespace vireon {

// What the description takes from ParGen.xml.
struct GsdmlInputs {
    int nb_in = 1438;         // PROFINET_NB_IN: bytes from the controller ("Output" data)
    int nb_out = 1438;        // PROFINET_NB_OUT: bytes to the controller ("Input" data)
    bool on_command = false;  // PROFINET_EN_ON_COMMAND is "1"
};

struct GsdmlInputsRead {
    GsdmlInputs inputs;
    std::string error;  // the file exists but cannot be read; inputs hold the defaults
};

// A missing file or element, or a value that is no number, gives the default.
GsdmlInputsRead read_gsdml_inputs(const std::filesystem::path& pargen);

// Whether the variant writes a GSDML file (the PROFINET products).
bool has_gsdml(int variant);

// "GSDML-V2.31-<maker>-GWX-112" of the variant.
std::string gsdml_fixed_part1(int variant);
// "-YYYYMMDD.xml" of the given date.
std::string gsdml_fixed_part2(int year, int month, int day);
// Fixed part 1, the user part ("_" put in front unless it starts with one;
// nothing for a blank part) and fixed part 2. Empty when the result is no
// safe file name (separators, control or reserved characters).
std::optional<std::string> compose_gsdml_name(int variant, std::string_view user_part, int year,
                                              int month, int day);

// The whole document: ASCII, CR LF after every line, no byte-order mark.
std::string gsdml_document(int variant, const GsdmlInputs& inputs);

// The largest data length of either direction: the exchange memory.
inline constexpr int kGsdmlMaxBytes = 1438;

// Reads the inputs from `pargen` and writes the document to `target`
// through the atomic writer; sizes outside 1..kGsdmlMaxBytes are refused.
WriteResult write_gsdml_file(int variant, const std::filesystem::path& pargen,
                             const std::filesystem::path& target);

}  // namespace vireon
