// The export of scanned meters into M_Bus.xml: the mappings, the register
// counter, the node and variable attributes, and appending to or replacing
// the file.

#include <gtest/gtest.h>

#include "mbus/mbus_network.h"
#include "mbus/scan_export.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

TVariable_MBus record(int data_field, int bytes = 0) {
    TVariable_MBus r;
    r.dimension = std::uint8_t(data_field);
    r.nbyte = bytes;
    r.Desc_Type_Data.build("Energy (Wh)");
    r.type_data = 0;
    return r;
}

TEST(ScanExportMapping, DataFieldToDimAndRegisters) {
    struct Case {
        int data_field, bytes, dim, registers;
    };
    const Case cases[] = {
        {0, 0, 255, 0},
        {1, 1, 0, 1},
        {2, 2, 1, 1},
        {3, 3, 4, 2},
        {4, 4, 2, 2},
        {5, 4, 6, 2},
        {6, 6, 5, 3},
        {7, 8, 3, 4},
        {8, 0, 255, 0},
        {9, 1, 0, 1},
        {10, 2, 1, 1},
        {11, 3, 4, 2},
        {12, 4, 2, 2},
        {14, 6, 5, 3},
        {15, 0, 255, 0},
        // Variable length: (bytes + 1) / 2, halves to even.
        {13, 6, 7, 4},
        {13, 4, 7, 2},
        {13, 5, 7, 3},
        {13, 0, 7, 0},
        {13, 1, 7, 1},
        {13, 2, 7, 2},
        {13, 8, 7, 4},
        {13, 10, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("data field " + std::to_string(c.data_field) + ", " + std::to_string(c.bytes) +
                     " bytes");
        EXPECT_EQ(export_dim(c.data_field), c.dim);
        EXPECT_EQ(export_registers(record(c.data_field, c.bytes)), c.registers);
    }
}

TEST(ScanExportMapping, FunctionFieldInEditorOrder) {
    EXPECT_EQ(export_function_field(0), 0);
    EXPECT_EQ(export_function_field(1), 2);  // maximum
    EXPECT_EQ(export_function_field(2), 1);  // minimum
    EXPECT_EQ(export_function_field(3), 3);
}

WiredExportMeter wired_meter(int primary, std::vector<TVariable_MBus> records) {
    WiredExportMeter m;
    m.meter.Primary_Addresss = std::uint16_t(primary);
    m.meter.Secondary_Addresss = "12345678";
    m.meter.descManufacture = "ABB";
    m.meter.List_Var = std::move(records);
    return m;
}

pugi::xml_node nth_child(pugi::xml_node parent, int n) {
    pugi::xml_node e = parent.first_child();
    while (n-- > 0) e = e.next_sibling();
    return e;
}

std::string attribute_names(pugi::xml_node e) {
    std::string names;
    for (pugi::xml_attribute a : e.attributes()) names += std::string(a.name()) + " ";
    return names;
}

TEST(ScanExportWired, AttributesInOrderAndRegisterCounterOverWholeExport) {
    TVariable_MBus bcd = record(12, 4);
    bcd.Is_BCD = true;
    bcd.function_fild = 1;
    bcd.storage_number = 3;
    bcd.tarif = 2;
    bcd.device = 1;
    bcd.Type_Data_Vife = 7;
    std::vector<WiredExportMeter> meters = {
        wired_meter(1, {record(4, 4), record(7, 8), record(1, 1)}),
        wired_meter(5, {bcd}),
    };
    meters[1].enabled = false;
    meters[0].meter.List_Var[1].Enable = false;
    WiredExportOptions options;
    options.scan = TScanType::saSecondaryAddress;
    options.snd_nke = true;
    options.cut_after = 7;
    options.bcd_to_int = true;

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("M-Bus_Network");
    int counter = 1;
    append_wired_nodes(root, meters, options, counter);

    const pugi::xml_node first = nth_child(root, 0);
    EXPECT_EQ(attribute_names(first),
              "Enable_Node ID_Primary ID_Secondary Node_ID_Type Descrizione Send_SND_NKE "
              "Reset_App Cut_After ");
    EXPECT_STREQ(first.attribute("Enable_Node").value(), "1");
    EXPECT_STREQ(first.attribute("ID_Secondary").value(), "12345678");
    EXPECT_STREQ(first.attribute("Node_ID_Type").value(), "1");
    EXPECT_STREQ(first.attribute("Send_SND_NKE").value(), "1");
    EXPECT_STREQ(first.attribute("Reset_App").value(), "0");
    EXPECT_STREQ(first.attribute("Cut_After").value(), "6");  // 7 frames
    const pugi::xml_node v0 = nth_child(first, 0);
    EXPECT_EQ(attribute_names(v0),
              "Enable Position Desc Type VIF_ASCII Fun_Field Length ModReg Dim Unit StoNumber "
              "Tariff VIFE ModScale BCDtoINT SWAP ");
    // Records of 4, 8 and 1 bytes take registers 1, 3 and 7.
    EXPECT_STREQ(v0.attribute("ModReg").value(), "1");
    EXPECT_STREQ(nth_child(first, 1).attribute("ModReg").value(), "3");
    EXPECT_STREQ(nth_child(first, 2).attribute("ModReg").value(), "7");
    EXPECT_STREQ(nth_child(first, 1).attribute("Enable").value(), "0");
    EXPECT_STREQ(nth_child(first, 2).attribute("Position").value(), "3");

    // The counter goes on in the next meter; an unticked meter is still written.
    const pugi::xml_node second = nth_child(root, 1);
    EXPECT_STREQ(second.attribute("Enable_Node").value(), "0");
    const pugi::xml_node v = nth_child(second, 0);
    EXPECT_STREQ(v.attribute("ModReg").value(), "8");
    EXPECT_STREQ(v.attribute("Desc").value(), "Energy (Wh) (U1S3T2)");
    EXPECT_STREQ(v.attribute("Fun_Field").value(), "2");
    EXPECT_STREQ(v.attribute("Dim").value(), "2");
    EXPECT_STREQ(v.attribute("BCDtoINT").value(), "1");
    EXPECT_STREQ(v.attribute("VIFE").value(), "7");
    EXPECT_STREQ(v.attribute("StoNumber").value(), "3");
    EXPECT_EQ(counter, 10);
}

TEST(ScanExportWired, LengthAndPlainTextUnitOnlyWhereTheyApply) {
    TVariable_MBus text = record(13, 6);
    text.type_data = 21;
    text.VIF_ASCII = "kWh";
    TVariable_MBus other = record(4, 4);
    other.VIF_ASCII = "left over";
    TVariable_MBus none = record(4, 4);
    none.type_data = 65535;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("M-Bus_Network");
    int counter = 1;
    WiredExportOptions options;  // BCD option off: no record converts
    TVariable_MBus bcd = record(12, 4);
    bcd.Is_BCD = true;
    append_wired_nodes(root, std::vector{wired_meter(1, {text, other, none, bcd})}, options,
                       counter);
    const pugi::xml_node node = nth_child(root, 0);
    EXPECT_STREQ(nth_child(node, 0).attribute("VIF_ASCII").value(), "kWh");
    EXPECT_STREQ(nth_child(node, 0).attribute("Length").value(), "6");
    EXPECT_STREQ(nth_child(node, 1).attribute("VIF_ASCII").value(), "");
    EXPECT_STREQ(nth_child(node, 1).attribute("Length").value(), "0");
    EXPECT_STREQ(nth_child(node, 1).attribute("ModReg").value(), "5");  // 1 + 4
    EXPECT_STREQ(nth_child(node, 2).attribute("Type").value(), "65535");
    EXPECT_STREQ(nth_child(node, 3).attribute("BCDtoINT").value(), "0");
}

TSlave_wMBus wireless_meter() {
    TSlave_wMBus m;
    m.ala.manufacturer = 0x2C2D;
    m.ala.manufacturer_code = "KAM";
    m.ala.address = 0x87654321;  // above the signed range
    m.ala.version = 27;
    m.ala.device_type = 22;
    m.lla = m.ala;
    m.lla.manufacturer_code = "LLA";
    m.Enable = true;
    m.Enable_Key = true;
    for (std::size_t i = 0; i < m.Key.size(); ++i) m.Key[i] = std::uint8_t(0xF0 + i);
    TVariable_MBus filler = record(0);
    filler.Real_Wireless_Var = false;
    m.List_Var = {record(4, 4), filler, record(2, 2)};
    return m;
}

TEST(ScanExportWireless, NodeAttributesAndIdleFillers) {
    std::vector<TSlave_wMBus> meters = {wireless_meter()};
    meters[0].List_Var[2].Enable = false;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("M-Bus_Network");
    int counter = 1;
    append_wireless_nodes(root, meters, false, counter);
    const pugi::xml_node n = nth_child(root, 0);
    std::string expected =
        "Enable_Node ID_Primary ID_Secondary Node_ID_Type Descrizione Send_SND_NKE Reset_App "
        "Cut_After MBus_Type wMBus_ManID wMBus_Add wMBus_Ver wMBus_DevType wMBus_En_Key ";
    for (int i = 1; i <= 16; ++i) expected += "wMBus_Key_" + std::to_string(i) + " ";
    EXPECT_EQ(attribute_names(n), expected);
    EXPECT_STREQ(n.attribute("Descrizione").value(), "KAM");
    EXPECT_STREQ(n.attribute("MBus_Type").value(), "0");
    EXPECT_STREQ(n.attribute("Cut_After").value(), "3");
    EXPECT_STREQ(n.attribute("wMBus_ManID").value(), "11309");
    EXPECT_STREQ(n.attribute("wMBus_Add").value(), "-2023406815");
    EXPECT_STREQ(n.attribute("wMBus_Ver").value(), "27");
    EXPECT_STREQ(n.attribute("wMBus_DevType").value(), "22");
    EXPECT_STREQ(n.attribute("wMBus_En_Key").value(), "1");
    EXPECT_STREQ(n.attribute("wMBus_Key_1").value(), "240");
    EXPECT_STREQ(n.attribute("wMBus_Key_16").value(), "255");
    // The idle filler is not written but keeps its place.
    ASSERT_EQ(std::distance(n.children().begin(), n.children().end()), 2);
    EXPECT_STREQ(nth_child(n, 1).attribute("Position").value(), "3");
    EXPECT_STREQ(nth_child(n, 1).attribute("ModReg").value(), "3");
    EXPECT_STREQ(nth_child(n, 1).attribute("Enable").value(), "0");
}

constexpr const char* kExisting =
    "<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"9\" ID_Secondary=\"1\" "
    "Descrizione=\"old\"/></M-Bus_Network><!--SW_VERSION = 1.207-->";

TEST(ScanExportFile, AppendReplaceAndNothingToWrite) {
    TempDir dir;
    const auto file = dir / "M_Bus.xml";
    const std::vector meters = {wired_meter(1, {record(4, 4)}), wired_meter(5, {record(2, 2)})};
    const WiredExportOptions options;

    // No file: appending creates it.
    ASSERT_TRUE(export_wired(file, meters, options, ExportMode::Append).written());
    MBusNetwork net;
    ASSERT_FALSE(load_network(file, net).stopped());
    ASSERT_EQ(net.size(), 2u);

    write_text(file, kExisting);
    ASSERT_TRUE(export_wired(file, meters, options, ExportMode::Append).written());
    ASSERT_FALSE(load_network(file, net).stopped());
    ASSERT_EQ(net.size(), 3u);
    EXPECT_EQ(net[0].Description, "old");
    EXPECT_EQ(net[1].Node_ID_Primary, 1);
    EXPECT_NE(read_text(file).find("SW_VERSION = 1.207"), std::string::npos);

    ASSERT_TRUE(export_wired(file, meters, options, ExportMode::Replace).written());
    ASSERT_FALSE(load_network(file, net).stopped());
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[1].Node_ID_Primary, 5);

    // An empty list writes nothing, in either mode.
    write_text(file, kExisting);
    for (ExportMode mode : {ExportMode::Append, ExportMode::Replace}) {
        const ExportResult r = export_wired(file, {}, options, mode);
        EXPECT_EQ(r.status, ExportResult::Status::Nothing);
        EXPECT_EQ(read_text(file), kExisting);
    }
}

TEST(ScanExportFile, UnusableFileIsLeftUntouchedWhenAppending) {
    TempDir dir;
    const auto file = dir / "M_Bus.xml";
    const std::string broken = "<M-Bus_Network><Nodo ";
    write_text(file, broken);
    const ExportResult r =
        export_wired(file, std::vector{wired_meter(1, {record(4, 4)})}, {}, ExportMode::Append);
    EXPECT_EQ(r.status, ExportResult::Status::Failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(read_text(file), broken);
}

TEST(ScanExportFile, EditorReadsTheFlagsAndValues) {
    TempDir dir;
    const auto file = dir / "M_Bus.xml";
    std::vector meters = {wired_meter(3, {record(4, 4), record(13, 6)})};
    meters[0].enabled = false;
    meters[0].meter.List_Var[0].Enable = false;
    meters[0].meter.List_Var[1].function_fild = 2;
    ASSERT_TRUE(export_wired(file, meters, {}, ExportMode::Replace).written());
    std::vector<TSlave_wMBus> wireless = {wireless_meter()};
    ASSERT_TRUE(export_wireless(file, wireless, false, ExportMode::Append).written());

    MBusNetwork net;
    const NetworkLoad load = load_network(file, net);
    ASSERT_FALSE(load.stopped());
    ASSERT_EQ(net.size(), 2u);
    EXPECT_FALSE(net[0].Enable);
    EXPECT_TRUE(net[0].wired());
    EXPECT_EQ(net[0].Cut_After, 2);  // the scan's 3 frames
    EXPECT_FALSE(net[0].Var_List[0].Enable);
    EXPECT_TRUE(net[0].Var_List[1].Enable);
    EXPECT_EQ(net[0].Var_List[1].Dimension, 7);
    EXPECT_EQ(net[0].Var_List[1].Length, 6);
    EXPECT_EQ(net[0].Var_List[1].Function_Field, 1);
    EXPECT_FALSE(net[1].wired());
    EXPECT_EQ(net[1].wMBus_Add, "-2023406815");
    EXPECT_EQ(net[1].wMBus_En_Key, 1);
    EXPECT_EQ(net[1].Var_List.size(), 2u);
}

}  // namespace
}  // namespace vireon
