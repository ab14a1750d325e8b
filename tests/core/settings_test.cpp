#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/session.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

std::string settings_file(const std::string& body) {
    return "<Conf_Settings>" + body + "</Conf_Settings>";
}

TEST(Settings, MissingOrUnreadableFileGivesEveryDefault) {
    TempDir dir;
    for (const char* content : {"", "<Conf_Settings><lastproj>", "not xml at all", "<!-- x -->"}) {
        write_text(dir / "Vireon.xml", content);
        const Settings s = read_settings(dir / "Vireon.xml");
        EXPECT_EQ(s.Conf_Name, "");
        EXPECT_EQ(s.Last_IP, "192.168.2.205");
        EXPECT_EQ(s.Lang_Name, "English");
        EXPECT_FALSE(s.Enable_Internet);
        EXPECT_FALSE(s.Enable_Update);
    }
    EXPECT_EQ(read_settings(dir / "absent.xml").Last_IP, "192.168.2.205");
}

TEST(Settings, EachSettingIsReadOnItsOwn) {
    TempDir dir;
    write_text(dir / "Vireon.xml",
               "<AnyRoot><lastproj><projectname>Plant 1</projectname></lastproj>"
               "<lastipadd><ipaddress></ipaddress></lastipadd>"
               "<lastinternet><enable_internet>1</enable_internet>"
               "<enable_update>true</enable_update></lastinternet></AnyRoot>");
    const Settings s = read_settings(dir / "Vireon.xml");
    EXPECT_EQ(s.Conf_Name, "Plant 1");
    EXPECT_EQ(s.Last_IP, "") << "an empty leaf gives the empty text, not the default";
    EXPECT_EQ(s.Lang_Name, "English");
    EXPECT_TRUE(s.Enable_Internet);
    EXPECT_FALSE(s.Enable_Update) << "only the exact text 1 is on";
    EXPECT_FALSE(s.update_timer_enabled());

    write_text(dir / "Vireon.xml",
               settings_file("<lastinternet><enable_update>1</enable_update></lastinternet>"
                             "<lastproj/>"));
    const Settings t = read_settings(dir / "Vireon.xml");
    EXPECT_FALSE(t.Enable_Internet);
    EXPECT_TRUE(t.Enable_Update);
    EXPECT_EQ(t.Conf_Name, "");
}

TEST(Settings, WrittenTreeRoundTrips) {
    TempDir dir;
    Settings s;
    s.Conf_Name = "Büro & Co";
    s.Last_IP = "10.0.0.7";
    s.Lang_Name = "Italiano";
    s.Enable_Internet = true;
    ASSERT_TRUE(Save_Setting(s, dir / "Vireon.xml"));
    const std::string xml = read_text(dir / "Vireon.xml");
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    EXPECT_EQ(xml.rfind("<Conf_Settings>", 0), 0u);
    const auto pos = [&](const char* s) { return xml.find(s); };
    EXPECT_LT(pos("<lastproj>"), pos("<lastipadd>"));
    EXPECT_LT(pos("<lastipadd>"), pos("<lastlang>"));
    EXPECT_LT(pos("<lastlang>"), pos("<lastinternet>"));
    EXPECT_LT(pos("<enable_internet>1<"), pos("<enable_update>0<"));
    const Settings back = read_settings(dir / "Vireon.xml");
    EXPECT_EQ(back.Conf_Name, s.Conf_Name);
    EXPECT_EQ(back.Last_IP, s.Last_IP);
    EXPECT_EQ(back.Lang_Name, s.Lang_Name);
    EXPECT_TRUE(back.Enable_Internet);
    EXPECT_FALSE(back.Enable_Update);
}

TEST(Settings, FailedWriteIsReportedAndKeepsTheOldFile) {
    if (geteuid() == 0) {
        // root writes into read-only folders; a missing folder fails for everyone.
        TempDir dir;
        const WriteResult r = Save_Setting(Settings{}, dir / "missing" / "Vireon.xml");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Vireon.xml"), std::string::npos);
        return;
    }
    TempDir dir;
    write_text(dir / "Vireon.xml", "old");
    chmod(dir.path().c_str(), 0500);
    const WriteResult r = Save_Setting(Settings{}, dir / "Vireon.xml");
    chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(read_text(dir / "Vireon.xml"), "old");
}

TEST(Session, FirstStartCreatesFoldersAndTakesDefaults) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"}) {
        EXPECT_TRUE(std::filesystem::is_directory(dir / folder)) << folder;
    }
    EXPECT_FALSE(s.conf.is_open());
    EXPECT_EQ(s.settings.Last_IP, "192.168.2.205");
    EXPECT_EQ(s.settings.Lang_Name, "English");
    EXPECT_EQ(s.texts[0], "Begin");
}

TEST(Session, RemembersTheConfigurationAndTheLanguage) {
    TempDir dir;
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
    std::filesystem::create_directories(dir / "LANGUAGE");
    write_text(dir / "LANGUAGE" / "Italiano.lng", "STR0 = Inizio\n");

    write_text(dir / "Vireon.xml",
               settings_file("<lastproj><projectname>Plant</projectname></lastproj>"
                             "<lastlang><language>Italiano</language></lastlang>"));
    Session s = Session::start(dir.path(), 13);
    EXPECT_TRUE(s.conf.is_open());
    EXPECT_EQ(s.conf.Conf_Path, dir / "PROJECTS" / "Plant");
    EXPECT_EQ(s.conf.files.FileName_ParGen, dir / "PROJECTS" / "Plant" / "ParGen.xml");
    EXPECT_EQ(s.texts[0], "Inizio");

    // A deleted folder opens nothing but keeps the name for the next save;
    // a missing language file falls back to English and is saved so.
    write_text(dir / "Vireon.xml",
               settings_file("<lastproj><projectname>Gone</projectname></lastproj>"
                             "<lastlang><language>Klingon</language></lastlang>"));
    Session t = Session::start(dir.path(), 13);
    EXPECT_FALSE(t.conf.is_open());
    ASSERT_TRUE(t.save_settings());
    const Settings back = read_settings(dir / "Vireon.xml");
    EXPECT_EQ(back.Conf_Name, "Gone");
    EXPECT_EQ(back.Lang_Name, "English");
}

TEST(Session, RememberedNamesNeverLeaveTheirFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "outside");
    write_text(dir / "secret.lng", "STR0 = leaked\n");
    write_text(dir / "Vireon.xml",
               settings_file("<lastproj><projectname>../outside</projectname></lastproj>"
                             "<lastlang><language>../secret</language></lastlang>"));
    Session s = Session::start(dir.path(), 13);
    EXPECT_FALSE(s.conf.is_open());
    EXPECT_EQ(s.texts[0], "Begin");
    EXPECT_EQ(s.settings.Lang_Name, "English");
}

// Window sizes and the scan window's gateway address: what is saved comes
// back, a damaged window entry is dropped without touching the others.
TEST(Settings, WindowSizesAndScanAddressRoundTrip) {
    TempDir dir;
    Settings s;
    s.Scan_IP = "10.1.2.3";
    s.Window_Places["TFKNXAccess"] = {900, 600, false};
    s.Window_Places["TFSetAccess"] = {1200, 700, true};
    ASSERT_TRUE(Save_Setting(s, dir / "Vireon.xml"));
    const Settings back = read_settings(dir / "Vireon.xml");
    EXPECT_EQ(back.Scan_IP, "10.1.2.3");
    EXPECT_EQ(back.Window_Places, s.Window_Places);
    // Nothing remembered: nothing written.
    EXPECT_EQ(settings_xml(Settings{}).find("windows"), std::string::npos);
    EXPECT_EQ(settings_xml(Settings{}).find("lastscan"), std::string::npos);

    struct Case {
        const char* window;
        bool kept;
    };
    const Case cases[] = {
        {R"(<window name="A" width="800" height="500"/>)", true},
        {R"(<window name="B" width="800" height="500" maximised="1"/>)", true},
        {R"(<window width="800" height="500"/>)", false},
        {R"(<window name="C" width="0" height="500"/>)", false},
        {R"(<window name="D" width="-5" height="500"/>)", false},
        {R"(<window name="E" width="800px" height="500"/>)", false},
        {R"(<window name="F" width="800" height="99999999999"/>)", false},
        {R"(<window name="G" width="800"/>)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        write_text(dir / "Vireon.xml",
                   settings_file("<lastipadd><ipaddress>10.0.0.9</ipaddress></lastipadd><windows>" +
                                 std::string(c.window) +
                                 R"(<window name="Z" width="640" height="480"/></windows>)"));
        const Settings t = read_settings(dir / "Vireon.xml");
        EXPECT_EQ(t.Window_Places.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(t.Window_Places.at("Z"), (WindowPlace{640, 480, false}));
        EXPECT_EQ(t.Last_IP, "10.0.0.9");
    }
    write_text(
        dir / "Vireon.xml",
        settings_file(
            R"(<windows><window name="B" width="800" height="500" maximised="1"/></windows>)"));
    EXPECT_TRUE(read_settings(dir / "Vireon.xml").Window_Places.at("B").maximised);
}

}  // namespace
}  // namespace vireon
