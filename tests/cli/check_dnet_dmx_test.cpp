// vireon-cli check over the DeviceNet files of variant 7 and the DMX
// default values of variants 11 and 1011: one injected fault per rule.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

const std::string kNet =
    "<DNET_Net><row ID=\"7\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/>"
    "<row ID=\"9\" NB_IN=\"1\" NB_OUT=\"2\" Mnemonic=\"\"/></DNET_Net>";

std::string offsets(const std::string& in7, const std::string& out7, const std::string& in9,
                    const std::string& out9) {
    auto node = [](const std::string& in, const std::string& out) {
        return "<Nodo_DNET><ByteIN><row Offset=\"" + in +
               "\" Mnemonic=\"\"/></ByteIN><ByteOUT><row Offset=\"" + out +
               "\" Mnemonic=\"\"/><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>";
    };
    return "<Define_Offset>" + node(in7, out7) + node(in9, out9) + "</Define_Offset>";
}

std::string dmx(const std::string& row3) {
    return "<DMX_Default_Values><Row Default_Value=\"1\" Mnemonic=\"\"/><Row Default_Value=\"2\" "
           "Mnemonic=\"\"/><Row Default_Value=\"" +
           row3 + "\" Mnemonic=\"\"/></DMX_Default_Values>";
}

TEST(CliCheckDeviceNetDmx, FaultsArePrintedPerFileInStepOrder) {
    using Files = std::map<std::string, std::string>;
    std::string beyond_24 = "<DMX_Default_Values>";
    for (int i = 0; i < 24; ++i) beyond_24 += "<Row Default_Value=\"1\" Mnemonic=\"\"/>";
    beyond_24 += "<Row Default_Value=\"256\" Mnemonic=\"\"/></DMX_Default_Values>";
    struct Case {
        const char* name;
        int variant;
        Files files;
        std::string out;  // empty: passes
    } cases[] = {
        {"valid network and offsets",
         7,
         {{"DNETM_Net.xml", kNet}, {"DNETM_DefOff.xml", offsets("10", "10", "12", "11")}},
         ""},
        {"id 64",
         7,
         {{"DNETM_Net.xml",
           "<DNET_Net><row ID=\"64\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/>"
           "</DNET_Net>"}},
         "DNETM_Net.xml: Error row 1!! ID must be between 0 and 63\n"},
        {"byte in 65536",
         7,
         {{"DNETM_Net.xml",
           "<DNET_Net><row ID=\"1\" NB_IN=\"65536\" NB_OUT=\"1\" Mnemonic=\"\"/>"
           "</DNET_Net>"}},
         "DNETM_Net.xml: Error row 1!! Number Byte IN must be between 0 and 65535\n"},
        {"byte out empty",
         7,
         {{"DNETM_Net.xml",
           "<DNET_Net><row ID=\"1\" NB_IN=\"1\" NB_OUT=\"\" Mnemonic=\"\"/>"
           "</DNET_Net>"}},
         "DNETM_Net.xml: Error row 1!! N BYTE OUT is required: the cell is empty\n"},
        {"network row without mnemonic",
         7,
         {{"DNETM_Net.xml", "<DNET_Net><row ID=\"1\" NB_IN=\"1\" NB_OUT=\"1\"/></DNET_Net>"}},
         "DNETM_Net.xml: LOAD ERROR row 1: Error loading \"DNETM_Net.xml\": row 1 has no "
         "\"Mnemonic\" attribute. Loading stopped there; no row is loaded.\n"},
        {"two outputs at 10",
         7,
         {{"DNETM_Net.xml", kNet}, {"DNETM_DefOff.xml", offsets("None", "10", "None", "10")}},
         "DNETM_DefOff.xml: Error in ByteOUT! The same byte of KNX is used in two bytes "
         "DeviceNet.\\n( First ID = 7 Byte = 0, Second ID = 9 Byte = 0)\n"},
        {"offset beyond the memory",
         7,
         {{"DNETM_Net.xml", kNet}, {"DNETM_DefOff.xml", offsets("2000", "None", "None", "1")}},
         "DNETM_DefOff.xml: Error in ByteIN! ID = 7 Byte = 0: \"2000\" is neither \"None\" nor "
         "a position from 0 to 1438.\n"},
        {"offset row without its offset",
         7,
         {{"DNETM_Net.xml", kNet},
          {"DNETM_DefOff.xml",
           "<Define_Offset><Nodo_DNET><ByteIN><row Mnemonic=\"\"/></ByteIN>"
           "</Nodo_DNET></Define_Offset>"}},
         "DNETM_DefOff.xml: LOAD ERROR row 1: Error loading \"DNETM_DefOff.xml\": row 1 of ByteIN "
         "of slave 1 has "
         "no \"Offset\" attribute. Loading stopped there; no row is loaded.\n"},
        {"both files, network first",
         7,
         {{"DNETM_Net.xml",
           "<DNET_Net><row ID=\"7\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/><row ID=\"70\" "
           "NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/></DNET_Net>"},
          {"DNETM_DefOff.xml", offsets("x", "None", "None", "None")}},
         "DNETM_Net.xml: Error row 2!! ID must be between 0 and 63\nDNETM_DefOff.xml: Error in "
         "ByteIN! ID = 7 Byte = 0: \"x\" is neither \"None\" nor a position from 0 to 1438.\n"},
        {"dmx 255", 11, {{"DMX_Default_Values.xml", dmx("255")}}, ""},
        {"dmx 256 in row 3",
         11,
         {{"DMX_Default_Values.xml", dmx("256")}},
         "DMX_Default_Values.xml: Error row 3!! Default Value must be between 0 and 255\n"},
        {"dmx partner edition",
         1011,
         {{"DMX_Default_Values.xml", dmx("-1")}},
         "DMX_Default_Values.xml: Error row 3!! Default Value must be between 0 and 255\n"},
        {"dmx beyond the channels",
         11,
         {{"ParGen.xml", "<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>"},
          {"DMX_Default_Values.xml", beyond_24}},
         ""},
        {"dmx not xml",
         11,
         {{"DMX_Default_Values.xml", "<DMX_Default_Values>"}},
         "DMX_Default_Values.xml: LOAD ERROR row 0: \"DMX_Default_Values.xml\" is not well-formed "
         "XML"},
        // The files of other products are not part of the configuration.
        {"dmx file in variant 7", 7, {{"DMX_Default_Values.xml", dmx("256")}}, ""},
        {"network file in variant 8",
         8,
         {{"DNETM_Net.xml", "<DNET_Net><row ID=\"99\"/></DNET_Net>"}},
         ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [name, xml] : c.files) write_text(dir / name, xml);
        const auto r = run_vireon_cli("check --variant " + std::to_string(c.variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.name;
        if (c.out.empty() || c.out.back() == '\n') {
            EXPECT_EQ(r.out, c.out) << c.name;
        }
        EXPECT_EQ(r.exit_code, c.out.empty() ? 0 : 1) << c.name;
    }
}

TEST(CliCompileDmx, CompileCarriesTheDefaultValues) {
    TempDir dir;
    write_text(dir / "DMX_Default_Values.xml", dmx("0x80"));
    const auto r = test::run_cli("compile --variant 11 " + shell_quoted(dir.path()));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string bank = test::read_text(dir / "bin" / "bank.bin");
    ASSERT_EQ(bank.size(), 27136u);
    EXPECT_EQ(bank.substr(26624, 4), std::string("\x01\x02\x80\x00", 4));
}

TEST(CliCompileDeviceNet, EachFindingOfARefusedCompileIsOneLine) {
    TempDir dir;
    write_text(dir / "ParGen.xml", "<Par_Gen><KNX_ID_DEV>0.0.0</KNX_ID_DEV></Par_Gen>");
    write_text(dir / "DNETM_Net.xml", kNet);
    write_text(dir / "DNETM_DefOff.xml", offsets("None", "10", "None", "10"));
    const auto r = test::run_cli("compile --variant 7 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out,
              "Cannot compile: the configuration does not pass its checks.\n"
              "ParGen.xml: Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)\n"
              "DNETM_DefOff.xml: Error in ByteOUT! The same byte of KNX is used in two bytes "
              "DeviceNet.\\n( First ID = 7 Byte = 0, Second ID = 9 Byte = 0)\n");
}

}  // namespace
}  // namespace vireon
