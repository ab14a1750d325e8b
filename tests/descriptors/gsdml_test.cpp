#include "descriptors/gsdml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>

#include "temp_dir.h"

namespace vireon {
namespace {

using test::TempDir;

pugi::xml_node module_list(const pugi::xml_document& doc) {
    return doc.child("ISO15745Profile")
        .child("ProfileBody")
        .child("ApplicationProcess")
        .child("ModuleList");
}

// The data lengths of one data module, -1 where the element is absent.
struct Lengths {
    int input = -1;
    int output = -1;
    bool operator==(const Lengths&) const = default;
};

Lengths lengths_of(pugi::xml_node module) {
    const pugi::xml_node io =
        module.child("VirtualSubmoduleList").child("VirtualSubmoduleItem").child("IOData");
    Lengths l;
    if (auto in = io.child("Input")) l.input = in.child("DataItem").attribute("Length").as_int();
    if (auto out = io.child("Output"))
        l.output = out.child("DataItem").attribute("Length").as_int();
    return l;
}

TEST(Gsdml, ModulesFollowTheLengthsAndTheOnCommandFlag) {
    struct Case {
        GsdmlInputs in;
        std::vector<Lengths> modules;
        const char* on_command_number;  // nullptr: no on-command module
    } cases[] = {
        {{10, 20, false}, {{20, 10}}, nullptr},
        {{4, 1025, false}, {{513, 2}, {512, 2}}, nullptr},
        {{1438, 1438, false}, {{719, 719}, {719, 719}}, nullptr},
        {{1437, 1, false}, {{1, 719}, {-1, 718}}, nullptr},
        {{0, 30, false}, {{30, -1}}, nullptr},
        {{10, 20, true}, {{20, 10}}, "0x00000002"},
        {{1438, 1438, true}, {{719, 719}, {719, 719}}, "0x00000003"},
    };
    for (const Case& c : cases) {
        const std::string text = gsdml_document(12, c.in);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration));
        std::vector<Lengths> modules;
        const char* on_command = nullptr;
        std::string on_command_number;
        for (pugi::xml_node m : module_list(doc).children("ModuleItem")) {
            const std::string id = m.attribute("ID").value();
            if (id == "IDM_OnCMD") {
                on_command_number = m.attribute("ModuleIdentNumber").value();
                on_command = on_command_number.c_str();
                EXPECT_EQ(lengths_of(m), (Lengths{-1, 4}));
                continue;
            }
            EXPECT_EQ(id, "IDM_" + std::to_string(modules.size() + 1));
            modules.push_back(lengths_of(m));
        }
        SCOPED_TRACE(testing::Message() << c.in.nb_in << "/" << c.in.nb_out);
        EXPECT_EQ(modules, c.modules);
        EXPECT_EQ(on_command != nullptr, c.on_command_number != nullptr);
        if (c.on_command_number) {
            EXPECT_EQ(on_command_number, c.on_command_number);
        }
        // The module references and the texts name exactly the modules present.
        const bool split = c.modules.size() == 2;
        EXPECT_EQ(text.find("IDM_2") != std::string::npos, split);
        EXPECT_EQ(text.find("IDT_NAME_M2_Base_Parameters") != std::string::npos, split);
        EXPECT_EQ(text.find("IDT_INFO_MOnCMD\" Value") != std::string::npos, c.in.on_command);
    }
}

TEST(Gsdml, BytesAreAsciiWithCrLfAfterEveryLine) {
    const std::string text = gsdml_document(1012, {});
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 45), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n");
    EXPECT_EQ(text.substr(45, 42), "<!-- A fieldbus integration example. -->\r\n");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << i;
        if (text[i] == '\n') {
            ASSERT_EQ(text[i - 1], '\r') << i;
        }
        if (text[i] == '\r') {
            ASSERT_EQ(text[i + 1], '\n') << i;
        }
    }
    EXPECT_NE(text.find("<VendorName Value=\"Halvern\"/>"), std::string::npos);
    EXPECT_NE(text.find("<Text TextId=\"IDT_INFO_Device\" Value=\"Halvern Gateways\"/>"),
              std::string::npos);
    EXPECT_NE(
        text.find(
            "<Text Value=\"Continue operation\" TextId=\"IDT_ASSIGN_do_continue_counting\"/>"),
        std::string::npos);
    EXPECT_NE(
        text.find(
            "<!-- <FieldbusIntegrationSlots MaxSupported=\"127\" Range=\"100..9999\"/-->\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("<Text TextId=\"IDT_NAME_M_PB1\" Value=\"KNXSlave \"/>"),
              std::string::npos);
}

TEST(Gsdml, ModuleWithoutDataHasAnEmptyIoDataElement) {
    // The access point's submodule and the data module both hold no data.
    const std::string text = gsdml_document(12, {0, 0, false});
    const std::string empty = "<IOData IOPS_Length=\"1\" IOCS_Length=\"1\"/>";
    std::size_t count = 0;
    for (auto at = text.find(empty); at != std::string::npos; at = text.find(empty, at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(text.find("</IOData>"), std::string::npos);
}

TEST(Gsdml, FileNameOfEachUserPart) {
    const std::string stem = "GSDML-V2.31-Corvane-GWX-112";
    EXPECT_EQ(compose_gsdml_name(12, "plant", 2026, 3, 7), stem + "_plant-20260307.xml");
    EXPECT_EQ(compose_gsdml_name(12, "_plant", 2026, 3, 7), stem + "_plant-20260307.xml");
    EXPECT_EQ(compose_gsdml_name(12, "", 2026, 12, 14), stem + "-20261214.xml");
    EXPECT_EQ(compose_gsdml_name(12, "   ", 2026, 12, 14), stem + "-20261214.xml");
    EXPECT_EQ(compose_gsdml_name(1012, "a b", 2026, 1, 2),
              "GSDML-V2.31-Halvern-GWX-112_a b-20260102.xml");
    for (const char* unsafe : {"../x", "a\\b", "a:b", "a*", "a\tb", "x|y"}) {
        EXPECT_EQ(compose_gsdml_name(12, unsafe, 2026, 1, 2), std::nullopt) << unsafe;
    }
}

TEST(Gsdml, InputsFromParGen) {
    TempDir dir;
    const auto pargen = dir.path() / "ParGen.xml";
    EXPECT_EQ(read_gsdml_inputs(pargen).inputs.nb_in, 1438);  // no file
    std::ofstream(pargen) << "<Par_Gen><PROFINET_NB_IN>0x10</PROFINET_NB_IN>"
                             "<PROFINET_NB_OUT>many</PROFINET_NB_OUT>"
                             "<PROFINET_EN_ON_COMMAND>1</PROFINET_EN_ON_COMMAND></Par_Gen>";
    GsdmlInputsRead read = read_gsdml_inputs(pargen);
    EXPECT_TRUE(read.error.empty());
    EXPECT_EQ(read.inputs.nb_in, 16);
    EXPECT_EQ(read.inputs.nb_out, 1438);
    EXPECT_TRUE(read.inputs.on_command);

    std::ofstream(pargen)
        << "<Par_Gen><PROFINET_EN_ON_COMMAND>0</PROFINET_EN_ON_COMMAND></Par_Gen>";
    EXPECT_FALSE(read_gsdml_inputs(pargen).inputs.on_command);

    // A file that is no XML is said, and nothing is written from it.
    std::ofstream(pargen) << "<Par_Gen>";
    EXPECT_FALSE(read_gsdml_inputs(pargen).error.empty());
    const WriteResult written = write_gsdml_file(12, pargen, dir.path() / "out.xml");
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.xml"));
}

// The writer refuses sizes its modules cannot carry, whoever calls it:
// nothing is written and the error names the key and the bounds.
TEST(Gsdml, SizesBeyondTheExchangeMemoryAreRefused) {
    struct Case {
        const char* pargen;
        std::string error;  // empty: written
    } cases[] = {
        {"<Par_Gen><PROFINET_NB_IN>3000</PROFINET_NB_IN></Par_Gen>",
         "PROFINET_NB_IN is 3000, it must be between 1 and 1438 bytes"},
        {"<Par_Gen><PROFINET_NB_OUT>1439</PROFINET_NB_OUT></Par_Gen>",
         "PROFINET_NB_OUT is 1439, it must be between 1 and 1438 bytes"},
        {"<Par_Gen><PROFINET_NB_IN>0</PROFINET_NB_IN></Par_Gen>",
         "PROFINET_NB_IN is 0, it must be between 1 and 1438 bytes"},
        {"<Par_Gen><PROFINET_NB_IN>1438</PROFINET_NB_IN><PROFINET_NB_OUT>1</PROFINET_NB_OUT>"
         "</Par_Gen>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pargen);
        TempDir dir;
        const auto pargen = dir.path() / "ParGen.xml";
        std::ofstream(pargen) << c.pargen;
        const auto target = dir.path() / "out.xml";
        const WriteResult written = write_gsdml_file(12, pargen, target);
        EXPECT_EQ(written.ok, c.error.empty()) << written.error;
        EXPECT_EQ(std::filesystem::exists(target), c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(written.error, "Cannot write the PROFINET XML file: " + c.error);
        }
    }
}

}  // namespace
}  // namespace vireon
