// M_Bus.xml and the M-Bus keys of ParGen.xml under the rule of every other
// file: a value its place in the image cannot hold is refused by the check
// (naming node, variable and attribute) and by the compile, never cut.

#include <gtest/gtest.h>

#include <map>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "core/text_table.h"
#include "editors/config_check.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_network_check.h"
#include "temp_dir.h"

namespace vireon {
namespace {

const char* kValue = R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="2"/>)";

std::string mbus_pargen(const std::map<std::string, std::string>& overrides = {}) {
    std::map<std::string, std::string> keys{{"Modbus_TCP_Slave_IP1", "10"},
                                            {"Modbus_TCP_Slave_IP2", "0"},
                                            {"Modbus_TCP_Slave_IP3", "0"},
                                            {"Modbus_TCP_Slave_IP4", "7"},
                                            {"Modbus_TCP_Slave_SM1", "255"},
                                            {"Modbus_TCP_Slave_SM2", "255"},
                                            {"Modbus_TCP_Slave_SM3", "0"},
                                            {"Modbus_TCP_Slave_SM4", "0"},
                                            {"Modbus_TCP_Slave_GAT1", "10"},
                                            {"Modbus_TCP_Slave_GAT2", "0"},
                                            {"Modbus_TCP_Slave_GAT3", "0"},
                                            {"Modbus_TCP_Slave_GAT4", "1"},
                                            {"Modbus_TCP_Slave_EN_GAT", "1"},
                                            {"MBus_Options_Wire_Present", "1"},
                                            {"MBus_Options_Wireless_Present", "1"},
                                            {"Meter_Baud", "3"},
                                            {"Meter_Par", "2"},
                                            {"Meter_Req_Delay", "300"},
                                            {"Meter_NS_Error_Code", "7"},
                                            {"wMBus_Mode", "1"},
                                            {"wMBus_Radio_Channel", "4"},
                                            {"KNX_ID_DEV", "1.1.200"}};
    for (const auto& [k, v] : overrides) keys[k] = v;
    return test::pargen(keys);
}

struct Outcome {
    std::string check;    // the M-Bus finding of the folder check, empty when it passes
    std::string compile;  // the compile's error without the check, empty when it compiles
    std::vector<std::uint8_t> two;
};

Outcome run(const std::string& network, const std::string& pargen = mbus_pargen()) {
    test::TempDir dir;
    test::write_text(dir / "ParGen.xml", pargen);
    test::write_text(dir / "M_Bus.xml", network);
    Outcome o;
    for (const FileFinding& f : check_configuration(10, dir.path()))
        o.check += std::string(f.file) + ": " + f.render(TextTable()) + "\n";
    const CompileResult r = Compile_Images(10, dir.path());
    o.compile = r.error;
    if (r.ok()) o.two = r.banks.at(1).bytes;
    return o;
}

std::string wired(const std::string& attributes, const std::string& values = kValue) {
    return "<M-Bus_Network><Nodo " + attributes + ">" + values + "</Nodo></M-Bus_Network>";
}
std::string wireless(const std::string& attributes) {
    return wired("MBus_Type=\"0\" " + attributes);
}
std::string value(const std::string& attributes) {
    return wired("",
                 R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="2" )" + attributes + "/>");
}

TEST(MBusNetworkFields, ValuesTheImageCannotHoldAreRefusedByCheckAndCompile) {
    struct Case {
        std::string network, pargen, message;
        // Whether the compile alone refuses it too: always where the value
        // would be cut; a choice out of its list that fits its byte is the
        // check's to refuse.
        bool compile_refuses = true;
    };
    const std::string keyed = R"(wMBus_En_Key="1" wMBus_Key_3="300")";
    const Case cases[] = {
        {wired(R"(Send_SND_NKE="257")"), "", "node 1: Send_SND_NKE \"257\" is outside"},
        {wired(R"(Reset_App="-1")"), "", "node 1: Reset_App \"-1\" is outside"},
        {wired(R"(Cut_After="300")"), "", "node 1: Cut_After \"300\" is outside"},
        {wired(R"(Cut_After="2147483647")"), "", "node 1: Cut_After \"2147483647\" is outside"},
        {wired(R"(ID_Primary="70000")"), "", "node 1: ID_Primary \"70000\" is outside"},
        {wired(R"(ID="256")"), "", "node 1: ID \"256\" is outside"},
        {wired(R"(Node_ID_Type="1" ID_Secondary="100000000")"), "",
         "node 1: ID_Secondary \"100000000\" is outside"},
        {wired(R"(Node_State="2")"), "", "node 1: Node_State \"2\" is outside"},
        {wired(R"(MBus_Type="257")"), "", "node 1: MBus_Type \"257\" is outside"},
        {wired("", R"(<Variabile Enable="1" Type="300" Fun_Field="0" Dim="2"/>)"), "",
         "node 1, variable 1: Type \"300\" is outside"},
        {value(R"(VIFE="999")"), "", "node 1, variable 1: VIFE \"999\" is outside"},
        {value(R"(StoNumber="4294967296")"), "", "StoNumber \"4294967296\" is outside"},
        {value(R"(StoNumber="-1")"), "", "StoNumber \"-1\" is outside"},
        {value(R"(Tariff="0x100000000")"), "", "Tariff \"0x100000000\" is outside"},
        {value(R"(Unit="256")"), "", "Unit \"256\" is outside"},
        {value(R"(Position="256")"), "", "Position \"256\" is outside"},
        {value(R"(Post_Operation="13")"), "", "Post_Operation \"13\" is outside"},
        {wired("",
               kValue + std::string(R"(<Variabile Enable="1" Type="0" Fun_Field="4" Dim="2"/>)")),
         "", "node 1, variable 2: Fun_Field \"4\" is outside"},
        {wired("", R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="7" Length="256"/>)"), "",
         "Length \"256\" is outside"},
        {wired("", R"(<Variabile Enable="1" Type="21" Fun_Field="0" Dim="2" VIF_ASCII="kWh€"/>)"),
         "", "VIF_ASCII \"kWh€\" is no text the gateway holds"},
        {wireless(R"(wMBus_ManID="0x12345")"), "", "node 1: wMBus_ManID \"0x12345\" is outside"},
        {wireless(R"(wMBus_Add="-1")"), "", "node 1: wMBus_Add \"-1\" is no meter number"},
        {wireless(R"(wMBus_Add="0x1234567A")"), "", "wMBus_Add \"0x1234567A\" is no meter number"},
        {wireless(R"(wMBus_Ver="x")"), "", "node 1: wMBus_Ver \"x\" is not an integer"},
        // A long value is quoted only in part.
        {wireless("wMBus_Ver=\"" + std::string(100000, '7') + "\""), "",
         "node 1: wMBus_Ver \"" + std::string(40, '7') + "...\" is not an integer"},
        {wireless(keyed), "", "node 1: wMBus_Key_3 \"300\" is outside"},
        // A missing required value of an enabled value is refused by name.
        {wired("", R"(<Variabile Enable="1" Fun_Field="0" Dim="2"/>)"), "", "Type"},
        // The communication parameters: choices out of their lists.
        {wired(""), mbus_pargen({{"Meter_Baud", "-5"}}), "Baudrate must be one of the listed"},
        {wired(""), mbus_pargen({{"Meter_Par", "77"}}), "Parity must be NONE, EVEN or ODD", false},
        {wired(""), mbus_pargen({{"Meter_Par", "2147483647"}}), "Parity must be NONE"},
        {wired(""), mbus_pargen({{"wMBus_Radio_Channel", "300"}}), "Radio Channel must be one"},
        {wired(""), mbus_pargen({{"MBus_Options_Wire_Present", "257"}}),
         "must each be Not Present or Present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network + " " + c.message);
        const Outcome o = run(c.network, c.pargen.empty() ? mbus_pargen() : c.pargen);
        EXPECT_NE(o.check.find(c.message), std::string::npos) << o.check;
        // The compile refuses too: nothing is cut into the image.
        if (c.compile_refuses) {
            EXPECT_FALSE(o.compile.empty());
            EXPECT_TRUE(o.two.empty());
        }
    }
}

TEST(MBusNetworkFields, TheBoundsThemselvesPassAndReachTheImageUnchanged) {
    struct Case {
        std::string network;
        std::size_t offset;  // in the second image
        std::vector<std::uint8_t> bytes;
    };
    constexpr std::size_t meter = 13, values = 13 + 23;
    const Case cases[] = {
        // Cut_After as stored, plus one: frames.
        {wired(R"(Cut_After="249")"), meter + 22, {250}},
        {wired(R"(Cut_After="0")"), meter + 22, {1}},
        {wired(""), meter + 22, {250}},
        {wired(R"(ID_Primary="255" Send_SND_NKE="1" Reset_App="1")"), meter + 1, {0, 0, 0, 255}},
        {wired(R"(Node_ID_Type="1" ID_Secondary="99999999")"), meter + 1, {0x05, 0xF5, 0xE0, 0xFF}},
        // A wireless number in the file's signed decimal form: 99000011.
        {wireless(R"(wMBus_Add="-1728053231")"), meter + 1, {0x99, 0x00, 0x00, 0x11}},
        {value(R"(StoNumber="4294967295" Tariff="0xFFFFFFFF" VIFE="255" Unit="255")"),
         values + 5,
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {value(R"(Position="255" Post_Operation="12")"), values + 22, {255, 12}},
        {wired("", R"(<Variabile Enable="1" Type="0" Fun_Field="3" Dim="7" Length="255"/>)"),
         values + 16,
         {255}},
        // Text attributes that hold no number keep the file's "treated as
        // absent" rule.
        {wired(R"(Cut_After="none")"), meter + 22, {250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        const Outcome o = run(c.network);
        EXPECT_EQ(o.check, "");
        ASSERT_EQ(o.compile, "");
        ASSERT_GE(o.two.size(), c.offset + c.bytes.size());
        EXPECT_EQ(
            std::vector<std::uint8_t>(o.two.begin() + std::ptrdiff_t(c.offset),
                                      o.two.begin() + std::ptrdiff_t(c.offset + c.bytes.size())),
            c.bytes);
    }
}

// Every item of the network lies inside the exchange memory: a compile
// without the check refuses a network that passes it, never writing a
// position cut to 16 bits.
TEST(MBusNetworkFields, CompileRefusesPositionsPastTheExchangeMemory) {
    auto values = [](int n, int last_length) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="7" Length=")" +
                   std::to_string(i + 1 < n ? 255 : last_length) + "\"/>";
        }
        return out;
    };
    const struct {
        const char* what;
        std::string network;
        std::string error;  // empty: compiles
    } cases[] = {
        {"fills the memory", wired(R"(Node_State="1" Ident_Num="1")", values(6, 159)), ""},
        {"one byte more", wired(R"(Node_State="1" Ident_Num="1")", values(6, 160)),
         "Cannot compile: M_Bus.xml, node 1: variable 6: the values need more than the 1439 "
         "bytes of the exchange memory."},
        {"past 65535 bytes", wired("", values(300, 255)),
         "Cannot compile: M_Bus.xml, node 1: variable 6: the values need more than the 1439 "
         "bytes of the exchange memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run(c.network);
        EXPECT_EQ(o.compile, c.error);
        EXPECT_EQ(o.check.empty(), c.error.empty()) << o.check;
    }
}

TEST(MBusNetworkFields, WhatTheCompilerSkipsIsNotChecked) {
    // Disabled nodes and values are not compiled; their fields are not held
    // anywhere in the image.
    const std::string off_node = "<M-Bus_Network><Nodo Enable_Node=\"0\" Cut_After=\"300\">" +
                                 std::string(kValue) + "</Nodo><Nodo>" + kValue +
                                 "</Nodo></M-Bus_Network>";
    const std::string off_value =
        wired("", std::string(kValue) +
                      R"(<Variabile Enable="0" Type="300" Fun_Field="0" Dim="2" VIFE="999"/>)");
    // A wired node's wireless fields and a wireless node's wired fields, and
    // keys that are not used.
    for (const std::string& network :
         {off_node, off_value, wired(R"(wMBus_Key_1="300" wMBus_ManID="0x12345" wMBus_Add="-1")"),
          wireless(R"(Send_SND_NKE="257" Cut_After="300" ID_Primary="70000")"),
          wireless(R"(wMBus_En_Key="0" wMBus_Key_1="300")")}) {
        SCOPED_TRACE(network);
        const Outcome o = run(network);
        EXPECT_EQ(o.check, "");
        EXPECT_EQ(o.compile, "");
    }
}

TEST(MBusNetworkFields, OneReadingOfTheMeterKind) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        R"(<N><Nodo/><Nodo MBus_Type="1"/><Nodo MBus_Type="0"/><Nodo MBus_Type="257"/>)"
        R"(<Nodo MBus_Type="x"/></N>)"));
    std::vector<bool> kinds;
    for (pugi::xml_node n : doc.first_child().children()) kinds.push_back(node_is_wired(n));
    EXPECT_EQ(kinds, (std::vector<bool>{true, true, false, false, true}));
    // The editor reads it the same way, and refuses 257 as the check does
    // rather than keep a kind it would save as 0.
    MBusNetwork net;
    const NetworkLoad loaded = read_network(doc, net);
    ASSERT_TRUE(loaded.stopped());
    EXPECT_NE(loaded.stop->render(TextTable{}).find("MBus_Type \"257\""), std::string::npos);
    ASSERT_EQ(net.size(), 3u);
    for (std::size_t i = 0; i < net.size(); ++i) EXPECT_EQ(net[i].wired(), kinds[i]) << i;
    doc.first_child().remove_child(
        doc.first_child().child("Nodo").next_sibling().next_sibling().next_sibling());
    ASSERT_FALSE(read_network(doc, net).stopped());
    ASSERT_EQ(net.size(), 4u);
    EXPECT_TRUE(net[3].wired());  // "x"
}

TEST(MBusNetworkFields, DuplicatePrimaryAddressesOfEnabledWiredMetersNameBothNodes) {
    auto node = [](const std::string& attributes) {
        return "<Nodo " + attributes + ">" + std::string(kValue) + "</Nodo>";
    };
    struct Case {
        std::string nodes, message;  // empty message: passes
    };
    const Case cases[] = {
        {node("ID_Primary=\"5\"") + node("ID_Primary=\"5\"") + node("ID_Primary=\"17\"") +
             node("ID_Primary=\"17\""),
         "node 1 and node 2: use the same primary address 5"},
        {node("ID_Primary=\"17\"") + node("ID_Primary=\"5\"") + node("ID=\"17\""),
         "node 1 and node 3: use the same primary address 17"},
        // Not compiled, addressed otherwise, or wireless: no collision.
        {node("ID_Primary=\"5\"") + node("ID_Primary=\"5\" Enable_Node=\"0\""), ""},
        {node("ID_Primary=\"5\"") + node("ID_Secondary=\"5\" Node_ID_Type=\"1\""), ""},
        {node("ID_Primary=\"5\"") + node("ID_Primary=\"5\" MBus_Type=\"0\""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        const Outcome o = run("<M-Bus_Network>" + c.nodes + "</M-Bus_Network>");
        if (c.message.empty()) {
            EXPECT_EQ(o.check, "");
        } else {
            EXPECT_EQ(o.check, "M_Bus.xml: " + c.message + "\n");
        }
    }
    // The compile runs the same check first.
    test::TempDir dir;
    test::write_text(dir / "ParGen.xml", mbus_pargen());
    test::write_text(dir / "M_Bus.xml", "<M-Bus_Network>" + node("ID_Primary=\"5\"") +
                                            node("ID_Primary=\"5\"") + "</M-Bus_Network>");
    const CompileResult r = Compile_Configuration(10, dir.path());
    EXPECT_NE(r.error.find("node 1 and node 2: use the same primary address 5"), std::string::npos)
        << r.error;
}

TEST(MBusNetworkFields, ExtremesOfTheCommunicationKeysNeverOverflow) {
    // Without the check the compile still refuses them, before any sum.
    for (const auto& [key, text] :
         std::vector<std::pair<std::string, std::string>>{{"Meter_Par", "2147483647"},
                                                          {"Meter_Par", "-2147483648"},
                                                          {"Meter_Baud", "-5"},
                                                          {"Meter_Req_Delay", "65536"},
                                                          {"wMBus_Radio_Channel", "2147483647"}}) {
        SCOPED_TRACE(key + " " + text);
        const Outcome o = run(wired(""), mbus_pargen({{key, text}}));
        EXPECT_NE(o.compile.find("ParGen.xml: " + key + " \"" + text + "\" is outside"),
                  std::string::npos)
            << o.compile;
        EXPECT_FALSE(o.check.empty());
    }
}

}  // namespace
}  // namespace vireon
