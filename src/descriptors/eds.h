#pragma once
// The Electronic Data Sheet of the CANopen product: the gateway's object
// dictionary as a CANopen master's configuration tool reads it. Built from the
// PDO table and the SDO server table of a configuration; everything else is a
// fixed template. Every section occurs once, so strict INI readers accept it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.h"

namespace vireon {

class TextTable;

// "The EDS file was not written: the configuration does not pass its checks."
// Both the window's step and `vireon-cli eds` check the folder first.
constexpr int kEdsNotWritten = 1882;

struct EdsTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
};
// "YYYY-MM-DD HH:MM" (24-hour clock); none when the text is not such a time.
std::optional<EdsTime> parse_eds_time(std::string_view text);
EdsTime eds_local_now();

struct EdsPdo {
    std::uint32_t cob_id = 0;
    int dimension = 8;
};

struct SDO_Sub_Type {
    std::uint8_t Sub = 0;
    int Quantity = 4;  // bytes: 1, 2, anything else 4
    bool Readonly = true;
    std::string Mnemonic;
};

struct SDO_Index {
    std::uint16_t Index = 0;
    std::vector<SDO_Sub_Type> Sub_Indexs;  // ascending by Sub, each Sub once
};

struct EdsContent {
    std::vector<EdsPdo> rx, tx;      // at most 30 each
    std::vector<SDO_Index> objects;  // in order of first appearance
};

// Adds one SDO server row: to the record of its index (a new record at the
// end when the index is new). A sub-index already present is not repeated:
// it stays read-only only when every row naming it is a read row, so an
// object both read and written becomes read-write.
void add_sdo_row(EdsContent& content, std::uint16_t index, std::uint8_t sub, int quantity,
                 bool readonly);

// Reads the PDO and SDO server files of the configuration folder. A missing
// file gives no PDOs or no objects. Errors (text for the user): a file that is
// not XML, a PDO whose Dimension is outside 1..8, an SDO object outside the
// manufacturer area 0x2000..0x5FFF (it would clash with the fixed objects),
// an object entry defined by two SDO server rows (the file holds each entry
// once, so one row would be lost; the words of the folder's check, in the
// language of `texts`, English without).
struct EdsRead {
    EdsContent content;
    std::string error;
};
EdsRead read_eds_content(const std::filesystem::path& conf_path);
EdsRead read_eds_content(const std::filesystem::path& conf_path, const TextTable& texts);

// The whole file, lines ended by CR LF. `file_name` is the name the file is
// written under: the FileName entry names the file itself, so every caller
// passes it.
std::string eds_text(const EdsContent& content, const EdsTime& time, std::uint32_t product_number,
                     const std::string& file_name);

// Reads the configuration and writes its EDS to `target` through the atomic
// writer. The error text says what failed; nothing is written on failure.
WriteResult write_eds_file(const std::filesystem::path& conf_path,
                           const std::filesystem::path& target, const EdsTime& time,
                           std::uint32_t product_number);
WriteResult write_eds_file(const std::filesystem::path& conf_path,
                           const std::filesystem::path& target, const EdsTime& time,
                           std::uint32_t product_number, const TextTable& texts);

}  // namespace vireon
