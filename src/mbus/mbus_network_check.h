#pragma once
// One reading of M_Bus.xml for its check and for the image compiler: every
// value the compiler takes from a node or a variable is read here and checked
// against the place the image gives it (a flag, a byte, a 16- or 32-bit
// field, an address range). A value that does not fit is refused with the
// node, the variable and the attribute named, never cut to fit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "core/message.h"

namespace vireon {

// What the compiler takes from one node (a meter).
struct MeterFields {
    bool compiled = true;  // Enable_Node absent, not a number, or 1
    bool checked = true;   // compiled, or enabled as the editor reads it
    bool wired = true;
    std::uint8_t id_type = 0;
    std::uint32_t address = 0;  // wired: primary or secondary; wireless: the 32-bit number
    std::uint8_t send_snd_nke = 0, reset_app = 0;
    std::uint8_t node_state = 0, ident_num = 0, bcd_in = 0, swap_in = 0, list_type = 0;
    std::uint8_t cut_after_frames = 250;  // Cut_After + 1
    std::uint16_t man_id = 0;
    std::uint8_t version = 0, device_type = 0, key_enable = 0;
    std::array<std::uint8_t, 16> key{};
};

// What the compiler takes from one variable (a value of a meter).
struct ValueFields {
    bool enabled = false;  // Enable is exactly "1"
    std::int32_t type = 0, function = 0, dim = 0;
    std::uint8_t unit = 0;
    std::uint32_t storage = 0, tariff = 0;
    std::uint8_t vife = 0;
    bool bcd = false;
    std::uint8_t length = 0;
    std::string text;  // VIF text, one byte per character
    std::uint8_t position = 1, post_operation = 0;
    bool conv_float = false, force_int32 = false, time_point_8 = false;
};

// Which fields a reading checks. Compiled: what the check and the compiler
// take (enabled nodes and values, the fields of the node's own medium).
// Editor: the network window's load, which holds every node and value,
// enabled or not, and the byte fields of both media: the window may enable
// a node or switch its medium, and must never hold a value cut to fit.
// Kept: the values of a node the image skips, in the window: only what the
// window's fields hold.
enum class FieldScope { Compiled, Editor, Kept };

// The first M-Bus text of this product; the rest follow it.
constexpr int kMBusCheckTexts = 1475;

// Reads node `e`, numbered `node_no` from 1. In the Compiled scope nothing is
// checked when the node is neither compiled nor enabled for the editor.
std::optional<Message> read_meter_fields(pugi::xml_node e, std::size_t node_no, MeterFields& out,
                                         FieldScope scope = FieldScope::Compiled);

// Reads variable `e` of a node; in the Compiled scope nothing is checked
// unless it is enabled. A
// missing or unreadable Type, Fun_Field or Dim of an enabled variable is
// refused too.
std::optional<Message> read_value_fields(pugi::xml_node e, std::size_t node_no, std::size_t var_no,
                                         ValueFields& out, FieldScope scope = FieldScope::Compiled);

// Every node and enabled variable of the document, then the rule that no two
// enabled wired meters share a primary address (both nodes named).
std::optional<Message> check_network_fields(const pugi::xml_document& doc);

// Whether a node is wired: MBus_Type reads as 1 or is absent. The editor, the
// check and the compiler all read the type this one way.
bool node_is_wired(pugi::xml_node e);

// A wireless meter number as the file stores it (the 32-bit field, signed
// decimal) holds eight decimal digits: every hexadecimal digit 0..9.
bool is_meter_number(std::uint32_t field);

}  // namespace vireon
