#include "compiler/read_parameters.h"

#include <array>
#include <string_view>

#include "core/utf8.h"
#include "core/variants.h"

namespace vireon {
namespace {

struct BitRates {
    std::array<std::uint32_t, 9> rates;  // indices 0..8
    std::uint32_t other;
    std::int32_t default_index;
};

const BitRates& rates_of(BitRateTable t) {
    static const BitRates modbus{
        {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 9600}, 9600, 7};
    static const BitRates can{
        {10000, 20000, 50000, 62500, 100000, 125000, 250000, 500000, 800000}, 1000000, 9};
    static const BitRates canopen{
        {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000}, 1000000, 8};
    static const BitRates j1939{
        {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000}, 250000, 5};
    switch (t) {
        case BitRateTable::Modbus:
            return modbus;
        case BitRateTable::CAN:
            return can;
        case BitRateTable::CANopen:
            return canopen;
        case BitRateTable::J1939:
            return j1939;
    }
    return modbus;
}

// A small view of the keys that writes straight into the block.
struct Reader {
    const KeyReader& keys;
    ParameterBlock& b;

    std::uint32_t num(const char* key, std::int32_t fallback) const {
        return std::uint32_t(keys.number(key, fallback));
    }
    void u8(std::size_t offset, const char* key, std::int32_t fallback) {
        b.put_u8(offset, num(key, fallback));
    }
    void u16(std::size_t offset, const char* key, std::int32_t fallback) {
        b.put_u16(offset, num(key, fallback));
    }
    void u32(std::size_t offset, const char* key, std::int32_t fallback) {
        b.put_u32(offset, num(key, fallback));
    }
    void rate(std::size_t offset, const char* key, BitRateTable t) {
        b.put_u32(offset, bit_rate(t, keys.number(key, default_bit_rate_index(t))));
    }
    void address(std::size_t offset, const char* key, std::uint16_t when_missing) {
        const auto text = keys.text(key);
        b.put_u16(offset, text ? Individual_Address_Value(*text) : when_missing);
    }
    // IP1..4, SM1..4, GAT1..4 into 40..51, then EN_GAT: no gateway unless "1".
    void ip_group(const std::string& prefix, std::int32_t ip4_default) {
        const std::array<std::int32_t, 12> defaults{192, 168, 0,   ip4_default, 255, 255,
                                                    255, 0,   192, 168,         0,   1};
        const std::array<const char*, 3> groups{"IP", "SM", "GAT"};
        for (std::size_t g = 0; g < 3; ++g) {
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string key = prefix + groups[g] + std::to_string(i + 1);
                u8(40 + g * 4 + i, key.c_str(), defaults[g * 4 + i]);
            }
        }
        if (!keys.flag((prefix + "EN_GAT").c_str())) {
            for (std::size_t offset = 48; offset <= 51; ++offset) b.put_u8(offset, 255);
        }
    }
    void serial(std::size_t offset, const char* key) {
        const auto text = keys.text(key);
        b.put_u8(offset, text && *text == "0" ? 1 : 0);
    }
    void stop_bits(const char* key) {
        const std::uint32_t v = num(key, 0);
        b.put_u8(430, v == 1 ? 2 : v);
    }
    void diagnostic(const std::string& prefix) {
        std::uint32_t value = 0;
        const std::string reg = prefix + "DIAGNOSTIC_REG";
        if (keys.flag((prefix + "EN_DIAGNOSTIC").c_str()) && keys.has(reg.c_str())) {
            value = num(reg.c_str(), 0) + 1;
        }
        b.put_u32(384, value);
    }
    std::optional<std::string> station_name(const char* key) {
        const std::string text = keys.text(key).value_or("devicename1");
        const std::u32string name = decode_utf8(text);
        if (name.size() > 16) {
            return std::string(key) + " \"" + text + "\" has " + std::to_string(name.size()) +
                   " characters; the device holds at most 16.";
        }
        for (std::size_t i = 0; i < 16; ++i) b.put_u8(80 + i, i < name.size() ? name[i] & 0xFF : 0);
        return std::nullopt;
    }
};

}  // namespace

std::uint32_t bit_rate(BitRateTable table, std::int32_t index) {
    const BitRates& r = rates_of(table);
    return index >= 0 && index <= 8 ? r.rates[std::size_t(index)] : r.other;
}

std::int32_t default_bit_rate_index(BitRateTable table) {
    return rates_of(table).default_index;
}

void set_fixed_values(int variant, ParameterBlock& b) {
    const int base = base_variant(variant);
    const bool knx_table = base != 10 && base != 14 && base != 25 && base != 7 && base != 8;
    if (knx_table) {
        b.put_u32(444, 0x62000);
        b.put_u32(448, 0x62000);
    }
    switch (base) {
        case 1:
        case 3:
            b.put_u32(196, 0x5A000);
            break;
        case 5:
            b.put_u32(200, 0x5A000);
            break;
        case 6: {
            const std::array<std::uint32_t, 6> tables{0x54000, 0x58000, 0x5C000,
                                                      0x5E000, 0x60000, 0x61000};
            for (std::size_t i = 0; i < tables.size(); ++i) b.put_u32(224 + 4 * i, tables[i]);
            break;
        }
        case 9:
            b.put_u32(204, 0x5A000);
            b.put_u32(208, 0x5E000);
            break;
        case 11:
        case 12:
        case 13:
        case 15:
            b.put_u32(480, 0x68800);
            break;
        case 14:
            b.put_u16(462, 0x9001);
            b.put_u16(464, 0x90A0);
            b.put_u16(466, 0x90A1);
            b.put_u16(468, 50000);
            b.put_u16(470, 50001);
            b.put_u16(472, 50002);
            break;
        case 25:
            b.put_u32(204, 0x80000);
            b.put_u32(208, 0x84000);
            b.put_u32(444, 0x88000);
            b.put_u32(448, 0x88000);
            break;
        default:
            break;
    }
}

std::optional<std::string> Read_Parameters(int variant, const KeyReader* keys, ParameterBlock& b,
                                           ParameterExtras& extras) {
    set_fixed_values(variant, b);
    if (!keys) return std::nullopt;
    Reader r{*keys, b};
    const int base = base_variant(variant);
    // KNX_TYPE is part of every file but the device takes nothing from it.
    switch (base) {
        case 5:
        case 6:
        case 9:
        case 14:
        case 25:
            r.address(462, "KNX_ID_DEV", 0x9001);
            break;
        default:
            r.address(462, "KNX_ID_DEV", 0x11C8);
            break;
    }
    switch (base) {
        case 1:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.serial(97, "ModbusM_SERIAL");
            r.rate(400, "ModbusM_BAUDRATE", BitRateTable::Modbus);
            r.u8(424, "ModbusM_PARITY", 0);
            b.put_u8(436, keys->number("ModbusM_DATABITS", 1) == 0 ? 7 : 8);
            r.stop_bits("ModbusM_STOPBITS");
            r.u32(32, "ModbusM_TIMEOUT", 1000);
            r.u32(36, "ModbusM_CYCLIC", 100);
            b.put_u32(1520, keys->flag("ModbusM_Type") ? 2 : 0);
            break;
        case 2:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.serial(97, "MODBUS_SLAVE_SERIAL");
            r.rate(400, "MODBUS_SLAVE_BAUDRATE", BitRateTable::Modbus);
            r.u8(424, "MODBUS_SLAVE_PARITY", 0);
            r.stop_bits("MODBUS_SLAVE_STOPBITS");
            b.put_u8(436, 8);
            r.u32(24, "MODBUS_SLAVE_IDDEVICE", 10);
            r.diagnostic("MODBUS_SLAVE_");
            break;
        case 3:
            r.ip_group("Modbus_TCP_Master_", 5);
            r.u32(32, "Modbus_TCP_Master_TimeOut", 1000);
            r.u32(36, "Modbus_TCP_Master_Cyclic", 100);
            break;
        case 4:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.u16(54, "Modbus_TCP_Slave_Port", 502);
            r.u16(56, "Modbus_TCP_Slave_Port", 502);
            r.diagnostic("Modbus_TCP_Slave_");
            break;
        case 5:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.rate(0, "CAN_BAUDRATE", BitRateTable::CAN);
            break;
        case 6:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.u32(156, "CANopen_IDDev", 1);
            r.rate(0, "CANopen_BAUDRATE", BitRateTable::CANopen);
            b.put_u32(160, (keys->flag("CANopen_Set_Operational") ? 1u : 0u) |
                               (keys->flag("CANopen_Network_Start") ? 2u : 0u));
            b.put_u32(164, r.num("CANopen_Delay", 10) * 1000);
            r.u32(168, "CANopen_SDO_TimeOut", 10000);
            break;
        case 9:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.rate(0, "J1939_BAUDRATE", BitRateTable::J1939);
            extras.frame_time_out = r.num("J1939_TIMEOUT", 0) * 1000;
            b.put_u32(152, keys->flag("J1939_PEER_TO_PEER") ? 1 : 0);
            r.u32(28, "J1939_Device_ID", 0);
            break;
        case 11: {
            r.ip_group("Modbus_TCP_Slave_", 5);
            const std::uint32_t direction = r.num("DMX_DMX", 1);
            const std::uint32_t channels = r.num("DMX_Num_Channels", 512);
            b.put_u16(476, direction == 0 ? channels : 0);
            b.put_u16(478, direction == 0 ? 0 : channels);
            break;
        }
        case 12:
            r.ip_group("PROFINET_", 5);
            r.u32(1900, "KNX_DELAY_BETWEEN_PACKETS", 100);
            if (auto error = r.station_name("PROFINET_NAME_STA")) return error;
            r.u32(116, "PROFINET_NB_IN", 1438);
            r.u32(120, "PROFINET_NB_OUT", 1438);
            b.put_u32(1392, 0);
            if (keys->flag("PROFINET_EN_ON_COMMAND")) {
                b.put_u32(1392, b.u32(120) + 1);
                b.put_u32(120, b.u32(120) + 4);
            }
            break;
        case 13:
            r.ip_group("EtherNetIP_", 11);
            // The EtherNet/IP port is fixed by the protocol whatever the file says.
            b.put_u16(56, 44818);
            b.put_u16(54, b.u16(56));
            r.u32(116, "EtherNetIP_NB_IN", 496);
            r.u32(120, "EtherNetIP_NB_OUT", 500);
            break;
        case 14:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.address(464, "KNX_ID_TUNNEL", 0x90A0);
            r.address(466, "KNX_ID_MANAGEMENT", 0x90A1);
            r.u16(468, "KNX_CONTROL_PORT", 50000);
            r.u16(470, "KNX_TUNNEL_PORT", 50001);
            r.u16(472, "KNX_MANAGEMENT_PORT", 50002);
            break;
        case 15:
            r.ip_group("PROFINET_", 5);
            if (auto error = r.station_name("PROFINET_NAME_STA")) return error;
            break;
        case 25:
            r.ip_group("Modbus_TCP_Slave_", 5);
            r.rate(0, "NMEA2000_BAUDRATE", BitRateTable::J1939);
            extras.frame_time_out = r.num("NMEA2000_TIMEOUT", 0) * 1000;
            if (keys->flag("NMEA2000_PEER_TO_PEER")) b.put_u32(152, b.u32(152) | 1);
            r.u32(28, "NMEA2000_ID_Device", 0);
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace vireon
