#pragma once
// Small builders of CAN and CANopen configuration files for the tests: a row
// is a list of valid attributes with some replaced or dropped.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vireon::test {

inline constexpr const char* kAbsent = "<absent>";

using Attributes = std::vector<std::pair<std::string, std::string>>;
using Changes = std::map<std::string, std::string>;

inline std::string xml_row(const Attributes& valid, const Changes& changes = {}) {
    std::string row = "<row";
    for (const auto& [name, value] : valid) {
        const auto c = changes.find(name);
        const std::string v = c == changes.end() ? value : c->second;
        if (v == kAbsent) continue;
        row += " " + name + "=\"" + v + "\"";
    }
    return row + "/>";
}

inline Attributes can_receive_row() {
    return {{"Enable", "Y"}, {"COBID", "256"},  {"CAN_Type", "2.0A (11 bits)"},
            {"Dim", "2"},    {"TimeOut", "0"},  {"Byte1", "10"},
            {"Byte2", "11"}, {"Byte3", "None"}, {"Byte4", "None"},
            {"Byte5", ""},   {"Byte6", ""},     {"Byte7", ""},
            {"Byte8", ""},   {"Mnemonic", "r"}};
}

inline Attributes can_send_row() {
    return {{"Enable", "Y"},   {"COBID", "300"},  {"CAN_Type", "2.0A (11 bits)"},
            {"Dim", "1"},      {"OnChange", "Y"}, {"OnCMD", "N"},
            {"OnTimer", "N"},  {"Time", ""},      {"Byte1", "5"},
            {"Byte2", "None"}, {"Byte3", "None"}, {"Byte4", "None"},
            {"Byte5", "None"}, {"Byte6", "None"}, {"Byte7", "None"},
            {"Byte8", "None"}, {"Mnemonic", "s"}};
}

inline Attributes sdo_server_row() {
    return {{"Index", "0x2000"},  {"SubIndex", "1"},  {"NByte", "2"},     {"Address_B1", "10"},
            {"Address_B2", "11"}, {"Address_B3", ""}, {"Address_B4", ""}, {"Mnemonic", "v"}};
}

inline Attributes sdo_client_row(bool write) {
    Attributes a{{"Device_ID", "5"},
                 {"Index", "0x1000"},
                 {"SubIndex", "0"},
                 {"NByte", "4"},
                 {"Poll_Time", "100"}};
    if (write) a.emplace_back("On_Change", "N");
    for (const char* k : {"Address_B1", "Address_B2", "Address_B3", "Address_B4"})
        a.emplace_back(k, "20");
    a.emplace_back("Mnemonic", "c");
    return a;
}

inline Attributes pdo_row(bool transmit) {
    Attributes a{{"COB-ID", "0x181"}, {"Dimension", "3"}};
    const char* addresses[] = {"100", "101", "102", "", "", "", "", ""};
    for (int k = 0; k < 8; ++k) a.emplace_back("Address_B" + std::to_string(k + 1), addresses[k]);
    if (transmit) {
        a.emplace_back("Send_Time", "1000");
        a.emplace_back("On_Change", "N");
    } else {
        a.emplace_back("TimeOut", "0");
    }
    a.emplace_back("Mnemonic", "p");
    return a;
}

inline std::string can_file(const char* root, const std::string& rows) {
    return "<" + std::string(root) + ">" + rows + "</" + root + "><!--SW_VERSION = 1.101-->";
}

inline std::string canopen_file(const char* root, const char* first, const std::string& rows1,
                                const char* second, const std::string& rows2) {
    return "<" + std::string(root) + "><" + first + ">" + rows1 + "</" + first + "><" + second +
           ">" + rows2 + "</" + second + "></" + root + "><!--SW_VERSION = 1.000-->";
}

}  // namespace vireon::test
