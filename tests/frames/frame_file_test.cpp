// Loading and saving the four frame files: the substitutes of older and
// hand-made files, the exact document written, and what a load reports.

#include <gtest/gtest.h>

#include "core/xml_io.h"
#include "frame_test_util.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::Attributes;
using test::frame_file;
using test::TempDir;
using K = FrameKind;

FrameTable loaded(FrameKind kind, const std::string& xml, TableLoad* result = nullptr) {
    TempDir dir;
    test::write_text(dir / "f.xml", xml);
    FrameTable t(kind);
    const TableLoad r = t.load(dir / "f.xml");
    if (result) *result = r;
    return t;
}

TEST(FrameFile, MissingAttributesTakeTheirSubstitutes) {
    struct Case {
        FrameKind kind;
        Attributes row;
        Attributes expected;  // cells after loading
    } cases[] = {
        {K::J1939Receive,
         {{"PGN", "61444"}},
         {{"DP", ""},
          {"SA", ""},
          {"TP", "N"},
          {"TP_Start", ""},
          {"TP_NByte", ""},
          {"Delete", "N"},
          {"OnRequest", "N"},
          {"OnReq_Time", "1000"},
          {"Mnemonic", ""}}},
        {K::J1939Transmit,
         {{"PGN", "61444"}},
         {{"Priority", ""},
          {"DP", ""},
          {"TP_NByte", "8"},
          {"On_Request", "N"},
          {"On_Data_Change", "N"},
          {"On_Timer", "N"},
          {"SendTimer", ""}}},
        {K::J1939Transmit, {{"PGN", "1"}, {"TP_NByte", ""}}, {{"TP_NByte", "8"}}},
        {K::J1939Transmit,
         {{"PGN", "1"}, {"T_Type", "On Timer"}, {"On_Request", "Y"}, {"On_Data_Change", "Y"}},
         {{"On_Request", "N"}, {"On_Data_Change", "N"}, {"On_Timer", "Y"}}},
        {K::J1939Transmit,
         {{"PGN", "1"}, {"T_Type", "on data change"}, {"On_Timer", "Y"}},
         {{"On_Request", "N"}, {"On_Data_Change", "Y"}, {"On_Timer", "N"}}},
        {K::J1939Transmit,
         {{"PGN", "1"}, {"T_Type", "On Request"}, {"On_Request", "Y"}},
         {{"On_Request", "N"}, {"On_Data_Change", "N"}, {"On_Timer", "N"}}},
        {K::NmeaReceive,
         {{"PGN", "1"}},
         {{"SA", ""}, {"TP", "N"}, {"FP", "N"}, {"TP_NByte", ""}, {"Delete", "N"}}},
        // NMEA 2000 send rows have no byte-count substitute.
        {K::NmeaTransmit,
         {{"PGN", "1"}},
         {{"Priority", ""}, {"FP", "N"}, {"TP_NByte", ""}, {"On_Timer", "N"}, {"SendTimer", ""}}},
    };
    for (const auto& c : cases) {
        const FrameTable t = loaded(c.kind, frame_file("R", {c.row}));
        for (const auto& [attribute, value] : c.expected)
            EXPECT_EQ(t.cell(1, attribute), value) << int(c.kind) << " " << attribute;
    }
}

TEST(FrameFile, SaveWritesRootCommentAndRowsOfTheExtent) {
    FrameTable t = test::table_of(K::NmeaReceive, {{{"Mnemonic", "a<b & \"c\""}}, {}});
    t.grid.set(2, t.schema.column_of("PGN"), "");
    t.grid.set(3, t.schema.column_of("PGN"), "5");  // beyond the first empty PGN
    EXPECT_EQ(xml_to_string(t.document()),
              "<Receive_NMEA_2000>\n"
              "  <row PGN=\"127250\" SA=\"1\" TP=\"N\" FP=\"N\" TP_Start=\"\" TP_NByte=\"\" "
              "Delete=\"N\" Mnemonic=\"a&lt;b &amp; &quot;c&quot;\" />\n"
              "</Receive_NMEA_2000>\n"
              "<!--SW_VERSION = 1.000-->\n");

    const FrameTable j = test::table_of(K::J1939Transmit, {{}});
    const std::string text = xml_to_string(j.document());
    EXPECT_EQ(text.rfind("<Receive_J1939>", 0), 0u) << text;
    EXPECT_NE(text.find("<row Priority=\"6\" DP=\"0\" PGN=\"65262\" SA=\"33\" TP_NByte=\"8\" "
                        "On_Request=\"N\" On_Data_Change=\"N\" On_Timer=\"N\" SendTimer=\"\" "
                        "Mnemonic=\"\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<!--SW_VERSION = 1.100-->"), std::string::npos);
}

TEST(FrameFile, SavedTablesLoadBackUnchanged) {
    TempDir dir;
    for (FrameKind kind : {K::J1939Receive, K::J1939Transmit, K::NmeaReceive, K::NmeaTransmit}) {
        const FrameTable written = test::table_of(kind, {{{"Mnemonic", "x"}}, {{"SA", "7"}}, {}});
        ASSERT_TRUE(written.save(dir / "f.xml").ok);
        FrameTable read(kind);
        const TableLoad r = read.load(dir / "f.xml");
        EXPECT_FALSE(r.has_message());
        EXPECT_EQ(read.extent(), 3);
        for (int row = 1; row <= 3; ++row)
            for (int c = 1; c < read.schema.cols(); ++c)
                EXPECT_EQ(read.grid.cell(row, c), written.grid.cell(row, c));
    }
}

TEST(FrameFile, LoadProblemsAreNamed) {
    TableLoad r;
    loaded(K::J1939Receive, frame_file("R", std::vector<Attributes>(63, {{"PGN", "1"}})), &r);
    EXPECT_EQ(r.rows_loaded, 62);
    EXPECT_EQ(frame_load_problem(r, "J1939_Rec_Frames.xml"),
              "\"J1939_Rec_Frames.xml\" holds more rows than the table's 62: 1 row is not part "
              "of it");

    loaded(K::NmeaTransmit, "<Receive_NMEA_2000><row PGN=\"1\">", &r);
    EXPECT_EQ(r.file, XmlLoad::Malformed);
    EXPECT_FALSE(frame_load_problem(r, "NMEA_Send_Frames.xml").empty());

    TempDir dir;
    FrameTable t(K::NmeaTransmit);
    r = t.load(dir / "missing.xml");
    EXPECT_EQ(frame_load_problem(r, "NMEA_Send_Frames.xml"), "");
    EXPECT_EQ(t.extent(), 0);
}

}  // namespace
}  // namespace vireon
