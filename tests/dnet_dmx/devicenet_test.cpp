// The DeviceNet master's network list and offsets: the checks with their
// messages, both files, and how offsets follow their slave.
#include "editors/devicenet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_table.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

struct Slave {
    std::string id, in, out, mnemonic;
};

std::string net_file(const std::vector<Slave>& slaves) {
    std::string xml = "<DNET_Net>";
    for (const Slave& s : slaves) {
        xml += "<row ID=\"" + s.id + "\" NB_IN=\"" + s.in + "\" NB_OUT=\"" + s.out +
               "\" Mnemonic=\"" + s.mnemonic + "\"/>";
    }
    return xml + "</DNET_Net>";
}

// Offsets per slave: {input offsets, output offsets}; mnemonics "i<n>"/"o<n>".
using Bytes = std::vector<std::string>;
std::string offset_file(const std::vector<std::pair<Bytes, Bytes>>& slaves) {
    std::string xml = "<Define_Offset>";
    for (const auto& [in, out] : slaves) {
        xml += "<Nodo_DNET><ByteIN>";
        for (std::size_t i = 0; i < in.size(); ++i)
            xml += "<row Offset=\"" + in[i] + "\" Mnemonic=\"i" + std::to_string(i) + "\"/>";
        xml += "</ByteIN><ByteOUT>";
        for (std::size_t i = 0; i < out.size(); ++i)
            xml += "<row Offset=\"" + out[i] + "\" Mnemonic=\"o" + std::to_string(i) + "\"/>";
        xml += "</ByteOUT></Nodo_DNET>";
    }
    return xml + "</Define_Offset>";
}

std::string rendered(const std::optional<Message>& m) {
    return m ? m->render(TextTable()) : "";
}

struct Folder {
    TempDir dir;
    std::filesystem::path net = dir / "DNETM_Net.xml";
    std::filesystem::path off = dir / "DNETM_DefOff.xml";

    DNetOffsets offsets(DNetOffsets::Loaded* loaded = nullptr) const {
        DNetOffsets o;
        const auto l = o.load(net, off);
        if (loaded) *loaded = l;
        return o;
    }
};

TEST(DeviceNetNetwork, CheckReportsTheFirstFaultOfTheList) {
    struct Case {
        std::vector<Slave> rows;
        std::string message;  // empty: passes
    } cases[] = {
        {{{"0", "0", "0", ""}, {"63", "65535", "65535", "x"}}, ""},
        {{{"1", "2", "2", ""}, {"64", "1", "1", ""}}, "Error row 2!! ID must be between 0 and 63"},
        {{{"-1", "1", "1", ""}}, "Error row 1!! ID must be between 0 and 63"},
        {{{"0x3F", "$10", "1", ""}}, ""},
        {{{"5", "65536", "x", ""}}, "Error row 1!! Number Byte IN must be between 0 and 65535"},
        {{{"5", "1", "-1", ""}}, "Error row 1!! Number Byte OUT must be between 0 and 65535"},
        {{{"5", "1", "", ""}}, "Error row 1!! N BYTE OUT is required: the cell is empty"},
        // The list ends at the first empty ID: what follows is not checked.
        {{{"5", "1", "1", ""}, {" ", "x", "x", ""}, {"99", "1", "1", ""}}, ""},
    };
    for (const Case& c : cases) {
        Folder f;
        write_text(f.net, net_file(c.rows));
        DNetNetwork n;
        EXPECT_FALSE(n.load(f.net).has_message());
        EXPECT_EQ(rendered(n.check()), c.message) << net_file(c.rows);
    }

    // The 64th row is checked like any other.
    std::vector<Slave> full(64, {"1", "1", "1", ""});
    full[63].id = "64";
    Folder f;
    write_text(f.net, net_file(full));
    DNetNetwork n;
    n.load(f.net);
    EXPECT_EQ(n.extent(), 64);
    EXPECT_EQ(rendered(n.check()), "Error row 64!! ID must be between 0 and 63");
}

TEST(DeviceNetNetwork, FileRoundTripAndMissingAttributes) {
    Folder f;
    write_text(f.net,
               "<DNET_Net><row ID=\"3\" NB_IN=\"2\" NB_OUT=\"4\" Mnemonic=\"Valve\"/>"
               "<row ID=\"4\" NB_IN=\"1\" Mnemonic=\"x\"/><row ID=\"5\" NB_IN=\"1\" "
               "NB_OUT=\"1\" Mnemonic=\"\"/></DNET_Net>");
    DNetNetwork n;
    const TableLoad loaded = n.load(f.net);
    EXPECT_EQ(loaded.stopped_row, 2);
    EXPECT_EQ(loaded.missing_attribute, "NB_OUT");
    EXPECT_EQ(n.extent(), 1);
    ASSERT_TRUE(n.save(f.net, f.off));
    EXPECT_EQ(read_text(f.net),
              "<DNET_Net>\n"
              "  <row ID=\"3\" NB_IN=\"2\" NB_OUT=\"4\" Mnemonic=\"Valve\" />\n"
              "</DNET_Net>\n"
              "<!--SW_VERSION = 1.000-->\n");
    EXPECT_FALSE(std::filesystem::exists(f.off));
}

TEST(DeviceNetOffsets, FilesAreReadBySlavePosition) {
    Folder f;
    // Slave 2 grew from 2 to 4 input bytes and shrank to 1 output byte; a
    // third node has no slave.
    write_text(f.net, net_file({{"7", "1", "1", "A"}, {"9", "4", "1", "B"}}));
    write_text(
        f.off,
        offset_file({{{"3"}, {"None"}}, {{"10", "11"}, {"20", "21", "22"}}, {{"99"}, {"99"}}}));
    DNetOffsets::Loaded loaded;
    const DNetOffsets o = f.offsets(&loaded);
    EXPECT_FALSE(loaded.network.has_message());
    EXPECT_FALSE(loaded.offsets.has_message());
    EXPECT_FALSE(loaded.network_fault);
    ASSERT_EQ(o.List_Slaves_DN.size(), 2u);
    const TSlave_DN& s = o.List_Slaves_DN[1];
    EXPECT_EQ(s.ID, 9);
    EXPECT_EQ(s.ByteIN, 4);
    EXPECT_EQ(s.ByteOUT, 1);
    EXPECT_EQ(s.SL_ByteIN, (std::vector<std::string>{"10", "11", "None", "None"}));
    EXPECT_EQ(s.SL_ByteIN_M, (std::vector<std::string>{"i0", "i1", "", ""}));
    EXPECT_EQ(s.SL_ByteOUT, (std::vector<std::string>{"20"}));
    EXPECT_EQ(o.List_Slaves_DN[0].SL_ByteIN, (std::vector<std::string>{"3"}));

    // Without an offset file every byte is "None".
    std::filesystem::remove(f.off);
    const DNetOffsets fresh = f.offsets();
    EXPECT_EQ(fresh.List_Slaves_DN[1].SL_ByteIN, std::vector<std::string>(4, "None"));
    EXPECT_EQ(fresh.List_Slaves_DN[1].SL_ByteOUT_M, std::vector<std::string>(1, ""));

    // A row without its offset stops the load there; what came before stays.
    write_text(f.off,
               "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"4\" Mnemonic=\"m\"/>"
               "</ByteIN></Nodo_DNET><Nodo_DNET><ByteIN><row Offset=\"5\" Mnemonic=\"\"/>"
               "<row Mnemonic=\"\"/></ByteIN></Nodo_DNET></Define_Offset>");
    const DNetOffsets stopped = f.offsets(&loaded);
    EXPECT_EQ(loaded.offsets.stopped_row, 2);
    EXPECT_EQ(loaded.offsets.message("DNETM_DefOff.xml").render(TextTable()),
              "Error loading \"DNETM_DefOff.xml\": row 2 of ByteIN of slave 2 has no \"Offset\" "
              "attribute. Loading stopped there; rows 1 to 1 are loaded.");
    EXPECT_EQ(stopped.List_Slaves_DN[0].SL_ByteIN[0], "4");
    EXPECT_EQ(stopped.List_Slaves_DN[1].SL_ByteIN[0], "5");
    EXPECT_EQ(stopped.List_Slaves_DN[1].SL_ByteIN[1], "None");
}

TEST(DeviceNetOffsets, CheckFindsOutputBytesSharingAPosition) {
    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, Bytes>> offsets;
        std::string message;
    } cases[] = {
        {"outputs at 10",
         {{{"None"}, {"10", "None"}}, {{"1"}, {"10"}}},
         "Error in ByteOUT! The same byte of KNX is used in two bytes DeviceNet.\n"
         "( First ID = 7 Byte = 0, Second ID = 9 Byte = 0)"},
        {"inside one slave",
         {{{"None"}, {"5", "5"}}, {{"None"}, {"None"}}},
         "Error in ByteOUT! The same byte of KNX is used in two bytes DeviceNet.\n"
         "( First ID = 7 Byte = 0, Second ID = 7 Byte = 1)"},
        {"inputs may share", {{{"10"}, {"None", "None"}}, {{"10"}, {"None"}}}, ""},
        {"input and output may share", {{{"10"}, {"10", "1438"}}, {{"0"}, {"0"}}}, ""},
        {"output beyond the memory",
         {{{"None"}, {"1439", "None"}}, {{"None"}, {"None"}}},
         "Error in ByteOUT! ID = 7 Byte = 0: \"1439\" is neither \"None\" nor a position from 0 "
         "to 1438."},
        {"input that is no position",
         {{{"None"}, {"None", "None"}}, {{"abc"}, {"None"}}},
         "Error in ByteIN! ID = 9 Byte = 0: \"abc\" is neither \"None\" nor a position from 0 "
         "to 1438."},
    };
    for (const Case& c : cases) {
        Folder f;
        write_text(f.net, net_file({{"7", "1", "2", ""}, {"9", "1", "1", ""}}));
        write_text(f.off, offset_file(c.offsets));
        EXPECT_EQ(rendered(f.offsets().Check_Data()), c.message) << c.name;
    }

    // A faulty network list is reported before any offset.
    Folder f;
    write_text(f.net, net_file({{"7", "1", "x", ""}}));
    DNetOffsets::Loaded loaded;
    const DNetOffsets o = f.offsets(&loaded);
    EXPECT_EQ(rendered(loaded.network_fault),
              "Error row 1!! Number Byte OUT must be between 0 and 65535");
    EXPECT_EQ(rendered(o.Check_Data()),
              "Error row 1!! Number Byte OUT must be between 0 and 65535");
    EXPECT_EQ(o.List_Slaves_DN.at(0).ByteOUT, 0);
}

TEST(DeviceNetOffsets, ByteGridsStoreIntoTheirSlaveAndSaveEveryByte) {
    Folder f;
    write_text(f.net, net_file({{"7", "2", "1", ""}, {"9", "0", "2", ""}}));
    DNetOffsets o = f.offsets();
    Grid in = o.byte_grid(0, true);
    ASSERT_EQ(in.rows(), 3);
    EXPECT_EQ(in.cell(1, 0), "0");
    EXPECT_EQ(in.cell(2, 0), "1");
    in.set(2, dnet::ColOffset, "12");
    in.set(2, dnet::ColByteMnemonic, "Temp");
    o.store_byte_grid(0, true, in);
    Grid out = o.byte_grid(1, false);
    out.set(1, dnet::ColOffset, "0");
    o.store_byte_grid(1, false, out);
    EXPECT_EQ(o.byte_grid(0, true).cell(2, dnet::ColOffset), "12");
    ASSERT_TRUE(o.save(f.off));
    EXPECT_EQ(read_text(f.off),
              "<Define_Offset>\n"
              "  <Nodo_DNET>\n"
              "    <ByteIN>\n"
              "      <row Offset=\"None\" Mnemonic=\"\" />\n"
              "      <row Offset=\"12\" Mnemonic=\"Temp\" />\n"
              "    </ByteIN>\n"
              "    <ByteOUT>\n"
              "      <row Offset=\"None\" Mnemonic=\"\" />\n"
              "    </ByteOUT>\n"
              "  </Nodo_DNET>\n"
              "  <Nodo_DNET>\n"
              "    <ByteIN />\n"
              "    <ByteOUT>\n"
              "      <row Offset=\"0\" Mnemonic=\"\" />\n"
              "      <row Offset=\"None\" Mnemonic=\"\" />\n"
              "    </ByteOUT>\n"
              "  </Nodo_DNET>\n"
              "</Define_Offset>\n"
              "<!--SW_VERSION = 1.000-->\n");
    const DNetOffsets again = f.offsets();
    EXPECT_EQ(again.List_Slaves_DN[0].SL_ByteIN_M[1], "Temp");
    EXPECT_EQ(again.List_Slaves_DN[1].SL_ByteOUT[0], "0");
}

// The offset file knows a slave by its place in the list, so a deleted or
// inserted network row moves the offsets of every later slave with it.
TEST(DeviceNetOffsets, OffsetsFollowTheirSlaveWhenTheListChanges) {
    Folder f;
    write_text(f.net, net_file({{"1", "1", "1", "A"}, {"2", "1", "1", "B"}, {"3", "1", "1", "C"}}));
    write_text(f.off, offset_file({{{"100"}, {"101"}}, {{"200"}, {"201"}}, {{"300"}, {"301"}}}));

    DNetNetwork n;
    n.load(f.net);
    Delete_Row(2, n.grid);  // slave B
    ASSERT_TRUE(n.save(f.net, f.off));
    const DNetOffsets o = f.offsets();
    ASSERT_EQ(o.List_Slaves_DN.size(), 2u);
    EXPECT_EQ(o.List_Slaves_DN[1].ID, 3);
    EXPECT_EQ(o.List_Slaves_DN[1].SL_ByteIN, (std::vector<std::string>{"300"}));
    EXPECT_EQ(o.List_Slaves_DN[1].SL_ByteOUT, (std::vector<std::string>{"301"}));

    // A slave inserted before A starts with "None"; A and C keep theirs.
    n.load(f.net);
    Insert_Row(1, n.grid);
    n.grid.set(1, dnet::ColId, "4");
    n.grid.set(1, dnet::ColIn, "1");
    n.grid.set(1, dnet::ColOut, "1");
    ASSERT_TRUE(n.save(f.net, f.off));
    const DNetOffsets grown = f.offsets();
    ASSERT_EQ(grown.List_Slaves_DN.size(), 3u);
    EXPECT_EQ(grown.List_Slaves_DN[0].SL_ByteIN, (std::vector<std::string>{"None"}));
    EXPECT_EQ(grown.List_Slaves_DN[1].SL_ByteIN, (std::vector<std::string>{"100"}));
    EXPECT_EQ(grown.List_Slaves_DN[2].SL_ByteOUT, (std::vector<std::string>{"301"}));

    // When the list cannot be written the offset file stays as it was.
    const std::string kept = read_text(f.off);
    n.load(f.net);
    Delete_Row(1, n.grid);
    std::filesystem::create_directories(f.dir / "blocked" / "DNETM_Net.xml");
    EXPECT_FALSE(n.save(f.dir / "blocked" / "DNETM_Net.xml", f.off));
    EXPECT_EQ(read_text(f.off), kept);

    // Saving the list unchanged leaves the offset file alone.
    const std::string before = read_text(f.off);
    write_text(f.off, before + "\n");
    n.load(f.net);
    ASSERT_TRUE(n.save(f.net, f.off));
    EXPECT_EQ(read_text(f.off), before + "\n");
}

}  // namespace
}  // namespace vireon
