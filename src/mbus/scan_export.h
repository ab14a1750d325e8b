#pragma once
// Turns the meters of a scan into nodes and variables of M_Bus.xml: every
// meter of the list is written, ticked or not, with its records; a register
// counter runs over the whole export. The document is appended to or
// replaced, and written through the atomic writer.

#include <cstdint>
#include <filesystem>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <vector>

#include "mbus/mbus_types.h"
#include "mbus/scan_engine.h"
#include "mbus/wmbus_meters.h"

namespace vireon {

// The scan options that reach the exported nodes and variables.
struct WiredExportOptions {
    TScanType scan = TScanType::saPrimaryAddress;
    bool snd_nke = false;
    bool app_reset = false;
    int cut_after = 3;  // frames, as the scan window counts them
    bool bcd_to_int = false;
};

// One wired meter as the user left it: the meter's tick, and the record
// ticks in `meter.List_Var[i].Enable`.
struct WiredExportMeter {
    TSlave_MBus meter;
    bool enabled = true;
};

// Editor's data size index of a data field code; 255 for codes without one.
int export_dim(int data_field);
// Editor's function field (minimum 1, maximum 2) of a telegram's function field.
int export_function_field(int function_field);
// Registers one record takes from the register counter.
int export_registers(const TVariable_MBus& record);
// The record's description as written: "<desc> (U<unit>S<storage>T<tariff>)".
std::string export_description(const TVariable_MBus& record);

// Adds the nodes under `root`, advancing `register_counter`.
void append_wired_nodes(pugi::xml_node root, std::span<const WiredExportMeter> meters,
                        const WiredExportOptions& options, int& register_counter);
void append_wireless_nodes(pugi::xml_node root, std::span<const TSlave_wMBus> meters,
                           bool bcd_to_int, int& register_counter);

enum class ExportMode { Append, Replace };

struct ExportResult {
    enum class Status { Written, Nothing, Failed } status = Status::Nothing;
    std::string error;  // why nothing was written, for the user
    bool written() const { return status == Status::Written; }
};

// Writes the meters into `file`. Append loads the file (a missing one starts
// empty) and adds under its root; a file that is there but unusable is left
// untouched and reported. Replace starts a new document. An empty list
// writes nothing.
ExportResult export_wired(const std::filesystem::path& file,
                          std::span<const WiredExportMeter> meters,
                          const WiredExportOptions& options, ExportMode mode);
ExportResult export_wireless(const std::filesystem::path& file,
                             std::span<const TSlave_wMBus> meters, bool bcd_to_int,
                             ExportMode mode);

}  // namespace vireon
