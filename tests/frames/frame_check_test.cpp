// The checks run by OK in the four frame windows (and by the compile):
// every rule once at its boundary, the running byte total, and the table's
// end at the first row without a PGN.

#include <gtest/gtest.h>

#include <optional>

#include "core/text_table.h"
#include "frame_test_util.h"

namespace vireon {
namespace {

using test::Attributes;
using test::table_of;
using K = FrameKind;

Message row_fault(int prefix, int row, int rule) {
    return row_message(prefix, row, rule);
}
Message with_max(Message m) {
    return m.literal("512");
}
Message total_fault(int text) {
    return with_max(Message(text));
}
// An empty cell: the column's value is required; no range is quoted.
Message required(FrameKind kind, int prefix, int row, const char* attribute) {
    const TableSchema& schema = frame_schema(kind);
    Message m(prefix);
    m.literal(std::to_string(row)).literal("!! ");
    return m.text(schema.column(schema.column_of(attribute)).header_text).text(1743);
}

struct Case {
    const char* name;
    FrameKind kind;
    std::vector<Attributes> rows;
    std::optional<Message> expected;
};

const Attributes kTp = {{"TP", "Y"}};
const Attributes kFp = {{"FP", "Y"}};

Attributes with(Attributes a, const Attributes& more) {
    for (const auto& [k, v] : more) a[k] = v;
    return a;
}

std::vector<Case> cases() {
    return {
        // J1939 receive, rules in order.
        {"j1939 rx valid row", K::J1939Receive, {{}}, std::nullopt},
        {"empty data page",
         K::J1939Receive,
         {{}, {{"DP", ""}}},
         required(K::J1939Receive, 680, 2, "DP")},
        {"data page 2 would reach the priority bits",
         K::J1939Receive,
         {{{"DP", "2"}}},
         row_fault(680, 1, 681)},
        {"pgn 0xFFFF", K::J1939Receive, {{{"PGN", "$FFFF"}}}, std::nullopt},
        {"pgn 0x10000", K::J1939Receive, {{{"PGN", "0x10000"}}}, row_fault(680, 1, 682)},
        {"pgn with trailing blank", K::J1939Receive, {{{"PGN", "61444 "}}}, row_fault(680, 1, 682)},
        {"source 239", K::J1939Receive, {{{"SA", "239"}}}, std::nullopt},
        {"source 240", K::J1939Receive, {{{"SA", "240"}}}, row_fault(680, 1, 683)},
        {"start 3 + 5 bytes",
         K::J1939Receive,
         {{{"TP_Start", "3"}, {"TP_NByte", "5"}}},
         std::nullopt},
        {"start 3 + 6 bytes",
         K::J1939Receive,
         {{{"TP_Start", "3"}, {"TP_NByte", "6"}}},
         row_fault(680, 1, 691)},
        {"only start byte", K::J1939Receive, {{{"TP_Start", "3"}}}, row_fault(680, 1, 688)},
        {"only byte count", K::J1939Receive, {{{"TP_NByte", " 3"}}}, row_fault(680, 1, 688)},
        {"blank cells count as empty",
         K::J1939Receive,
         {{{"TP_Start", " "}, {"TP_NByte", ""}}},
         std::nullopt},
        {"negative start inside the sum",
         K::J1939Receive,
         {{{"TP_Start", "-2"}, {"TP_NByte", "4"}}},
         row_fault(680, 1, 691)},
        {"negative byte count inside the sum",
         K::J1939Receive,
         {{{"TP_Start", "4"}, {"TP_NByte", "-2"}}},
         row_fault(680, 1, 691)},
        {"transport start 1786",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "1786"}, {"TP_NByte", "0"}})},
         row_fault(680, 1, 684)},
        {"transport start empty",
         K::J1939Receive,
         {with(kTp, {{"TP_NByte", "10"}})},
         required(K::J1939Receive, 680, 1, "TP_Start")},
        {"transport 1700 + 86",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "1700"}, {"TP_NByte", "86"}})},
         row_fault(680, 1, 685)},
        {"transport 1700 + 85",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "1700"}, {"TP_NByte", "85"}})},
         std::nullopt},
        {"transport byte count empty",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "0"}})},
         required(K::J1939Receive, 680, 1, "TP_NByte")},
        {"transport 300 + 300 bytes",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "0"}, {"TP_NByte", "300"}}),
          with(kTp, {{"TP_Start", "0"}, {"TP_NByte", "300"}})},
         total_fault(686)},
        // A part of a frame takes its byte count, not 8 more: 500 + 8 + 4.
        {"part of a frame counts its bytes",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "0"}, {"TP_NByte", "500"}}),
          {{"TP_Start", "0"}, {"TP_NByte", "8"}},
          {{"TP_Start", "0"}, {"TP_NByte", "4"}}},
         std::nullopt},
        {"a whole frame past 512",
         K::J1939Receive,
         {with(kTp, {{"TP_Start", "0"}, {"TP_NByte", "505"}}), {}},
         total_fault(686)},
        {"request time checked when ticked",
         K::J1939Receive,
         {{{"OnRequest", "Y"}, {"OnReq_Time", "10000001"}}},
         row_fault(680, 1, 978)},
        {"request time 0 as the message says",
         K::J1939Receive,
         {{{"OnRequest", "Y"}, {"OnReq_Time", "0"}}},
         std::nullopt},
        {"request time not checked unticked",
         K::J1939Receive,
         {{{"OnRequest", "N"}, {"OnReq_Time", "x"}}},
         std::nullopt},
        {"rows after an empty pgn are outside",
         K::J1939Receive,
         {{}, {{"PGN", " "}}, {{"SA", "999"}}},
         std::nullopt},

        // J1939 transmit.
        {"j1939 tx valid row", K::J1939Transmit, {{}}, std::nullopt},
        {"priority 8", K::J1939Transmit, {{{"Priority", "8"}}}, row_fault(709, 1, 710)},
        {"tx empty data page",
         K::J1939Transmit,
         {{{"DP", ""}}},
         required(K::J1939Transmit, 709, 1, "DP")},
        {"tx pgn 0x1FFFF", K::J1939Transmit, {{{"PGN", "0x1FFFF"}}}, std::nullopt},
        {"tx pgn 0x20000", K::J1939Transmit, {{{"PGN", "0x20000"}}}, row_fault(709, 1, 712)},
        {"tx source 255", K::J1939Transmit, {{{"SA", "255"}}}, std::nullopt},
        {"tx source 256", K::J1939Transmit, {{{"SA", "256"}}}, row_fault(709, 1, 713)},
        {"num byte 0", K::J1939Transmit, {{{"TP_NByte", "0"}}}, with_max(row_fault(709, 1, 714))},
        {"num byte 513",
         K::J1939Transmit,
         {{{"TP_NByte", "513"}}},
         with_max(row_fault(709, 1, 714))},
        {"300 + 300 send bytes",
         K::J1939Transmit,
         {{{"TP_NByte", "300"}}, {{"TP_NByte", "300"}}},
         total_fault(715)},
        {"send timer 0 when on timer",
         K::J1939Transmit,
         {{{"On_Timer", "Y"}, {"SendTimer", "0"}}},
         row_fault(709, 1, 717)},
        {"send timer 65535",
         K::J1939Transmit,
         {{{"On_Timer", "Y"}, {"SendTimer", "65535"}}},
         std::nullopt},
        {"priority without pgn ends the table",
         K::J1939Transmit,
         {{}, {{"PGN", ""}, {"Priority", "9"}}},
         std::nullopt},

        // NMEA 2000 receive.
        {"nmea rx valid row", K::NmeaReceive, {{}}, std::nullopt},
        {"nmea pgn 0x20000", K::NmeaReceive, {{{"PGN", "131072"}}}, row_fault(1631, 1, 1632)},
        {"nmea source 240", K::NmeaReceive, {{{"SA", "240"}}}, row_fault(1631, 1, 1633)},
        {"fast packet 200 + 24",
         K::NmeaReceive,
         {with(kFp, {{"TP_Start", "200"}, {"TP_NByte", "24"}})},
         row_fault(1631, 1, 1637)},
        {"fast packet 200 + 23",
         K::NmeaReceive,
         {with(kFp, {{"TP_Start", "200"}, {"TP_NByte", "23"}})},
         std::nullopt},
        {"fast packet start 224",
         K::NmeaReceive,
         {with(kFp, {{"TP_Start", "224"}, {"TP_NByte", "0"}})},
         row_fault(1631, 1, 1636)},
        {"both protocols use the transport limit",
         K::NmeaReceive,
         {with(with(kFp, kTp), {{"TP_Start", "200"}, {"TP_NByte", "24"}})},
         std::nullopt},
        {"nmea transport start 1786",
         K::NmeaReceive,
         {with(kTp, {{"TP_Start", "1786"}, {"TP_NByte", "0"}})},
         row_fault(1631, 1, 1634)},
        {"nmea transport sum 1786",
         K::NmeaReceive,
         {with(kTp, {{"TP_Start", "1000"}, {"TP_NByte", "786"}})},
         row_fault(1631, 1, 1635)},
        {"nmea only byte count", K::NmeaReceive, {{{"TP_NByte", "2"}}}, row_fault(1631, 1, 1638)},
        {"nmea 3 + 6",
         K::NmeaReceive,
         {{{"TP_Start", "3"}, {"TP_NByte", "6"}}},
         row_fault(1631, 1, 1641)},
        {"nmea bytes past 512",
         K::NmeaReceive,
         {with(kTp, {{"TP_Start", "0"}, {"TP_NByte", "400"}}),
          with(kFp, {{"TP_Start", "0"}, {"TP_NByte", "113"}})},
         total_fault(1642)},

        // NMEA 2000 transmit.
        {"nmea tx valid row", K::NmeaTransmit, {{}}, std::nullopt},
        {"nmea priority -1", K::NmeaTransmit, {{{"Priority", "-1"}}}, row_fault(1735, 1, 1736)},
        {"nmea tx pgn empty hex", K::NmeaTransmit, {{}, {{"PGN", "$"}}}, row_fault(1735, 2, 1737)},
        {"nmea tx source 240", K::NmeaTransmit, {{{"SA", "240"}}}, row_fault(1735, 1, 1738)},
        {"nmea num byte 0 passes", K::NmeaTransmit, {{{"TP_NByte", "0"}}}, std::nullopt},
        {"nmea num byte empty",
         K::NmeaTransmit,
         {{{"TP_NByte", ""}}},
         required(K::NmeaTransmit, 1735, 1, "TP_NByte")},
        {"nmea num byte 513",
         K::NmeaTransmit,
         {{{"TP_NByte", "513"}}},
         with_max(row_fault(1735, 1, 1739))},
        {"nmea 300 + 213 send bytes",
         K::NmeaTransmit,
         {{{"TP_NByte", "300"}}, {{"TP_NByte", "212"}}, {{"TP_NByte", "1"}}},
         total_fault(1740)},
        {"nmea send timer 65536",
         K::NmeaTransmit,
         {{{"On_Timer", "Y"}, {"SendTimer", "65536"}}},
         row_fault(1735, 1, 1741)},
    };
}

TEST(FrameCheck, RulesInOrderAtTheirBoundaries) {
    const TextTable texts;
    for (const Case& c : cases()) {
        const FrameTable table = table_of(c.kind, c.rows);
        const std::optional<Message> got = table.check();
        if (!c.expected) {
            EXPECT_FALSE(got) << c.name << ": " << got->render(texts);
        } else {
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(got->render(texts), c.expected->render(texts)) << c.name;
        }
    }
}

TEST(FrameCheck, MessagesReadAsTheWindowsShowThem) {
    const TextTable texts;
    const FrameTable rx = table_of(K::J1939Receive, {{}, {{"TP_Start", "3"}, {"TP_NByte", "6"}}});
    EXPECT_EQ(rx.check()->render(texts),
              "Error row 2!! The Number Bytes plus Start Byte must be minor of 9");
    const FrameTable tx =
        table_of(K::J1939Transmit, {{{"TP_NByte", "300"}}, {{"TP_NByte", "300"}}});
    EXPECT_EQ(tx.check()->render(texts), "Error!! Too many bytes of data, the max number is 512");
}

// Sixty-two whole frames of each table: the largest tables a window holds.
TEST(FrameCheck, FullTablesWithinTheirBytesPass) {
    for (FrameKind kind : {K::J1939Receive, K::J1939Transmit, K::NmeaReceive, K::NmeaTransmit}) {
        const FrameTable table = table_of(kind, std::vector<test::Attributes>(frames::Rows));
        EXPECT_EQ(table.extent(), 62);
        EXPECT_FALSE(table.check()) << int(kind);
    }
}

}  // namespace
}  // namespace vireon
