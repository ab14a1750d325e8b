// Loading and saving the communication parameters (ParGen.xml).
#include "editors/pargen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "core/variants.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using Keys = std::vector<std::pair<std::string, std::string>>;  // name, default

Keys octets(const std::string& prefix, const std::string& part, std::vector<std::string> d) {
    Keys k;
    for (int i = 0; i < 4; ++i) k.emplace_back(prefix + part + std::to_string(i + 1), d[i]);
    return k;
}
Keys cat(std::initializer_list<Keys> parts) {
    Keys all;
    for (const Keys& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
Keys ip_group(const std::string& p, const std::string& last_ip) {
    return cat({octets(p, "IP", {"192", "168", "0", last_ip}),
                octets(p, "SM", {"255", "255", "255", "0"}),
                octets(p, "GAT", {"192", "168", "0", "1"}),
                {{p + "EN_GAT", "0"}}});
}

// The key groups written out independently of the product's tables.
const Keys kKnx{{"KNX_TYPE", "0"}, {"KNX_ID_DEV", "1.1.200"}};
const Keys kKnxIp{{"KNX_ID_TUNNEL", "1.1.201"},
                  {"KNX_ID_MANAGEMENT", "1.1.202"},
                  {"KNX_CONTROL_PORT", "50000"},
                  {"KNX_TUNNEL_PORT", "50001"},
                  {"KNX_MANAGEMENT_PORT", "50002"}};
const Keys kDelay{{"KNX_DELAY_BETWEEN_PACKETS", "100"}};
const Keys kMaster{{"ModbusM_SERIAL", "0"},   {"ModbusM_BAUDRATE", "7"},
                   {"ModbusM_PARITY", "0"},   {"ModbusM_DATABITS", "1"},
                   {"ModbusM_STOPBITS", "0"}, {"ModbusM_TIMEOUT", "1000"},
                   {"ModbusM_CYCLIC", "100"}, {"ModbusM_Type", "0"}};
const Keys kSlave{{"MODBUS_SLAVE_SERIAL", "0"},        {"MODBUS_SLAVE_BAUDRATE", "7"},
                  {"MODBUS_SLAVE_PARITY", "0"},        {"MODBUS_SLAVE_STOPBITS", "0"},
                  {"MODBUS_SLAVE_IDDEVICE", "10"},     {"MODBUS_SLAVE_EN_DIAGNOSTIC", "0"},
                  {"MODBUS_SLAVE_DIAGNOSTIC_REG", "0"}};
const Keys kTcpMaster =
    cat({{{"Modbus_TCP_Master_TimeOut", "1000"}, {"Modbus_TCP_Master_Cyclic", "100"}},
         ip_group("Modbus_TCP_Master_", "5")});
const Keys kEthernet = ip_group("Modbus_TCP_Slave_", "5");
const Keys kPort{{"Modbus_TCP_Slave_Port", "502"},
                 {"Modbus_TCP_Slave_EN_DIAGNOSTIC", "0"},
                 {"Modbus_TCP_Slave_DIAGNOSTIC_REG", "0"}};
const Keys kCan{{"CAN_BAUDRATE", "9"}};
const Keys kCanopen{{"CANopen_IDDev", "1"},           {"CANopen_BAUDRATE", "5"},
                    {"CANopen_Set_Operational", "0"}, {"CANopen_Network_Start", "0"},
                    {"CANopen_Delay", "0"},           {"CANopen_SDO_TimeOut", "10000"}};
const Keys kDnetM{{"DNETM_ID_DEV", "0"}, {"DNETM_BAUDRATE", "2"}};
const Keys kDnetS{{"DNETS_ID_DEV", "10"},
                  {"DNETS_BAUDRATE", "2"},
                  {"DNETS_NB_IN", "455"},
                  {"DNETS_NB_OUT", "455"}};
const Keys kJ1939{{"J1939_BAUDRATE", "5"},
                  {"J1939_TIMEOUT", "0"},
                  {"J1939_PEER_TO_PEER", "0"},
                  {"J1939_Device_ID", "0"}};
const Keys kMbus{{"MBus_Options_Wire_Present", "1"},
                 {"MBus_Options_Wireless_Present", "1"},
                 {"Meter_Baud", "0"},
                 {"Meter_Par", "2"},
                 {"Meter_Req_Delay", "100"},
                 {"Meter_NS_Error_Code", "0"},
                 {"wMBus_Mode", "0"},
                 {"wMBus_Radio_Channel", "0"}};
const Keys kDmx{{"DMX_DMX", "1"}, {"DMX_Num_Channels", "512"}};
const Keys kProfinet = cat({ip_group("PROFINET_", "5"),
                            {{"PROFINET_PORT", "34964"},
                             {"PROFINET_NAME_STA", "devicename1"},
                             {"PROFINET_NB_IN", "1438"},
                             {"PROFINET_NB_OUT", "1438"},
                             {"PROFINET_EN_ON_COMMAND", "0"}}});
const Keys kEip = cat(
    {octets("EtherNetIP_", "IP", {"192", "168", "0", "11"}),
     octets("EtherNetIP_", "SM", {"255", "255", "255", "0"}),
     {{"EtherNetIP_EN_GAT", "0"}},
     octets("EtherNetIP_", "GAT", {"192", "168", "0", "1"}),
     {{"EtherNetIP_Port", "44818"}, {"EtherNetIP_NB_IN", "496"}, {"EtherNetIP_NB_OUT", "500"}}});
const Keys kSnmp = cat({ip_group("PROFINET_", "5"), {{"PROFINET_NAME_STA", "devicename1"}}});
const Keys kNmea{{"NMEA2000_BAUDRATE", "5"},
                 {"NMEA2000_TIMEOUT", "0"},
                 {"NMEA2000_PEER_TO_PEER", "0"},
                 {"NMEA2000_ID_Device", "0"}};

// Every key of the variant, in file order, with the default of a
// configuration that has no ParGen.xml.
Keys expected_keys(int code) {
    switch (base_variant(code)) {
        case 1:
            return cat({kKnx, kMaster, kEthernet});
        case 2:
            return cat({kKnx, kSlave, kEthernet});
        case 3:
            return cat({kKnx, kTcpMaster});
        case 4:
            return cat({kKnx, kPort, kEthernet});
        case 5:
            return cat({kKnx, kEthernet, kCan});
        case 6:
            return cat({kKnx, kEthernet, kCanopen});
        case 7:
            return cat({kKnx, kEthernet, kDnetM});
        case 8:
            return cat({kKnx, kEthernet, kDnetS});
        case 9:
            return cat({kKnx, kEthernet, kJ1939});
        case 10:
            return cat({kKnx, kEthernet, kMbus});
        case 11:
            return cat({kKnx, kEthernet, kDmx});
        case 12:
            return cat({kKnx, kDelay, kProfinet});
        case 13:
            return cat({kKnx, kEip});
        case 14:
            return cat({kKnx, kKnxIp, kEthernet});
        case 15:
            return cat({kKnx, kSnmp});
        case 25:
            return cat({kKnx, kEthernet, kNmea});
    }
    return {};
}

Keys stored_keys(const std::string& file_text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(file_text.c_str(), pugi::parse_default | pugi::parse_comments));
    Keys k;
    for (pugi::xml_node n : doc.child("Par_Gen").children())
        k.emplace_back(n.name(), n.text().get());
    return k;
}

std::string file_with(const std::string& body) {
    return "<Par_Gen>" + body + "</Par_Gen>";
}

TEST(ParGenFile, MissingFileGivesDefaultsAndSaveWritesTheVariantsKeysInOrder) {
    for (int code : valid_variant_codes()) {
        SCOPED_TRACE(code);
        TempDir dir;
        const ParLoad loaded = load_pargen(dir / "ParGen.xml", code);
        EXPECT_EQ(loaded.status, XmlLoad::Missing);
        EXPECT_EQ(loaded.error, "");
        ASSERT_TRUE(save_pargen(loaded.values, dir / "ParGen.xml").ok);
        const std::string text = read_text(dir / "ParGen.xml");
        EXPECT_THAT(stored_keys(text), ElementsAreArray(expected_keys(code)));

        // Root first, the version comment last, nothing else at the top.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_comments));
        EXPECT_STREQ(doc.first_child().name(), "Par_Gen");
        EXPECT_EQ(doc.last_child().type(), pugi::node_comment);
        EXPECT_EQ(std::string(doc.last_child().value()),
                  "SW_VERSION = " + std::string(variant(code).version_text));
        EXPECT_EQ(std::distance(doc.children().begin(), doc.children().end()), 2);
        EXPECT_FALSE(text.starts_with("<?xml"));
    }
}

TEST(ParGenFile, VariantThirteenDefaultFileIsExact) {
    TempDir dir;
    ASSERT_TRUE(save_pargen(ParSet(13), dir / "ParGen.xml").ok);
    const std::string text = read_text(dir / "ParGen.xml");
    EXPECT_TRUE(text.starts_with("<Par_Gen>"));
    EXPECT_THAT(text, HasSubstr("<EtherNetIP_SM4>0</EtherNetIP_SM4>"));
    EXPECT_TRUE(text.ends_with("<!--SW_VERSION = 1.004-->\n"));
}

// Loading a file that lacks one key gives that key's default; the other
// keys come from the file.
TEST(ParGenFile, MissingKeysTakeTheirDefaults) {
    struct Case {
        int variant;
        std::string body;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases{
        {13, "<EtherNetIP_IP1>10</EtherNetIP_IP1>", "EtherNetIP_IP4", "11"},
        {13, "<EtherNetIP_IP1>10</EtherNetIP_IP1>", "EtherNetIP_IP1", "10"},
        {1, "<Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>", "Modbus_TCP_Slave_IP4", "5"},
        {25, "<KNX_ID_DEV>1.1.5</KNX_ID_DEV>", "NMEA2000_BAUDRATE", "6"},
        {25, "<NMEA2000_BAUDRATE>2</NMEA2000_BAUDRATE>", "NMEA2000_BAUDRATE", "2"},
        // Element names are case-sensitive and only direct children count.
        {13, "<knx_id_dev>2.2.2</knx_id_dev>", "KNX_ID_DEV", "1.1.200"},
        {13, "<X><KNX_ID_DEV>2.2.2</KNX_ID_DEV></X>", "KNX_ID_DEV", "1.1.200"},
        // The first of two elements of one name counts.
        {13, "<KNX_ID_DEV>2.2.2</KNX_ID_DEV><KNX_ID_DEV>3.3.3</KNX_ID_DEV>", "KNX_ID_DEV", "2.2.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TempDir dir;
        write_text(dir / "ParGen.xml", file_with(c.body));
        const ParLoad loaded = load_pargen(dir / "ParGen.xml", c.variant);
        EXPECT_EQ(loaded.status, XmlLoad::Ok);
        EXPECT_EQ(loaded.values.value(c.key), c.expected);
    }
    EXPECT_EQ(ParSet(25).value("NMEA2000_BAUDRATE"), "5");
}

TEST(ParGenFile, ValuesAreReadByTheirForm) {
    struct Case {
        std::string stored;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases{
        // Flags: on only for the exact text "1".
        {"1", "EtherNetIP_EN_GAT", "1"},
        {"true", "EtherNetIP_EN_GAT", "0"},
        {"yes", "EtherNetIP_EN_GAT", "0"},
        {" 1", "EtherNetIP_EN_GAT", "0"},
        // Choices: the integer rule, else the default index.
        {"1", "KNX_TYPE", "1"},
        {"abc", "KNX_TYPE", "0"},
        {"1 ", "KNX_TYPE", "0"},
        {" +1", "KNX_TYPE", "1"},
        {"$1", "KNX_TYPE", "1"},
        {"\t1", "KNX_TYPE", "0"},  // only blanks may lead, not a tab
        {"7", "KNX_TYPE", "7"},    // outside the list: kept as stored
        // Texts: exactly as stored, blanks and empty text included.
        {" 1.1.5 ", "KNX_ID_DEV", " 1.1.5 "},
        {"", "KNX_ID_DEV", ""},
        {"  ", "KNX_ID_DEV", "  "},
        {"a&amp;b", "KNX_ID_DEV", "a&b"},
        // Fixed ports: the stored value is ignored.
        {"502", "EtherNetIP_Port", "44818"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.stored);
        pugi::xml_document doc;
        ASSERT_TRUE(
            doc.load_string(file_with("<" + c.key + ">" + c.stored + "</" + c.key + ">").c_str(),
                            pugi::parse_default | pugi::parse_ws_pcdata_single));
        EXPECT_EQ(pargen_from_document(doc, 13).value(c.key), c.expected);
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(file_with("<PROFINET_PORT>1</PROFINET_PORT>").c_str()));
    EXPECT_EQ(pargen_from_document(doc, 12).value("PROFINET_PORT"), "34964");
}

TEST(ParGenFile, RootIsTheFirstElementPastCommentsAndInstructions) {
    TempDir dir;
    // Taking the defaults here would drop the user's values in silence.
    for (const char* before : {"<!--x-->", "<?pi x?>", "<!--x--><?pi x?>\n"}) {
        write_text(dir / "ParGen.xml",
                   std::string(before) + "<Par_Gen><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Par_Gen>");
        const ParLoad loaded = load_pargen(dir / "ParGen.xml", 13);
        EXPECT_EQ(loaded.status, XmlLoad::Ok);
        EXPECT_EQ(loaded.values.value("KNX_ID_DEV"), "2.2.2") << before;
    }

    // Any root name is accepted; the first node is the root.
    write_text(dir / "ParGen.xml", "<Other><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Other>");
    EXPECT_EQ(load_pargen(dir / "ParGen.xml", 13).values.value("KNX_ID_DEV"), "2.2.2");
}

TEST(ParGenFile, MalformedFileIsReportedAndGivesDefaults) {
    TempDir dir;
    write_text(dir / "ParGen.xml", "<Par_Gen><KNX_ID_DEV>2.2.2</KNX_ID_DEV>");
    const ParLoad loaded = load_pargen(dir / "ParGen.xml", 10);
    EXPECT_EQ(loaded.status, XmlLoad::Malformed);
    EXPECT_THAT(loaded.error, HasSubstr("ParGen.xml"));
    EXPECT_EQ(loaded.values, ParSet(10));
}

TEST(ParGenFile, OpenAndSaveKeepsEveryValueOfTheVariantAndDropsOthers) {
    TempDir dir;
    write_text(dir / "ParGen.xml",
               file_with("<ModbusM_BAUDRATE>3</ModbusM_BAUDRATE><KNX_TYPE>9</KNX_TYPE>"
                         "<KNX_ID_DEV> 1.1.7</KNX_ID_DEV><EtherNetIP_NB_IN>x</EtherNetIP_NB_IN>"
                         "<Extra>1</Extra>") +
                   "<!--SW_VERSION = 0.1-->");
    const ParLoad first = load_pargen(dir / "ParGen.xml", 13);
    ASSERT_TRUE(save_pargen(first.values, dir / "ParGen.xml").ok);
    const std::string text = read_text(dir / "ParGen.xml");
    EXPECT_THAT(text, ::testing::Not(HasSubstr("ModbusM_BAUDRATE")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Extra")));
    EXPECT_THAT(text, HasSubstr("<KNX_TYPE>9</KNX_TYPE>"));
    EXPECT_THAT(text, HasSubstr("<KNX_ID_DEV> 1.1.7</KNX_ID_DEV>"));
    EXPECT_THAT(text, HasSubstr("<EtherNetIP_NB_IN>x</EtherNetIP_NB_IN>"));
    EXPECT_EQ(load_pargen(dir / "ParGen.xml", 13).values, first.values);
}

TEST(ParGenFile, LookupTakesTheFirstChildOfTheFirstNode) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<R><A>1</A><A>2</A><B/></R>"));
    EXPECT_EQ(pargen_lookup(doc, "A"), "1");
    EXPECT_EQ(pargen_lookup(doc, "B"), "");
    EXPECT_EQ(pargen_lookup(doc, "C"), std::nullopt);
    EXPECT_EQ(pargen_lookup(pugi::xml_document(), "A"), std::nullopt);
}

TEST(ParGenFile, FailedSavesAreReportedAndLeaveTheOldFile) {
    TempDir dir;
    const auto file = dir / "ParGen.xml";
    write_text(file, "old");

    ParSet bad(13);
    bad.set("KNX_ID_DEV", std::string("1.1.\x01", 5));
    const WriteResult r = save_pargen(bad, file);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.error, HasSubstr("KNX_ID_DEV"));
    EXPECT_EQ(read_text(file), "old");

    const WriteResult missing_folder = save_pargen(ParSet(13), dir / "gone" / "ParGen.xml");
    EXPECT_FALSE(missing_folder.ok);
    EXPECT_FALSE(missing_folder.error.empty());
}

TEST(ParGenKeys, UnknownNamesAndVariants) {
    ParSet set(13);
    EXPECT_FALSE(set.set("ModbusM_BAUDRATE", "1"));
    EXPECT_EQ(set.value("ModbusM_BAUDRATE"), "");
    EXPECT_FALSE(set.has("ModbusM_BAUDRATE"));
    EXPECT_TRUE(variant_keys(16).empty());
    EXPECT_TRUE(ParSet(16).keys().empty());
}

}  // namespace
}  // namespace vireon
