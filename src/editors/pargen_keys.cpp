/*
 * Describes the parameters as two static tables: the key groups, and the ordered group ids for
 * each set of variant codes. Small builder functions fill the key records, and the lookups join
 * the tables into one flat key list per variant. Those lists hold pointers into the group table,
 * which is built on first use and must not change afterwards. Callers receive spans and pointers
 * into this static data and own none of it. A key's position in its group, and the group's
 * position in the variant, fix its place in the file.
 */
#include "editors/pargen_keys.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/text_table.h"

namespace vireon {

// A text index of 0 or more wins over the literal, so an entry that follows the language needs no
// literal of its own.
std::string ChoiceEntry::render(const TextTable& texts) const {
    return text >= 0 ? texts[text] : std::string(literal);
}

namespace {

using Choices = std::vector<ChoiceEntry>;
using enum ParGroupId;

// The entries keep string views, not copies, so only text that outlives the table, such as string
// literals, may be passed in.
Choices list(std::initializer_list<std::string_view> entries) {
    Choices c;
    for (std::string_view e : entries) c.push_back({e, -1});
    return c;
}

// Files store the position in this list, so the order is part of the file format: 5 is "250K" and
// 6 is "500K". Inserting an entry would change the meaning of files already saved.
const Choices& baud_9() {
    static const Choices c =
        list({"10K", "20K", "50K", "100K", "125K", "250K", "500K", "800K", "1000K"});
    return c;
}
const Choices& devicenet_baud() {
    static const Choices c = list({"125K", "250K", "500K"});
    return c;
}
const Choices& serial() {
    static const Choices c = list({"RS232", "RS485"});
    return c;
}
// The check of stop bits against parity relies on position 1 being "2 Stop Bits".
const Choices& stop_bits() {
    static const Choices c = list({"1 Stop Bits", "2 Stop Bits"});
    return c;
}

// The default is given as a list position and kept as decimal text, the form in which the file
// stores it. The initializer follows the field order of ParKey, so a field added there has to be
// placed here and in the two builders below as well.
ParKey choice(std::string name, int fallback, Choices choices, int label) {
    return {std::move(name),
            ParForm::Choice,
            std::to_string(fallback),
            std::move(choices),
            label,
            std::nullopt,
            false};
}
ParKey text(std::string name, std::string fallback, int label) {
    return {std::move(name), ParForm::Text, std::move(fallback), {}, label, std::nullopt, false};
}
ParKey flag(std::string name, int label) {
    return {std::move(name), ParForm::Flag, "0", {}, label, std::nullopt, false};
}
// A fixed key is an ordinary text key whose stored value is ignored on load. It is still written
// on save, with the value the set holds.
ParKey fixed(std::string name, std::string value, int label) {
    ParKey k = text(std::move(name), std::move(value), label);
    k.fixed = true;
    return k;
}

// PREFIX + PART + 1..4, one text key per octet; the label goes on the first.
void octets(std::vector<ParKey>& keys, const std::string& prefix, std::string_view part,
            std::array<int, 4> fallback, int label) {
    // Names count from 1 while the array counts from 0: with prefix "PROFINET_" and part "IP",
    // fallback[0] goes to PROFINET_IP1. The other three octets get label -1, so the label appears
    // once per address.
    for (int i = 0; i < 4; ++i) {
        keys.push_back(text(prefix + std::string(part) + std::to_string(i + 1),
                            std::to_string(fallback[std::size_t(i)]), i == 0 ? label : -1));
    }
}

constexpr std::array<int, 4> kMask{255, 255, 255, 0};
constexpr std::array<int, 4> kGateway{192, 168, 0, 1};

// IP, mask, gateway octets and the gateway flag, in the order most groups use.
std::vector<ParKey> ip_settings(const std::string& prefix, std::array<int, 4> ip, int ip_label,
                                int mask_label, int gateway_label) {
    // Gives 13 keys: three times four octets and the flag. The order of the calls is the order in
    // the file.
    std::vector<ParKey> keys;
    octets(keys, prefix, "IP", ip, ip_label);
    octets(keys, prefix, "SM", kMask, mask_label);
    octets(keys, prefix, "GAT", kGateway, -1);
    keys.push_back(flag(prefix + "EN_GAT", gateway_label));
    return keys;
}

// Both lists are taken by value, so the keys of b can be moved into a without copying their
// strings and choice lists.
std::vector<ParKey> joined(std::vector<ParKey> a, std::vector<ParKey> b) {
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    return a;
}

// The order of the groups matters only to find_any_key(), which returns the first match; the file
// order comes from the variant table. Within a group, the order of the keys is the order in the
// file.
std::vector<ParGroup> build_groups() {
    std::vector<ParGroup> g;
    g.push_back({KnxBase,
                 "KNX base",
                 {choice("KNX_TYPE", 0, list({"KNX TP", "KNXnet/IP"}), 95),
                  text("KNX_ID_DEV", "1.1.200", 96)}});
    g.push_back({KnxNetIp,
                 "KNXnet/IP interface",
                 {text("KNX_ID_TUNNEL", "1.1.201", 944), text("KNX_ID_MANAGEMENT", "1.1.202", 945),
                  text("KNX_CONTROL_PORT", "50000", 946), text("KNX_TUNNEL_PORT", "50001", 947),
                  text("KNX_MANAGEMENT_PORT", "50002", 948)}});
    g.push_back({KnxDelay, "KNX packet delay", {text("KNX_DELAY_BETWEEN_PACKETS", "100", 979)}});
    // The defaults pass the checks: baud rate 7 is "115200", and data bits 1 is "8 Data Bits", as
    // the default type "RTU" requires.
    g.push_back(
        {ModbusMasterSerial,
         "Modbus master serial",
         {choice("ModbusM_SERIAL", 0, serial(), 98),
          choice("ModbusM_BAUDRATE", 7,
                 list({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}), 99),
          choice("ModbusM_PARITY", 0, list({"NONE", "ODD", "EVEN"}), 100),
          choice("ModbusM_DATABITS", 1, list({"7 Data Bits", "8 Data Bits"}), 1801),
          choice("ModbusM_STOPBITS", 0, stop_bits(), 101), text("ModbusM_TIMEOUT", "1000", 102),
          text("ModbusM_CYCLIC", "100", 103),
          choice("ModbusM_Type", 0, list({"RTU", "Ascii"}), 995)}});
    // The slave's list really reads "37400" at position 5; the index is what counts.
    g.push_back(
        {ModbusSlaveSerial,
         "Modbus slave serial",
         {choice("MODBUS_SLAVE_SERIAL", 0, serial(), 105),
          choice("MODBUS_SLAVE_BAUDRATE", 7,
                 list({"1200", "2400", "4800", "9600", "19200", "37400", "57600", "115200"}), 106),
          choice("MODBUS_SLAVE_PARITY", 0, list({"NONE", "ODD", "EVEN"}), 107),
          choice("MODBUS_SLAVE_STOPBITS", 0, stop_bits(), 340),
          text("MODBUS_SLAVE_IDDEVICE", "10", 108), flag("MODBUS_SLAVE_EN_DIAGNOSTIC", 981),
          text("MODBUS_SLAVE_DIAGNOSTIC_REG", "0", -1)}});
    // The two timing keys come before the address keys in the file, which is why they are the
    // first argument.
    g.push_back({ModbusTcpMaster, "Modbus TCP master",
                 joined({text("Modbus_TCP_Master_TimeOut", "1000", 113),
                         text("Modbus_TCP_Master_Cyclic", "100", 114)},
                        ip_settings("Modbus_TCP_Master_", {192, 168, 0, 5}, 110, 111, 112))});
    g.push_back(
        {EthernetPortDiag,
         "Modbus TCP slave port",
         {text("Modbus_TCP_Slave_Port", "502", 120), flag("Modbus_TCP_Slave_EN_DIAGNOSTIC", 983),
          text("Modbus_TCP_Slave_DIAGNOSTIC_REG", "0", -1)}});
    // The prefix is shared with the port and diagnostic group. Variant 4 writes both groups, so
    // their key names must stay distinct.
    g.push_back({Ethernet, "Ethernet interface",
                 ip_settings("Modbus_TCP_Slave_", {192, 168, 0, 5}, 117, 118, 119)});
    // This list has "62.5K" at position 3, which shifts the later entries against baud_9(): 5 is
    // "125K" here and "250K" there. The default 9 is "1000K".
    g.push_back({Can,
                 "CAN",
                 {choice("CAN_BAUDRATE", 9,
                         list({"10K", "20K", "50K", "62.5K", "100K", "125K", "250K", "500K", "800K",
                               "1000K"}),
                         352)}});
    g.push_back({CANopen,
                 "CANopen",
                 {text("CANopen_IDDev", "1", 354), choice("CANopen_BAUDRATE", 5, baud_9(), 355),
                  flag("CANopen_Set_Operational", 356), flag("CANopen_Network_Start", 357),
                  text("CANopen_Delay", "0", -1), text("CANopen_SDO_TimeOut", "10000", 358)}});
    // Position 2 in the three-entry list is "500K", the default for the master and the slave
    // alike.
    g.push_back(
        {DnetMaster,
         "DeviceNet master",
         {text("DNETM_ID_DEV", "0", 360), choice("DNETM_BAUDRATE", 2, devicenet_baud(), 361)}});
    g.push_back(
        {DnetSlave,
         "DeviceNet slave",
         {text("DNETS_ID_DEV", "10", 363), choice("DNETS_BAUDRATE", 2, devicenet_baud(), 364),
          text("DNETS_NB_IN", "455", 365), text("DNETS_NB_OUT", "455", 366)}});
    g.push_back({J1939,
                 "J1939",
                 {choice("J1939_BAUDRATE", 5, baud_9(), 368), text("J1939_TIMEOUT", "0", 369),
                  flag("J1939_PEER_TO_PEER", 370), text("J1939_Device_ID", "0", 974)}});
    // The parity list runs NONE, EVEN, ODD, unlike the Modbus lists with NONE, ODD, EVEN. The
    // default 2 is therefore "ODD" here but would be "EVEN" there, so the lists cannot be merged.
    // The two presence choices take their entries from the text table.
    g.push_back(
        {MBus,
         "M-Bus",
         {choice("MBus_Options_Wire_Present", 1, {{"", 722}, {"", 723}}, 721),
          choice("MBus_Options_Wireless_Present", 1, {{"", 725}, {"", 726}}, 724),
          choice("Meter_Baud", 0,
                 list({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"}), 728),
          choice("Meter_Par", 2, list({"NONE", "EVEN", "ODD"}), 729),
          text("Meter_Req_Delay", "100", 730), text("Meter_NS_Error_Code", "0", 731),
          choice("wMBus_Mode", 0, list({"S1", "T1", "N1", "N2"}), 734),
          choice("wMBus_Radio_Channel", 0,
                 list({"1a @ 4800 bps", "1b @ 4800 bps", "2a @ 2400 bps", "2b @ 2400 bps",
                       "3a @ 4800 bps", "3b @ 4800 bps", "0 @ 19200 bps", "2a @ 4800 bps",
                       "2b @ 4800 bps"}),
                 735)}});
    // The default 1 selects "OUT", and 512 is the highest channel count the check accepts.
    g.push_back(
        {Dmx,
         "DMX",
         {choice("DMX_DMX", 1, list({"IN", "OUT"}), 921), text("DMX_Num_Channels", "512", 861)}});
    // The default of 1438 output bytes passes the check only because the "On Command" flag starts
    // as "0"; turning the flag on lowers the limit to 1434.
    g.push_back(
        {Profinet, "PROFINET",
         joined(ip_settings("PROFINET_", {192, 168, 0, 5}, 890, 891, 892),
                {fixed("PROFINET_PORT", "34964", 893),
                 text("PROFINET_NAME_STA", "devicename1", 894), text("PROFINET_NB_IN", "1438", 895),
                 text("PROFINET_NB_OUT", "1438", 896), flag("PROFINET_EN_ON_COMMAND", -1)})});
    {
        // The gateway flag stands between the mask and the gateway octets here.
        std::vector<ParKey> keys;
        // The keys are listed by hand because ip_settings() would put the flag after the gateway
        // octets.
        octets(keys, "EtherNetIP_", "IP", {192, 168, 0, 11}, 923);
        octets(keys, "EtherNetIP_", "SM", kMask, 924);
        keys.push_back(flag("EtherNetIP_EN_GAT", 925));
        octets(keys, "EtherNetIP_", "GAT", kGateway, -1);
        keys.push_back(fixed("EtherNetIP_Port", "44818", 926));
        keys.push_back(text("EtherNetIP_NB_IN", "496", 927));
        keys.push_back(text("EtherNetIP_NB_OUT", "500", 928));
        g.push_back({EtherNetIp, "EtherNet/IP", std::move(keys)});
    }
    // These keys have the same names as those of the Profinet group, and the station name differs
    // in its label, 956 instead of 894. The names stay unique within a variant as long as no
    // variant lists both groups.
    g.push_back({Snmp, "SNMP",
                 joined(ip_settings("PROFINET_", {192, 168, 0, 5}, 890, 891, 892),
                        {text("PROFINET_NAME_STA", "devicename1", 956)})});
    {
        // A file without the key reads 500K; without any file the set starts at 250K.
        ParKey baud = choice("NMEA2000_BAUDRATE", 6, baud_9(), 989);
        // This is set after the key is built because choice() leaves the field empty. In baud_9()
        // the "5" is 250K and the regular default 6 is 500K.
        baud.fallback_without_file = "5";
        g.push_back({Nmea2000,
                     "NMEA 2000",
                     {std::move(baud), text("NMEA2000_TIMEOUT", "0", 990),
                      flag("NMEA2000_PEER_TO_PEER", 991), text("NMEA2000_ID_Device", "0", 992)}});
    }
    return g;
}

const std::vector<ParGroup>& groups() {
    // Built once and returned as const. variant_keys() keeps addresses of the keys inside, so
    // adding to the vector later would leave those pointers dangling.
    static const std::vector<ParGroup> g = build_groups();
    return g;
}

struct VariantGroups {
    std::vector<int> codes;
    std::vector<ParGroupId> groups;
};

// Codes in one row share the same groups, and the ids stand in file order: variant 12 writes the
// packet delay between the KNX base keys and the PROFINET keys. A code may appear in one row only,
// since find_variant_groups() takes the first match while variant_keys() would keep the last.
const std::vector<VariantGroups>& variant_table() {
    static const std::vector<VariantGroups> t{
        {{1, 1001}, {KnxBase, ModbusMasterSerial, Ethernet}},
        {{2}, {KnxBase, ModbusSlaveSerial, Ethernet}},
        {{3, 1003}, {KnxBase, ModbusTcpMaster}},
        {{4}, {KnxBase, EthernetPortDiag, Ethernet}},
        {{5}, {KnxBase, Ethernet, Can}},
        {{6}, {KnxBase, Ethernet, CANopen}},
        {{7}, {KnxBase, Ethernet, DnetMaster}},
        {{8}, {KnxBase, Ethernet, DnetSlave}},
        {{9}, {KnxBase, Ethernet, J1939}},
        {{10, 1010}, {KnxBase, Ethernet, MBus}},
        {{11, 1011}, {KnxBase, Ethernet, Dmx}},
        {{12, 1012}, {KnxBase, KnxDelay, Profinet}},
        {{13}, {KnxBase, EtherNetIp}},
        {{14, 1014}, {KnxBase, KnxNetIp, Ethernet}},
        {{15}, {KnxBase, Snmp}},
        {{25}, {KnxBase, Ethernet, Nmea2000}},
    };
    return t;
}

const VariantGroups* find_variant_groups(int code) {
    for (const VariantGroups& v : variant_table()) {
        if (std::find(v.codes.begin(), v.codes.end(), code) != v.codes.end()) return &v;
    }
    return nullptr;
}

}  // namespace

const ParGroup& par_group(ParGroupId id) {
    const auto& g = groups();
    // The result is dereferenced without a test, which holds because build_groups() has an entry
    // for every ParGroupId. A new id needs its group there before a variant may use it.
    return *std::find_if(g.begin(), g.end(), [id](const ParGroup& p) { return p.id == id; });
}

std::span<const ParGroupId> variant_groups(int variant_code) {
    const VariantGroups* v = find_variant_groups(variant_code);
    // An unknown code gives an empty span, so loops over it do nothing and has_group() answers
    // false.
    if (!v) return {};
    return v->groups;
}

bool has_group(int variant_code, ParGroupId id) {
    auto g = variant_groups(variant_code);
    return std::find(g.begin(), g.end(), id) != g.end();
}

std::span<const ParKey* const> variant_keys(int variant_code) {
    // The map is filled on the first call and not changed afterwards, so the spans handed out stay
    // valid. Variant 1 gets 2 + 8 + 13 = 23 pointers, and 1001 gets its own list of the same
    // pointers.
    static const std::map<int, std::vector<const ParKey*>> keys = [] {
        std::map<int, std::vector<const ParKey*>> m;
        for (const VariantGroups& v : variant_table()) {
            std::vector<const ParKey*> list;
            for (ParGroupId id : v.groups) {
                for (const ParKey& k : par_group(id).keys) list.push_back(&k);
            }
            for (int code : v.codes) m[code] = list;
        }
        return m;
    }();
    // Using find() and not operator[] keeps an unknown code from adding an empty entry; it also
    // works on the const map.
    auto it = keys.find(variant_code);
    if (it == keys.end()) return {};
    return it->second;
}

const ParKey* find_key(int variant_code, std::string_view name) {
    // The search stays within the variant, so PROFINET_NAME_STA gives the key with label 956 for
    // variant 15 and the one with label 894 for variant 12.
    for (const ParKey* k : variant_keys(variant_code)) {
        if (k->name == name) return k;
    }
    return nullptr;
}

const ParKey* find_any_key(std::string_view name) {
    // Without a variant the order of the groups decides: PROFINET_NAME_STA gives the Profinet key,
    // label 894, because that group is built before Snmp.
    for (const ParGroup& g : groups()) {
        for (const ParKey& k : g.keys) {
            if (k.name == name) return &k;
        }
    }
    return nullptr;
}

}  // namespace vireon
