#include "gui/par_gen_rows.h"

#include <algorithm>
#include <string>

#include "core/variants.h"

namespace vireon::gui {
namespace {

using K = ParRowKind;

using Names = std::vector<std::string>;

ParRow row(K kind, Names controls, Names keys) {
    ParRow r;
    r.kind = kind;
    r.controls = std::move(controls);
    r.keys = std::move(keys);
    return r;
}
ParRow only(ParRow r, bool (*shown)(int)) {
    r.shown = shown;
    return r;
}
ParRow disabled(ParRow r) {
    r.disabled = true;
    return r;
}

// Octet edits and keys are named PREFIX PART n SUFFIX.
Names names(std::string_view prefix, std::string_view part, std::string_view suffix) {
    Names out;
    for (int i = 1; i <= 4; ++i) {
        out.push_back(std::string(prefix) + std::string(part) + std::to_string(i) +
                      std::string(suffix));
    }
    return out;
}

Names with_first(std::string first, Names rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

// IP, mask and gateway rows of one box: edits E_<part>n<suffix>, keys
// <key_prefix><part>n.
std::vector<ParRow> address_rows(std::string_view edit_prefix, std::string_view suffix,
                                 std::string_view key_prefix, std::string gateway_box,
                                 std::string gateway_key) {
    return {row(K::Octets, names(edit_prefix, "IP", suffix), names(key_prefix, "IP", "")),
            row(K::Octets, names(edit_prefix, "SM", suffix), names(key_prefix, "SM", "")),
            row(K::Gateway, with_first(gateway_box, names(edit_prefix, "GAT", suffix)),
                with_first(gateway_key, names(key_prefix, "GAT", "")))};
}

std::vector<ParRow> joined(std::vector<ParRow> a, std::vector<ParRow> b) {
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    return a;
}

bool knx_net_ip(int v) {
    return base_variant(v) == 14;
}
bool profinet(int v) {
    return base_variant(v) == 12;
}
bool modbus_tcp_slave(int v) {
    return v == 4;
}

std::vector<ParBox> build() {
    std::vector<ParBox> b;
    b.push_back(
        {"GB_KNX",
         [](int) { return 94; },
         {disabled(row(K::Choice, {"CB_KNX_Type"}, {"KNX_TYPE"})),
          row(K::Edit, {"E_ID_DEV_KNX"}, {"KNX_ID_DEV"}),
          only(row(K::Edit, {"E_KNX_Delay_Packets"}, {"KNX_DELAY_BETWEEN_PACKETS"}), profinet),
          only(row(K::Edit, {"E_ID_Tun_KNX"}, {"KNX_ID_TUNNEL"}), knx_net_ip),
          only(row(K::Edit, {"E_ID_Mana_KNX"}, {"KNX_ID_MANAGEMENT"}), knx_net_ip),
          only(row(K::Edit, {"E_CTRL_Port_KNX"}, {"KNX_CONTROL_PORT"}), knx_net_ip),
          only(row(K::Edit, {"E_TUN_Port_KNX"}, {"KNX_TUNNEL_PORT"}), knx_net_ip),
          only(row(K::Edit, {"E_MANA_Port_KNX"}, {"KNX_MANAGEMENT_PORT"}), knx_net_ip)}});
    b.push_back({"GB_Modbus_Master",
                 [](int) { return 97; },
                 {row(K::Choice, {"CB_Serial_Modbus_Master"}, {"ModbusM_SERIAL"}),
                  row(K::Choice, {"CB_Baud_Modbus_Master"}, {"ModbusM_BAUDRATE"}),
                  row(K::Choice, {"CB_Par_Modbus_Master"}, {"ModbusM_PARITY"}),
                  row(K::Choice, {"CB_DataBits_Modbus_Master"}, {"ModbusM_DATABITS"}),
                  row(K::Choice, {"CB_StopBits_Modbus_Master"}, {"ModbusM_STOPBITS"}),
                  row(K::Edit, {"E_TO_Modbus_Master"}, {"ModbusM_TIMEOUT"}),
                  row(K::Edit, {"E_CD_Modbus_Master"}, {"ModbusM_CYCLIC"}),
                  row(K::Choice, {"CB_Type_Modbus_Master"}, {"ModbusM_Type"})}});
    b.push_back({"GB_Modbus_Slave",
                 [](int) { return 104; },
                 {row(K::Choice, {"CB_Serial_Modbus_Slave"}, {"MODBUS_SLAVE_SERIAL"}),
                  row(K::Choice, {"CB_Baud_Modbus_Slave"}, {"MODBUS_SLAVE_BAUDRATE"}),
                  row(K::Choice, {"CB_Par_Modbus_Slave"}, {"MODBUS_SLAVE_PARITY"}),
                  row(K::Choice, {"CB_StopBits_Modbus_Slave"}, {"MODBUS_SLAVE_STOPBITS"}),
                  row(K::Edit, {"E_ID_Modbus_Slave"}, {"MODBUS_SLAVE_IDDEVICE"}),
                  row(K::CheckEdit, {"CB_Modbus_Slave_Diagnostic", "E_Modbus_Slave_Diagnostic"},
                      {"MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG"})}});
    b.push_back({"GB_Modbus_TCP_Master", [](int) { return 109; },
                 joined({row(K::Edit, {"E_TO_Modbus_TCP_Master"}, {"Modbus_TCP_Master_TimeOut"}),
                         row(K::Edit, {"E_CD_Modbus_TCP_Master"}, {"Modbus_TCP_Master_Cyclic"})},
                        address_rows("E_", "_Modbus_TCP_Master", "Modbus_TCP_Master_",
                                     "CB_En_GAT_Modbus_TCP_Master", "Modbus_TCP_Master_EN_GAT"))});
    b.push_back(
        {"GB_Modbus_TCP_Slave", [](int v) { return v == 4 ? 115 : 116; },
         joined(address_rows("E_", "_Modbus_TCP_Slave", "Modbus_TCP_Slave_",
                             "CB_En_GAT_Modbus_TCP_Slave", "Modbus_TCP_Slave_EN_GAT"),
                {only(row(K::Edit, {"E_Port_Modbus_TCP_Slave"}, {"Modbus_TCP_Slave_Port"}),
                      modbus_tcp_slave),
                 only(row(K::CheckEdit,
                          {"CB_Modbus_TCP_Slave_Diagnostic", "E_Modbus_TCP_Slave_Diagnostic"},
                          {"Modbus_TCP_Slave_EN_DIAGNOSTIC", "Modbus_TCP_Slave_DIAGNOSTIC_REG"}),
                      modbus_tcp_slave)})});
    b.push_back(
        {"GB_CAN", [](int) { return 351; }, {row(K::Choice, {"CAN_Baud"}, {"CAN_BAUDRATE"})}});
    b.push_back({"GB_CANopen",
                 [](int) { return 353; },
                 {row(K::Edit, {"E_ID_CANopen"}, {"CANopen_IDDev"}),
                  row(K::Choice, {"CB_Baud_CANopen"}, {"CANopen_BAUDRATE"}),
                  row(K::Check, {"CB_Set_Ope_CANopen"}, {"CANopen_Set_Operational"}),
                  row(K::CheckEdit, {"CB_Net_Ope_CANopen", "E_NO_Delay_CANopen"},
                      {"CANopen_Network_Start", "CANopen_Delay"}),
                  row(K::Edit, {"E_SDO_TO_CANopen"}, {"CANopen_SDO_TimeOut"})}});
    b.push_back({"GB_DNET_Master",
                 [](int) { return 359; },
                 {row(K::Edit, {"E_ID_DNET_Master"}, {"DNETM_ID_DEV"}),
                  row(K::Choice, {"CB_Baud_DNET_Master"}, {"DNETM_BAUDRATE"})}});
    b.push_back({"GB_DNET_Slave",
                 [](int) { return 362; },
                 {row(K::Edit, {"E_ID_DNET_Slave"}, {"DNETS_ID_DEV"}),
                  row(K::Choice, {"CB_Baud_DNET_Slave"}, {"DNETS_BAUDRATE"}),
                  row(K::Edit, {"E_NB_IN_DNET_Slave"}, {"DNETS_NB_IN"}),
                  row(K::Edit, {"E_NB_OUT_DNET_Slave"}, {"DNETS_NB_OUT"})}});
    b.push_back({"GB_J1939",
                 [](int) { return 367; },
                 {row(K::Choice, {"CB_Baud_J1939"}, {"J1939_BAUDRATE"}),
                  row(K::Edit, {"E_TO_J1939"}, {"J1939_TIMEOUT"}),
                  row(K::Check, {"CB_En_Peer_J1939"}, {"J1939_PEER_TO_PEER"}),
                  row(K::Edit, {"E_J1939_DevID"}, {"J1939_Device_ID"})}});
    b.push_back({"GB_MBus_Options",
                 [](int) { return 720; },
                 {row(K::Choice, {"CB_MBus_Options_Wire_Present"}, {"MBus_Options_Wire_Present"}),
                  row(K::Choice, {"CB_MBus_Options_Wireless_Present"},
                      {"MBus_Options_Wireless_Present"})}});
    {
        ParRow node_state = row(K::Edit, {"E_NSE_MBus"}, {"Meter_NS_Error_Code"});
        node_state.second_label = 732;
        b.push_back({"GB_MBus",
                     [](int) { return 727; },
                     {row(K::Choice, {"CB_Baud_Mbus"}, {"Meter_Baud"}),
                      row(K::Choice, {"CB_Parity_Mbus"}, {"Meter_Par"}),
                      row(K::Edit, {"E_CD_Mbus"}, {"Meter_Req_Delay"}), std::move(node_state)}});
    }
    b.push_back({"GB_wMBus",
                 [](int) { return 733; },
                 {row(K::Choice, {"CB_wMBus_Mode"}, {"wMBus_Mode"}),
                  row(K::Choice, {"CB_wMBus_Radio_Channel"}, {"wMBus_Radio_Channel"})}});
    b.push_back({"GB_DMX",
                 [](int) { return 860; },
                 {row(K::Choice, {"CB_DMX_DMX"}, {"DMX_DMX"}),
                  row(K::Edit, {"E_DMX_Num_Channel"}, {"DMX_Num_Channels"})}});
    {
        ParRow name = row(K::Edit, {"E_Profinet_Name_Station"}, {"PROFINET_NAME_STA"});
        name.max_length = 15;
        ParRow on_command =
            row(K::OnCommand, {"CB_PROFINET_Enable_Command", "E_PROFINET_Enable_Command"},
                {"PROFINET_EN_ON_COMMAND", ""});
        on_command.caption = "On Command";
        b.push_back(
            {"GB_PROFINET", [](int v) { return v == 15 ? 955 : 889; },
             joined(address_rows("E_", "", "PROFINET_", "CB_EN_GAT", "PROFINET_EN_GAT"),
                    {only(disabled(row(K::Edit, {"E_PORT"}, {"PROFINET_PORT"})), profinet),
                     std::move(name),
                     only(row(K::Edit, {"E_NB_IN_PROFINET"}, {"PROFINET_NB_IN"}), profinet),
                     only(row(K::Edit, {"E_NB_OUT_PROFINET"}, {"PROFINET_NB_OUT"}), profinet),
                     only(std::move(on_command), profinet)})});
    }
    b.push_back({"GB_EtherNetIP", [](int) { return 922; },
                 joined(address_rows("E_EtherNetIP_", "", "EtherNetIP_", "CB_EtherNetIP_Gateway",
                                     "EtherNetIP_EN_GAT"),
                        {disabled(row(K::Edit, {"E_Port_EtherNetIP"}, {"EtherNetIP_Port"})),
                         row(K::Edit, {"E_B_IN_EtherNetIP"}, {"EtherNetIP_NB_IN"}),
                         row(K::Edit, {"E_B_OUT_EtherNetIP"}, {"EtherNetIP_NB_OUT"})})});
    b.push_back({"GB_NMEA2000",
                 [](int) { return 988; },
                 {row(K::Choice, {"CB_NMEA2000_Baudrate"}, {"NMEA2000_BAUDRATE"}),
                  row(K::Edit, {"E_NMEA2000_TimeOut"}, {"NMEA2000_TIMEOUT"}),
                  row(K::Check, {"CB_NMEA2000_Peer_To_Peer"}, {"NMEA2000_PEER_TO_PEER"}),
                  row(K::Edit, {"E_NMEA2000_ID_Device"}, {"NMEA2000_ID_Device"})}});
    return b;
}

}  // namespace

const std::vector<ParBox>& par_boxes() {
    static const std::vector<ParBox> boxes = build();
    return boxes;
}

const ParBox* find_par_box(std::string_view name) {
    const auto& boxes = par_boxes();
    auto it =
        std::find_if(boxes.begin(), boxes.end(), [&](const ParBox& b) { return b.name == name; });
    return it == boxes.end() ? nullptr : &*it;
}

std::vector<const ParBox*> variant_boxes(int variant) {
    // The field side's own box first, then the Ethernet box.
    auto list = [](std::initializer_list<std::string_view> names) {
        std::vector<const ParBox*> boxes{find_par_box("GB_KNX")};
        for (std::string_view n : names) boxes.push_back(find_par_box(n));
        return boxes;
    };
    switch (base_variant(variant)) {
        case 1:
            return list({"GB_Modbus_Master", "GB_Modbus_TCP_Slave"});
        case 2:
            return list({"GB_Modbus_Slave", "GB_Modbus_TCP_Slave"});
        case 3:
            return list({"GB_Modbus_TCP_Master"});
        case 4:
            return list({"GB_Modbus_TCP_Slave"});
        case 5:
            return list({"GB_CAN", "GB_Modbus_TCP_Slave"});
        case 6:
            return list({"GB_CANopen", "GB_Modbus_TCP_Slave"});
        case 7:
            return list({"GB_DNET_Master", "GB_Modbus_TCP_Slave"});
        case 8:
            return list({"GB_DNET_Slave", "GB_Modbus_TCP_Slave"});
        case 9:
            return list({"GB_J1939", "GB_Modbus_TCP_Slave"});
        case 10:
            return list({"GB_MBus_Options", "GB_MBus", "GB_wMBus", "GB_Modbus_TCP_Slave"});
        case 11:
            return list({"GB_DMX", "GB_Modbus_TCP_Slave"});
        case 12:
            return list({"GB_PROFINET"});
        case 13:
            return list({"GB_EtherNetIP"});
        case 14:
            return list({"GB_Modbus_TCP_Slave"});
        case 15:
            return list({"GB_PROFINET"});
        case 25:
            return list({"GB_NMEA2000", "GB_Modbus_TCP_Slave"});
    }
    return {};
}

}  // namespace vireon::gui
