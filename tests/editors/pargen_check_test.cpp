// The check run before the communication parameters are saved.
#include "editors/pargen_check.h"

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "core/variants.h"

namespace vireon {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

const TextTable& texts() {
    static const TextTable t;
    return t;
}

// The message the window would show, or "" when the values are accepted.
std::string check(int variant, const Values& changes) {
    ParSet set(variant);
    for (const auto& [key, value] : changes) {
        EXPECT_TRUE(set.set(key, value)) << key << " is no key of variant " << variant;
    }
    const auto m = Controllo_Dati(set);
    return m ? m->render(texts()) : "";
}

TEST(ParGenCheck, DefaultsOfEveryVariantAreValid) {
    for (int code : valid_variant_codes()) {
        EXPECT_EQ(check(code, {}), "") << code;
    }
}

struct Fault {
    ParGroupId group;
    Values changes;
    std::string message;  // for variants 1 and 1001 where `other` is set
    std::string other = "";
};

// One fault per rule; every variant with the group must report it.
const std::vector<Fault>& faults() {
    using enum ParGroupId;
    const std::string knx = "Error KNX!! ";
    const std::string mm = "Error Modbus Master!! ";
    const std::string ms = "Error Modbus Slave!! ";
    const std::string tm = "Error Modbus TCP Master!! ";
    const std::string ts = "Error Modbus TCP Slave!! ";
    const std::string eth = "Error Ethernet!! ";
    const std::string pn = "Error PROFINET!! ";
    const std::string eip = "Error EtherNet/IP!! ";
    const std::string snmp = "Error SNMP!! ";
    const std::string b255 = " must be between 0 and 255";
    static const std::vector<Fault> list{
        {KnxBase,
         {{"KNX_ID_DEV", "0.0.0"}},
         knx + "ID Device must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxBase,
         {{"KNX_ID_DEV", "1.1.256"}},
         knx + "ID Device must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxBase,
         {{"KNX_ID_DEV", "1/1/1"}},
         knx + "ID Device must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxBase, {{"KNX_ID_DEV", ""}}, knx + "ID Device must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxNetIp,
         {{"KNX_ID_TUNNEL", "0.0.0"}},
         knx + "ID Tunnel must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxNetIp,
         {{"KNX_ID_MANAGEMENT", "16.1.1"}},
         knx + "ID Management must be a valid KNX Address (Ex. 1.1.20)"},
        {KnxNetIp,
         {{"KNX_CONTROL_PORT", "65536"}},
         knx + "Control Port must be between 0 and 65535"},
        {KnxNetIp, {{"KNX_TUNNEL_PORT", "-1"}}, knx + "Tunnel Port must be between 0 and 65535"},
        {KnxNetIp,
         {{"KNX_MANAGEMENT_PORT", "x"}},
         knx + "Management Port must be between 0 and 65535"},
        {KnxNetIp,
         {{"KNX_MANAGEMENT_PORT", "50000"}},
         knx + "Control, Tunnel, Management Port must be different"},
        {KnxNetIp,
         {{"KNX_TUNNEL_PORT", "$C352"}},
         knx + "Control, Tunnel, Management Port must be different"},
        {KnxDelay,
         {{"KNX_DELAY_BETWEEN_PACKETS", "1001"}},
         knx + "Delay between packet must be between 0 and 1000 milliseconds"},
        {ModbusMasterSerial,
         {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "2"}},
         mm + "Two Stop Bits can be selected only with None Parity"},
        {ModbusMasterSerial,
         {{"ModbusM_TIMEOUT", "100001"}},
         mm + "TimeOut must be between 0 and 100000ms"},
        {ModbusMasterSerial,
         {{"ModbusM_CYCLIC", "10001"}},
         mm + "Cyclic Delay must be between 0 and 10000ms"},
        {ModbusMasterSerial,
         {{"ModbusM_DATABITS", "0"}},
         mm + "Data Bits must be 8 in RTU Modbus Type"},
        {ModbusSlaveSerial,
         {{"MODBUS_SLAVE_STOPBITS", "1"}, {"MODBUS_SLAVE_PARITY", "1"}},
         ms + "Two Stop Bits can be selected only with None Parity"},
        {ModbusSlaveSerial,
         {{"MODBUS_SLAVE_IDDEVICE", "0"}},
         ms + "ID Device must be between 1 and 247"},
        {ModbusSlaveSerial,
         {{"MODBUS_SLAVE_IDDEVICE", "248"}},
         ms + "ID Device must be between 1 and 247"},
        {ModbusSlaveSerial,
         {{"MODBUS_SLAVE_EN_DIAGNOSTIC", "1"}, {"MODBUS_SLAVE_DIAGNOSTIC_REG", "1439"}},
         ms + "Diagnostic must be between 0 and 1438"},
        {ModbusTcpMaster,
         {{"Modbus_TCP_Master_TimeOut", "100001"}},
         tm + "TimeOut must be between 0 and 100000ms"},
        {ModbusTcpMaster,
         {{"Modbus_TCP_Master_Cyclic", "-1"}},
         tm + "Cyclic Delay must be between 0 and 10000ms"},
        {ModbusTcpMaster, {{"Modbus_TCP_Master_IP1", "256"}}, tm + "IP Address 1" + b255},
        {ModbusTcpMaster, {{"Modbus_TCP_Master_IP4", "-1"}}, tm + "IP Address 4" + b255},
        {ModbusTcpMaster, {{"Modbus_TCP_Master_SM2", "255 "}}, tm + "SUBNET Mask 2" + b255},
        {ModbusTcpMaster,
         {{"Modbus_TCP_Master_EN_GAT", "1"}, {"Modbus_TCP_Master_GAT3", "300"}},
         tm + "GATEWAY IP 3" + b255},
        {EthernetPortDiag,
         {{"Modbus_TCP_Slave_Port", "10000"}},
         ts + "Port must be between 0 and 65535, and different from 10000"},
        {EthernetPortDiag,
         {{"Modbus_TCP_Slave_Port", "65536"}},
         ts + "Port must be between 0 and 65535, and different from 10000"},
        {EthernetPortDiag,
         {{"Modbus_TCP_Slave_EN_DIAGNOSTIC", "1"}, {"Modbus_TCP_Slave_DIAGNOSTIC_REG", "1439"}},
         ts + "Diagnostic must be between 0 and 1438"},
        {Ethernet,
         {{"Modbus_TCP_Slave_IP1", "256"}},
         eth + "IP Address 1" + b255,
         eth + "IP Address 1" + b255},
        {Ethernet,
         {{"Modbus_TCP_Slave_IP3", ""}},
         eth + "IP Address 3" + b255,
         eth + "IP Address 3" + b255},
        {Ethernet,
         {{"Modbus_TCP_Slave_SM4", "0x100"}},
         eth + "SUBNET Mask 4" + b255,
         eth + "SUBNET Mask 4" + b255},
        {Ethernet,
         {{"Modbus_TCP_Slave_IP2", "\t1"}},
         eth + "IP Address 2" + b255,
         eth + "IP Address 2" + b255},
        {Ethernet,
         {{"Modbus_TCP_Slave_EN_GAT", "1"}, {"Modbus_TCP_Slave_GAT2", "1.5"}},
         eth + "GATEWAY IP 2" + b255,
         eth + "GATEWAY IP 2" + b255},
        {CANopen, {{"CANopen_IDDev", "0"}}, "Error CANopen!! Device ID must be between 1 and 127"},
        {CANopen,
         {{"CANopen_IDDev", "128"}},
         "Error CANopen!! Device ID must be between 1 and 127"},
        {CANopen,
         {{"CANopen_Network_Start", "1"}, {"CANopen_Delay", "256"}},
         "Error CANopen!! Delay must be between 0 and 255 seconds"},
        {CANopen,
         {{"CANopen_SDO_TimeOut", "100001"}},
         "Error CANopen!! TimeOut SDO must be between 0 and 100000"},
        {DnetMaster,
         {{"DNETM_ID_DEV", "64"}},
         "Error DeviceNet Master!! ID Device must be between 0 and 63"},
        {DnetSlave,
         {{"DNETS_ID_DEV", "-1"}},
         "Error DeviceNet Slave!! ID Device must be between 0 and 63"},
        {DnetSlave,
         {{"DNETS_NB_IN", "\t12"}},
         "Error DeviceNet Slave!! Number Byte IN must be between 0 and 455"},
        {DnetSlave,
         {{"DNETS_NB_IN", "456"}},
         "Error DeviceNet Slave!! Number Byte IN must be between 0 and 455"},
        {DnetSlave,
         {{"DNETS_NB_OUT", "456"}},
         "Error DeviceNet Slave!! Number Byte OUT must be between 0 and 455"},
        {J1939,
         {{"J1939_TIMEOUT", "100001"}},
         "Error J1939!! TimeOut must be between 0 and 100000s"},
        {J1939,
         {{"J1939_Device_ID", "240"}},
         "Error J1939!! Device ID J1939 must be between 0 and 239"},
        {MBus,
         {{"MBus_Options_Wire_Present", "0"}, {"MBus_Options_Wireless_Present", "0"}},
         "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or Wireless)"},
        {MBus,
         {{"Meter_Req_Delay", "65536"}},
         "Error M-Bus!! Cyclic Delay must be between 0 and 65535 seconds"},
        {MBus,
         {{"Meter_NS_Error_Code", "256"}},
         "Error M-Bus!! Node State value when slave device is not present must be between 0 and "
         "255"},
        // Every choice within its list: the M-Bus image holds the index itself.
        {MBus,
         {{"MBus_Options_Wire_Present", "257"}},
         "Error M-Bus Options!! M-Bus on Wire and M-Bus Wireless must each be Not Present or "
         "Present"},
        {MBus,
         {{"MBus_Options_Wireless_Present", "-1"}},
         "Error M-Bus Options!! M-Bus on Wire and M-Bus Wireless must each be Not Present or "
         "Present"},
        {MBus,
         {{"Meter_Baud", "-5"}},
         "Error M-Bus!! Baudrate must be one of the listed rates (300 to 38400)"},
        {MBus,
         {{"Meter_Baud", "8"}},
         "Error M-Bus!! Baudrate must be one of the listed rates (300 to 38400)"},
        {MBus, {{"Meter_Par", "77"}}, "Error M-Bus!! Parity must be NONE, EVEN or ODD"},
        {MBus, {{"Meter_Par", "2147483647"}}, "Error M-Bus!! Parity must be NONE, EVEN or ODD"},
        {MBus, {{"wMBus_Mode", "4"}}, "Error wM-Bus!! Mode must be S1, T1, N1 or N2"},
        {MBus,
         {{"wMBus_Radio_Channel", "9"}},
         "Error wM-Bus!! Radio Channel must be one of the listed channels"},
        // The M-Bus image keeps the gateway octets while the gateway is off.
        {MBus,
         {{"Modbus_TCP_Slave_EN_GAT", "0"}, {"Modbus_TCP_Slave_GAT1", "300"}},
         "Error Ethernet!! GATEWAY IP 1 must be between 0 and 255"},
        {Dmx,
         {{"DMX_Num_Channels", "23"}},
         "Error DMX!! Channel Number must be between 24 and 512"},
        {Dmx,
         {{"DMX_Num_Channels", "513"}},
         "Error DMX!! Channel Number must be between 24 and 512"},
        {Profinet, {{"PROFINET_IP1", "256"}}, pn + "IP Address 1" + b255},
        {Profinet, {{"PROFINET_SM3", "abc"}}, pn + "SUBNET Mask 3" + b255},
        {Profinet,
         {{"PROFINET_EN_GAT", "1"}, {"PROFINET_GAT4", "256"}},
         pn + "GATEWAY IP 4" + b255},
        {Profinet, {{"PROFINET_NB_IN", "0"}}, pn + "Number Byte IN must be between 1 and 1438"},
        {Profinet,
         {{"PROFINET_NB_OUT", "1439"}},
         pn + "Number Byte OUT must be between 1 and 1438"},
        {Profinet,
         {{"PROFINET_EN_ON_COMMAND", "1"}, {"PROFINET_NB_OUT", "1435"}},
         pn + "Number Byte OUT must be between 1 and 1434"},
        {EtherNetIp, {{"EtherNetIP_IP2", "256"}}, eip + "IP Address 2" + b255},
        {EtherNetIp, {{"EtherNetIP_SM1", "-1"}}, eip + "SUBNET Mask 1" + b255},
        {EtherNetIp,
         {{"EtherNetIP_EN_GAT", "1"}, {"EtherNetIP_GAT1", "300"}},
         eip + "GATEWAY IP 1" + b255},
        {EtherNetIp, {{"EtherNetIP_Port", "502"}}, eip + "Port must be equal to 44818"},
        {EtherNetIp,
         {{"EtherNetIP_NB_IN", "497"}},
         eip + "Number Byte Input must be between 0 and 496"},
        {EtherNetIp,
         {{"EtherNetIP_NB_OUT", "501"}},
         eip + "Number Byte Output must be between 0 and 500"},
        {Snmp, {{"PROFINET_IP4", "256"}}, snmp + "IP Address 4" + b255},
        {Snmp, {{"PROFINET_SM1", "256"}}, snmp + "SUBNET Mask 1" + b255},
        {Snmp, {{"PROFINET_EN_GAT", "1"}, {"PROFINET_GAT1", "256"}}, snmp + "GATEWAY IP 1" + b255},
        {Nmea2000,
         {{"NMEA2000_TIMEOUT", "100001"}},
         "Error NMEA 2000!! Time Out Data must be between 0 and 100000s"},
        {Nmea2000,
         {{"NMEA2000_ID_Device", "240"}},
         "Error J1939!! ID Device NMEA 2000 must be between 0 and 239"},
    };
    return list;
}

TEST(ParGenCheck, EachRuleReportsItsMessageInEveryVariantWithTheGroup) {
    for (const Fault& f : faults()) {
        int variants = 0;
        for (int code : valid_variant_codes()) {
            if (!has_group(code, f.group)) continue;
            ++variants;
            SCOPED_TRACE(std::to_string(code) + ": " + f.changes.front().first + "=" +
                         f.changes.front().second);
            const bool modbus_name = base_variant(code) == 1 || f.other.empty();
            EXPECT_EQ(check(code, f.changes), modbus_name ? f.message : f.other);
        }
        EXPECT_GT(variants, 0);
    }
}

TEST(ParGenCheck, AcceptedValues) {
    const std::vector<std::pair<int, Values>> cases{
        // Gateway octets and flagged registers are checked only while enabled.
        {13, {{"EtherNetIP_GAT1", "300"}}},
        {12, {{"PROFINET_GAT1", "300"}}},
        {3, {{"Modbus_TCP_Master_GAT4", "x"}}},
        {5, {{"Modbus_TCP_Slave_GAT2", "-1"}}},
        {2, {{"MODBUS_SLAVE_DIAGNOSTIC_REG", "5000"}}},
        {4, {{"Modbus_TCP_Slave_DIAGNOSTIC_REG", "5000"}}},
        {6, {{"CANopen_Delay", "256"}}},
        // Without the wired port its values are not checked.
        {10, {{"MBus_Options_Wire_Present", "0"}, {"Meter_Req_Delay", "x"}}},
        {1010, {{"MBus_Options_Wireless_Present", "0"}, {"Meter_Req_Delay", "65535"}}},
        // The bounds themselves and the integer rule's forms.
        {13, {{"EtherNetIP_NB_IN", "496"}, {"EtherNetIP_NB_OUT", "500"}}},
        {13, {{"EtherNetIP_IP1", " 255"}, {"EtherNetIP_IP2", "$FF"}, {"EtherNetIP_IP3", "+0"}}},
        {12, {{"PROFINET_EN_ON_COMMAND", "1"}, {"PROFINET_NB_OUT", "1434"}}},
        {12, {{"PROFINET_NB_IN", "1"}, {"PROFINET_NB_OUT", "0x59E"}}},
        {4, {{"Modbus_TCP_Slave_Port", "0"}}},
        {4, {{"Modbus_TCP_Slave_Port", "65535"}}},
        {11, {{"DMX_Num_Channels", "24"}}},
        // KNX addresses are trimmed; the 16-bit form is an address too.
        {13, {{"KNX_ID_DEV", " 1.1.5 "}}},
        {13, {{"KNX_ID_DEV", "\t1.1.5\t"}}},
        {13, {{"KNX_ID_DEV", "4353"}}},
        // Two stop bits are fine without parity; "Ascii" takes seven data bits.
        {1, {{"ModbusM_STOPBITS", "1"}, {"ModbusM_DATABITS", "0"}, {"ModbusM_Type", "1"}}},
        {2, {{"MODBUS_SLAVE_STOPBITS", "1"}}},
    };
    for (const auto& [code, changes] : cases) {
        SCOPED_TRACE(std::to_string(code) + ": " + changes.front().first);
        EXPECT_EQ(check(code, changes), "");
    }
}

TEST(ParGenCheck, TheFirstFailingRuleInOrderIsReported) {
    struct Case {
        int variant;
        Values changes;
        std::string message;
    };
    const std::vector<Case> cases{
        {13,
         {{"KNX_ID_DEV", "0.0.0"}, {"EtherNetIP_IP1", "256"}},
         "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)"},
        {1,
         {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "2"}, {"ModbusM_TIMEOUT", "x"}},
         "Error Modbus Master!! Two Stop Bits can be selected only with None Parity"},
        {1,
         {{"ModbusM_DATABITS", "0"}, {"ModbusM_CYCLIC", "10001"}},
         "Error Modbus Master!! Cyclic Delay must be between 0 and 10000ms"},
        {1,
         {{"ModbusM_DATABITS", "0"}, {"Modbus_TCP_Slave_IP1", "256"}},
         "Error Modbus Master!! Data Bits must be 8 in RTU Modbus Type"},
        {4,
         {{"Modbus_TCP_Slave_IP1", "256"}, {"Modbus_TCP_Slave_Port", "10000"}},
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {14,
         {{"Modbus_TCP_Slave_IP1", "256"}, {"KNX_ID_TUNNEL", "x"}},
         "Error KNX!! ID Tunnel must be a valid KNX Address (Ex. 1.1.20)"},
        {12,
         {{"PROFINET_IP1", "256"}, {"KNX_DELAY_BETWEEN_PACKETS", "-1"}},
         "Error KNX!! Delay between packet must be between 0 and 1000 milliseconds"},
        {13,
         {{"EtherNetIP_SM1", "256"}, {"EtherNetIP_IP4", "256"}},
         "Error EtherNet/IP!! IP Address 4 must be between 0 and 255"},
        {6,
         {{"CANopen_IDDev", "0"}, {"Modbus_TCP_Slave_SM1", "256"}},
         "Error Ethernet!! SUBNET Mask 1 must be between 0 and 255"},
        {10,
         {{"MBus_Options_Wire_Present", "0"},
          {"MBus_Options_Wireless_Present", "0"},
          {"Meter_Req_Delay", "x"}},
         "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or Wireless)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(check(c.variant, c.changes), c.message);
    }
}

TEST(ParGenCheck, MessagesAreErrors) {
    ParSet set(13);
    set.set("EtherNetIP_NB_IN", "497");
    const auto m = Controllo_Dati(set);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, MessageKind::Error);
    EXPECT_EQ(*m, Message(942));
}

}  // namespace
}  // namespace vireon
