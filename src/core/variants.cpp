#include "core/variants.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace vireon {
namespace {

using enum StepButton;

constexpr std::array<StepButtonInfo, 19> kButtons{{
    {New, "Btn_New", 15},
    {Open, "Btn_Open", 16},
    {Prm_Gen, "Btn_Prm_Gen", 20},
    {KNX_Access, "Btn_KNX_Access", 21},
    {ModM_SetAccess, "Btn_ModM_SetAccess", 22},
    {CAN_Rec_Frame, "Btn_CAN_Rec_Frame", 863},
    {CAN_Send_Frame, "Btn_CAN_Send_Frame", 865},
    {SDO_Server_CANopen, "Btn_SDO_Server_CANopen", 867},
    {SDO_Client_CANopen, "Btn_SDO_Client_CANopen", 868},
    {PDO_CANopen, "Btn_PDO_CANopen", 869},
    {DNet_Net, "Btn_DNet_Net", 870},
    {DNet_Offset, "Btn_DNet_Offset", 871},
    {J1939_Rec_Frame, "Btn_J1939_Rec_Frame", 872},
    {J1939_Send_Frame, "Btn_J1939_Send_Frame", 873},
    {MBus, "Btn_MBus", 874},
    {CANopen_EDS, "Btn_CANopen_EDS", 875},
    {DMX_Default, "Btn_DMX_Default", 876},
    {PROFINET_XML, "Btn_PROFINET_XML", 888},
    {CreateBin, "Btn_CreateBin", 17},
}};

using Rows = std::vector<std::vector<StepButton>>;
Rows steps(std::initializer_list<std::vector<StepButton>> middle) {
    Rows rows{{New, Open}, {Prm_Gen}};
    rows.insert(rows.end(), middle);
    rows.push_back({CreateBin});
    return rows;
}

constexpr ParameterLayout kStd = ParameterLayout::Standard;

// Protection words are product specific and shared by an own edition and
// its partner edition; the boot loader of the device expects them.
const std::vector<VariantInfo>& table() {
    static const std::vector<VariantInfo> rows{
        {1,
         "Corvane - Configurator CFX-101 - Modbus Master / KNX ",
         "CFX-101",
         "Modbus Master / KNX - Converter",
         "GWX-101",
         "1.305",
         "DCX-101",
         steps({{KNX_Access}, {ModM_SetAccess}}),
         "Corvane - CFX-101 Ethernet Update",
         "Gwx101.sim",
         {{"bank.bin", 0x5A000}},
         {0x101},
         kStd},
        {2,
         "Corvane - Configurator CFX-102 - Modbus Slave / KNX ",
         "CFX-102",
         "Modbus Slave / KNX - Converter",
         "GWX-102",
         "1.201",
         "DCX-102",
         steps({{KNX_Access}}),
         "Corvane - CFX-102 Ethernet Update",
         "Gwx102.sim",
         {{"bank.bin", 0x62000}},
         {0x102},
         kStd},
        {3,
         "Corvane - Configurator CFX-103 - Modbus TCP Master / KNX ",
         "CFX-103",
         "Modbus TCP Master / KNX - Converter",
         "GWX-103",
         "1.104",
         "DCX-103",
         steps({{KNX_Access}, {ModM_SetAccess}}),
         "Corvane - CFX-103 Ethernet Update",
         "Gwx103.sim",
         {{"bank.bin", 0x5A000}},
         {0x103},
         kStd},
        {4,
         "Corvane - Configurator CFX-104 - Modbus TCP Slave / KNX ",
         "CFX-104",
         "Modbus TCP Slave / KNX - Converter",
         "GWX-104",
         "1.203",
         "DCX-104",
         steps({{KNX_Access}}),
         "Corvane - CFX-104 Ethernet Update",
         "Gwx104.sim",
         {{"bank.bin", 0x62000}},
         {0x104},
         kStd},
        {5,
         "Corvane - Configurator CFX-105 - CAN / KNX ",
         "CFX-105",
         "CAN / KNX - Converter",
         "GWX-105",
         "1.101",
         "DCX-105",
         steps({{KNX_Access}, {CAN_Rec_Frame}, {CAN_Send_Frame}}),
         "Corvane - CFX-105 Ethernet Update",
         "Gwx105.sim",
         {{"bank.bin", 0x5A000}},
         {0x105},
         kStd},
        {6,
         "Corvane - Configurator CFX-106 - CANopen / KNX ",
         "CFX-106",
         "CANopen / KNX - Converter",
         "GWX-106",
         "1.000",
         "DCX-106",
         steps({{KNX_Access},
                {SDO_Server_CANopen},
                {SDO_Client_CANopen},
                {PDO_CANopen},
                {CANopen_EDS}}),
         "Corvane - CFX-106 Ethernet Update",
         "Gwx106.sim",
         {{"bank.bin", 0x54000}},
         {0x106},
         kStd,
         106},
        // 7 and 8 compile no image: "Update Device" is shown but has nothing
        // to send, so they carry no update values.
        {7,
         "Corvane - Configurator CFX-107 - DeviceNet Master / KNX ",
         "CFX-107",
         "DeviceNet Master / KNX - Converter",
         "GWX-107",
         "1.000",
         "DCX-107",
         steps({{KNX_Access}, {DNet_Net, DNet_Offset}}),
         "",
         "",
         {},
         {},
         kStd},
        {8,
         "Corvane - Configurator CFX-108 - DeviceNet Slave / KNX ",
         "CFX-108",
         "DeviceNet Slave / KNX - Converter",
         "GWX-108",
         "1.000",
         "DCX-108",
         steps({{KNX_Access}}),
         "",
         "",
         {},
         {},
         kStd},
        {9,
         "Corvane - Configurator CFX-109 - J1939 / KNX ",
         "CFX-109",
         "J1939 / KNX - Converter",
         "GWX-109",
         "1.100",
         "DCX-109",
         steps({{KNX_Access}, {J1939_Rec_Frame}, {J1939_Send_Frame}}),
         "Corvane - CFX-109 Ethernet Update",
         "Gwx109.sim",
         {{"bank.bin", 0x5A000}},
         {0x109},
         kStd},
        {10,
         "Corvane - Configurator CFX-110 - M-Bus Master / KNX ",
         "CFX-110",
         "M-Bus Master / KNX - Converter",
         "GWX-110",
         "1.207",
         "DCX-110",
         steps({{KNX_Access}, {MBus}}),
         "Corvane - CFX-110 Ethernet Update",
         "Gwx110.sim",
         {{"bank2.bin", 0x50800}, {"bank1.bin", 0x68000}},
         {0x110, 0x210},
         kStd},
        {11,
         "Corvane - Configurator CFX-111 - DMX / KNX ",
         "CFX-111",
         "DMX / KNX - Converter",
         "GWX-111",
         "1.104",
         "DCX-111",
         steps({{KNX_Access}, {DMX_Default}}),
         "Corvane - CFX-111 Ethernet Update",
         "Gwx111.sim",
         {{"bank.bin", 0x62000}},
         {0x111},
         kStd},
        {12,
         "Corvane - Configurator CFX-112 - PROFINET Slave / KNX ",
         "CFX-112",
         "PROFINET Slave / KNX - Converter",
         "GWX-112",
         "1.205",
         "DCX-112",
         steps({{KNX_Access}, {PROFINET_XML}}),
         "Corvane - CFX-112 Ethernet Update",
         "Gwx112.sim",
         {{"bank.bin", 0x62000}},
         {0x112},
         kStd},
        {13,
         "Corvane - Configurator CFX-113 - EtherNet/IP / KNX ",
         "CFX-113",
         "EtherNet/IP / KNX - Converter",
         "GWX-113",
         "1.004",
         "DCX-113",
         steps({{KNX_Access}}),
         "Corvane - CFX-113 Ethernet Update",
         "Gwx113.sim",
         {{"bank.bin", 0x62000}},
         {0x113},
         kStd},
        {14,
         "Corvane - Configurator CFX-114 - Ethernet / KNX ",
         "CFX-114",
         "Ethernet / KNX - Interface",
         "GWX-114",
         "1.004",
         "DCX-114",
         steps({}),
         "Corvane - CFX-114 Ethernet Update",
         "Gwx114.sim",
         {{"bank.bin", 0x68000}},
         {0x114},
         kStd},
        {15,
         "Corvane - Configurator CFX-115 - SNMP / KNX ",
         "CFX-115",
         "SNMP / KNX - Converter",
         "GWX-115",
         "1.002",
         "DCX-115",
         steps({{KNX_Access}}),
         "Corvane - CFX-115 Ethernet Update",
         "Gwx115.sim",
         {{"bank.bin", 0x62000}},
         {0x115},
         kStd},
        {25,
         "Corvane - Configurator CFX-125 - NMEA 2000 / KNX ",
         "CFX-125",
         "NMEA 2000 / KNX - Converter",
         "GWX-125",
         "1.000",
         "DCX-125",
         steps({{KNX_Access}, {J1939_Rec_Frame}, {J1939_Send_Frame}}),
         "Corvane - CFX-125 Ethernet Update",
         "Gwx125.sim",
         {{"bank1.bin", 0x07000}, {"bank2.bin", 0x80000}},
         {0x125},
         ParameterLayout::NewBoot},
        {1001,
         "Halvern - Configurator HV-G201-485 - Modbus Master / KNX ",
         "HV-G201-485",
         "Gateway Modbus RS485 master RTU - KNX TP",
         "HV-G201-485",
         "1.305",
         "HV-D201-485",
         steps({{KNX_Access}, {ModM_SetAccess}}),
         "HV-G201-485 Ethernet Update",
         "Gwx101.sim",
         {{"bank.bin", 0x5A000}},
         {0x101},
         kStd},
        {1003,
         "Halvern - Configurator HV-G201-TCP - Modbus TCP Master / KNX ",
         "HV-G201-TCP",
         "Gateway Modbus TCP/IP master - KNX TP",
         "HV-G201-TCP",
         "1.104",
         "HV-D201-TCP",
         steps({{KNX_Access}, {ModM_SetAccess}}),
         "HV-G201-TCP Ethernet Update",
         "Gwx103.sim",
         {{"bank.bin", 0x5A000}},
         {0x103},
         kStd},
        {1010,
         "Halvern - Configurator HV-G210 - M-Bus Master / KNX ",
         "HV-G210",
         "Gateway M-Bus Master - KNX",
         "HV-G210",
         "1.207",
         "HV-D210",
         steps({{KNX_Access}, {MBus}}),
         "HV-G210 Ethernet Update",
         "Gwx110.sim",
         {{"bank2.bin", 0x50800}, {"bank1.bin", 0x68000}},
         {0x110, 0x210},
         kStd},
        {1011,
         "Halvern - Configurator HV-G211 - DMX / KNX ",
         "HV-G211",
         "Gateway DMX - KNX TP",
         "HV-G211",
         "1.104",
         "HV-D211",
         steps({{KNX_Access}, {DMX_Default}}),
         "HV-G211 Ethernet Update",
         "Gwx111.sim",
         {{"bank.bin", 0x62000}},
         {0x111},
         kStd},
        {1012,
         "Halvern - Configurator HV-G212 - PROFINET Slave / KNX ",
         "HV-G212",
         "Gateway PROFINET - KNX TP",
         "HV-G212",
         "1.205",
         "HV-D212",
         steps({{KNX_Access}, {PROFINET_XML}}),
         "HV-G212 Ethernet Update",
         "Gwx112.sim",
         {{"bank.bin", 0x62000}},
         {0x112},
         kStd},
        {1014,
         "Halvern - Configurator HV-G214 - Ethernet / KNX ",
         "HV-G214",
         "Interface Ethernet - KNX TP",
         "HV-G214",
         "1.004",
         "HV-D214",
         steps({}),
         "HV-G214 Ethernet Update",
         "Gwx114.sim",
         {{"bank.bin", 0x68000}},
         {0x114},
         kStd},
    };
    return rows;
}

constexpr std::array<int, 22> kCodes{1,  2,  3,  4,  5,  6,    7,    8,    9,    10,   11,
                                     12, 13, 14, 15, 25, 1001, 1003, 1010, 1011, 1012, 1014};

}  // namespace

const StepButtonInfo& step_button_info(StepButton b) {
    return kButtons[static_cast<std::size_t>(b)];
}
std::span<const StepButtonInfo> all_step_buttons() {
    return kButtons;
}

std::uint32_t address_protection(ParameterLayout layout) {
    return layout == ParameterLayout::NewBoot ? 0x06FF0 : 0x07FF0;
}

const VariantInfo* find_variant(int code) {
    const auto& rows = table();
    auto it =
        std::find_if(rows.begin(), rows.end(), [code](const auto& r) { return r.code == code; });
    return it == rows.end() ? nullptr : &*it;
}

const VariantInfo& variant(int code) {
    if (const VariantInfo* v = find_variant(code)) return *v;
    throw std::invalid_argument("not a product variant code: " + std::to_string(code));
}

bool has_step(int code, StepButton step) {
    const VariantInfo* v = find_variant(code);
    if (!v) return false;
    for (const auto& row : v->rows) {
        if (std::find(row.begin(), row.end(), step) != row.end()) return true;
    }
    return false;
}

std::span<const int> valid_variant_codes() {
    return kCodes;
}

bool Is_MBus_Variant(int code) {
    return code == 10 || code == 1010;
}
int MBus_Dev_Code(int code) {
    return Is_MBus_Variant(code) ? 15 : 0;
}

UpdaterProgram updater_program(int code) {
    return is_partner_edition(code) ? UpdaterProgram::Partner : UpdaterProgram::Standard;
}
std::string_view updater_program_name(int code) {
    return updater_program(code) == UpdaterProgram::Partner ? "Ethernet_Update_Halvern"
                                                            : "Ethernet_Update";
}

std::string product_page_path(int code) {
    if (is_partner_edition(code)) return {};
    return "/HOME/default.asp?frompg=" + std::string(variant(code).sw_code);
}
std::string download_page_path(int code) {
    if (is_partner_edition(code)) return {};
    return "/Home/download/download.asp#" + std::string(variant(code).hardware_code);
}
std::string version_query_path(int code) {
    const std::string key = is_partner_edition(code) ? "" : std::string(variant(code).sw_code);
    return "/home/download/GetversionSW.asp?nomesw=" + key;
}

}  // namespace vireon
