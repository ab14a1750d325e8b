#pragma once
// The communication parameters of ParGen.xml as data: the keys of each
// group (element name, form, default, choice list, label text) and the
// groups that each variant writes, in file order.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireon {

class TextTable;

// How a value is held: the index of a choice list entry, text exactly as
// typed, or a flag stored as "1"/"0".
enum class ParForm { Choice, Text, Flag };

// One entry of a choice list: a fixed text, or a text-table index for
// entries that follow the language.
struct ChoiceEntry {
    std::string_view literal;
    int text = -1;

    std::string render(const TextTable& texts) const;
};

struct ParKey {
    std::string name;  // the XML element name, case-sensitive
    ParForm form = ParForm::Text;
    std::string fallback;  // default value as stored text ("7" for a choice)
    std::vector<ChoiceEntry> choices;
    int label = -1;  // text index of the row label or check-box caption; -1: none
    // Default used when the whole file is missing, where it differs.
    std::optional<std::string> fallback_without_file;
    // The stored value is ignored on load; the default is always shown.
    bool fixed = false;
};

enum class ParGroupId {
    KnxBase,
    KnxNetIp,
    KnxDelay,
    ModbusMasterSerial,
    ModbusSlaveSerial,
    ModbusTcpMaster,
    EthernetPortDiag,  // port and diagnostic keys of the Modbus TCP slave (variant 4)
    Ethernet,
    Can,
    CANopen,
    DnetMaster,
    DnetSlave,
    J1939,
    MBus,
    Dmx,
    Profinet,
    EtherNetIp,
    Snmp,
    Nmea2000,
};

struct ParGroup {
    ParGroupId id;
    std::string_view name;
    std::vector<ParKey> keys;
};

const ParGroup& par_group(ParGroupId id);

// The groups of a variant in file order; empty for an unknown code.
std::span<const ParGroupId> variant_groups(int variant_code);
bool has_group(int variant_code, ParGroupId id);

// Every key of the variant in file order.
std::span<const ParKey* const> variant_keys(int variant_code);
// The key of that name in the variant, or nullptr.
const ParKey* find_key(int variant_code, std::string_view name);
// The key of that name in the first group that has it, or nullptr.
const ParKey* find_any_key(std::string_view name);

}  // namespace vireon
