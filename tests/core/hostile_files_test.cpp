// Files as a hostile or careless hand leaves them: nested without end, with
// a comment before the root, something other than a file in their place,
// far too large, or next to the leftovers of a killed write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/atomic_file.h"
#include "core/settings.h"
#include "core/xml_io.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::TempDir;
using test::write_text;

std::string nested(std::size_t depth, const std::string& inner) {
    std::string s;
    s.reserve(depth * 7 + inner.size());
    for (std::size_t i = 0; i < depth; ++i) s += "<a>";
    s += inner;
    for (std::size_t i = 0; i < depth; ++i) s += "</a>";
    return s;
}

TEST(HostileXml, AMillionNestedElementsAreReadWithoutExhaustingTheStack) {
    TempDir dir;
    // The value itself lies at the bottom of the nesting, and a second deep
    // nest follows it, so both the check and the text reading go all the way.
    write_text(dir / "Vireon.xml", "<Conf_Settings><lastproj><projectname>" +
                                       nested(1000000, "Plant") + "</projectname></lastproj>" +
                                       nested(1000000, "") +
                                       "<lastlang><language>Deutsch</language></lastlang>"
                                       "</Conf_Settings>");
    const Settings s = read_settings(dir / "Vireon.xml");
    EXPECT_EQ(s.Conf_Name, "Plant");
    EXPECT_EQ(s.Lang_Name, "Deutsch");

    // Unbalanced at the bottom: refused as not well-formed, no crash.
    write_text(dir / "ParGen.xml", "<Par_Gen>" + nested(1000000, "<b>") + "</Par_Gen>");
    pugi::xml_document doc;
    std::string error;
    EXPECT_EQ(load_xml_file(dir / "ParGen.xml", doc, &error), XmlLoad::Malformed);
    EXPECT_NE(error.find("not well-formed"), std::string::npos) << error;
}

TEST(HostileXml, TheRootIsTheFirstElementAndNulIsNoXmlCharacter) {
    struct Case {
        std::string text;
        bool ok;
        std::string root;  // name of the root when ok
    } cases[] = {
        {"<!-- made by hand --><Par_Gen><A>1</A></Par_Gen>", true, "Par_Gen"},
        {"<?pi data?><!--c--><Par_Gen/>", true, "Par_Gen"},
        {"<?xml version=\"1.0\"?>\n<!--c-->\n<Par_Gen/>\n<!--SW_VERSION = 1.004-->", true,
         "Par_Gen"},
        {std::string("<Par_Gen/>\0<Other/>", 18), false, ""},
        {std::string("<Par_Gen>\0</Par_Gen>", 20), false, ""},
        {std::string("<Par_Gen/>\0", 11), false, ""},
        // NUL in a UTF-16 document is a zero code unit, not any zero byte.
        {std::string("\xFF\xFE<\0P\0/\0>\0", 10), true, "P"},
        {std::string("\xFF\xFE<\0P\0/\0>\0\0\0", 12), false, ""},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        std::string fault;
        const XmlLoad r = parse_xml(c.text, doc, fault);
        EXPECT_EQ(r == XmlLoad::Ok, c.ok) << c.text << ": " << fault;
        if (c.ok) {
            EXPECT_STREQ(first_node_root(doc).name(), c.root.c_str()) << c.text;
        }
    }
}

TEST(HostileXml, ValuesReadAsAForgivingReaderWouldGiveThem) {
    pugi::xml_document doc;
    std::string fault;
    ASSERT_EQ(parse_xml("<r a=\"x&amp;y&#65;&#x42;\r\n\tz\" b=\"&#10;\">"
                        "l1\r\nl2\rl3&lt;&#x20AC;<![CDATA[&amp;\r\n]]><?pi x?></r>",
                        doc, fault),
              XmlLoad::Ok)
        << fault;
    const pugi::xml_node r = first_node_root(doc);
    EXPECT_STREQ(r.attribute("a").value(), "x&yAB  z");
    EXPECT_STREQ(r.attribute("b").value(), "\n");
    EXPECT_EQ(element_text(r), "l1\nl2\nl3<\xE2\x82\xAC&amp;\n");
    for (pugi::xml_node n : r.children()) EXPECT_NE(n.type(), pugi::node_pi);
}

TEST(HostileFiles, SomethingThatIsNotAReadableFileIsReportedNotAbsent) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.xml");
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "nowhere.xml", dir / "dangling.xml");
    struct Case {
        const char* name;
        std::string reason;
    } cases[] = {
        {"folder.xml", "it is a folder"},
        {"fifo.xml", "it is not a regular file"},
        {"dangling.xml", "it is a link to something that does not exist"},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        std::string error;
        EXPECT_EQ(load_xml_file(dir / c.name, doc, &error), XmlLoad::Malformed) << c.name;
        EXPECT_NE(error.find(std::string("\"") + c.name + "\" cannot be read: " + c.reason),
                  std::string::npos)
            << error;
    }
    if (::geteuid() != 0) {  // root reads whatever the permissions say
        write_text(dir / "locked.xml", "<Par_Gen/>");
        std::filesystem::permissions(dir / "locked.xml", std::filesystem::perms::none);
        pugi::xml_document doc;
        std::string error;
        EXPECT_EQ(load_xml_file(dir / "locked.xml", doc, &error), XmlLoad::Malformed);
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    }
    pugi::xml_document doc;
    EXPECT_EQ(load_xml_file(dir / "absent.xml", doc), XmlLoad::Missing);
}

TEST(HostileFiles, AFileFarLargerThanAnyConfigurationIsNotRead) {
    TempDir dir;
    { std::ofstream(dir / "KNX_SetAccess.xml") << "<BACnet_to_KNX>"; }
    // Sparse: 100 MB on paper, nothing on the disk.
    std::filesystem::resize_file(dir / "KNX_SetAccess.xml", 100u << 20);
    pugi::xml_document doc;
    std::string error;
    EXPECT_EQ(load_xml_file(dir / "KNX_SetAccess.xml", doc, &error), XmlLoad::Malformed);
    EXPECT_NE(error.find("is larger than 64 MB"), std::string::npos) << error;

    std::string bytes;
    EXPECT_EQ(read_regular_file(dir / "KNX_SetAccess.xml", bytes, 1000).status,
              ReadStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

TEST(AtomicFile, AWriteSweepsTheTemporariesThatKilledWritesOfItsTargetLeft) {
    TempDir dir;
    const auto stale1 = dir / ".bank.bin.0badf00d.tmp";
    const auto stale2 = dir / ".bank.bin.12345678.tmp";
    const std::string kept[] = {".bank1.bin.12345678.tmp", ".bank.bin.1234567.tmp",
                                ".bank.bin.1234567Z.tmp", "bank.bin.12345678.tmp",
                                ".bank.bin.12345678.tmpx"};
    write_text(stale1, "half");
    write_text(stale2, "half");
    for (const std::string& k : kept) write_text(dir / k, "other");
    ASSERT_TRUE(write_file_atomic(dir / "bank.bin", "whole").ok);
    EXPECT_FALSE(std::filesystem::exists(stale1));
    EXPECT_FALSE(std::filesystem::exists(stale2));
    for (const std::string& k : kept) EXPECT_TRUE(std::filesystem::exists(dir / k)) << k;
    EXPECT_EQ(test::read_text(dir / "bank.bin"), "whole");
}

}  // namespace
}  // namespace vireon
