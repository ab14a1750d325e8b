#include "compiler/mbus_image.h"

#include <array>
#include <string_view>
#include <vector>

#include "compiler/parameter_block.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "core/utf8.h"
#include "core/xml_io.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_network_check.h"

namespace vireon {
namespace {

// A value to read from a meter, as the device gets it.
struct Value : ValueFields {
    std::uint32_t memory = 0;       // exchange-memory position
    std::size_t var_no = 0;         // place under its meter in the file
    std::uint32_t text_offset = 0;  // in the network image
};

struct Meter : MeterFields {
    std::vector<Value> values;
    std::uint32_t status_memory = 0, ident_memory = 0;
    std::uint32_t values_offset = 0;
    std::size_t node_no = 0;  // place in the file
};

struct NetworkError {
    std::string text;
};

std::int64_t value_bytes(const Meter& m, const Value& v) {
    return value_memory_bytes(m.list_type != 0, v.type, v.dim, v.length, v.conv_float,
                              v.force_int32, v.time_point_8);
}

std::uint8_t data_field_code(std::int32_t dim) {
    static constexpr std::array<std::uint8_t, 8> codes{1, 2, 4, 7, 3, 6, 5, 13};
    return dim >= 0 && dim < 8 ? codes[std::size_t(dim)] : 2;
}

std::uint32_t meter_baud(std::int32_t index) {
    static constexpr std::array<std::uint32_t, 8> rates{300,  600,  1200,  2400,
                                                        4800, 9600, 19200, 38400};
    return index >= 0 && index < 8 ? rates[std::size_t(index)] : 2400;
}

std::uint8_t wireless_mode(std::int32_t index) {
    static constexpr std::array<std::uint8_t, 4> modes{1, 5, 15, 17};
    return index >= 0 && index < 4 ? modes[std::size_t(index)] : 1;
}

std::string where(std::size_t node) {
    return "M_Bus.xml, node " + std::to_string(node) + ": ";
}

// The check refuses these first; a compile without it refuses them too.
void refuse(const std::optional<Message>& m) {
    if (m) throw NetworkError{"Cannot compile: M_Bus.xml, " + m->render(english_texts())};
}

struct Network {
    std::vector<Meter> wired, wireless;
};

// The nodes and values through the one reader the check uses.
Network read_meters(pugi::xml_node root, bool wire_present, bool wireless_present,
                    ByteImage& wireless_records) {
    Network net;
    std::size_t node_no = 0;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ++node_no;
        Meter m;
        refuse(read_meter_fields(e, node_no, m));
        m.node_no = node_no;
        if (!m.compiled) continue;
        if (m.wired ? !wire_present : !wireless_present) continue;
        std::size_t var_no = 0;
        for (pugi::xml_node ve : e.children()) {
            if (ve.type() != pugi::node_element) continue;
            Value v;
            refuse(read_value_fields(ve, node_no, ++var_no, v));
            if (!v.enabled) continue;
            v.var_no = var_no;
            m.values.push_back(std::move(v));
        }
        // A meter without values to read is not compiled.
        if (m.values.empty()) continue;
        if (m.wired) {
            net.wired.push_back(std::move(m));
            continue;
        }
        if (net.wireless.size() == kWirelessRecordCount) {
            throw NetworkError{"Cannot compile: " + where(node_no) +
                               "more than 32 enabled wireless meters; the gateway takes at "
                               "most 32."};
        }
        const std::size_t at = net.wireless.size() * kWirelessRecordBytes;
        wireless_records.put_u16(at + 0, m.man_id);
        wireless_records.put_u32(at + 2, m.address);
        wireless_records.put_u8(at + 6, m.version);
        wireless_records.put_u8(at + 7, m.device_type);
        wireless_records.put_bytes(at + 8, m.key);
        wireless_records.put_u8(at + 24, m.key_enable);
        net.wireless.push_back(std::move(m));
    }
    return net;
}

// A tail key: present, an integer, and within what its place holds (the
// check refuses the same values first).
std::int32_t required_key(const KeyReader& keys, const char* key, std::int32_t lo,
                          std::int32_t hi) {
    const auto t = keys.text(key);
    const auto n = t ? parse_int(*t) : std::nullopt;
    if (!n) {
        throw NetworkError{"Cannot compile: ParGen.xml: " + std::string(key) +
                           (t ? " \"" + *t + "\" is not an integer." : " is missing.")};
    }
    if (*n < lo || *n > hi) {
        throw NetworkError{"Cannot compile: ParGen.xml: " + std::string(key) + " \"" + *t +
                           "\" is outside " + std::to_string(lo) + ".." + std::to_string(hi) + "."};
    }
    return *n;
}

// An optional key with its default, within what its place holds.
std::int32_t optional_key(const KeyReader& keys, const char* key, std::int32_t fallback,
                          std::int32_t lo, std::int32_t hi) {
    if (!keys.text(key) || !parse_int(*keys.text(key))) return fallback;
    return required_key(keys, key, lo, hi);
}

}  // namespace

void Init_MBus_Parameters(MBusParameters& p) {
    p.fill(0);
    p.put_u32(0, 250000);
    p.put_u32(4, 250000);
    p.put_u32(8, 9600);
    p.put_u8(40, 192);
    p.put_u8(41, 168);
    p.put_u8(42, 0);
    p.put_u8(43, 5);
    p.put_u8(44, 255);
    p.put_u8(45, 255);
    p.put_u8(46, 255);
    p.put_u8(47, 0);
    for (std::size_t i = 48; i < 52; ++i) p.put_u8(i, 255);
    p.put_u16(52, 10000);
    p.put_u8(59, 1);
    p.put_u32(60, 9600);
    p.put_u8(72, 192);
    p.put_u8(73, 168);
    p.put_u8(74, 0);
    p.put_u8(75, 10);
    p.put_u32(500, 38400);
    p.put_u8(526, 1);
    p.put_u8(527, 1);
    p.put_u8(529, 1);
    p.put_u8(532, 8);
    p.put_u8(533, 8);
    p.put_u8(535, 8);
    p.put_u8(570, 191);
    p.put_u8(590, 1);
    p.put_u32(596, kWirelessRecordsAddress);
    p.put_u32(600, 120000);
    p.put_u16(620, 3671);
    p.put_u16(628, 50000);
    p.put_u16(630, 50001);
    p.put_u16(632, 50002);
}

void Init_Wireless_Records(ByteImage& records) {
    records.fill(0);
}

std::optional<std::string> Read_MBus_Network(const pugi::xml_document* pargen,
                                             const pugi::xml_document* network_doc,
                                             MBusSections& s) {
    ByteImage& img = s.network;
    MBusParameters& par = s.parameters;
    s.placements.clear();
    try {
        img.put_u8(0, 0x40);
        img.put_u32(1, kNetworkHeaderBytes);
        par.put_u32(540, 0);
        KeyReader keys;
        if (pargen) keys = KeyReader(first_node_root(*pargen));
        const bool wire_present =
            pargen && optional_key(keys, "MBus_Options_Wire_Present", 0, 0, 1) == 1;
        const bool wireless_present =
            pargen && optional_key(keys, "MBus_Options_Wireless_Present", 0, 0, 1) == 1;

        Network net;
        if (network_doc) {
            net = read_meters(first_node_root(*network_doc), wire_present, wireless_present,
                              s.wireless);
        }
        par.put_u8(564, std::uint32_t(net.wireless.size()));
        std::vector<Meter*> meters;
        for (Meter& m : net.wired) meters.push_back(&m);
        for (Meter& m : net.wireless) meters.push_back(&m);

        // Sizes first, so that nothing is written beyond the buffer.
        std::size_t values = 0, text_bytes = 0;
        for (const Meter* m : meters) {
            values += m->values.size();
            for (const Value& v : m->values) text_bytes += v.text.size();
        }
        const std::size_t total = kNetworkHeaderBytes + kMeterRecordBytes * meters.size() +
                                  kValueRecordBytes * values + text_bytes +
                                  (pargen ? kSettingsTailBytes : 0);
        if (total > img.size()) {
            throw NetworkError{"Cannot compile: M_Bus.xml: the network needs " +
                               std::to_string(total) + " bytes; the gateway holds " +
                               std::to_string(img.size()) + "."};
        }

        img.put_u32(5, std::uint32_t(kNetworkHeaderBytes + kMeterRecordBytes * net.wired.size()));
        std::size_t value_offset = kNetworkHeaderBytes + kMeterRecordBytes * meters.size();
        std::size_t text_offset = value_offset + kValueRecordBytes * values;
        std::int64_t p = 0;
        // Each item must lie inside the exchange memory: its place in the
        // image is a 16-bit position, and the check refuses a network that
        // does not fit; a compile without the check refuses it too.
        auto place = [&](const Meter& m, std::size_t var_no, std::int64_t bytes) {
            if (p + bytes > kMBusMemoryBytes) {
                throw NetworkError{
                    "Cannot compile: " + where(m.node_no) +
                    (var_no ? "variable " + std::to_string(var_no) + ": " : std::string()) +
                    "the values need more than the " + std::to_string(kMBusMemoryBytes) +
                    " bytes of the exchange memory."};
            }
            const std::uint32_t at = std::uint32_t(p);
            p += bytes;
            return at;
        };
        for (Meter* m : meters) {
            m->values_offset = std::uint32_t(value_offset);
            value_offset += kValueRecordBytes * m->values.size();
            const int node = int(m->node_no);
            m->status_memory = m->node_state == 1 ? place(*m, 0, 1) : std::uint32_t(p);
            if (m->node_state == 1) {
                s.placements.push_back({node, 0, MBusPlacement::Item::Status, m->status_memory, 1});
            }
            m->ident_memory = m->ident_num == 1 ? place(*m, 0, 4) : std::uint32_t(p);
            if (m->ident_num == 1) {
                s.placements.push_back({node, 0, MBusPlacement::Item::Ident, m->ident_memory, 4});
            }
            for (Value& v : m->values) {
                v.text_offset = std::uint32_t(text_offset);
                text_offset += v.text.size();
                const std::int64_t bytes = value_bytes(*m, v);
                v.memory = place(*m, v.var_no, bytes);
                s.placements.push_back(
                    {node, int(v.var_no), MBusPlacement::Item::Value, v.memory, bytes});
            }
        }

        std::size_t at = kNetworkHeaderBytes;
        for (const Meter* m : meters) {
            img.put_u8(at + 0, std::uint32_t(m->id_type));
            // The meter address is the one field stored most significant first.
            for (std::size_t i = 0; i < 4; ++i) img.put_u8(at + 1 + i, m->address >> (24 - 8 * i));
            img.put_u16(at + 5, std::uint32_t(m->values.size()));
            img.put_u32(at + 7, m->values_offset);
            img.put_u8(at + 11, std::uint32_t(m->send_snd_nke));
            img.put_u8(at + 12, std::uint32_t(m->reset_app));
            img.put_u8(at + 13, std::uint32_t(m->node_state));
            img.put_u16(at + 14, m->status_memory);
            img.put_u8(at + 16, std::uint32_t(m->ident_num));
            img.put_u16(at + 17, m->ident_memory);
            img.put_u8(at + 19, std::uint32_t(m->bcd_in));
            img.put_u8(at + 20, std::uint32_t(m->swap_in));
            img.put_u8(at + 21, std::uint32_t(m->list_type));
            img.put_u8(at + 22, m->cut_after_frames);
            at += kMeterRecordBytes;
        }
        for (const Meter* m : meters) {
            for (const Value& v : m->values) {
                // The device numbers the maximum 1 and the minimum 2.
                const std::int32_t function = v.function == 1   ? 2
                                              : v.function == 2 ? 1
                                                                : v.function;
                img.put_u8(at + 0, std::uint32_t(v.type));
                img.put_u8(at + 1, std::uint32_t(function));
                img.put_u8(at + 2, data_field_code(v.dim));
                img.put_u16(at + 3, v.memory);
                img.put_u8(at + 5, std::uint32_t(v.unit));
                img.put_u32(at + 6, v.storage);
                img.put_u32(at + 10, std::uint32_t(v.tariff));
                img.put_u8(at + 14, std::uint32_t(v.vife));
                img.put_u8(at + 15, v.bcd ? 1 : 0);
                img.put_u8(at + 16, v.dim == 7 ? std::uint32_t(v.length) : 0);
                img.put_u8(at + 17, std::uint32_t(v.text.size()));
                img.put_u32(at + 18, v.text_offset);
                img.put_u8(at + 22, std::uint32_t(v.position));
                img.put_u8(at + 23, std::uint32_t(v.post_operation));
                img.put_u8(at + 24, (v.conv_float ? 0x01u : 0u) | (v.force_int32 ? 0x02u : 0u) |
                                        (v.time_point_8 ? 0x04u : 0u));
                at += kValueRecordBytes;
            }
        }
        // VIF texts are stored last character first.
        for (const Meter* m : meters) {
            for (const Value& v : m->values) {
                for (auto c = v.text.rbegin(); c != v.text.rend(); ++c)
                    img.put_u8(at++, std::uint8_t(*c));
            }
        }
        img.put_u32(9, std::uint32_t(at));

        if (pargen) {
            const char* octets[] = {
                "Modbus_TCP_Slave_IP1",  "Modbus_TCP_Slave_IP2",  "Modbus_TCP_Slave_IP3",
                "Modbus_TCP_Slave_IP4",  "Modbus_TCP_Slave_SM1",  "Modbus_TCP_Slave_SM2",
                "Modbus_TCP_Slave_SM3",  "Modbus_TCP_Slave_SM4",  "Modbus_TCP_Slave_GAT1",
                "Modbus_TCP_Slave_GAT2", "Modbus_TCP_Slave_GAT3", "Modbus_TCP_Slave_GAT4"};
            std::array<std::int32_t, 12> ip{};
            for (std::size_t i = 0; i < 12; ++i) ip[i] = required_key(keys, octets[i], 0, 255);
            // A flag, read as the communication window reads it: on only as "1".
            required_key(keys, "Modbus_TCP_Slave_EN_GAT", INT32_MIN, INT32_MAX);
            const std::int32_t gateway_enabled = keys.flag("Modbus_TCP_Slave_EN_GAT") ? 1 : 0;
            // The tail holds the choice index in a byte; the parameter block
            // maps it, any other index to 2400 bit/s.
            const std::int32_t baud = required_key(keys, "Meter_Baud", 0, 255);
            // Stored as is in the tail, plus one in the parameter block.
            const std::int32_t parity = required_key(keys, "Meter_Par", 0, 254);
            const std::int32_t delay = required_key(keys, "Meter_Req_Delay", 0, 65535);
            const std::int32_t no_answer = optional_key(keys, "Meter_NS_Error_Code", 255, 0, 255);
            // Only the mapped mode reaches the image.
            const std::int32_t mode = keys.number("wMBus_Mode", 0);
            const std::int32_t channel = optional_key(keys, "wMBus_Radio_Channel", 0, 0, 255);

            for (std::size_t i = 0; i < 12; ++i) img.put_u8(at + i, std::uint32_t(ip[i]));
            img.put_u8(at + 12, std::uint32_t(gateway_enabled));
            img.put_u16(at + 13, 10001);
            img.put_u8(at + 15, std::uint32_t(baud));
            img.put_u8(at + 16, std::uint32_t(parity));
            img.put_u8(at + 17, 0);
            img.put_u16(at + 18, std::uint32_t(delay));
            img.put_u8(at + 20, std::uint32_t(net.wired.size()));
            img.put_u16(at + 21, 0);
            img.put_u8(at + 23, std::uint32_t(no_answer));
            img.put_u8(at + 24, std::uint32_t(net.wireless.size()));
            img.put_u16(at + 25, 0);
            at += kSettingsTailBytes;

            for (std::size_t i = 0; i < 8; ++i) par.put_u8(40 + i, std::uint32_t(ip[i]));
            for (std::size_t i = 8; i < 12; ++i) {
                par.put_u8(40 + i, gateway_enabled == 0 ? 255 : std::uint32_t(ip[i]));
            }
            par.put_u16(54, 10001);
            par.put_u16(56, 10001);
            par.put_u32(600, 120000);
            par.put_u32(508, meter_baud(baud));
            par.put_u8(523, parity == 0 ? 0 : std::uint32_t(parity + 1));
            par.put_u8(564, std::uint32_t(net.wireless.size()));
            par.put_u8(568, wireless_mode(mode));
            par.put_u8(582, std::uint32_t(channel));
            par.put_u32(504, 19200);
            par.put_u8(522, 0);
            par.put_u8(528, 1);
            par.put_u8(534, 8);
            par.put_u8(584, 3);
            par.put_u8(585, 5);
            par.put_u8(586, 5);
            par.put_u32(604, kMBusKnxRecordsAddress);
            par.put_u32(608, kMBusKnxRecordsAddress);
            const auto address = keys.text("KNX_ID_DEV");
            par.put_u16(622, address ? Individual_Address_Value(*address) : 0x11C8);
        }
        s.network_length = at;
    } catch (const NetworkError& e) {
        return e.text;
    }
    return std::nullopt;
}

std::size_t Write_MBus_Parameter_Block(const MBusParameters& parameters, ByteImage& image,
                                       std::size_t position) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kMBusParameterFieldBytes; ++i) {
        // Block offsets 636..731 are always zero on the device.
        const std::uint32_t byte = i >= 636 && i < 732 ? 0 : parameters.u8(i);
        image.put_u8(position + i, byte);
        sum += byte;
    }
    image.put_u32(position + kMBusParameterFieldBytes, sum);
    return position + kMBusParameterBlockBytes;
}

std::size_t Write_Wireless_Records(const ByteImage& records, ByteImage& image,
                                   std::size_t position) {
    image.put_bytes(position, records.bytes());
    return position + kWirelessTableBytes;
}

}  // namespace vireon
