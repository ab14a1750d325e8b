#pragma once
// Turns the meters of a scan into nodes and variables of M_Bus.xml: every
// meter of the list is written, ticked or not, with its records; a register
// counter runs over the whole export. The document is appended to or
// replaced, and written through the atomic writer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <vector>

#include "core/message.h"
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

// A meter or a value of the export that was written unticked (added
// disabled) because the gateway cannot take it, and why.
struct UntickedEntry {
    enum class Why {
        Refused,        // a field the gateway cannot hold (`refusal` says which)
        SharedPrimary,  // an enabled meter of the file already has the primary address
        MemoryFull,     // past the exchange memory (kMBusMemoryBytes)
        WirelessLimit,  // past the enabled wireless meters the gateway takes
    };
    Why why = Why::Refused;
    std::size_t meter = 0;  // place in the exported list, from 1
    std::size_t value = 0;  // the value's Position under its meter; 0: the whole meter
    std::string value_desc;
    bool wired = true;
    bool by_secondary = false;
    std::string address;         // primary or secondary address, or the meter number, as shown
    std::size_t other_node = 0;  // SharedPrimary: the file's node with that address, from 1
    std::optional<Message> refusal;
};

// "Meter 2 (primary address 5): its primary address is already used by node 1".
Message unticked_message(const UntickedEntry& entry);
// The lead line before the entries.
constexpr int kUntickedLeadText = 1580;

struct ExportResult {
    enum class Status { Written, Nothing, Failed } status = Status::Nothing;
    std::string error;  // why nothing was written, for the user
    // What was written unticked although the scan had it ticked, in file order.
    std::vector<UntickedEntry> unticked;
    bool written() const { return status == Status::Written; }
};

// Writes the meters into `file`. Append loads the file (a missing one starts
// empty) and adds under its root; a file that is there but unusable is left
// untouched and reported. Replace starts a new document. An empty list
// writes nothing. What the gateway cannot take is written unticked, so that
// the file passes its check and compiles, and is listed in `unticked`:
// fields it cannot hold, a wired meter at a primary address an enabled meter
// already uses, values and meters past the exchange memory and wireless
// meters past the gateway's 32, counted in file order (the existing network
// first when appending).
ExportResult export_wired(const std::filesystem::path& file,
                          std::span<const WiredExportMeter> meters,
                          const WiredExportOptions& options, ExportMode mode);
ExportResult export_wireless(const std::filesystem::path& file,
                             std::span<const TSlave_wMBus> meters, bool bcd_to_int,
                             ExportMode mode);

}  // namespace vireon
