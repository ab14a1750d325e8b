// Frame records and the images of the J1939 product (variant 9) and the
// NMEA 2000 product (variant 25).

#include "compiler/frame_records.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "frame_test_util.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::Attributes;
using test::table_of;
using test::TempDir;
using K = FrameKind;

// The 32 image bytes of record `index` of the receive (or transmit) table.
struct Written {
    ByteImage image{2 * kFrameTableBytes};
    std::uint32_t u32(bool receive, int index, int offset) const {
        return image.u32(base(receive, index) + std::size_t(offset));
    }
    std::uint32_t u16(bool receive, int index, int offset) const {
        return image.u16(base(receive, index) + std::size_t(offset));
    }
    std::uint32_t u8(bool receive, int index, int offset) const {
        return image.u8(base(receive, index) + std::size_t(offset));
    }
    static std::size_t base(bool receive, int index) {
        return (receive ? 0 : kFrameTableBytes) + std::size_t(index) * kFrameRecordBytes;
    }
};

Written compile(FrameKind kind, const std::vector<Attributes>& rows, FrameOptions options = {}) {
    FrameTables tables;
    Init_Frame_Tables(tables);
    fill_frame_records(table_of(kind, rows), options, tables);
    Written w;
    EXPECT_EQ(Write_Frame_Tables(tables, w.image, 0), 2 * kFrameTableBytes);
    return w;
}

std::string bytes_at(const Written& w, bool receive, int index, int offset, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(w.u8(receive, index, offset + i));
    return s;
}

TEST(FrameRecords, Identifiers) {
    const bool rx = true;
    const Written j =
        compile(K::J1939Receive, {{}, {{"SA", "3"}}, {{"DP", "1"}, {"PGN", "$EA00"}}});
    EXPECT_EQ(bytes_at(j, rx, 0, 0, 4), std::string("\x00\xEE\xFE\x00", 4));
    EXPECT_EQ(bytes_at(j, rx, 1, 0, 4), std::string("\x03\xEE\xFE\x00", 4));
    EXPECT_EQ(j.u32(rx, 2, 0), 0x01EA0000u);
    const Written p = compile(K::J1939Receive, {{}, {{"SA", "3"}}}, {true, 0});
    EXPECT_EQ(bytes_at(p, rx, 0, 0, 4), std::string("\x00\xEE\xFE\x00", 4));
    EXPECT_EQ(bytes_at(p, rx, 1, 0, 4), std::string("\x00\xEE\xFE\x00", 4));

    const Written t = compile(K::J1939Transmit, {{}, {{"DP", "1"}}});
    EXPECT_EQ(bytes_at(t, !rx, 0, 0, 4), std::string("\x21\xEE\xFE\x18", 4));
    EXPECT_EQ(t.u32(!rx, 1, 0), 0x19FEEE21u);

    const Written n = compile(K::NmeaReceive, {{{"PGN", "130306"}, {"SA", "5"}}});
    EXPECT_EQ(n.u32(rx, 0, 0), 130306u * 256 + 5);
    EXPECT_EQ(compile(K::NmeaReceive, {{{"PGN", "130306"}, {"SA", "5"}}}, {true, 0}).u32(rx, 0, 0),
              130306u * 256);
    const Written m =
        compile(K::NmeaTransmit, {{{"Priority", "7"}, {"PGN", "0x1FFFF"}, {"SA", "2"}}});
    EXPECT_EQ(m.u32(!rx, 0, 0), (7u << 26) + (0x1FFFFu << 8) + 2);
}

TEST(FrameRecords, PositionsFollowTheByteCounts) {
    const Written w = compile(K::NmeaReceive, {{},
                                               {{"TP", "Y"}, {"TP_Start", "2"}, {"TP_NByte", "20"}},
                                               {{"TP_Start", "1"}, {"TP_NByte", "7"}},
                                               {}});
    const int positions[] = {0, 8, 28, 35};
    const int counts[] = {8, 20, 7, 8};
    const int starts[] = {0, 2, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.u16(true, i, 12), std::uint32_t(positions[i])) << i;
        EXPECT_EQ(w.u16(true, i, 14), std::uint32_t(starts[i])) << i;
        EXPECT_EQ(w.u16(true, i, 16), std::uint32_t(counts[i])) << i;
    }
    const Written t = compile(K::J1939Transmit, {{{"TP_NByte", "100"}}, {{"TP_NByte", "3"}}, {}});
    EXPECT_EQ(t.u16(false, 1, 12), 100u);
    EXPECT_EQ(t.u16(false, 2, 12), 103u);
}

TEST(FrameRecords, UnusedFieldsAndEmptyRecords) {
    const Written j = compile(K::J1939Receive, {{}});
    const Written n = compile(K::NmeaReceive, {{}});
    EXPECT_EQ(j.u32(true, 0, 4), 0u);
    EXPECT_EQ(n.u32(true, 0, 4), 0xFFFFFFFFu);
    EXPECT_EQ(j.u32(true, 0, 20), 1000u);  // the request time
    EXPECT_EQ(n.u32(true, 0, 20), 0xFFFFFFFFu);
    const Written t = compile(K::NmeaTransmit, {{}});
    EXPECT_EQ(t.u32(false, 0, 8), 0xFFFFFFFFu);
    EXPECT_EQ(t.u32(false, 0, 20), 0xFFFFFFFFu);
    // Record 1 of each table is empty.
    const std::string empty(
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0"
        "\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0",
        32);
    EXPECT_EQ(bytes_at(j, true, 1, 0, 32), empty);
    EXPECT_EQ(bytes_at(j, false, 0, 0, 32), empty);
    EXPECT_EQ(bytes_at(t, false, 511, 0, 32), empty);
}

TEST(FrameRecords, TimersAndFlags) {
    struct Case {
        const char* name;
        FrameKind kind;
        Attributes row;
        std::uint32_t timer;     // offset 4
        std::uint32_t time_out;  // offset 8
        std::uint32_t multi;     // offset 28
        std::uint32_t flags;     // offset 30
    } cases[] = {
        {"j1939 rx delete", K::J1939Receive, {{"Delete", "Y"}}, 0, 5000, 0, 0},
        {"j1939 rx lower-case delete", K::J1939Receive, {{"Delete", "y"}}, 0, 0, 0, 0},
        {"j1939 rx transport and request",
         K::J1939Receive,
         {{"TP", "Y"}, {"TP_Start", "0"}, {"TP_NByte", "9"}, {"OnRequest", "y"}},
         0,
         0,
         1,
         0x80},
        {"nmea rx transport",
         K::NmeaReceive,
         {{"TP", "Y"}, {"Delete", "Y"}},
         0xFFFFFFFF,
         5000,
         0,
         0x02},
        {"nmea rx fast packet", K::NmeaReceive, {{"FP", "Y"}}, 0xFFFFFFFF, 0, 0, 0x04},
        {"j1939 tx timer",
         K::J1939Transmit,
         {{"On_Timer", "Y"}, {"SendTimer", "250"}},
         250,
         0xFFFFFFFF,
         0,
         0x11},
        {"j1939 tx timer unticked",
         K::J1939Transmit,
         {{"SendTimer", "250"}},
         0,
         0xFFFFFFFF,
         0,
         0x01},
        {"j1939 tx 9 bytes, request and change",
         K::J1939Transmit,
         {{"TP_NByte", "9"}, {"On_Request", "Y"}, {"On_Data_Change", "Y"}},
         0,
         0xFFFFFFFF,
         1,
         0x61},
        {"nmea tx fast packet 100",
         K::NmeaTransmit,
         {{"FP", "Y"}, {"TP_NByte", "100"}, {"On_Data_Change", "Y"}},
         0,
         0xFFFFFFFF,
         1,
         0x25},
        {"nmea tx fast packet 233",
         K::NmeaTransmit,
         {{"FP", "Y"}, {"TP_NByte", "233"}},
         0,
         0xFFFFFFFF,
         1,
         0x05},
        {"nmea tx fast packet 234",
         K::NmeaTransmit,
         {{"FP", "Y"}, {"TP_NByte", "234"}},
         0,
         0xFFFFFFFF,
         1,
         0x07},
        {"nmea tx 9 bytes", K::NmeaTransmit, {{"TP_NByte", "9"}}, 0, 0xFFFFFFFF, 1, 0x03},
        {"nmea tx 8 bytes on timer",
         K::NmeaTransmit,
         {{"TP_NByte", "8"}, {"On_Timer", "Y"}, {"SendTimer", "$FFFF"}},
         0xFFFF,
         0xFFFFFFFF,
         0,
         0x11},
    };
    for (const Case& c : cases) {
        const bool rx = frame_info(c.kind).receive;
        const Written w = compile(c.kind, {c.row}, {false, 5000});
        EXPECT_EQ(w.u32(rx, 0, 4), c.timer) << c.name;
        EXPECT_EQ(w.u32(rx, 0, 8), c.time_out) << c.name;
        EXPECT_EQ(w.u16(rx, 0, 28), c.multi) << c.name;
        EXPECT_EQ(w.u8(rx, 0, 30), c.flags) << c.name;
    }
}

struct Configuration {
    TempDir dir;
    void write(const std::string& name, const std::string& xml) const {
        test::write_text(dir / name, xml);
    }
    CompileResult compile(int variant) const { return Compile_Configuration(variant, dir.path()); }
};

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
           std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

TEST(FrameImages, Variant9PlacesFramesKnxRecordsAndTheBlock) {
    Configuration conf;
    conf.write("ParGen.xml",
               "<Par_Gen><J1939_TIMEOUT>3</J1939_TIMEOUT>"
               "<J1939_PEER_TO_PEER>1</J1939_PEER_TO_PEER></Par_Gen>");
    conf.write("J1939_Rec_Frames.xml",
               test::frame_file("Receive_J1939",
                                {test::row_with(K::J1939Receive, {{"SA", "3"}, {"Delete", "Y"}}),
                                 test::valid_row(K::J1939Receive)}));
    conf.write("J1939_Send_Frames.xml",
               test::frame_file("Receive_J1939", {test::valid_row(K::J1939Transmit)}));
    const CompileResult r = conf.compile(9);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.banks.size(), 1u);
    const auto& b = r.banks[0].bytes;
    EXPECT_EQ(r.banks[0].file, "bank.bin");
    ASSERT_EQ(b.size(), 59392u);
    EXPECT_EQ(u32_at(b, 0), 0x00FEEE00u);  // peer-to-peer: no source address
    EXPECT_EQ(u32_at(b, 8), 3000u);
    EXPECT_EQ(u32_at(b, 32 + 12) & 0xFFFF, 8u);
    EXPECT_EQ(u32_at(b, 16384), 0x18FEEE21u);
    EXPECT_EQ(u32_at(b, 32768 + 20), 0x3F800000u);  // first KNX record, factor 1.0
    const std::size_t block = 57344;
    EXPECT_EQ(u32_at(b, block + 144), 2u);
    EXPECT_EQ(u32_at(b, block + 148), 1u);
    EXPECT_EQ(u32_at(b, block + 204), 0x5A000u);
    EXPECT_EQ(u32_at(b, block + 208), 0x5E000u);
    EXPECT_EQ(u32_at(b, block + 116), 0u);  // byte totals are not stored here
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i) sum += b[block + i];
    EXPECT_EQ(u32_at(b, block + 2044), sum);
}

TEST(FrameImages, Variant25WritesTheBlockAndTheSecondBuffer) {
    Configuration conf;
    conf.write(
        "NMEA_Rec_Frames.xml",
        test::frame_file(
            "Receive_NMEA_2000",
            {test::row_with(K::NmeaReceive, {{"TP", "Y"}, {"TP_Start", "0"}, {"TP_NByte", "20"}}),
             test::valid_row(K::NmeaReceive)}));
    conf.write("NMEA_Send_Frames.xml",
               test::frame_file("Receive_NMEA_2000",
                                {test::row_with(K::NmeaTransmit, {{"TP_NByte", "0"}})}));
    const CompileResult r = conf.compile(25);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.banks.size(), 2u);
    EXPECT_EQ(r.banks[0].file, "bank1.bin");
    EXPECT_EQ(r.banks[1].file, "bank2.bin");
    const auto& block = r.banks[0].bytes;
    const auto& second = r.banks[1].bytes;
    ASSERT_EQ(block.size(), 2048u);
    ASSERT_EQ(second.size(), 57344u);
    EXPECT_EQ(u32_at(block, 0), 250000u);
    EXPECT_EQ(u32_at(block, 116), 28u);
    EXPECT_EQ(u32_at(block, 120), 0u);
    EXPECT_EQ(u32_at(block, 144), 2u);
    EXPECT_EQ(u32_at(block, 148), 1u);
    EXPECT_EQ(u32_at(block, 204), 0x80000u);
    EXPECT_EQ(u32_at(block, 208), 0x84000u);
    EXPECT_EQ(u32_at(block, 444), 0x88000u);
    EXPECT_EQ(u32_at(block, 448), 0x88000u);
    EXPECT_EQ(u32_at(second, 32 + 12), 20u);
    EXPECT_EQ(u32_at(second, 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(second, 16384), (3u << 26) + (130306u << 8));
    EXPECT_EQ(u32_at(second, 32768 + 20), 0x3F800000u);
    EXPECT_EQ(u32_at(second, 57344 - 4), 0x3F800000u);
}

TEST(FrameImages, AnEmptyFolderCompilesEmptyTables) {
    Configuration conf;
    for (int variant : {9, 25}) {
        const CompileResult r = conf.compile(variant);
        ASSERT_TRUE(r.ok()) << r.error;
        const auto& frames = r.banks.back().bytes;
        EXPECT_EQ(u32_at(frames, 0), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(frames, 16384 + 511 * 32 + 20), 0xFFFFFFFFu);
    }
}

TEST(FrameImages, FilesTheTableCannotHoldStopTheCompile) {
    Configuration conf;
    conf.write("NMEA_Send_Frames.xml",
               test::frame_file("Receive_NMEA_2000",
                                std::vector<Attributes>(70, test::valid_row(K::NmeaTransmit))));
    CompileResult r = conf.compile(25);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("\"NMEA_Send_Frames.xml\" holds more rows than the table's 62: 8 rows"),
              std::string::npos)
        << r.error;
    conf.write("J1939_Rec_Frames.xml", "<Receive_J1939><row PGN=\"1\"></Receive_J1939>");
    r = conf.compile(9);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.rfind("Cannot compile: ", 0), 0u) << r.error;
}

}  // namespace
}  // namespace vireon
