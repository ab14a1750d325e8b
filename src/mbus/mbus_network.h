#pragma once
// The M-Bus network of a configuration: the meters (nodes) and, per meter,
// the values to read from its telegrams. Stored in M_Bus.xml; edited by
// TFMeter_Bus, appended to by the Scan & Decode export, read by the image
// compiler (which has reading rules of its own, see compiler/mbus_image).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/message.h"
#include "core/xml_io.h"
#include "mbus/mbus_network_check.h"

namespace vireon {

// One value of a meter.
struct TVariabile {
    bool Enable = true;
    std::string Description;
    std::int32_t Type_Of_Data = 0;    // type index 0..25
    std::int32_t Function_Field = 0;  // 0 instantaneous, 1 minimum, 2 maximum, 3 error state
    std::int32_t Dimension = 0;       // data size index 0..7 (7: variable length)
    std::int32_t Unita = 0;
    // 64-bit: a value the gateway cannot hold may sit unticked in a file
    // (the scan export writes such values so); it is kept as it is.
    std::int64_t Storage_Number = 0;
    std::int64_t Tariff = 0;
    std::uint8_t VIFE = 0;
    bool BCDtoINT = false;
    std::int32_t Length = 0;  // bytes of a variable-length value
    std::string VIF_ASCII;    // the plain-text unit of type index 21 (UTF-8)
    bool Conv_Float = false;
    bool Force_Int32 = false;
    bool TP_Mod_Regs = false;
    std::uint8_t Position = 1;  // 1..100, for nodes listed "By Position"
    std::uint8_t Post_Operation = 0;

    bool operator==(const TVariabile&) const = default;
};

// One meter, wired or wireless, with its values in order.
struct TNodo {
    bool Enable = true;
    std::string Description;
    std::int32_t Node_ID_Primary = 1;
    std::int32_t Node_ID_Secondary = 1;
    std::uint8_t Send_SNK = 0;
    std::uint8_t Reset_App = 0;
    std::vector<TVariabile> Var_List;
    std::uint8_t Node_State = 0;
    std::uint8_t Ident_Num = 0;
    std::uint8_t BCDtoINT_IN = 0;
    std::int32_t Swap_Ident = 0;
    std::uint8_t Node_ID_Type = 0;   // 0 primary address, 1 secondary address
    std::uint8_t Var_List_Type = 0;  // 0 "By Type", 1 "By Position"
    std::uint8_t Cut_After = 0;      // read at most Cut_After + 1 telegrams
    std::uint8_t MBus_Type = 1;      // 0 wireless, 1 wired
    std::string wMBus_ManID, wMBus_Add, wMBus_Ver, wMBus_DevType;  // as typed
    std::uint8_t wMBus_En_Key = 0;
    std::array<std::string, 16> wMBus_Key;  // key bytes as typed

    bool wired() const { return MBus_Type == 1; }
    bool by_secondary() const { return Node_ID_Type != 0; }
    // The address the node is reached by: secondary or primary.
    std::int32_t address() const { return by_secondary() ? Node_ID_Secondary : Node_ID_Primary; }
    bool operator==(const TNodo&) const = default;
};

using MBusNetwork = std::vector<TNodo>;

namespace mbus_file {
constexpr std::string_view Root = "M-Bus_Network";
constexpr std::string_view Node = "Nodo";
constexpr std::string_view Variable = "Variabile";
}  // namespace mbus_file

// The exchange memory the network may fill; the editor refuses more.
constexpr int kMBusMemoryBytes = 1439;
// Enabled wireless meters the gateway takes (its table of meter records).
constexpr std::size_t kMaxWirelessMeters = 32;

struct NetworkLoad {
    XmlLoad file = XmlLoad::Missing;
    std::string file_error;       // the parser's error when the file is malformed
    std::optional<Message> stop;  // a required value was unreadable: the load stopped there
    bool refused = false;  // `stop` is the file check's refusal of a value its place cannot hold
    bool stopped() const { return stop.has_value(); }
};

// More meters or values than a file may list: the gateway's network image
// (200,000 bytes, 23 per meter and 25 per value) holds far fewer, so a file
// beyond these is no network and is refused whole before anything is built.
constexpr std::size_t kMaxNetworkNodes = 65535;
constexpr std::size_t kMaxNetworkVariables = 262144;

// Reads M_Bus.xml by the editor's rules into `network` (cleared first). A
// variable whose Type, Fun_Field or Dim is missing or no integer stops the
// load, and so does any node or variable, enabled or not, holding a value its
// place cannot hold (the file check's rule and message, `scope`):
// nothing is cut to fit. What was read before the fault stays in `network`;
// the faulty node or variable is not in it. A file listing more
// than kMaxNetworkNodes meters or kMaxNetworkVariables values is Malformed
// and leaves `network` empty.
// The check of a configuration folder reads with FieldScope::Compiled: what
// the compiler skips (disabled nodes and values, the other medium's fields)
// is not checked there, and it counts only what is compiled.
NetworkLoad load_network(const std::filesystem::path& file, MBusNetwork& network,
                         FieldScope scope = FieldScope::Editor);
NetworkLoad read_network(const pugi::xml_document& doc, MBusNetwork& network,
                         FieldScope scope = FieldScope::Editor);

// The whole document as the editor writes it, and its atomic save.
void build_network_document(const MBusNetwork& network, std::string_view version_text,
                            pugi::xml_document& doc);
WriteResult save_network(const MBusNetwork& network, std::string_view version_text,
                         const std::filesystem::path& file);

// Exchange-memory bytes of one value: the editor's byte count and the
// compiled image place values by this one rule. `by_position`: the meter's
// list type is not "By Type" (0).
int value_memory_bytes(bool by_position, int type, int dimension, int length, bool conv_float,
                       bool force_int32, bool time_point_8);
// Exchange-memory bytes of one enabled value of `node`.
int variable_bytes(const TNodo& node, const TVariabile& variable);
// Exchange-memory bytes of the enabled nodes and values.
int Calcola_Byte_Usati(const MBusNetwork& network);
// Message 801 followed by "1439" when the network does not fit.
std::optional<Message> check_byte_count(const MBusNetwork& network);

// The node fields as typed in the window, for the add/modify checks.
struct NodeForm {
    bool wired = true;
    bool by_secondary = false;
    std::string primary = "1", secondary = "1";
    std::string man_id, version, device_type;
    // The meter number as printed on the meter; a modified node may keep the
    // text it showed (`kept_address`) even when that is no such number.
    std::string address;
    std::optional<std::string> kept_address;
    bool key_enable = false;
    std::array<std::string, 16> keys;  // two hexadecimal digits each, "0x" allowed
};

// Node validation: ranges of the wired addresses and of the wireless fields,
// then (wired only) the address must not be any other node's address,
// whatever that node's address type. `modifying` is skipped in that search.
std::optional<Message> check_node(const MBusNetwork& network, const NodeForm& form,
                                  std::optional<std::size_t> modifying);

// The Paste Node dialog: ranges, then the pair (address, address type) must
// belong to no node of the network.
std::optional<Message> check_new_node_id(const MBusNetwork& network, bool by_secondary,
                                         std::string_view primary, std::string_view secondary);

struct VariableForm {
    std::string storage_number = "0", tariff = "0", length = "0", position = "1";
    int dimension = 0;
};
std::optional<Message> check_variable(const VariableForm& form);

// Tree labels.
std::string node_label(const TNodo& node);
std::string variable_label(const TVariabile& variable);

}  // namespace vireon

namespace vireon {

// Caption lists of the window's choices; the position is the stored value.
const std::vector<std::string_view>& type_of_data_captions();    // 26 type indexes
const std::vector<std::string_view>& vife_captions();            // VIFE indexes 0..122
const std::vector<std::string_view>& post_operation_captions();  // 13 post operations

}  // namespace vireon
