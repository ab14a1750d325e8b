// Reading the KNX project tool's group-address export, XML and CSV. The
// exports are written by hand from the published description of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_table.h"
#include "editors/ga_import.h"
#include "temp_dir.h"

namespace vireon {
namespace {

struct Expected {
    std::string address;
    std::string name;
    std::string dpt;
    std::vector<std::string> groups;
    int line;
};

struct StyleCase {
    const char* what;
    std::string text;
    std::vector<Expected> expected;
};

std::string render(const Message& m) {
    static const TextTable texts;
    return m.render(texts);
}

class ExportStyles : public testing::TestWithParam<StyleCase> {};

TEST_P(ExportStyles, ReadTheAddressesWithNamesTypesGroupsAndLines) {
    const StyleCase& c = GetParam();
    // Read from memory and from a file: the same addresses on the same lines.
    test::TempDir dir;
    test::write_text(dir / "export", c.text);
    for (const bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "from a file" : "from memory");
        const GroupAddressExport e = from_file ? read_group_address_export(dir / "export")
                                               : parse_group_address_export(c.text);
        ASSERT_TRUE(e.ok()) << e.error;
        for (const Message& m : e.problems) ADD_FAILURE() << render(m);
        ASSERT_EQ(e.addresses.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(e.addresses[i].address, c.expected[i].address);
            EXPECT_EQ(e.addresses[i].name, c.expected[i].name);
            EXPECT_EQ(e.addresses[i].dpt, c.expected[i].dpt);
            EXPECT_EQ(e.range_path(e.addresses[i].group), c.expected[i].groups);
            EXPECT_EQ(e.addresses[i].line, c.expected[i].line);
        }
    }
}

const std::string kXml3 = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">
  <GroupRange Name="Lighting" RangeStart="2048" RangeEnd="4095">
    <GroupRange Name="Kitchen &amp; dining" RangeStart="2048" RangeEnd="2303">
      <GroupAddress Name="Ceiling" Address="1/0/1" Central="true" Description="on/off" DPTs="DPST-1-1" />
      <GroupAddress Name="Dimmer" Address="1/0/2" DPTs="DPST-3-7,DPST-5-1" />
    </GroupRange>
    <GroupRange Name="Empty" RangeStart="2304" RangeEnd="2559" />
  </GroupRange>
  <GroupRange Name="HVAC" RangeStart="4096" RangeEnd="6143">
    <GroupRange Name="Rooms" RangeStart="4096" RangeEnd="4351">
      <GroupAddress Name="Temperature" Address="2/0/10" DPTs="DPST-9-1" />
    </GroupRange>
  </GroupRange>
</GroupAddress-Export>
)";

const std::string kXml2 = R"(<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">
  <GroupRange Name="Blinds" RangeStart="0" RangeEnd="2047">
    <GroupAddress Name="Up/down" Address="0/1" DPTs="DPST-1-8" />
    <GroupAddress Name="Untyped" Address="0/2" />
  </GroupRange>
</GroupAddress-Export>)";

// Free levels: ranges nested deeper than three, addresses as plain numbers.
const std::string kXmlFree = R"(<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">
<GroupRange Name="Level 1" RangeStart="1" RangeEnd="1000">
<GroupRange Name="Level 2" RangeStart="1" RangeEnd="500">
<GroupRange Name="Level 3" RangeStart="1" RangeEnd="100">
<GroupRange Name="Level 4" RangeStart="1" RangeEnd="10">
<GroupAddress Name="Deep" Address="7" DPTs="DPT-14" />
</GroupRange>
</GroupRange>
</GroupRange>
<GroupAddress Name="Shallow" Address="600" DPTs="DPST-12-1" />
</GroupRange>
</GroupAddress-Export>)";

const std::string kCsv3Header =
    "\"Main\",\"Middle\",\"Sub\",\"Address\",\"Central\",\"Unfiltered\",\"Description\","
    "\"DatapointType\",\"Security\"\r\n"
    "\"Lighting\",,,\"1/-/-\",,,\"\",\"\",\"Auto\"\r\n"
    ",\"Ground floor\",,\"1/0/-\",,,\"\",\"\",\"Auto\"\r\n"
    ",,\"Hall, entrance\",\"1/0/1\",,,\"\",\"DPST-1-1\",\"Auto\"\r\n"
    ",,\"Hall \"\"spot\"\"\",\"1/0/2\",,,\"\",\"DPT-5\",\"Auto\"\r\n"
    ",\"First floor\",,\"1/1/-\",,,\"\",\"\",\"Auto\"\r\n"
    ",,\"Bath\",\"1/1/0\",,,\"\",\"\",\"Auto\"\r\n";

const std::string kCsv3Semicolon =
    "\"Heating\";;;\"3/-/-\";;;\"\";\"\";\"Auto\"\n"
    ";\"Valves\";;\"3/4/-\";;;\"\";\"\";\"Auto\"\n"
    ";;\"Valve; room 1\";\"3/4/5\";;;\"two\nlines\";\"DPST-5-1\";\"Auto\"\n"
    ";;\"Valve room 2\";\"3/4/6\";;;\"\";\"DPST-5-1\";\"Auto\"\n";

const std::string kCsv1Header =
    "\"Group name\"\t\"Address\"\t\"Central\"\t\"Unfiltered\"\t\"Description\"\t"
    "\"DatapointType\"\t\"Security\"\n"
    "\"Light\"\t\"1/2/3\"\t\"\"\t\"\"\t\"\"\t\"DPST-1-1\"\t\"Auto\"\n"
    "\"Energy\"\t\"4/0/1\"\t\"\"\t\"\"\t\"\"\t\"DPST-13-10\"\t\"Auto\"\n";

const std::string kCsv1Plain = "Light;1/2/3\nShutter;1/515\n\nScene;2563\n";

// A byte-order mark and UTF-16 are read as the text they carry.
std::string utf16le(std::u16string_view text) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : text) out += char(c & 0xFF), out += char(c >> 8);
    return out;
}
const std::string kCsvUtf16 = utf16le(u"Name,Address\nL\u00e0,1/2/3\n");
// The same without the mark, in both byte orders.
const std::string kCsvUtf16LeNoMark = kCsvUtf16.substr(2);
std::string utf16be_without_mark(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += char(c >> 8), out += char(c & 0xFF);
    return out;
}
const std::string kCsvUtf16BeNoMark = utf16be_without_mark(u"Name,Address\nL\u00e0,1/2/3\n");
const std::string kXmlUtf16BeNoMark = utf16be_without_mark(
    u"<GroupAddress-Export>\n<GroupRange Name=\"R\"><GroupAddress Name=\"x\" Address=\"1/2/3\"/>"
    u"</GroupRange></GroupAddress-Export>");

// The project tool's 1-level and 2-level CSV: range lines "M/-/-", "M/m/-"
// and "M/-" name the main and middle groups in the name column. Addresses
// join the ranges of their own numbers, wherever they are listed.
const std::string kCsv1Ranges =
    "\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\","
    "\"DatapointType\",\"Security\"\n"
    "\"Lighting\",\"1/-/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
    "\"Ground floor\",\"1/0/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
    "\"Hall\",\"1/0/1\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\n"
    "\"Heating\",\"2/-/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
    "\"Valve\",\"2/3/4\",\"\",\"\",\"\",\"DPST-5-1\",\"Auto\"\n"
    "\"Late hall\",\"1/0/9\",\"\",\"\",\"\",\"\",\"Auto\"\n"
    "\"Nowhere\",\"7/0/1\",\"\",\"\",\"\",\"\",\"Auto\"\n";
const std::string kCsv2Ranges = "Blinds;0/-\nUp;0/1\nLights;3/-\nOn;3/700\n";

INSTANTIATE_TEST_SUITE_P(
    Styles, ExportStyles,
    testing::Values(
        StyleCase{"xml_3_level",
                  kXml3,
                  {{"1/0/1", "Ceiling", "DPST-1-1", {"Lighting", "Kitchen & dining"}, 5},
                   {"1/0/2", "Dimmer", "DPST-5-1", {"Lighting", "Kitchen & dining"}, 6},
                   {"2/0/10", "Temperature", "DPST-9-1", {"HVAC", "Rooms"}, 12}}},
        StyleCase{
            "xml_2_level",
            kXml2,
            {{"0/1", "Up/down", "DPST-1-8", {"Blinds"}, 3}, {"0/2", "Untyped", "", {"Blinds"}, 4}}},
        StyleCase{"xml_free_level",
                  kXmlFree,
                  {{"7", "Deep", "DPT-14", {"Level 1", "Level 2", "Level 3", "Level 4"}, 6},
                   {"600", "Shallow", "DPST-12-1", {"Level 1"}, 10}}},
        StyleCase{"csv_3_level_header_comma",
                  kCsv3Header,
                  {{"1/0/1", "Hall, entrance", "DPST-1-1", {"Lighting", "Ground floor"}, 4},
                   {"1/0/2", "Hall \"spot\"", "DPT-5", {"Lighting", "Ground floor"}, 5},
                   {"1/1/0", "Bath", "", {"Lighting", "First floor"}, 7}}},
        StyleCase{"csv_3_level_semicolon",
                  kCsv3Semicolon,
                  {{"3/4/5", "Valve; room 1", "DPST-5-1", {"Heating", "Valves"}, 3},
                   {"3/4/6", "Valve room 2", "DPST-5-1", {"Heating", "Valves"}, 5}}},
        StyleCase{
            "csv_1_level_header_tab",
            kCsv1Header,
            {{"1/2/3", "Light", "DPST-1-1", {}, 2}, {"4/0/1", "Energy", "DPST-13-10", {}, 3}}},
        StyleCase{"csv_1_level_plain",
                  kCsv1Plain,
                  {{"1/2/3", "Light", "", {}, 1},
                   {"1/515", "Shutter", "", {}, 2},
                   {"2563", "Scene", "", {}, 4}}},
        StyleCase{"csv_utf16", kCsvUtf16, {{"1/2/3", "L\xC3\xA0", "", {}, 2}}},
        StyleCase{"csv_utf16le_no_mark", kCsvUtf16LeNoMark, {{"1/2/3", "L\xC3\xA0", "", {}, 2}}},
        StyleCase{"csv_utf16be_no_mark", kCsvUtf16BeNoMark, {{"1/2/3", "L\xC3\xA0", "", {}, 2}}},
        StyleCase{"xml_utf16be_no_mark", kXmlUtf16BeNoMark, {{"1/2/3", "x", "", {"R"}, 2}}},
        StyleCase{"xml_3_level_utf16",
                  utf16le(std::u16string(kXml3.begin(), kXml3.end())),
                  {{"1/0/1", "Ceiling", "DPST-1-1", {"Lighting", "Kitchen & dining"}, 5},
                   {"1/0/2", "Dimmer", "DPST-5-1", {"Lighting", "Kitchen & dining"}, 6},
                   {"2/0/10", "Temperature", "DPST-9-1", {"HVAC", "Rooms"}, 12}}},
        StyleCase{"csv_1_level_ranges",
                  kCsv1Ranges,
                  {{"1/0/1", "Hall", "DPST-1-1", {"Lighting", "Ground floor"}, 4},
                   {"2/3/4", "Valve", "DPST-5-1", {"Heating"}, 6},
                   {"1/0/9", "Late hall", "", {"Lighting", "Ground floor"}, 7},
                   {"7/0/1", "Nowhere", "", {}, 8}}},
        StyleCase{"csv_2_level_ranges",
                  kCsv2Ranges,
                  {{"0/1", "Up", "", {"Blinds"}, 2}, {"3/700", "On", "", {"Lights"}, 4}}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ExportReader, ReportsMalformedLinesByNumberAndKeepsTheRest) {
    const GroupAddressExport csv = parse_group_address_export(
        "Name,Address\nGood,1/2/3\nBad,32/0/1\nNothing,\nAlso good,1/2/4\n\"Open,1/2/5\n");
    ASSERT_TRUE(csv.ok());
    ASSERT_EQ(csv.addresses.size(), 2u);
    EXPECT_EQ(csv.addresses[1].name, "Also good");
    ASSERT_EQ(csv.problems.size(), 3u);
    EXPECT_EQ(render(csv.problems[0]),
              "Line 6: a quoted field is not closed; the rest of the "
              "file is not read");
    EXPECT_EQ(render(csv.problems[1]),
              "Line 3 \"32/0/1\": not a valid group address, line skipped");
    EXPECT_EQ(render(csv.problems[2]), "Line 4: no group address on this line, line skipped");

    const GroupAddressExport xml = parse_group_address_export(
        "<GroupAddress-Export>\n<GroupAddress Name=\"a\" />\n"
        "<GroupAddress Name=\"b\" Address=\"0/0/0\" />\n"
        "<GroupAddress Name=\"c\" Address=\"0/0/1\" />\n</GroupAddress-Export>");
    ASSERT_TRUE(xml.ok());
    ASSERT_EQ(xml.addresses.size(), 1u);
    ASSERT_EQ(xml.problems.size(), 2u);
    EXPECT_EQ(render(xml.problems[0]), "Line 2: no group address on this line, line skipped");
    EXPECT_EQ(render(xml.problems[1]), "Line 3 \"0/0/0\": not a valid group address, line skipped");
}

// Ranges nest a thousand deep around tens of thousands of addresses: each
// name is kept once, and every address refers to its innermost range.
TEST(ExportReader, NestedRangesKeepEachNameOnce) {
    const int depth = 1000, addresses = 20000;
    const std::string name(200, 'r');
    std::string xml = "<GroupAddress-Export>";
    for (int i = 0; i < depth; ++i) xml += "<GroupRange Name=\"" + name + std::to_string(i) + "\">";
    for (int i = 1; i <= addresses; ++i)
        xml += "<GroupAddress Name=\"a\" Address=\"" + std::to_string(i) + "\"/>";
    for (int i = 0; i < depth; ++i) xml += "</GroupRange>";
    xml += "</GroupAddress-Export>";
    const GroupAddressExport e = parse_group_address_export(xml);
    ASSERT_TRUE(e.ok()) << e.error;
    ASSERT_EQ(e.addresses.size(), std::size_t(addresses));
    EXPECT_EQ(e.ranges.size(), std::size_t(depth));
    for (const GroupAddressEntry& a : e.addresses) ASSERT_EQ(a.group, depth - 1);
    const std::vector<std::string> path = e.range_path(e.addresses.back().group);
    ASSERT_EQ(path.size(), std::size_t(depth));
    EXPECT_EQ(path.front(), name + "0");
    EXPECT_EQ(path.back(), name + std::to_string(depth - 1));
}

// What a message quotes of the file is short, on one line and free of NUL
// bytes, however long or strange the field.
TEST(ExportReader, MessagesQuoteTheFileShortAndReadable) {
    const std::string huge(1 << 20, 'x');
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"megabyte address", "Name,Address\nn," + huge + "\n",
         "Line 2 \"" + std::string(100, 'x') + "...\": not a valid group address, line skipped"},
        {"control characters", std::string("Name,Address\nn,1/\x01\x00/3\n", 22),
         "Line 2 \"1/  /3\": not a valid group address, line skipped"},
        {"UTF-16 without mark", utf16be_without_mark(u"Name,Address\nn,1/9/3\n"),
         "Line 2 \"1/9/3\": not a valid group address, line skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GroupAddressExport e = parse_group_address_export(c.text);
        ASSERT_TRUE(e.ok());
        ASSERT_EQ(e.problems.size(), 1u);
        EXPECT_EQ(render(e.problems[0]), c.shown);
    }

    // The notes of the import quote a long name once each, cut.
    GroupAddressExport e = parse_group_address_export("Name,Address\n" + huge + ",1/2/3\n");
    ASSERT_EQ(e.addresses.size(), 1u);
    KnxAccessTable table(13, knx_sizes(13, {}));
    const ImportPlan plan = plan_import(table, e.addresses, {});
    ASSERT_EQ(plan.notes.size(), 2u);  // type unknown, name cut
    for (const Message& m : plan.notes) {
        const std::string text = render(m);
        EXPECT_LT(text.size(), 200u) << text;
        EXPECT_NE(text.find("1/2/3 \"" + std::string(100, 'x') + "...\""), std::string::npos);
    }
}

TEST(ExportReader, RefusesWhatIsNoExport) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"other XML", "<KNX><GroupAddress Address=\"1/2/3\"/></KNX>"},
        {"broken XML", "<GroupAddress-Export><GroupRange></GroupAddress-Export>"},
        {"oversized", std::string(kMaxGroupAddressFileBytes + 1, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GroupAddressExport e = parse_group_address_export(c.text);
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(e.addresses.empty());
    }
}

TEST(DatapointTypes, MainNumberGivesTheSizeFromTheTable) {
    const struct {
        const char* dpt;
        int bits;  // 0: no layout
    } cases[] = {
        {"DPST-1-1", 1},      {"DPT-1", 1},       {"DPST-3-7", 4},    {"DPST-5-1", 8},
        {"DPST-9-1", 16},     {"dpst-9-1", 16},   {"9.001", 16},      {"DPT 9.001", 16},
        {"DPST-10-1", 24},    {"DPST-14-56", 32}, {"DPST-16-0", 112}, {"DPST-20-102", 8},
        {"DPST-232-600", 24}, {"DPST-24-1", 0},   {"DPST-999-1", 0},  {"", 0},
        {"DPST-x-1", 0},      {"DPST-9x", 0},     {"DPT-0", 0},       {"12345", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpt);
        const auto layout = dpt_layout(c.dpt);
        EXPECT_EQ(layout ? layout->bits : 0, c.bits);
    }
}

}  // namespace
}  // namespace vireon
