#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "compiler/mbus_image.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::le16;
using test::le32;

// A ParGen.xml as the communication window writes it for the M-Bus product.
std::string mbus_pargen(std::map<std::string, std::string> overrides = {}) {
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
    for (const auto& [k, v] : overrides) {
        if (v == "<absent>") {
            keys.erase(k);
        } else {
            keys[k] = v;
        }
    }
    return test::pargen(keys);
}

struct Banks {
    Bytes one, two;
    std::string error;
};

Banks compile(const std::string* pargen, const std::string& network,
              const std::string* knx = nullptr) {
    test::TempDir dir;
    if (pargen) test::write_text(dir / "ParGen.xml", *pargen);
    if (!network.empty()) test::write_text(dir / "M_Bus.xml", network);
    if (knx) test::write_text(dir / "KNX_SetAccess.xml", *knx);
    const CompileResult r = Compile_Images(10, dir.path());
    if (!r.ok()) return {{}, {}, r.error};
    EXPECT_EQ(r.banks.size(), 2u);
    EXPECT_EQ(r.banks[0].file, "bank1.bin");
    EXPECT_EQ(r.banks[1].file, "bank2.bin");
    return {r.banks[0].bytes, r.banks[1].bytes, ""};
}

std::uint32_t block_sum(const Bytes& b) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i) sum += b[i];
    return sum;
}

const char* kValueDim2 = R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="2"/>)";

// A configuration whose parameters were never saved compiles exactly as
// the same configuration after OK in the communication window: both M-Bus
// ports present, the shown IP settings, 300 bit/s, odd parity.
TEST(MBusImage, WithoutParGenTheWindowDefaultsAreCompiled) {
    const std::string net = std::string("<N><Nodo ID_Primary=\"5\">") + kValueDim2 +
                            "</Nodo><Nodo MBus_Type=\"0\" wMBus_Add=\"1432778632\">" + kValueDim2 +
                            "</Nodo></N>";
    const Banks b = compile(nullptr, net);
    ASSERT_TRUE(b.error.empty()) << b.error;
    const std::string saved = pargen_document_text(ParSet(10));
    const Banks after_ok = compile(&saved, net);
    EXPECT_EQ(b.one, after_ok.one);
    EXPECT_EQ(b.two, after_ok.two);

    ASSERT_EQ(b.one.size(), 27648u);
    ASSERT_EQ(b.two.size(), 13u + 2 * 23 + 2 * 25 + 27);
    EXPECT_EQ(Bytes(b.two.begin(), b.two.begin() + 13),
              (Bytes{0x40, 13, 0, 0, 0, 36, 0, 0, 0, 109, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.two.begin() + 13, b.two.begin() + 18), (Bytes{0, 0, 0, 0, 5}));
    EXPECT_EQ(Bytes(b.two.begin() + 36, b.two.begin() + 41), (Bytes{0, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(Bytes(b.two.end() - 27, b.two.end()),
              (Bytes{192,  168, 0, 5, 255, 255, 255, 0, 192, 168, 0, 1, 0, 0x11,
                     0x27, 0,   2, 0, 100, 0,   1,   0, 0,   0,   1, 0, 0}));
    EXPECT_EQ(le32(b.one, 0), 250000u);
    EXPECT_EQ(le32(b.one, 8), 9600u);
    EXPECT_EQ(b.one[40], 192);
    EXPECT_EQ(b.one[43], 5);
    EXPECT_EQ(le32(b.one, 48), 0xFFFFFFFFu);
    EXPECT_EQ(le16(b.one, 54), 10001u);
    EXPECT_EQ(b.one[59], 0x40);
    EXPECT_EQ(b.one[75], 10);
    EXPECT_EQ(le32(b.one, 508), 300u);
    EXPECT_EQ(b.one[523], 3);
    EXPECT_EQ(b.one[564], 1);
    EXPECT_EQ(b.one[568], 1);
    EXPECT_EQ(b.one[570], 191);
    EXPECT_EQ(le32(b.one, 596), 0x68800u);
    EXPECT_EQ(le32(b.one, 600), 120000u);
    EXPECT_EQ(le32(b.one, 604), 0x68C00u);
    EXPECT_EQ(le16(b.one, 620), 3671u);
    EXPECT_EQ(le16(b.one, 622), 0x11C8u);
    EXPECT_EQ(le16(b.one, 632), 50002u);
    EXPECT_EQ(le32(b.one, 2044), block_sum(b.one));
    EXPECT_EQ(le32(b.one, 2048 + 2), 1432778632u);
    EXPECT_EQ(test::lef32(b.one, 3072 + 20), 1.0f);
}

TEST(MBusImage, OneWiredMeterWithStateIdentAndTwoValues) {
    const std::string pg = mbus_pargen();
    const std::string net = std::string(R"(<N><Nodo ID_Primary="5" ID_Secondary="9" )") +
                            R"(Node_State="1" Ident_Num="1" Cut_After="4">)" + kValueDim2 +
                            kValueDim2 + "</Nodo></N>";
    const Banks b = compile(&pg, net);
    ASSERT_TRUE(b.error.empty()) << b.error;
    const Bytes& s = b.two;
    ASSERT_EQ(s.size(), 13u + 23 + 2 * 25 + 27);
    EXPECT_EQ(le32(s, 5), 36u);       // no wireless meters
    EXPECT_EQ(le32(s, 9), 36u + 50);  // no VIF texts
    // Meter record: address most significant byte first, values at 36.
    EXPECT_EQ(Bytes(s.begin() + 13, s.begin() + 18), (Bytes{0, 0, 0, 0, 5}));
    EXPECT_EQ(le16(s, 13 + 5), 2u);
    EXPECT_EQ(le32(s, 13 + 7), 36u);
    EXPECT_EQ(s[13 + 13], 1);
    EXPECT_EQ(le16(s, 13 + 14), 0u);  // status byte
    EXPECT_EQ(le16(s, 13 + 17), 1u);  // identification number 1..4
    EXPECT_EQ(s[13 + 22], 5);         // Cut_After + 1
    EXPECT_EQ(le16(s, 36 + 3), 5u);
    EXPECT_EQ(le16(s, 61 + 3), 9u);
    EXPECT_EQ(s[36 + 2], 4);  // 32 bits: data field 4
    EXPECT_EQ(s[36 + 22], 1);
    // Settings tail.
    const std::size_t t = 86;
    EXPECT_EQ(Bytes(s.begin() + t, s.begin() + t + 13),
              (Bytes{10, 0, 0, 7, 255, 255, 0, 0, 10, 0, 0, 1, 1}));
    EXPECT_EQ(le16(s, t + 13), 10001u);
    EXPECT_EQ(s[t + 15], 3);
    EXPECT_EQ(s[t + 16], 2);
    EXPECT_EQ(le16(s, t + 18), 300u);
    EXPECT_EQ(s[t + 20], 1);  // wired meters
    EXPECT_EQ(s[t + 23], 7);
    EXPECT_EQ(s[t + 24], 0);  // wireless meters
    // Parameter block from ParGen.xml.
    EXPECT_EQ(le32(b.one, 40), 0x0700000Au);
    EXPECT_EQ(le32(b.one, 48), 0x0100000Au);
    EXPECT_EQ(le32(b.one, 508), 2400u);
    EXPECT_EQ(b.one[523], 3);
    EXPECT_EQ(b.one[568], 5);
    EXPECT_EQ(b.one[582], 4);
    EXPECT_EQ(le32(b.one, 604), 0x68C00u);
    EXPECT_EQ(le16(b.one, 622), 0x11C8u);
    EXPECT_EQ(le32(b.one, 2044), block_sum(b.one));
}

TEST(MBusImage, ParameterConversions) {
    struct Case {
        std::string key, value;
        std::size_t offset;
        int width;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"Meter_Baud", "0", 508, 4, 300},
        {"Meter_Baud", "7", 508, 4, 38400},
        {"Meter_Baud", "8", 508, 4, 2400},
        {"Meter_Par", "0", 523, 1, 0},
        {"Meter_Par", "1", 523, 1, 2},
        {"wMBus_Mode", "3", 568, 1, 17},
        {"wMBus_Mode", "9", 568, 1, 1},
        {"wMBus_Mode", "<absent>", 568, 1, 1},
        {"KNX_ID_DEV", "<absent>", 622, 2, 0x11C8},
        {"KNX_ID_DEV", "15.15.255", 622, 2, 0xFFFF},
        {"Modbus_TCP_Slave_EN_GAT", "0", 48, 4, 0xFFFFFFFF},
        // A flag reads as on only as "1", as the communication window reads it.
        {"Modbus_TCP_Slave_EN_GAT", "2", 48, 4, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        const std::string pg = mbus_pargen({{c.key, c.value}});
        const Banks b = compile(&pg, "");
        ASSERT_TRUE(b.error.empty()) << c.key << ": " << b.error;
        const std::uint32_t got = c.width == 1   ? b.one[c.offset]
                                  : c.width == 2 ? le16(b.one, c.offset)
                                                 : le32(b.one, c.offset);
        EXPECT_EQ(got, c.expected) << c.key << " " << c.value;
    }
}

TEST(MBusImage, WhichMetersAndValuesAreCompiled) {
    const std::string v = kValueDim2;
    const std::string off = R"(<Variabile Enable="0" Type="0" Fun_Field="0" Dim="2"/>)";
    const std::string yes = R"(<Variabile Enable="yes"/>)";  // never read: not enabled
    struct Case {
        std::map<std::string, std::string> pargen;
        std::string nodes;
        std::size_t wired, wireless;
    };
    const Case cases[] = {
        {{}, "<Nodo>" + off + yes + "</Nodo>", 0, 0},
        {{{"MBus_Options_Wire_Present", "0"}}, "<Nodo>" + v + "</Nodo>", 0, 0},
        {{}, "<Nodo Enable_Node=\"2\">" + v + "</Nodo>", 0, 0},
        {{}, "<Nodo Enable_Node=\"on\">" + v + "</Nodo>", 1, 0},
        {{{"MBus_Options_Wireless_Present", "0"}}, "<Nodo MBus_Type=\"0\">" + v + "</Nodo>", 0, 0},
        {{}, "<Nodo MBus_Type=\"0\">" + v + "</Nodo><Nodo>" + v + "</Nodo>", 1, 1},
    };
    for (const Case& c : cases) {
        const std::string pg = mbus_pargen(c.pargen);
        const Banks b = compile(&pg, "<N>" + c.nodes + "</N>");
        ASSERT_TRUE(b.error.empty()) << c.nodes << ": " << b.error;
        const std::size_t meters = c.wired + c.wireless;
        EXPECT_EQ(b.two.size(), 13 + 23 * meters + 25 * meters + 27) << c.nodes;
        EXPECT_EQ(le32(b.two, 5), 13 + 23 * c.wired) << c.nodes;
        EXPECT_EQ(b.one[564], c.wireless) << c.nodes;
        EXPECT_EQ(b.two.end()[-3], c.wireless) << c.nodes;
        EXPECT_EQ(b.two.end()[-7], c.wired) << c.nodes;
    }
}

TEST(MBusImage, WirelessMeterRecordsAndKeys) {
    const std::string pg = mbus_pargen();
    std::string keys;
    for (int i = 1; i <= 16; ++i)
        keys += " wMBus_Key_" + std::to_string(i) + "=\"" + std::to_string(i * 15) + "\"";
    const std::string net = std::string(R"(<N><Nodo MBus_Type="0" wMBus_ManID="0x2C2D" )") +
                            R"(wMBus_Add="0x12345678" wMBus_Ver="27" wMBus_DevType="7" )" +
                            R"(wMBus_En_Key="1" Node_State="1" Cut_After="9")" + keys + ">" +
                            kValueDim2 + "</Nodo>" + R"(<Nodo MBus_Type="0" wMBus_Add="1" )" +
                            R"(wMBus_En_Key="0")" + keys + ">" + kValueDim2 + "</Nodo></N>";
    const Banks b = compile(&pg, net);
    ASSERT_TRUE(b.error.empty()) << b.error;
    const std::size_t w = 2048;
    EXPECT_EQ(le16(b.one, w), 0x2C2Du);
    EXPECT_EQ(le32(b.one, w + 2), 0x12345678u);
    EXPECT_EQ(b.one[w + 6], 27);
    EXPECT_EQ(b.one[w + 7], 7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.one[w + 8 + i], (i + 1) * 15);
    EXPECT_EQ(b.one[w + 24], 1);
    // Second record: the key is not used, so it is not stored.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.one[w + 32 + 8 + i], 0);
    EXPECT_EQ(le32(b.one, w + 32 + 2), 1u);
    EXPECT_EQ(b.one[564], 2);
    // Meter record of a wireless meter: address most significant first, no
    // wired-only fields, state position 0.
    const Bytes& s = b.two;
    EXPECT_EQ(le32(s, 5), 13u);
    EXPECT_EQ(Bytes(s.begin() + 13, s.begin() + 18), (Bytes{0, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(s[13 + 13], 1);
    EXPECT_EQ(s[13 + 22], 0);
    EXPECT_EQ(le16(s, 13 + 23 + 14), 5u);  // after the first meter's state byte and value
}

TEST(MBusImage, ValueRecordFields) {
    const std::string pg = mbus_pargen();
    const std::string net =
        R"(<N><Nodo Var_List_Type="1">)"
        R"(<Variabile Enable="1" Type="21" Fun_Field="1" Dim="7" Length="10" Unit="3" )"
        R"(StoNumber="4294967295" Tariff="0xFFFFF" VIFE="37" BCDtoINT="1" VIF_ASCII="ABC" )"
        R"(Position="9" Post_Operation="12" Conv_Float="1" TP_Mod_Regs="1"/>)"
        R"(<Variabile Enable="1" Type="21" Fun_Field="2" Dim="6" VIF_ASCII="é°"/>)"
        R"(<Variabile Enable="1" Type="5" Fun_Field="3" Dim="9" VIF_ASCII="ignored"/>)"
        R"(</Nodo></N>)";
    const Banks b = compile(&pg, net);
    ASSERT_TRUE(b.error.empty()) << b.error;
    const Bytes& s = b.two;
    const std::size_t v = 13 + 23, texts = v + 3 * 25;
    EXPECT_EQ(s[v + 0], 21);
    EXPECT_EQ(s[v + 1], 2);   // minimum on the device is 2
    EXPECT_EQ(s[v + 2], 13);  // variable length
    EXPECT_EQ(s[v + 5], 3);
    EXPECT_EQ(le32(s, v + 6), 0xFFFFFFFFu);
    EXPECT_EQ(le32(s, v + 10), 0xFFFFFu);
    EXPECT_EQ(s[v + 14], 37);
    EXPECT_EQ(s[v + 15], 1);
    EXPECT_EQ(s[v + 16], 10);
    EXPECT_EQ(s[v + 17], 3);
    EXPECT_EQ(le32(s, v + 18), texts);
    EXPECT_EQ(s[v + 22], 9);
    EXPECT_EQ(s[v + 23], 12);
    EXPECT_EQ(s[v + 24], 0x05);
    // Eight bytes for the time point in a node listed by position.
    EXPECT_EQ(le16(s, v + 25 + 3), 8u);
    EXPECT_EQ(s[v + 25 + 1], 1);
    EXPECT_EQ(s[v + 25 + 2], 5);
    EXPECT_EQ(s[v + 25 + 16], 0);  // length only for variable length
    EXPECT_EQ(s[v + 25 + 17], 2);
    EXPECT_EQ(le32(s, v + 25 + 18), texts + 3);
    EXPECT_EQ(le16(s, v + 50 + 3), 12u);
    EXPECT_EQ(s[v + 50 + 1], 3);
    EXPECT_EQ(s[v + 50 + 2], 2);   // an unknown dimension reads as 16 bits
    EXPECT_EQ(s[v + 50 + 17], 0);  // no text unless the unit is plain text
    EXPECT_EQ(le32(s, v + 50 + 18), texts + 5);
    EXPECT_EQ(Bytes(s.begin() + texts, s.begin() + texts + 5), (Bytes{'C', 'B', 'A', 0xB0, 0xE9}));
    EXPECT_EQ(le32(s, 9), texts + 5);
}

TEST(MBusImage, KnxRecordsFollowTheWirelessTable) {
    const std::string pg = mbus_pargen();
    const std::string knx = test::knx_file({{{"Position", "7"}, {"Bit_Mode", "NO"}},
                                            {{"Enable", "N"}},
                                            {{"Position", "9"}, {"Bit_Mode", "NO"}}});
    const Banks b = compile(&pg, "", &knx);
    ASSERT_TRUE(b.error.empty()) << b.error;
    EXPECT_EQ(le32(b.one, 612), 0u);
    EXPECT_EQ(le32(b.one, 616), 2u);
    EXPECT_EQ(le16(b.one, 3072 + 18), 7u);
    EXPECT_EQ(le16(b.one, 3072 + 24 + 18), 9u);
    EXPECT_EQ(le32(b.one, 2044), block_sum(b.one));
}

TEST(MBusImage, ErrorsStopTheCompileNamingFileAndElement) {
    const std::string v = kValueDim2;
    std::string wireless33 = "<N>";
    for (int i = 0; i < 33; ++i) wireless33 += "<Nodo MBus_Type=\"0\">" + v + "</Nodo>";
    struct Case {
        std::map<std::string, std::string> pargen;
        std::string network;
        std::string expected;
    };
    const Case cases[] = {
        {{},
         "<N><Nodo>" + v + "</Nodo><Nodo>" + v +
             R"(<Variabile Enable="1" Fun_Field="0" Dim="2"/></Nodo></N>)",
         "M_Bus.xml, node 2, variable 2: Type is missing"},
        {{},
         R"(<N><Nodo><Variabile Enable="1" Type="1" Fun_Field="1" Dim="big"/></Nodo></N>)",
         "M_Bus.xml, node 1, variable 1: Dim \"big\" is not an integer"},
        {{{"Meter_Baud", "<absent>"}}, "", "ParGen.xml: Meter_Baud is missing"},
        {{{"Modbus_TCP_Slave_GAT3", "x"}}, "", "ParGen.xml: Modbus_TCP_Slave_GAT3 \"x\""},
        // Values their place cannot hold are refused, never cut.
        {{{"Modbus_TCP_Slave_IP1", "300"}}, "", "Modbus_TCP_Slave_IP1 \"300\" is outside 0..255"},
        {{},
         "<N><Nodo MBus_Type=\"7\">" + v + "</Nodo></N>",
         "M_Bus.xml, node 1: MBus_Type \"7\" is outside"},
        {{}, wireless33 + "</N>", "node 33: more than 32 enabled wireless meters"},
        {{}, "<N><Nodo>" + v, "Cannot compile"},
    };
    for (const Case& c : cases) {
        const std::string pg = mbus_pargen(c.pargen);
        const Banks b = compile(&pg, c.network);
        EXPECT_NE(b.error.find(c.expected), std::string::npos) << b.error;
    }
    // Thirty-two wireless meters fit; a disabled value needs no Type.
    std::string wireless32 = "<N>";
    for (int i = 0; i < 32; ++i) wireless32 += "<Nodo MBus_Type=\"0\">" + v + "</Nodo>";
    wireless32 += R"(<Nodo MBus_Type="0"><Variabile Enable="0"/></Nodo></N>)";
    const std::string pg = mbus_pargen();
    const Banks ok = compile(&pg, wireless32);
    ASSERT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(ok.one[564], 32);
}

TEST(MBusImage, NetworkLargerThanTheSecondBufferIsRefused) {
    const std::string pg = mbus_pargen();
    std::string net = "<N><Nodo>";
    const std::string text(250, 'x');
    for (int i = 0; i < 800; ++i)
        net +=
            R"(<Variabile Enable="1" Type="21" Fun_Field="0" Dim="0" VIF_ASCII=")" + text + "\"/>";
    const Banks b = compile(&pg, net + "</Nodo></N>");
    EXPECT_NE(b.error.find("the gateway holds 200000"), std::string::npos) << b.error;
}

}  // namespace
}  // namespace vireon
