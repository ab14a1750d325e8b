#pragma once
// Small builders for configuration files used by the compiler tests.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vireon::test {

inline std::string pargen(const std::map<std::string, std::string>& keys) {
    std::string xml = "<Par_Gen>";
    for (const auto& [k, v] : keys) xml += "<" + k + ">" + v + "</" + k + ">";
    return xml + "</Par_Gen>";
}

using Row = std::map<std::string, std::string>;

// A row with sensible values that a test overrides.
inline std::string knx_row(const Row& overrides) {
    Row row{{"Enable", "Y"},
            {"Source_Address", "1.1.1"},
            {"Destination_Address", "1/1/1"},
            {"APCI", "Write"},
            {"Priority", "Normal"},
            {"Position", "0"},
            {"Bit_Mode", "NO"},
            {"Length", "1"},
            {"On_Change", "N"},
            {"On_Timer", "N"},
            {"Poll_Time", "1000"},
            {"On_Command", "N"},
            {"ReTest", "N"},
            {"Extended", "N"},
            {"Format", "None"},
            {"MultiplicationFactor", ""},
            {"TimeOut", "0"},
            {"Mnemonic", ""}};
    for (const auto& [k, v] : overrides) {
        if (v == "<absent>") {
            row.erase(k);
        } else {
            row[k] = v;
        }
    }
    std::string xml = "<row";
    for (const auto& [k, v] : row) xml += " " + k + "=\"" + v + "\"";
    return xml + "/>";
}

inline std::string knx_file(const std::vector<Row>& rows) {
    std::string xml = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
    for (const Row& r : rows) xml += knx_row(r);
    return xml + "</KNX_in_Write></BACnet_to_KNX>";
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t offset) {
    return b.at(offset) | b.at(offset + 1) << 8 | b.at(offset + 2) << 16 |
           std::uint32_t(b.at(offset + 3)) << 24;
}
inline std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t offset) {
    return b.at(offset) | b.at(offset + 1) << 8;
}
inline float lef32(const std::vector<std::uint8_t>& b, std::size_t offset) {
    const std::uint32_t bits = le32(b, offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace vireon::test
