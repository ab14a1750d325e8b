// The Modbus master tables: the check of both links with its messages, the
// IP address rule, and the file as the editor loads and writes it.
#include "editors/modbus_access.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/text_table.h"
#include "core/xml_io.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using Cells = std::map<std::string, std::string>;

// Valid rows that a case changes.
Cells valid_row(ModbusLink link, bool write) {
    Cells c{{"Enable", "Y"},   {"Slave_ID", "1"}, {"Type", "Holding Register"},
            {"Address", "0"},  {"NPoint", "1"},   {"PollTime", "1000"},
            {"MaxError", "0"}, {"Position", "0"}, {"Bit", ""},
            {"Swap", "N"},     {"Mnemonic", "m"}};
    if (write) {
        c["UseFC1516"] = "N";
        c["OnChange"] = "Y";
        c["OnCMD"] = "N";
    }
    if (link == ModbusLink::Tcp) {
        c["IP_Address"] = "192.168.1.125";
        c["Port"] = "502";
    }
    return c;
}

void set_row(const TableSchema& schema, Grid& grid, int row, const Cells& cells) {
    for (const auto& [attribute, text] : cells) {
        const int c = schema.column_of(attribute);
        ASSERT_GE(c, 0) << attribute;
        grid.set(row, c, text);
    }
}

// The document without the line breaks and indentation of the writer.
std::string compact(const std::string& xml) {
    std::string out;
    bool line_start = false;
    for (char ch : xml) {
        if (ch == '\n') {
            line_start = true;
            continue;
        }
        if (line_start && ch == ' ') continue;
        line_start = false;
        out += ch;
    }
    return out;
}

std::string rendered(const std::optional<Message>& m) {
    static const TextTable texts;
    return m ? m->render(texts) : "";
}

struct RuleCase {
    ModbusLink link;
    bool write;
    Cells changes;  // of row 2; row 1 is valid
    std::string message;
};

TEST(ModbusAccessCheck, EachRuleGivesItsMessage) {
    const auto R = ModbusLink::Rtu;
    const auto T = ModbusLink::Tcp;
    const RuleCase cases[] = {
        // Read table of the RTU master, rules in order.
        {R,
         false,
         {{"Slave_ID", "0"}},
         "Error row 2!! [Modbus Read] Slave ID must be between 1 and 247"},
        {R,
         false,
         {{"Slave_ID", "248"}},
         "Error row 2!! [Modbus Read] Slave ID must be between 1 and 247"},
        {R,
         false,
         {{"Slave_ID", "1 "}},
         "Error row 2!! [Modbus Read] Slave ID must be between 1 and 247"},
        {R, false, {{"Type", " "}}, "Error row 2!! Type is required: the cell is empty"},
        {R,
         false,
         {{"Type", "Holding"}},
         "Error row 2!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
         "or Input Register"},
        {R,
         false,
         {{"Address", "65536"}},
         "Error row 2!! [Modbus Read] Address must be between 0 and 65535"},
        {R,
         false,
         {{"NPoint", "126"}},
         "Error row 2!! [Modbus Read] NPoint must be between 1 and 125"},
        {R,
         false,
         {{"Type", "Input Status"}, {"Bit", "0"}, {"NPoint", "2001"}},
         "Error row 2!! [Modbus Read] NPoint must be between 1 and 2000"},
        {R,
         false,
         {{"NPoint", "0"}},
         "Error row 2!! [Modbus Read] NPoint must be between 1 and 125"},
        {R,
         false,
         {{"PollTime", "0"}},
         "Error row 2!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {R,
         false,
         {{"PollTime", "100000001"}},
         "Error row 2!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {R,
         false,
         {{"MaxError", "-1"}},
         "Error row 2!! [Modbus Read] Max Error must be between 0 and 100000000"},
        {R,
         false,
         {{"Position", "1439"}},
         "Error row 2!! [Modbus Read] Position must be between 0 and 1438"},
        {R,
         false,
         {{"Type", "Coil Status"}, {"Bit", ""}},
         "Error row 2!! Start Bit is required: the cell is empty"},
        {R,
         false,
         {{"Type", "Coil Status"}, {"Bit", "8"}},
         "Error row 2!! [Modbus Read] Bit must be between 0 and 7"},
        {R,
         false,
         {{"NPoint", "125"}, {"Position", "1190"}},
         "Error row 2!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        {R,
         false,
         {{"Type", "Input Status"}, {"Bit", "7"}, {"NPoint", "2"}, {"Position", "1438"}},
         "Error row 2!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        // Passing rows at the limits.
        {R, false, {{"NPoint", "125"}, {"Position", "1189"}}, ""},
        {R,
         false,
         {{"Type", "Input Status"}, {"Bit", "6"}, {"NPoint", "2"}, {"Position", "1438"}},
         ""},
        {R,
         false,
         {{"Type", " coil status "}, {"Bit", "0"}, {"NPoint", "0x7D0"}, {"Position", "$0"}},
         ""},
        {R, false, {{"Enable", "N"}, {"Slave_ID", "999"}}, ""},
        // Write table of the RTU master.
        {R,
         true,
         {{"Slave_ID", "x"}},
         "Error row 2!! [Modbus Write] Slave ID must be between 1 and 247"},
        {R,
         true,
         {{"Type", "Input Register"}},
         "Error row 2!! [Modbus Write] Type must be Coil Status or Holding Register"},
        {R,
         true,
         {{"Address", "-1"}},
         "Error row 2!! [Modbus Write] Address must be between 0 and 65535"},
        {R,
         true,
         {{"NPoint", "124"}},
         "Error row 2!! [Modbus Write] NPoint must be between 1 and 123"},
        {R,
         true,
         {{"Type", "Coil Status"}, {"Bit", "0"}, {"NPoint", "1969"}},
         "Error row 2!! [Modbus Write] NPoint must be between 1 and 1968"},
        {R, true, {{"PollTime", "0"}}, ""},
        {R, true, {{"NPoint", "123"}, {"Position", "1193"}}, ""},
        {R,
         true,
         {{"PollTime", "-1"}},
         "Error row 2!! [Modbus Write] Poll Time must be between 0 and 100000000"},
        {R, true, {{"MaxError", ""}}, "Error row 2!! Max Error is required: the cell is empty"},
        {R,
         true,
         {{"Position", "abc"}},
         "Error row 2!! [Modbus Write] Position must be between 0 and 1438"},
        {R,
         true,
         {{"Type", "Coil Status"}, {"Bit", " "}},
         "Error row 2!! Start Bit is required: the cell is empty"},
        {R,
         true,
         {{"NPoint", "123"}, {"Position", "1194"}},
         "Error row 2!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
        // The TCP master: address and port first, then the same rules.
        {T,
         false,
         {{"IP_Address", "192.168.1"}},
         "Error row 2!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
         "192.168.1.125)"},
        {T,
         false,
         {{"Port", "65536"}},
         "Error row 2!! [Modbus Read] Port must be between 0 and 65535"},
        {T, false, {{"Port", "65535"}}, ""},
        {T,
         false,
         {{"Slave_ID", "0"}},
         "Error row 2!! [Modbus Read] Slave ID must be between 1 and 247"},
        {T,
         false,
         {{"Type", " Coil Status"}, {"Bit", "0"}},
         "Error row 2!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
         "or Input Register"},
        {T,
         false,
         {{"NPoint", "126"}},
         "Error row 2!! [Modbus Read] NPoint must be between 1 and 125"},
        {T,
         false,
         {{"PollTime", "0"}},
         "Error row 2!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {T,
         false,
         {{"Position", "1439"}},
         "Error row 2!! [Modbus Read] Position must be between 0 and 1438"},
        {T,
         false,
         {{"NPoint", "125"}, {"Position", "1190"}},
         "Error row 2!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        {T,
         true,
         {{"IP_Address", "1.2.3.4.5"}},
         "Error row 2!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
         "192.168.1.125)"},
        {T,
         true,
         {{"Port", "-1"}},
         "Error row 2!! [Modbus Write] Port must be between 0 and 65535"},
        {T,
         true,
         {{"Type", "Coil Status"}, {"Bit", "0"}, {"NPoint", "1969"}},
         "Error row 2!! [Modbus Write] NPoint must be between 1 and 1968"},
        {T,
         true,
         {{"MaxError", "100000001"}},
         "Error row 2!! [Modbus Write] Max Error must be between 0 and 100000000"},
        {T,
         true,
         {{"Type", "Coil Status"}, {"Bit", "7"}, {"NPoint", "2"}, {"Position", "1438"}},
         "Error row 2!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
        {T,
         true,
         {{"Type", "Coil Status"}, {"Bit", "6"}, {"NPoint", "2"}, {"Position", "1438"}},
         ""},
    };
    for (const RuleCase& c : cases) {
        ModbusAccessTable table(c.link);
        const TableSchema& schema = c.write ? table.write_schema : table.read_schema;
        Grid& grid = c.write ? table.write : table.read;
        set_row(schema, grid, 1, valid_row(c.link, c.write));
        Cells row2 = valid_row(c.link, c.write);
        for (const auto& [k, v] : c.changes) row2[k] = v;
        set_row(schema, grid, 2, row2);
        EXPECT_EQ(rendered(table.check()), c.message)
            << (c.link == ModbusLink::Tcp ? "TCP " : "RTU ") << (c.write ? "write " : "read ")
            << testing::PrintToString(c.changes);
    }
}

TEST(ModbusAccessCheck, TablesAreWalkedIndependently) {
    for (ModbusLink link : {ModbusLink::Rtu, ModbusLink::Tcp}) {
        ModbusAccessTable table(link);
        const std::string key(modbus_key_attribute(link));
        // Read row 1 disabled and invalid, read row 3 blank: the invalid read
        // row 4 lies beyond the table's end.
        Cells disabled = valid_row(link, false);
        disabled["Enable"] = "N";
        disabled["NPoint"] = "0";
        set_row(table.read_schema, table.read, 1, disabled);
        set_row(table.read_schema, table.read, 2, valid_row(link, false));
        Cells beyond = valid_row(link, false);
        beyond["PollTime"] = "0";
        set_row(table.read_schema, table.read, 4, beyond);
        if (link == ModbusLink::Tcp) {
            // A slave ID without an address still ends the table.
            set_row(table.read_schema, table.read, 3, {{"Slave_ID", "5"}});
        }
        EXPECT_EQ(rendered(table.check()), "");

        // The write row with the index of the disabled read row is checked.
        Cells write = valid_row(link, true);
        write["NPoint"] = "0";
        set_row(table.write_schema, table.write, 1, write);
        EXPECT_EQ(rendered(table.check()),
                  "Error row 1!! [Modbus Write] NPoint must be between 1 and 123");
    }
}

TEST(ModbusAccessCheck, IpAddressForms) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.125", true}, {"0.0.0.0", true},     {"255.255.255.255", true},
        {" 10.0.0.1", true},     {"0x0A.0.0.$1", true}, {"192.168.1", false},
        {"1.2.3.4.5", false},    {"1.2.3.256", false},  {"", false},
        {"1..2.3", false},       {"1.2.3.4 ", false},   {"1.2.3.-1", false},
        {"a.b.c.d", false},
    };
    for (auto [text, valid] : cases) EXPECT_EQ(Check_IP_Address(text), valid) << text;
}

TEST(ModbusAccessFile, SavesTheExtentWithAttributesInOrder) {
    test::TempDir dir;
    for (ModbusLink link : {ModbusLink::Rtu, ModbusLink::Tcp}) {
        ModbusAccessTable table(link);
        set_row(table.read_schema, table.read, 1, valid_row(link, false));
        set_row(table.read_schema, table.read, 2, valid_row(link, false));
        // Row 3 blank: row 4 is neither checked nor saved.
        set_row(table.read_schema, table.read, 4, valid_row(link, false));
        set_row(table.write_schema, table.write, 1, valid_row(link, true));
        const std::string xml = compact(xml_to_string(table.document()));
        if (link == ModbusLink::Rtu) {
            EXPECT_EQ(xml,
                      "<EtherNetIP_to_Modbus>"
                      "<Modbus_Read>"
                      "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
                      "NPoint=\"1\" PollTime=\"1000\" MaxError=\"0\" Position=\"0\" Bit=\"\" "
                      "Swap=\"N\" Mnemonic=\"m\" />"
                      "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
                      "NPoint=\"1\" PollTime=\"1000\" MaxError=\"0\" Position=\"0\" Bit=\"\" "
                      "Swap=\"N\" Mnemonic=\"m\" />"
                      "</Modbus_Read>"
                      "<Modbus_Write>"
                      "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
                      "NPoint=\"1\" UseFC1516=\"N\" PollTime=\"1000\" OnChange=\"Y\" "
                      "OnCMD=\"N\" MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" "
                      "Mnemonic=\"m\" />"
                      "</Modbus_Write>"
                      "</EtherNetIP_to_Modbus>"
                      "<!--SW_VERSION = 1.305-->")
                << xml;
        } else {
            EXPECT_NE(xml.find("<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read><row "
                               "Enable=\"Y\" IP_Address=\"192.168.1.125\" Port=\"502\" "
                               "Slave_ID=\"1\" Type="),
                      std::string::npos)
                << xml;
            EXPECT_NE(xml.find("<Modbus_Write><row Enable=\"Y\" IP_Address=\"192.168.1.125\" "
                               "Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
                               "Address=\"0\" NPoint=\"1\" UseFC1516=\"N\" PollTime=\"1000\" "
                               "OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" Position=\"0\" "
                               "Bit=\"\" Swap=\"N\" Mnemonic=\"m\" /></Modbus_Write>"),
                      std::string::npos)
                << xml;
            EXPECT_NE(xml.find("<!--SW_VERSION = 1.104-->"), std::string::npos);
        }

        // Saved and loaded again, the tables are the same.
        const auto path = dir / (link == ModbusLink::Rtu ? "rtu.xml" : "tcp.xml");
        ASSERT_TRUE(table.save(path));
        ModbusAccessTable again(link);
        const TableLoad loaded = again.load(path);
        EXPECT_FALSE(loaded.has_message());
        EXPECT_EQ(loaded.rows_loaded, 3);
        for (int c = 1; c < table.read_schema.cols(); ++c) {
            EXPECT_EQ(again.read.cell(2, c), table.read.cell(2, c));
            EXPECT_EQ(again.read.cell(4, c), table.read_schema.column(c).reset_value);
        }
    }
}

TEST(ModbusAccessFile, OptionalAttributesAndRequiredOnes) {
    test::TempDir dir;
    // Enable, Swap, UseFC1516 and OnCMD may be missing; the write row lacks
    // them all.
    test::write_text(dir / "ModbusM_SetAccess.xml",
                     "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write>"
                     "<row Slave_ID=\"3\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" "
                     "PollTime=\"0\" OnChange=\"N\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
                     "Mnemonic=\"\"/>"
                     "<row Slave_ID=\"4\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" "
                     "PollTime=\"0\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
                     "</Modbus_Write></EtherNetIP_to_Modbus>");
    ModbusAccessTable table(ModbusLink::Rtu);
    const TableLoad loaded = table.load(dir / "ModbusM_SetAccess.xml");
    const TableSchema& s = table.write_schema;
    EXPECT_EQ(table.write.cell(1, s.column_of("Enable")), "Y");
    EXPECT_EQ(table.write.cell(1, s.column_of("Swap")), "N");
    EXPECT_EQ(table.write.cell(1, s.column_of("UseFC1516")), "N");
    EXPECT_EQ(table.write.cell(1, s.column_of("OnCMD")), "N");
    // Row 2 lacks OnChange, which is required: the load stops there.
    EXPECT_EQ(loaded.stopped_row, 2);
    EXPECT_EQ(loaded.missing_attribute, "OnChange");
    EXPECT_EQ(table.write.cell(2, s.column_of("Slave_ID")), "");

    // The TCP file requires the address and the port.
    test::write_text(dir / "ModbusTCPM_SetAccess.xml",
                     "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>"
                     "<row IP_Address=\"1.2.3.4\" Slave_ID=\"3\" Type=\"Coil Status\" "
                     "Address=\"1\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" "
                     "Bit=\"0\" Mnemonic=\"\"/>"
                     "</Modbus_Read></PROFINET_Master_to_Modbus_TCP_Master>");
    ModbusAccessTable tcp(ModbusLink::Tcp);
    const TableLoad tcp_loaded = tcp.load(dir / "ModbusTCPM_SetAccess.xml");
    EXPECT_EQ(tcp_loaded.stopped_row, 1);
    EXPECT_EQ(tcp_loaded.missing_attribute, "Port");
}

TEST(ModbusAccessFile, MissingFileGivesEmptyTablesWithEnableTicked) {
    test::TempDir dir;
    ModbusAccessTable table(ModbusLink::Tcp);
    table.read.set(1, table.read_schema.column_of("Slave_ID"), "9");
    const TableLoad loaded = table.load(dir / "none.xml");
    EXPECT_FALSE(loaded.has_message());
    for (const auto* g : {&table.read, &table.write}) {
        EXPECT_EQ(g->rows(), modbus::Rows + 1);
        EXPECT_EQ(g->cell(512, 0), "512");
        EXPECT_EQ(g->cell(512, 1), "Y");
        EXPECT_EQ(g->cell(1, 2), "");
    }
    EXPECT_EQ(table.read.cell(1, table.read_schema.column_of("Slave_ID")), "");
    EXPECT_EQ(table.read_schema.column(table.read_schema.column_of("Position")).choices.back(),
              "1438");
}

}  // namespace
}  // namespace vireon
