// The KNX access table: its file, its sizes per variant, numbering and the
// check run by OK.
#include "editors/knx_access.h"

#include <gtest/gtest.h>

#include <map>

#include "core/text_table.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

const TextTable& english() {
    static const TextTable t;
    return t;
}

ParameterLookup keys(std::map<std::string, std::string> values) {
    return [values](std::string_view key) -> std::optional<std::string> {
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// A row that passes every rule in every variant.
void set_valid_row(Grid& g, int r) {
    const char* cells[] = {"Y", "1.1.1", "1/2/3", "Write", "Low", "None", "",  "N", "N",
                           "N", "Y",     "N",     "",      "0",   "No",   "2", "0", "m"};
    for (int c = 1; c < knx::Count; ++c) g.set(r, c, cells[c - 1]);
}

std::string attrs_of_row(const char* xml_row_attributes) {
    return std::string("<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>") + xml_row_attributes +
           "</KNX_in_Write></BACnet_to_KNX>";
}

constexpr const char* kFullRow =
    R"(<row Enable="Y" Source_Address="1.1.1" Destination_Address="1/2/3" APCI="Write" )"
    R"(Priority="Low" Format="Swap16" MultiplicationFactor="1,5" Extended="N" ReTest="N" )"
    R"(On_Command="N" On_Change="Y" On_Timer="N" Poll_Time="" Position="4" Bit_Mode="No" )"
    R"(Length="2" TimeOut="0" Mnemonic=" m " />)";

TEST(KnxAccessFile, ThreeRowsLoadAndSaveAsThreeRows) {
    TempDir dir;
    std::string rows;
    for (int i = 0; i < 3; ++i) rows += kFullRow;
    write_text(dir / "KNX_SetAccess.xml", attrs_of_row(rows.c_str()));
    KnxAccessTable t(13, knx_sizes(13, {}));
    const TableLoad r = t.load(dir / "KNX_SetAccess.xml");
    EXPECT_FALSE(r.has_message());
    EXPECT_EQ(t.grid.cell(3, knx::Mnemonic), " m ");
    EXPECT_EQ(t.grid.cell(4, knx::Enable), "Y");
    for (int c = knx::Source; c < knx::Count; ++c) EXPECT_EQ(t.grid.cell(4, c), "");
    ASSERT_TRUE(t.save(dir / "out.xml", "1.004"));
    const std::string row_line =
        "    <row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" "
        "APCI=\"Write\" Priority=\"Low\" Format=\"Swap16\" MultiplicationFactor=\"1,5\" "
        "Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" "
        "Poll_Time=\"\" Position=\"4\" Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" "
        "Mnemonic=\" m \" />\n";
    EXPECT_EQ(read_text(dir / "out.xml"), "<BACnet_to_KNX>\n  <KNX_in_Read />\n  <KNX_in_Write>\n" +
                                              row_line + row_line + row_line +
                                              "  </KNX_in_Write>\n</BACnet_to_KNX>\n"
                                              "<!--SW_VERSION = 1.004-->\n");
}

TEST(KnxAccessFile, OptionalAttributesAndPriority) {
    TempDir dir;
    write_text(
        dir / "k.xml",
        attrs_of_row(R"(<row Source_Address="1.1.1" Destination_Address="1/1" APCI="Read" )"
                     R"(Priority="HIGH" Extended="N" ReTest="N" On_Change="N" Poll_Time="" )"
                     R"(Position="0" Bit_Mode="No" Length="1" Mnemonic="" />)"
                     R"(<row Source_Address="1.1.2" Destination_Address="1/1" APCI="Read" )"
                     R"(Priority="normal" Extended="N" ReTest="N" On_Change="N" Poll_Time="" )"
                     R"(Position="0" Bit_Mode="No" Length="1" Mnemonic="" />)"));
    KnxAccessTable t(13, knx_sizes(13, {}));
    EXPECT_FALSE(t.load(dir / "k.xml").has_message());
    for (int r : {1, 2}) {
        EXPECT_EQ(t.grid.cell(r, knx::Enable), "Y");
        EXPECT_EQ(t.grid.cell(r, knx::Priority), "Normal");
        EXPECT_EQ(t.grid.cell(r, knx::Format), "None");
        EXPECT_EQ(t.grid.cell(r, knx::MulFactor), "");
        EXPECT_EQ(t.grid.cell(r, knx::OnCMD), "N");
        EXPECT_EQ(t.grid.cell(r, knx::OnTimer), "N");
        EXPECT_EQ(t.grid.cell(r, knx::TimeOut), "0");
    }
}

TEST(KnxAccessFile, RowWithoutLengthStopsTheLoad) {
    std::string second = kFullRow;
    second.replace(second.find("Length=\"2\" "), 11, "");
    second.replace(second.find("1.1.1"), 5, "2.2.2");
    TempDir dir;
    write_text(dir / "k.xml", attrs_of_row((std::string(kFullRow) + second + kFullRow).c_str()));
    KnxAccessTable t(13, knx_sizes(13, {}));
    const TableLoad r = t.load(dir / "k.xml");
    EXPECT_EQ(r.stopped_row, 2);
    EXPECT_EQ(r.missing_attribute, "Length");
    EXPECT_EQ(t.grid.cell(1, knx::Source), "1.1.1");
    EXPECT_EQ(t.grid.cell(2, knx::Source), "");
    EXPECT_EQ(t.grid.cell(3, knx::Source), "");
}

TEST(KnxAccessFile, MissingFileGivesEmptyNumberedTable) {
    TempDir dir;
    KnxAccessTable t(13, knx_sizes(13, {}));
    t.grid.set(5, knx::Source, "left over");
    EXPECT_FALSE(t.load(dir / "none.xml").has_message());
    EXPECT_EQ(t.grid.cell(5, knx::Source), "");
    EXPECT_EQ(t.grid.cell(1024, knx::N), "1024");
    ASSERT_TRUE(t.save(dir / "none.xml", "1.004"));
    EXPECT_EQ(read_text(dir / "none.xml"),
              "<BACnet_to_KNX>\n  <KNX_in_Read />\n  <KNX_in_Write />\n</BACnet_to_KNX>\n"
              "<!--SW_VERSION = 1.004-->\n");
}

TEST(KnxAccessFile, ForcedAndHiddenColumnsPerVariant) {
    struct Case {
        int variant;
        std::map<std::string, std::string> pargen;
        std::vector<int> hidden;
        std::map<std::string, std::string> saved;  // attribute -> value written
        int width;
    };
    // clang-format off
    const std::vector<Case> cases{
        {13, {}, {}, {{"APCI", "Write"}, {"On_Command", "Y"}, {"MultiplicationFactor", "2"}}, 1205},
        {11, {}, {knx::APCI, knx::OnCMD, knx::OnChange},
         {{"APCI", "Read"}, {"On_Command", "N"}, {"On_Change", "N"}}, 1062},
        {1011, {{"DMX_DMX", "0"}}, {}, {{"APCI", "Write"}, {"On_Command", "Y"}, {"On_Change", "Y"}},
         1141},
        {12, {}, {knx::OnCMD}, {{"On_Command", "Y"}}, 1205},
        {1010, {}, {knx::MulFactor}, {{"MultiplicationFactor", ""}}, 1205},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const KnxSizes sizes = knx_sizes(c.variant, keys(c.pargen));
        KnxAccessTable t(c.variant, sizes);
        set_valid_row(t.grid, 1);
        t.grid.set(1, knx::OnCMD, "Y");
        t.grid.set(1, knx::MulFactor, "2");
        std::vector<int> hidden;
        for (int col = 0; col < knx::Count; ++col) {
            if (t.schema.column(col).hidden) hidden.push_back(col);
        }
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(knx_window_width(c.variant, sizes), c.width);
        const pugi::xml_document doc = t.document("1");
        const pugi::xml_node row = doc.first_child().child("KNX_in_Write").child("row");
        for (const auto& [attribute, value] : c.saved) {
            EXPECT_EQ(row.attribute(attribute.c_str()).value(), value) << attribute;
        }
    }
}

TEST(KnxSizes, PerVariantWithDefaults) {
    struct Case {
        int variant;
        std::map<std::string, std::string> pargen;
        int memory, dmx, read, write;
    };
    // clang-format off
    const std::vector<Case> cases{
        {13, {}, 1439, 1, 496, 496},
        {13, {{"EtherNetIP_NB_IN", "10"}, {"EtherNetIP_NB_OUT", "0x20"}}, 1439, 1, 10, 32},
        {13, {{"EtherNetIP_NB_IN", "10 "}, {"EtherNetIP_NB_OUT", "abc"}}, 1439, 1, 496, 496},
        {12, {{"PROFINET_NB_IN", "100"}, {"PROFINET_NB_OUT", "200"}}, 1438, 1, 200, 100},
        {1012, {}, 1438, 1, 1438, 1438},
        {8, {{"EtherNetIP_NB_IN", "10"}}, 455, 1, 0, 0},
        {1, {}, 1439, 1, 0, 0},
        {11, {{"DMX_DMX", "0"}, {"DMX_Num_Channels", "100"}}, 100, 0, 0, 0},
        {1011, {{"DMX_Num_Channels", "x"}}, 512, 1, 0, 0},
        // A channel count that cannot be a memory size falls back to 512.
        {11, {{"DMX_Num_Channels", "0"}}, 512, 1, 0, 0},
        {11, {{"DMX_Num_Channels", "2000000000"}}, 512, 1, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const KnxSizes s = knx_sizes(c.variant, keys(c.pargen));
        EXPECT_EQ(s.Max_Num_Byte, c.memory);
        EXPECT_EQ(s.DMX_Type, c.dmx);
        EXPECT_EQ(s.Num_Byte_Read_InPROFI, c.read);
        EXPECT_EQ(s.Num_Byte_Write_OutPROFI, c.write);
        EXPECT_EQ(knx_write_schema(c.variant, s).column(knx::Position).choices.size(),
                  std::size_t(c.memory));
    }
}

TEST(KnxSizes, ReadFromParGenFile) {
    TempDir dir;
    write_text(dir / "ParGen.xml", "<Par_Gen><EtherNetIP_NB_IN>12</EtherNetIP_NB_IN></Par_Gen>");
    write_text(dir / "Broken.xml", "<Par_Gen><EtherNetIP_NB_IN>12</EtherNetIP_NB_IN>");
    EXPECT_EQ(knx_sizes_from_pargen(13, dir / "ParGen.xml").Num_Byte_Read_InPROFI, 12);
    EXPECT_EQ(knx_sizes_from_pargen(13, dir / "ParGen.xml").Num_Byte_Write_OutPROFI, 496);
    EXPECT_EQ(knx_sizes_from_pargen(13, dir / "Broken.xml").Num_Byte_Read_InPROFI, 496);
    EXPECT_EQ(knx_sizes_from_pargen(13, dir / "Missing.xml").Num_Byte_Read_InPROFI, 496);
}

TEST(KnxRowNumbers, OnlyEnabledRowsAreNumbered) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    for (int r = 4; r <= 1024; ++r) t.grid.set(r, knx::Enable, "N");
    t.grid.set(2, knx::Enable, "N");
    t.grid.set(3, knx::Enable, " Y ");
    CompileRowNumber(t.grid);
    EXPECT_EQ(t.grid.cell(1, knx::N), "1");
    EXPECT_EQ(t.grid.cell(2, knx::N), "");
    EXPECT_EQ(t.grid.cell(3, knx::N), "2");
    EXPECT_EQ(t.grid.cell(4, knx::N), "");
}

struct CheckCase {
    const char* name;
    int variant;
    std::map<std::string, std::string> pargen;
    std::map<int, std::string> changes;  // column -> text of row 1
    std::string message;                 // the rule's text with its number; empty: valid
};

TEST(KnxCheck, RulesAndMessages) {
    using namespace knx;
    const std::map<std::string, std::string> none;
    const std::map<std::string, std::string> nb_in_10{{"EtherNetIP_NB_IN", "10"}};
    const std::map<std::string, std::string> nb_out_100{{"EtherNetIP_NB_OUT", "100"}};
    const std::map<std::string, std::string> pn_out_20{{"PROFINET_NB_OUT", "20"}};
    const std::map<std::string, std::string> dmx_in{{"DMX_DMX", "0"}};
    const std::map<std::string, std::string> dmx_24{{"DMX_Num_Channels", "24"}};
    const char* individual = " Address must be a valid KNX Individual Address (Ex. 15.15.255)";
    const std::string apci = "APCI must be between 0 and 1023 or use the value Read or Write";
    const std::string priority = "Priority must be System or Urgent or Normal or Low";
    const std::string position = "Position must be between 0 and ";
    const std::string length = "Length must be between 1 and ";
    const std::string end = "Position plus Length must be minor or equal to ";
    // clang-format off
    const std::vector<CheckCase> cases{
        {"valid", 13, none, {}, ""},
        {"source", 13, none, {{Source, "16.0.1"}}, std::string("Source") + individual},
        {"source zero allowed", 13, none, {{Source, " 0.0.0 "}}, ""},
        {"dest with dots is individual", 13, none, {{Dest, "1.8.0"}}, ""},
        {"dest individual invalid", 13, none, {{Dest, "1.2"}},
         std::string("Destination") + individual},
        {"dest group invalid", 13, none, {{Dest, "1/8/0"}},
         "Destination Address must be a valid KNX Group Address (Ex. 31/2047 or 31/7/255)"},
        {"apci number", 13, none, {{APCI, "1023"}}, ""},
        {"apci word case free", 13, none, {{APCI, "rEaD"}}, ""},
        {"apci too big", 13, none, {{APCI, "1024"}}, apci},
        {"apci not checked with DMX OUT", 11, none, {{APCI, "junk"}}, ""},
        {"apci checked with DMX IN", 11, dmx_in, {{APCI, "junk"}}, apci},
        {"priority exact", 13, none, {{Priority, "low"}}, priority},
        {"format blank", 13, none, {{Format, "  "}}, "Format is not correct"},
        {"factor comma", 13, none, {{MulFactor, "1,5"}}, ""},
        {"factor point", 13, none, {{MulFactor, "-0.25"}}, ""},
        {"factor thousands", 13, none, {{MulFactor, "1,000.5"}},
         "Mul. Factor must be a valid Float"},
        {"factor below a double's range is zero", 13, none, {{MulFactor, "1e-400"}}, ""},
        {"factor with many zeros below a double's range", 13, none,
         {{MulFactor, "0,0001e-330"}}, ""},
        {"factor beyond a float", 13, none, {{MulFactor, "3.5e38"}},
         "Mul. Factor must be a valid Float"},
        {"factor beyond a double", 13, none, {{MulFactor, "-1e400"}},
         "Mul. Factor must be a valid Float"},
        {"factor hidden in variant 10", 10, none, {{MulFactor, "abc"}}, ""},
        {"poll time unchecked without timer", 13, none, {{PollTime, "0"}}, ""},
        {"poll time with timer", 13, none, {{OnTimer, "y"}, {PollTime, "0"}},
         "Poll Time must be between 1 and 100000000"},
        {"poll time maximum", 13, none, {{OnTimer, "Y"}, {PollTime, "100000000"}}, ""},
        {"position trailing blank", 13, none, {{Position, "5 "}}, position + "1438"},
        {"position leading blank and hex", 13, none, {{Position, " 0x10"}}, ""},
        {"position variant 8", 8, none, {{Position, "455"}}, position + "454"},
        {"read below read limit", 13, nb_in_10, {{APCI, "Read"}, {Position, "10"}},
         position + "9"},
        {"write uses write limit", 13, nb_in_10, {{APCI, "Write"}, {Position, "10"}}, ""},
        {"numeric apci has no limit", 13, nb_in_10, {{APCI, "128"}, {Position, "10"}}, ""},
        {"write limit", 13, nb_out_100, {{Position, "150"}}, position + "99"},
        {"profinet read limit", 12, pn_out_20, {{APCI, "read"}, {Position, "20"}},
         position + "19"},
        {"no limits in variant 1", 1, none, {{APCI, "Read"}, {Position, "1000"}}, ""},
        {"bit mode", 13, none, {{BitMode, "8"}},
         "Bit Mode must be \"No\" or between 0 and 7"},
        {"bit mode no case free", 13, none, {{BitMode, "nO"}}, ""},
        {"length byte", 13, none, {{Length, "15"}}, length + "14"},
        {"length extended", 13, none, {{Extended, "y"}, {Length, "256"}}, length + "255"},
        {"length bits", 13, none, {{BitMode, "0"}, {Length, "113"}}, length + "112"},
        {"length bits extended", 13, none, {{BitMode, "0"}, {Extended, "Y"}, {Length, "2041"}},
         length + "2040"},
        {"length zero", 13, none, {{Length, "0"}}, length + "14"},
        {"bits at the end", 13, none,
         {{APCI, "7"}, {Position, "1437"}, {BitMode, "5"}, {Length, "4"}}, ""},
        {"bits past the end", 13, none,
         {{APCI, "7"}, {Position, "1438"}, {BitMode, "5"}, {Length, "4"}}, end + "1439"},
        {"bytes at the end", 1, none, {{Position, "1425"}, {Length, "14"}}, ""},
        {"dmx memory", 11, dmx_24, {{Position, "20"}, {Length, "5"}}, end + "24"},
        {"timeout", 13, none, {{TimeOut, "-1"}},
         "TimeOut must be between 0 and 100000000 milliseconds"},
        {"first failing rule wins", 13, none, {{Priority, "x"}, {Length, "0"}}, priority},
    };
    // clang-format on
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KnxSizes sizes = knx_sizes(c.variant, keys(c.pargen));
        KnxAccessTable t(c.variant, sizes);
        set_valid_row(t.grid, 1);
        for (const auto& [col, text] : c.changes) t.grid.set(1, col, text);
        for (char separator : {'.', ','}) {
            const std::optional<Message> m = t.check(separator);
            const std::string expected =
                c.message.empty() ? "" : "Error row 1!! [KNX in Write] " + c.message;
            EXPECT_EQ(m ? m->render(english()) : "", expected) << "separator " << separator;
        }
    }
}

TEST(KnxCheck, WalkEndsAtBlankSourceAndSkipsDisabledRows) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    for (int r = 1; r <= 8; ++r) set_valid_row(t.grid, r);
    t.grid.set(2, knx::Enable, "N");
    t.grid.set(2, knx::Source, "not an address");
    t.grid.set(5, knx::Source, " ");
    t.grid.set(6, knx::Length, "99");  // below the end of the table
    EXPECT_FALSE(t.check('.'));
    t.grid.set(5, knx::Source, "1.1.5");
    t.grid.set(6, knx::Length, "2");
    t.grid.set(7, knx::Length, "20");
    const std::optional<Message> m = t.check('.');
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pieces,
              (std::vector<Message::Piece>{207, std::string("7"), 225, std::string("14")}));
    EXPECT_EQ(m->kind, MessageKind::Error);
}

TEST(KnxCheck, DisabledRowIsSavedAsItIs) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    set_valid_row(t.grid, 1);
    set_valid_row(t.grid, 2);
    t.grid.set(1, knx::Enable, "N");
    t.grid.set(1, knx::Source, "99.99.99");
    EXPECT_FALSE(t.check(','));
    const pugi::xml_document doc = t.document("1");
    const pugi::xml_node row = doc.first_child().child("KNX_in_Write").first_child();
    EXPECT_STREQ(row.attribute("Source_Address").value(), "99.99.99");
    EXPECT_STREQ(row.attribute("Enable").value(), "N");
}

TEST(KnxCheck, BytesOccupied) {
    EXPECT_EQ(knx_bytes_occupied(4, 5), 2);
    EXPECT_EQ(knx_bytes_occupied(3, 5), 1);
    EXPECT_EQ(knx_bytes_occupied(2040, 7), 256);
    EXPECT_EQ(knx_bytes_occupied(14, -1), 14);
}

}  // namespace
}  // namespace vireon
