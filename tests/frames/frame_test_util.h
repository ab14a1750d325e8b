#pragma once
// Frame tables built from rows of attributes, as a file or as a window holds
// them.

#include <map>
#include <string>
#include <vector>

#include "editors/frame_tables.h"

namespace vireon::test {

using Attributes = std::map<std::string, std::string>;

// A valid row of each table that a case overrides ("<absent>" drops the
// attribute).
inline Attributes valid_row(FrameKind kind) {
    switch (kind) {
        case FrameKind::J1939Receive:
            return {{"DP", "0"},
                    {"PGN", "65262"},
                    {"SA", "0"},
                    {"TP", "N"},
                    {"TP_Start", ""},
                    {"TP_NByte", ""},
                    {"Delete", "N"},
                    {"OnRequest", "N"},
                    {"OnReq_Time", "1000"},
                    {"Mnemonic", "Engine temperature"}};
        case FrameKind::J1939Transmit:
            return {
                {"Priority", "6"}, {"DP", "0"},         {"PGN", "65262"},        {"SA", "33"},
                {"TP_NByte", "8"}, {"On_Request", "N"}, {"On_Data_Change", "N"}, {"On_Timer", "N"},
                {"SendTimer", ""}, {"Mnemonic", ""}};
        case FrameKind::NmeaReceive:
            return {{"PGN", "127250"}, {"SA", "1"},      {"TP", "N"},     {"FP", "N"},
                    {"TP_Start", ""},  {"TP_NByte", ""}, {"Delete", "N"}, {"Mnemonic", "Heading"}};
        case FrameKind::NmeaTransmit:
            return {{"Priority", "3"},
                    {"PGN", "130306"},
                    {"SA", "0"},
                    {"FP", "N"},
                    {"TP_NByte", "8"},
                    {"On_Request", "N"},
                    {"On_Data_Change", "N"},
                    {"On_Timer", "N"},
                    {"SendTimer", ""},
                    {"Mnemonic", "Wind"}};
    }
    return {};
}

inline Attributes row_with(FrameKind kind, const Attributes& overrides) {
    Attributes row = valid_row(kind);
    for (const auto& [k, v] : overrides) {
        if (v == "<absent>") {
            row.erase(k);
        } else {
            row[k] = v;
        }
    }
    return row;
}

// The table a window shows after typing `rows` into rows 1, 2, ...
inline FrameTable table_of(FrameKind kind, const std::vector<Attributes>& rows) {
    FrameTable t(kind);
    int r = 1;
    for (const Attributes& row : rows) {
        for (const auto& [k, v] : row_with(kind, row)) t.grid.set(r, t.schema.column_of(k), v);
        ++r;
    }
    return t;
}

inline std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// A file of rows as written (attributes exactly as given, in name order).
inline std::string frame_file(std::string_view root, const std::vector<Attributes>& rows) {
    std::string xml = "<" + std::string(root) + ">";
    for (const Attributes& row : rows) {
        xml += "<row";
        for (const auto& [k, v] : row) xml += " " + k + "=\"" + xml_escape(v) + "\"";
        xml += "/>";
    }
    return xml + "</" + std::string(root) + ">";
}

}  // namespace vireon::test
