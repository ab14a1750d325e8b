#include "update/update_params.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "temp_dir.h"
#include "update/update_plan.h"

namespace vireon {
namespace {

using test::TempDir;

UpdateTarget target() {
    return {"192.168.2.205", "/opt/vireon/MASTER", "/opt/vireon/PROJECTS/Plant"};
}

UpdateChoice choice(bool fw, bool read_fw, bool conf, bool read_conf) {
    return {fw, read_fw, conf, read_conf};
}

// Element name -> text of one Operation, in document order.
std::vector<std::pair<std::string, std::string>> elements(pugi::xml_node op) {
    std::vector<std::pair<std::string, std::string>> out;
    for (pugi::xml_node c : op.children()) out.emplace_back(c.name(), c.text().get());
    return out;
}

std::vector<pugi::xml_node> operations(const pugi::xml_document& doc) {
    std::vector<pugi::xml_node> ops;
    for (pugi::xml_node op : doc.child("Ethernet_Update").child("Operations").children())
        ops.push_back(op);
    return ops;
}

pugi::xml_document parse(const std::string& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    return doc;
}

TEST(UpdateParameters, StandardLayoutOfVariant13WithEveryBox) {
    const std::string xml = update_parameters_xml(variant(13), target(), {});
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    EXPECT_EQ(xml, R"(<Ethernet_Update>
  <Version>1000</Version>
  <Title>Corvane - CFX-113 Ethernet Update</Title>
  <IP_Address_Dev>192.168.2.205</IP_Address_Dev>
  <Application_Port>10000</Application_Port>
  <Boot_Port>2008</Boot_Port>
  <Boot_Port_Sec>2007</Boot_Port_Sec>
  <Address_Protection>0x07FF0</Address_Protection>
  <Protections>
    <Protection>0x113</Protection>
  </Protections>
  <Operations>
    <Operation>
      <Ope_Protection_Enabled />
      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>
      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>
      <Ope_IP_Address />
      <Ope_Port>2008</Ope_Port>
      <Ope_Port_Sec>2007</Ope_Port_Sec>
      <Ope_Erase_Memory>0</Ope_Erase_Memory>
      <Ope_FileName>/opt/vireon/MASTER/Gwx113.sim</Ope_FileName>
      <Ope_Start_Address>0x8000</Ope_Start_Address>
      <Ope_Memory_Type>0</Ope_Memory_Type>
      <Ope_Bank_Type>1</Ope_Bank_Type>
      <Ope_Read_Back>1</Ope_Read_Back>
      <Ope_Write_CSS>1</Ope_Write_CSS>
      <Ope_Address_CSS>0x78100</Ope_Address_CSS>
      <Ope_Command_CSS>0x0B</Ope_Command_CSS>
      <Ope_GoToApp_After>0</Ope_GoToApp_After>
    </Operation>
    <Operation>
      <Ope_Protection_Enabled />
      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>
      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>
      <Ope_IP_Address />
      <Ope_Port>2008</Ope_Port>
      <Ope_Port_Sec>2007</Ope_Port_Sec>
      <Ope_Erase_Memory>0</Ope_Erase_Memory>
      <Ope_FileName>/opt/vireon/PROJECTS/Plant/bin/bank.bin</Ope_FileName>
      <Ope_Start_Address>0x62000</Ope_Start_Address>
      <Ope_Memory_Type>0</Ope_Memory_Type>
      <Ope_Bank_Type>2</Ope_Bank_Type>
      <Ope_Read_Back>1</Ope_Read_Back>
      <Ope_Write_CSS>0</Ope_Write_CSS>
      <Ope_Address_CSS>0x50100</Ope_Address_CSS>
      <Ope_Command_CSS>0x0B</Ope_Command_CSS>
      <Ope_GoToApp_After>1</Ope_GoToApp_After>
    </Operation>
  </Operations>
</Ethernet_Update>
)");
}

TEST(UpdateParameters, BoxesChooseTheOperationsAndTheirFlags) {
    struct Case {
        int code;
        UpdateChoice choice;
        // Per operation: file name ending, start address, read-back, go to application after.
        std::vector<std::tuple<std::string, std::string, std::string, std::string>> ops;
    } cases[] = {
        {13, choice(false, true, true, true), {{"/bin/bank.bin", "0x62000", "1", "1"}}},
        {13, choice(true, false, false, true), {{"/MASTER/Gwx113.sim", "0x8000", "0", "1"}}},
        {13,
         choice(true, true, true, false),
         {{"/MASTER/Gwx113.sim", "0x8000", "1", "0"}, {"/bin/bank.bin", "0x62000", "0", "1"}}},
        {13, choice(false, true, false, true), {}},
        {10,
         choice(true, true, true, true),
         {{"/MASTER/Gwx110.sim", "0x8000", "1", "0"},
          {"/bin/bank2.bin", "0x50800", "1", "0"},
          {"/bin/bank1.bin", "0x68000", "1", "1"}}},
        {1010,
         choice(false, false, true, false),
         {{"/bin/bank2.bin", "0x50800", "0", "0"}, {"/bin/bank1.bin", "0x68000", "0", "1"}}},
        {1, choice(false, true, true, true), {{"/bin/bank.bin", "0x5A000", "1", "1"}}},
        {6, choice(false, true, true, true), {{"/bin/bank.bin", "0x54000", "1", "1"}}},
        {1014, choice(false, true, true, true), {{"/bin/bank.bin", "0x68000", "1", "1"}}},
        {25,
         choice(true, false, true, true),
         {{"/MASTER/Gwx125.sim", "0x8000", "0", "0"},
          {"/bin/bank1.bin", "0x07000", "1", "0"},
          {"/bin/bank2.bin", "0x80000", "1", "1"}}},
        {25, choice(true, true, false, true), {{"/MASTER/Gwx125.sim", "0x8000", "1", "1"}}},
    };
    for (const Case& c : cases) {
        const pugi::xml_document doc =
            parse(update_parameters_xml(variant(c.code), target(), c.choice));
        const auto ops = operations(doc);
        ASSERT_EQ(ops.size(), c.ops.size()) << c.code;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const auto& [file, start, read_back, go_app] = c.ops[i];
            EXPECT_TRUE(std::string(ops[i].child_value("Ope_FileName")).ends_with(file))
                << c.code << " op " << i;
            EXPECT_EQ(ops[i].child_value("Ope_Start_Address"), start) << c.code << " op " << i;
            EXPECT_EQ(ops[i].child_value("Ope_Read_Back"), read_back) << c.code << " op " << i;
            EXPECT_EQ(ops[i].child_value("Ope_GoToApp_After"), go_app) << c.code << " op " << i;
        }
    }
}

// The product's own values in the file of every variant with update values:
// title, firmware image, and each bank file with its start address.
TEST(UpdateParameters, EveryVariantNamesItsTitleImagesAndAddresses) {
    struct Case {
        int code;
        std::string title;
        std::string firmware;
        std::vector<std::pair<std::string, std::string>> banks;
    } cases[] = {
        {1, "Corvane - CFX-101 Ethernet Update", "Gwx101.sim", {{"bank.bin", "0x5A000"}}},
        {2, "Corvane - CFX-102 Ethernet Update", "Gwx102.sim", {{"bank.bin", "0x62000"}}},
        {3, "Corvane - CFX-103 Ethernet Update", "Gwx103.sim", {{"bank.bin", "0x5A000"}}},
        {4, "Corvane - CFX-104 Ethernet Update", "Gwx104.sim", {{"bank.bin", "0x62000"}}},
        {5, "Corvane - CFX-105 Ethernet Update", "Gwx105.sim", {{"bank.bin", "0x5A000"}}},
        {6, "Corvane - CFX-106 Ethernet Update", "Gwx106.sim", {{"bank.bin", "0x54000"}}},
        {9, "Corvane - CFX-109 Ethernet Update", "Gwx109.sim", {{"bank.bin", "0x5A000"}}},
        {10,
         "Corvane - CFX-110 Ethernet Update",
         "Gwx110.sim",
         {{"bank2.bin", "0x50800"}, {"bank1.bin", "0x68000"}}},
        {11, "Corvane - CFX-111 Ethernet Update", "Gwx111.sim", {{"bank.bin", "0x62000"}}},
        {12, "Corvane - CFX-112 Ethernet Update", "Gwx112.sim", {{"bank.bin", "0x62000"}}},
        {13, "Corvane - CFX-113 Ethernet Update", "Gwx113.sim", {{"bank.bin", "0x62000"}}},
        {14, "Corvane - CFX-114 Ethernet Update", "Gwx114.sim", {{"bank.bin", "0x68000"}}},
        {15, "Corvane - CFX-115 Ethernet Update", "Gwx115.sim", {{"bank.bin", "0x62000"}}},
        {25,
         "Corvane - CFX-125 Ethernet Update",
         "Gwx125.sim",
         {{"bank1.bin", "0x07000"}, {"bank2.bin", "0x80000"}}},
        {1001, "HV-G201-485 Ethernet Update", "Gwx101.sim", {{"bank.bin", "0x5A000"}}},
        {1003, "HV-G201-TCP Ethernet Update", "Gwx103.sim", {{"bank.bin", "0x5A000"}}},
        {1010,
         "HV-G210 Ethernet Update",
         "Gwx110.sim",
         {{"bank2.bin", "0x50800"}, {"bank1.bin", "0x68000"}}},
        {1011, "HV-G211 Ethernet Update", "Gwx111.sim", {{"bank.bin", "0x62000"}}},
        {1012, "HV-G212 Ethernet Update", "Gwx112.sim", {{"bank.bin", "0x62000"}}},
        {1014, "HV-G214 Ethernet Update", "Gwx114.sim", {{"bank.bin", "0x68000"}}},
    };
    for (const Case& c : cases) {
        const pugi::xml_document doc = parse(update_parameters_xml(variant(c.code), target(), {}));
        EXPECT_EQ(doc.child("Ethernet_Update").child_value("Title"), c.title) << c.code;
        const auto ops = operations(doc);
        ASSERT_EQ(ops.size(), 1 + c.banks.size()) << c.code;
        EXPECT_EQ(ops[0].child_value("Ope_FileName"), "/opt/vireon/MASTER/" + c.firmware) << c.code;
        EXPECT_STREQ(ops[0].child_value("Ope_Start_Address"), "0x8000") << c.code;
        for (std::size_t i = 0; i < c.banks.size(); ++i) {
            EXPECT_EQ(ops[i + 1].child_value("Ope_FileName"),
                      "/opt/vireon/PROJECTS/Plant/bin/" + c.banks[i].first)
                << c.code;
            EXPECT_EQ(ops[i + 1].child_value("Ope_Start_Address"), c.banks[i].second) << c.code;
        }
    }
}

TEST(UpdateParameters, SecondImageOfTheMBusGatewayWritesItsInternalData) {
    const pugi::xml_document doc = parse(update_parameters_xml(variant(10), target(), {}));
    const auto ops = operations(doc);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_FALSE(ops[0].child("Ope_Write_Internal_Data"));
    EXPECT_FALSE(ops[1].child("Ope_Write_Internal_Data"));
    const auto last = elements(ops[2]);
    ASSERT_EQ(last.size(), 20u);
    const std::vector<std::pair<std::string, std::string>> tail(last.end() - 5, last.end());
    EXPECT_EQ(tail, (std::vector<std::pair<std::string, std::string>>{
                        {"Ope_Write_Internal_Data", "1"},
                        {"Ope_WID_Address", "0x78200"},
                        {"Ope_WID_Command", "0x0B"},
                        {"Ope_WID_Data", "0x01, 0x00, 0x00, 0x00"},
                        {"Ope_GoToApp_After", "1"}}));
    pugi::xml_node protections = doc.child("Ethernet_Update").child("Protections");
    EXPECT_EQ(std::distance(protections.begin(), protections.end()), 2);
    EXPECT_STREQ(protections.first_child().text().get(), "0x110");
}

TEST(UpdateParameters, NewBootLayoutGivesEveryOperationAllElements) {
    const pugi::xml_document doc = parse(update_parameters_xml(variant(25), target(), {}));
    pugi::xml_node root = doc.child("Ethernet_Update");
    EXPECT_STREQ(root.child_value("Address_Protection"), "0x06FF0");
    EXPECT_STREQ(root.child_value("Title"), "Corvane - CFX-125 Ethernet Update");
    const auto ops = operations(doc);
    ASSERT_EQ(ops.size(), 3u);
    for (pugi::xml_node op : ops) {
        const auto e = elements(op);
        ASSERT_EQ(e.size(), 20u);
        EXPECT_EQ(e[13], (std::pair<std::string, std::string>{"Ope_Address_CSS", "0x07A00"}));
        EXPECT_EQ(e[14], (std::pair<std::string, std::string>{"Ope_Command_CSS", "0x02"}));
        EXPECT_EQ(e[15], (std::pair<std::string, std::string>{"Ope_Write_Internal_Data", "0"}));
        EXPECT_EQ(e[16], (std::pair<std::string, std::string>{"Ope_WID_Address", "0x07810"}));
        EXPECT_EQ(e[18],
                  (std::pair<std::string, std::string>{"Ope_WID_Data", "0x00, 0x00, 0x00, 0x01"}));
    }
    EXPECT_STREQ(ops[0].child_value("Ope_Write_CSS"), "1");
    EXPECT_STREQ(ops[1].child_value("Ope_Write_CSS"), "0");
}

TEST(UpdateParameters, PartnerEditionsAndVariantsWithoutImages) {
    const pugi::xml_document doc = parse(update_parameters_xml(variant(1014), target(), {}));
    EXPECT_STREQ(doc.child("Ethernet_Update").child_value("Title"), "HV-G214 Ethernet Update");
    for (int code : {7, 8}) {
        EXPECT_FALSE(has_update_values(variant(code)));
        EXPECT_EQ(update_parameters_xml(variant(code), target(), {}), "");
        TempDir dir;
        const auto error = write_update_parameters(dir.path(), variant(code), target(), {});
        ASSERT_TRUE(error);
        EXPECT_FALSE(std::filesystem::exists(dir / kUpdateParameterFile));
    }
}

TEST(UpdateParameters, WriteReplacesTheFileBesideTheProgramOrSaysWhy) {
    TempDir dir;
    test::write_text(dir / kUpdateParameterFile, "old content that is much longer than nothing");
    ASSERT_FALSE(write_update_parameters(dir.path(), variant(13), target(), {}));
    EXPECT_EQ(test::read_text(dir / kUpdateParameterFile),
              update_parameters_xml(variant(13), target(), {}));
    // A folder in the file's place: nothing is written and the reason is given.
    TempDir blocked;
    std::filesystem::create_directories(blocked / kUpdateParameterFile / "x");
    const auto error = write_update_parameters(blocked.path(), variant(13), target(), {});
    ASSERT_TRUE(error);
    ASSERT_EQ(error->pieces.size(), 1u);
    EXPECT_NE(std::get<std::string>(error->pieces[0]).find(kUpdateParameterFile),
              std::string::npos);
}

// Every file the configurator writes is one the updater reads, with the same
// operations: all variants, all sixteen combinations of the boxes.
TEST(UpdateParameters, TheUpdaterReadsEveryFileTheWindowWrites) {
    TempDir dir;
    const UpdateTarget t{"127.0.0.1", dir / "MASTER", dir / "conf"};
    std::filesystem::create_directories(t.master_dir);
    std::filesystem::create_directories(t.conf_path / "bin");
    for (const char* bank : {"bank.bin", "bank1.bin", "bank2.bin"})
        test::write_text(t.conf_path / "bin" / bank, "B");
    for (int code : valid_variant_codes()) {
        const VariantInfo& v = variant(code);
        if (!has_update_values(v)) continue;
        test::write_text(t.master_dir / std::string(v.firmware_image), "F");
        for (int bits = 0; bits < 16; ++bits) {
            const UpdateChoice c{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
            const PlanResult r = parse_update_plan(update_parameters_xml(v, t, c));
            ASSERT_TRUE(r.ok) << code << "/" << bits << ": " << r.error;
            const std::size_t expected =
                (c.firmware ? 1 : 0) + (c.configuration ? v.images.size() : 0);
            ASSERT_EQ(r.plan.operations.size(), expected) << code << "/" << bits;
            EXPECT_EQ(r.plan.device, 0x7F000001u);
            EXPECT_EQ(r.plan.protections, v.protection_words);
            EXPECT_EQ(r.plan.address_protection, address_protection(v.layout));
            for (std::size_t i = 0; i < expected; ++i) {
                const PlannedOperation& op = r.plan.operations[i];
                const bool firmware = c.firmware && i == 0;
                EXPECT_EQ(op.bank_type, firmware ? 1 : 2);
                EXPECT_EQ(op.read_back, firmware ? c.read_firmware : c.read_configuration);
                EXPECT_EQ(op.start,
                          firmware ? 0x8000u : v.images[i - (c.firmware ? 1 : 0)].address);
                // The device returns to its application after the last operation only.
                EXPECT_EQ(op.go_to_app_after, i + 1 == expected)
                    << code << "/" << bits << " op " << i;
                EXPECT_TRUE(op.unlock);
                EXPECT_EQ(op.device, 0x7F000001u);
                EXPECT_EQ((op.port), 2008);
                EXPECT_EQ((op.port_sec), 2007);
            }
        }
    }
}

}  // namespace
}  // namespace vireon
