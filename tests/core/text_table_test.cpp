#include "core/text_table.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "temp_dir.h"

namespace vireon {
namespace {

TEST(EnglishTexts, StandAtTheirIndices) {
    const TextTable t;
    EXPECT_EQ(t[0], "Begin");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(t[i], "Step " + std::to_string(i));
    EXPECT_EQ(t[9], "No Configuration Opened ");
    EXPECT_EQ(t[18], "Error! Project not Valid");
    EXPECT_EQ(t[57], "Update Firmware from Ethernet (UDP)");
    EXPECT_EQ(t[314], "Error row ");
    EXPECT_EQ(t[346], "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(t[973],
              "M_Bus network configuration already exists for this configuration. Do you want "
              "to continue?");
    EXPECT_EQ(t[1899], " ");
    EXPECT_THROW(t.get(1900), std::out_of_range);
    EXPECT_THROW(t.get(-1), std::out_of_range);
}

TEST(EnglishTexts, ShippedFileEqualsTheBuiltInTable) {
    TextTable from_file;
    ASSERT_TRUE(from_file.Load_Lng_File(std::string(VIREON_SOURCE_DIR) + "/data/English.lng"));
    const TextTable built_in;
    for (int i = 0; i < TextTable::Text_Count; ++i) ASSERT_EQ(from_file[i], built_in[i]) << i;
}

TEST(LanguageFile, LinesFollowTheLoaderRules) {
    TextTable t;
    t.load_lng_bytes(
        "STR0 = first\n"
        "STR0 = second\n"  // a later line wins
        "STR1900 = out of range\n"
        "STR-1 = negative\n"
        "STR12=x\n"  // the character before "=" is not part of the index
        "STR13 = /#/ only a comment\n"
        "STR9 = \xC2\xB6  text\n"  // leading blanks kept by the frame
        "STR10 = \xC2\xB6"
        "framed \xC2\xB6 rest\n"
        "str11 = lower case\n"
        "   STR60 = Ping /#/ button\r\n"
        "STR61 =    \n"
        "STR62\n"
        "heading line\n"
        "STR 63 = spaced index\n");
    EXPECT_EQ(t[0], "second");
    EXPECT_EQ(t[1], "x");
    EXPECT_EQ(t[12], "Information");
    EXPECT_EQ(t[13], "Options");
    EXPECT_EQ(t[9], "  text");
    EXPECT_EQ(t[10], "framed ");
    EXPECT_EQ(t[11], "Opened Configuration of the Converter : ");
    EXPECT_EQ(t[60], "Ping");
    EXPECT_EQ(t[63], "spaced index");
    EXPECT_EQ(t[1899], " ");
}

TEST(LanguageFile, EncodingsAreDetected) {
    // "Schließen" as UTF-8 with BOM, UTF-16 LE and BE with BOM, Windows-1252 without.
    const std::string expected =
        "Schlie\xC3\x9F"
        "en \xE2\x82\xAC";
    auto utf16 = [](bool be) {
        const std::u16string s = u"\uFEFFSTR14 = Schlie\u00DFen \u20AC\n";
        std::string out;
        for (char16_t c : s) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            out += be ? hi : lo;
            out += be ? lo : hi;
        }
        return out;
    };
    const std::string files[] = {
        "\xEF\xBB\xBFSTR14 = " + expected + "\n",
        "STR14 = " + expected + "\n",
        utf16(false),
        utf16(true),
        "STR14 = Schlie\xDF"
        "en \x80\n",
        // The UTF-8 mark over a byte that is not UTF-8: that byte is read as
        // Windows-1252, the valid sequences stay.
        "\xEF\xBB\xBFSTR14 = Schlie\xDF"
        "en \xE2\x82\xAC\n",
    };
    for (const std::string& bytes : files) {
        TextTable t;
        t.load_lng_bytes(bytes);
        EXPECT_EQ(t[14], expected);
        EXPECT_TRUE(is_valid_utf8(decode_text_file(bytes)));
    }
}

TEST(LanguageFile, BrokenFilesNeverCrash) {
    TextTable t;
    const std::string garbage[] = {std::string("\xFF\xFE\x41", 3),
                                   std::string("\xFE\xFF", 2),
                                   std::string("STR\0\0=\xC3", 7),
                                   std::string(1, '\xC3'),
                                   "STR5 = \xC2",
                                   "STR99999999999999 = big",
                                   "STR =",
                                   "="};
    for (const std::string& bytes : garbage) t.load_lng_bytes(bytes);
    EXPECT_EQ(t[5], "\xC3\x82") << "a truncated UTF-8 text is read as Windows-1252";
    TextTable fresh;
    EXPECT_FALSE(fresh.Load_Lng_File("/nonexistent/English.lng"));
    EXPECT_EQ(fresh[0], "Begin");
}

TEST(SetLanguage, FallsBackToEnglish) {
    test::TempDir dir;
    test::write_text(dir / "Italiano.lng", "STR0 = Inizio\n");
    test::write_text(dir / "English.lng", "STR0 = Start here\n");
    TextTable t;
    std::string name = "Italiano";
    Set_Language(t, dir.path(), name);
    EXPECT_EQ(t[0], "Inizio");
    EXPECT_EQ(name, "Italiano");

    name = "Deutsch";  // no such file: English, and its file when present
    Set_Language(t, dir.path(), name);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(t[0], "Start here");
    EXPECT_EQ(t[1], "Step 1") << "a reload starts from the built-in texts";
}

}  // namespace
}  // namespace vireon
