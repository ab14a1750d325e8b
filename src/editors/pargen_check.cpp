#include "editors/pargen_check.h"

#include <string>

#include "core/codes.h"
#include "core/numbers.h"
#include "core/variants.h"

namespace vireon {
namespace {

using enum ParGroupId;
using Rules = std::vector<ParRule>;

bool in_range(const ParSet& v, const std::string& key, int lo, int hi) {
    const auto n = parse_int(v.value(key));
    return n && *n >= lo && *n <= hi;
}

ParRule range(std::string key, int lo, int hi, int text) {
    return [=](const ParSet& v) -> std::optional<Message> {
        if (in_range(v, key, lo, hi)) return std::nullopt;
        return Message(text);
    };
}

// The range is checked only while the flag is on.
ParRule range_when(std::string flag, std::string key, int lo, int hi, int text) {
    return [=, check = range(key, lo, hi, text)](const ParSet& v) -> std::optional<Message> {
        if (!v.flag(flag)) return std::nullopt;
        return check(v);
    };
}

// An individual address, the all-zero address rejected; blanks around it
// are ignored.
ParRule knx_address(std::string key, int text) {
    return [=](const ParSet& v) -> std::optional<Message> {
        if (Check_KNX_Address(trim(v.value(key)), false, false) == 0) return std::nullopt;
        return Message(text);
    };
}

// "2 Stop Bits" only with parity "NONE".
ParRule stop_bits_need_no_parity(std::string stop_bits, std::string parity, int text) {
    return [=](const ParSet& v) -> std::optional<Message> {
        if (v.choice(stop_bits) == 1 && v.choice(parity) != 0) return Message(text);
        return std::nullopt;
    };
}

// The first text of each series of four octet messages; the text index
// rises with the octet number.
struct OctetTexts {
    int ip;
    int mask;
    int gateway;
};

// IP and mask octets 0..255, gateway octets too while the gateway flag is on.
void add_octet_rules(Rules& rules, const std::string& prefix, OctetTexts (*texts)(int variant)) {
    const std::string flag = prefix + "EN_GAT";
    for (const char* part : {"IP", "SM", "GAT"}) {
        for (int i = 0; i < 4; ++i) {
            const std::string key = prefix + part + std::to_string(i + 1);
            const std::string which = part;
            rules.push_back([=](const ParSet& v) -> std::optional<Message> {
                if (which == "GAT" && !v.flag(flag)) return std::nullopt;
                if (in_range(v, key, 0, 255)) return std::nullopt;
                const OctetTexts t = texts(v.variant());
                const int first = which == "IP" ? t.ip : which == "SM" ? t.mask : t.gateway;
                return Message(first + i);
            });
        }
    }
}

Rules octet_rules(const std::string& prefix, OctetTexts (*texts)(int variant)) {
    Rules r;
    add_octet_rules(r, prefix, texts);
    return r;
}

Rules knx_base() {
    return {knx_address("KNX_ID_DEV", 123)};
}

Rules knx_net_ip() {
    return {knx_address("KNX_ID_TUNNEL", 949),
            knx_address("KNX_ID_MANAGEMENT", 950),
            range("KNX_CONTROL_PORT", 0, 65535, 951),
            range("KNX_TUNNEL_PORT", 0, 65535, 952),
            range("KNX_MANAGEMENT_PORT", 0, 65535, 953),
            [](const ParSet& v) -> std::optional<Message> {
                // The three ports are valid numbers once the rules above passed.
                const int control = int_or(v.value("KNX_CONTROL_PORT"), -1);
                const int tunnel = int_or(v.value("KNX_TUNNEL_PORT"), -1);
                const int management = int_or(v.value("KNX_MANAGEMENT_PORT"), -1);
                if (control == tunnel || control == management || tunnel == management) {
                    return Message(954);
                }
                return std::nullopt;
            }};
}

Rules modbus_master_serial() {
    return {stop_bits_need_no_parity("ModbusM_STOPBITS", "ModbusM_PARITY", 124),
            range("ModbusM_TIMEOUT", 0, 100000, 125), range("ModbusM_CYCLIC", 0, 10000, 126),
            [](const ParSet& v) -> std::optional<Message> {
                // RTU frames carry eight data bits.
                if (v.choice("ModbusM_Type") == 0 && v.choice("ModbusM_DATABITS") == 0) {
                    return Message(1802);
                }
                return std::nullopt;
            }};
}

Rules modbus_slave_serial() {
    return {stop_bits_need_no_parity("MODBUS_SLAVE_STOPBITS", "MODBUS_SLAVE_PARITY", 341),
            range("MODBUS_SLAVE_IDDEVICE", 1, 247, 127),
            range_when("MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG", 0, 1438, 982)};
}

Rules modbus_tcp_master() {
    Rules r{range("Modbus_TCP_Master_TimeOut", 0, 100000, 128),
            range("Modbus_TCP_Master_Cyclic", 0, 10000, 129)};
    add_octet_rules(r, "Modbus_TCP_Master_", [](int) { return OctetTexts{130, 134, 138}; });
    return r;
}

Rules ethernet_port_diag() {
    return {[](const ParSet& v) -> std::optional<Message> {
                // Port 10000 is taken by the gateway's own service.
                const std::string& port = v.value("Modbus_TCP_Slave_Port");
                if (in_range(v, "Modbus_TCP_Slave_Port", 0, 65535) && int_or(port, 0) != 10000) {
                    return std::nullopt;
                }
                return Message(142);
            },
            range_when("Modbus_TCP_Slave_EN_DIAGNOSTIC", "Modbus_TCP_Slave_DIAGNOSTIC_REG", 0, 1438,
                       984)};
}

Rules ethernet() {
    // The Modbus master products name the interface after its Modbus TCP slave.
    return octet_rules("Modbus_TCP_Slave_", [](int variant) {
        return base_variant(variant) == 1 ? OctetTexts{143, 151, 159} : OctetTexts{147, 155, 163};
    });
}

Rules canopen() {
    return {range("CANopen_IDDev", 1, 127, 371),
            range_when("CANopen_Network_Start", "CANopen_Delay", 0, 255, 372),
            range("CANopen_SDO_TimeOut", 0, 100000, 373)};
}

Rules mbus() {
    Rules r{range("MBus_Options_Wire_Present", 0, 1, 1484),
            range("MBus_Options_Wireless_Present", 0, 1, 1484),
            range("Meter_Baud", 0, 7, 1485),
            range("Meter_Par", 0, 2, 1486),
            range("wMBus_Mode", 0, 3, 1487),
            range("wMBus_Radio_Channel", 0, 8, 1488)};
    // The M-Bus image keeps the gateway octets even while the gateway is off.
    for (int i = 0; i < 4; ++i)
        r.push_back(range("Modbus_TCP_Slave_GAT" + std::to_string(i + 1), 0, 255, 163 + i));
    Rules rest{[](const ParSet& v) -> std::optional<Message> {
                   if (v.choice("MBus_Options_Wire_Present") == 0 &&
                       v.choice("MBus_Options_Wireless_Present") == 0) {
                       return Message(736);
                   }
                   return std::nullopt;
               },
               [](const ParSet& v) -> std::optional<Message> {
                   if (v.choice("MBus_Options_Wire_Present") != 1) return std::nullopt;
                   if (!in_range(v, "Meter_Req_Delay", 0, 65535)) return Message(737);
                   if (!in_range(v, "Meter_NS_Error_Code", 0, 255)) return Message(738);
                   return std::nullopt;
               }};
    r.insert(r.begin() + 2, rest.begin(), rest.end());
    return r;
}

Rules profinet() {
    Rules r = octet_rules("PROFINET_", [](int) { return OctetTexts{897, 901, 905}; });
    r.push_back([](const ParSet& v) -> std::optional<Message> {
        if (in_range(v, "PROFINET_NB_IN", 1, 1438)) return std::nullopt;
        return Message(909).literal("1438");
    });
    r.push_back([](const ParSet& v) -> std::optional<Message> {
        // "On Command" takes four of the output bytes.
        const int most = v.flag("PROFINET_EN_ON_COMMAND") ? 1434 : 1438;
        if (in_range(v, "PROFINET_NB_OUT", 1, most)) return std::nullopt;
        return Message(910).literal(std::to_string(most));
    });
    return r;
}

Rules ethernet_ip() {
    Rules r = octet_rules("EtherNetIP_", [](int) { return OctetTexts{929, 933, 937}; });
    r.push_back([](const ParSet& v) -> std::optional<Message> {
        if (parse_int(v.value("EtherNetIP_Port")) == 44818) return std::nullopt;
        return Message(941);
    });
    r.push_back(range("EtherNetIP_NB_IN", 0, 496, 942));
    r.push_back(range("EtherNetIP_NB_OUT", 0, 500, 943));
    return r;
}

std::vector<ParRuleBlock> build_blocks() {
    return {
        {KnxBase, knx_base()},
        {KnxNetIp, knx_net_ip()},
        {KnxDelay, {range("KNX_DELAY_BETWEEN_PACKETS", 0, 1000, 980)}},
        {ModbusMasterSerial, modbus_master_serial()},
        {ModbusSlaveSerial, modbus_slave_serial()},
        {ModbusTcpMaster, modbus_tcp_master()},
        {EthernetPortDiag, ethernet_port_diag()},
        {Ethernet, ethernet()},
        {CANopen, canopen()},
        {DnetMaster, {range("DNETM_ID_DEV", 0, 63, 374)}},
        {DnetSlave,
         {range("DNETS_ID_DEV", 0, 63, 375), range("DNETS_NB_IN", 0, 455, 376),
          range("DNETS_NB_OUT", 0, 455, 377)}},
        {J1939, {range("J1939_TIMEOUT", 0, 100000, 378), range("J1939_Device_ID", 0, 239, 975)}},
        {MBus, mbus()},
        {Dmx, {range("DMX_Num_Channels", 24, 512, 862)}},
        {Profinet, profinet()},
        {EtherNetIp, ethernet_ip()},
        {Snmp, octet_rules("PROFINET_",
                           [](int) {
                               return OctetTexts{957, 961, 965};
                           })},
        {Nmea2000,
         {range("NMEA2000_TIMEOUT", 0, 100000, 993), range("NMEA2000_ID_Device", 0, 239, 994)}},
    };
}

}  // namespace

const std::vector<ParRuleBlock>& pargen_rule_blocks() {
    static const std::vector<ParRuleBlock> blocks = build_blocks();
    return blocks;
}

std::optional<Message> Controllo_Dati(const ParSet& values) {
    for (const ParRuleBlock& block : pargen_rule_blocks()) {
        if (!has_group(values.variant(), block.group)) continue;
        for (const ParRule& rule : block.rules) {
            if (auto m = rule(values)) return m;
        }
    }
    return std::nullopt;
}

}  // namespace vireon
