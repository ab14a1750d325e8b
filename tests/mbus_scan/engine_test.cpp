// The wired scan in virtual time against the simulated analyzer mode and
// M-Bus line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "mbus/hex.h"
#include "virtual_gateway.h"

namespace vireon {
namespace {

using test::hex_bytes;
using test::meters_from;
using test::VirtualGateway;

constexpr const char* kTwoMeters = R"(
meter               # two telegrams
primary 1
id 12345678
manufacturer KAM
medium 7
telegram more 04 13 39 30 00 00
telegram 02 5A 12 01
meter
primary 5
id 87654321
manufacturer ABB
medium 2
telegram 04 13 01 00 00 00
)";

struct Scan {
    VirtualGateway gateway;
    TMBusScanDecode engine{gateway, gateway};
    std::vector<ScanReport> reports;

    explicit Scan(std::optional<std::vector<sim::SimMeter>> meters, std::uint32_t start = 1000)
        : gateway(std::move(meters), start) {}

    void run(WiredScanSettings settings, const std::function<void()>& each_turn = {}) {
        if (settings.IP_Address.empty()) settings.IP_Address = "192.168.2.205";
        ASSERT_TRUE(
            engine.Start_Scan(settings, [this](const ScanReport& r) { reports.push_back(r); }));
        gateway.run(engine, each_turn);
        ASSERT_FALSE(engine.InScan());
    }
    std::vector<const ScanReport*> of_kind(ReportKind k) const {
        std::vector<const ScanReport*> out;
        for (const auto& r : reports)
            if (r.kind == k) out.push_back(&r);
        return out;
    }
    // REQ_UD2 frames to `address`, by their C field.
    std::vector<std::uint8_t> requests_to(std::uint8_t address) const {
        std::vector<std::uint8_t> out;
        for (const Bytes& f : gateway.frames())
            if (f.size() == 5 && (f[1] & 0xCF) == 0x4B && f[2] == address) out.push_back(f[1]);
        return out;
    }
};

WiredScanSettings secondary() {
    WiredScanSettings s;
    s.ScanType = TScanType::saSecondaryAddress;
    return s;
}

TEST(ScanEngine, SilentGatewayEndsWithResultTwoAndNoMBusFrame) {
    Scan scan(std::nullopt);
    EXPECT_EQ(scan.engine.Result(), -1);
    scan.run({});
    EXPECT_EQ(scan.engine.Result(), 2);
    EXPECT_TRUE(scan.gateway.frames().empty());
    EXPECT_TRUE(is_text(scan.gateway.sent.front(), kEnableAnalyzer));
    EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 3);
    EXPECT_TRUE(scan.reports.empty());
    // The enable command is given up after its 1000 ms, not earlier.
    const std::uint32_t gave_up = scan.gateway.sent_at[1] - scan.gateway.sent_at[0];
    EXPECT_GT(gave_up, 1000u);
    EXPECT_LE(gave_up, 1200u);
    EXPECT_EQ(scan.gateway.opened_to, "192.168.2.205");
    EXPECT_EQ(scan.gateway.closes, 1);
}

TEST(ScanEngine, WrongAnswersToTheAnalyzerCommandsEndWithResultTwo) {
    for (const bool on_enable : {true, false}) {
        Scan scan(meters_from(kTwoMeters));
        scan.gateway.rewrite = [&](const Bytes& request, const Bytes& reply) {
            const bool hit = on_enable ? is_text(request, kEnableAnalyzer)
                                       : request.size() == 18 && request[0] == 'C';
            return hit ? text_bytes("\n\rError\n\r") : reply;
        };
        scan.run({});
        EXPECT_EQ(scan.engine.Result(), 2) << on_enable;
        EXPECT_TRUE(scan.gateway.frames().empty()) << on_enable;
        // The gateway acknowledged the disable command at the first attempt.
        EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 1) << on_enable;
    }
}

TEST(ScanEngine, PrimaryScanVisitsEveryAddressOnceAndReadsTheMeters) {
    // Started near the wrap of the tick counter: waits count across it.
    Scan scan(meters_from(kTwoMeters), 0xFFFF0000u);
    WiredScanSettings s;
    s.Baudrate = 9600;
    s.Parity = LineParity::Odd;
    scan.run(s);
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_EQ(scan.gateway.analyzer().baud_rate(), 9600u);
    EXPECT_EQ(scan.gateway.analyzer().parity(), 1);  // odd, in the gateway's numbering

    ASSERT_EQ(scan.of_kind(ReportKind::Start).size(), 1u);
    EXPECT_EQ(scan.reports.front().kind, ReportKind::Start);
    const auto addresses = scan.of_kind(ReportKind::Address);
    ASSERT_EQ(addresses.size(), 251u);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(addresses[i]->value, i);
        EXPECT_EQ(addresses[i]->found, i == 1 || i == 5) << i;
        EXPECT_EQ(addresses[i]->scan, TScanType::saPrimaryAddress);
    }
    ASSERT_EQ(scan.of_kind(ReportKind::End).size(), 1u);
    EXPECT_EQ(scan.reports.back().kind, ReportKind::End);
    EXPECT_EQ(scan.reports.back().scan, TScanType::saPrimaryAddress);

    const auto& slaves = scan.engine.Slave_List();
    ASSERT_EQ(slaves.size(), 2u);
    EXPECT_EQ(slaves[0].Primary_Addresss, 1);
    EXPECT_EQ(slaves[0].Secondary_Addresss, "12345678");
    EXPECT_EQ(slaves[0].descManufacture, "KAM");
    ASSERT_EQ(slaves[0].List_Var.size(), 2u);  // one record from each telegram
    EXPECT_EQ(slaves[0].List_Var[0].totdati, "39300000");
    EXPECT_EQ(slaves[0].List_Var[1].totdati, "1201");
    EXPECT_EQ(slaves[1].Secondary_Addresss, "87654321");
    EXPECT_EQ(slaves[1].descManufacture, "ABB");
    EXPECT_EQ(scan.requests_to(1), (std::vector<std::uint8_t>{0x7B, 0x5B}));
    // The first frame is the broadcast SND_NKE, then one REQ_UD2 per address.
    EXPECT_EQ(scan.gateway.frames().front(), hex_bytes("10 40 FF 3F 16"));
    EXPECT_EQ(scan.gateway.frames().size(), 1u + 251 + 1);
    EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 1);
}

TEST(ScanEngine, OptionsSendResetsBeforeEachRequest) {
    Scan scan(meters_from(kTwoMeters));
    WiredScanSettings s;
    s.App_Reset = true;
    s.SND_NKE = true;
    s.Fix_C_Field = true;
    s.Fix_C_Field_Value = FixedC::C5x;
    s.Cut_After = 1;
    bool stopped = false;
    scan.run(s, [&] {
        if (!stopped && scan.of_kind(ReportKind::Address).size() == 2) {
            scan.engine.Stop_Scan();
            stopped = true;
        }
    });
    std::vector<Bytes> to_1;
    for (const Bytes& f : scan.gateway.frames())
        if ((f.size() == 5 && f[2] == 1) || (f.size() == 9 && f[5] == 1)) to_1.push_back(f);
    const std::vector<Bytes> expected = {hex_bytes("68 03 03 68 53 01 50 A4 16"),
                                         hex_bytes("10 40 01 41 16"), hex_bytes("10 5B 01 5C 16")};
    EXPECT_EQ(to_1, expected);
    ASSERT_EQ(scan.engine.Slave_List().size(), 1u);
    EXPECT_EQ(scan.engine.Slave_List()[0].List_Var.size(), 1u);  // cut after one telegram
}

TEST(ScanEngine, CutAfterLimitsTheTelegramsOfAMeterThatAlwaysHasMore) {
    const char* line = "meter\nprimary 3\nid 11\ntelegram more 04 13 01 00 00 00\n";
    const struct {
        int cut;
        bool fixed;
        FixedC value;
        std::vector<std::uint8_t> c_fields;
    } cases[] = {{3, false, FixedC::C5x, {0x7B, 0x5B, 0x7B}},
                 {1, false, FixedC::C5x, {0x7B}},
                 {2, true, FixedC::C7x, {0x7B, 0x7B}},
                 {3, true, FixedC::C5x, {0x5B, 0x5B, 0x5B}}};
    for (const auto& c : cases) {
        Scan scan(meters_from(line));
        WiredScanSettings s;
        s.Cut_After = c.cut;
        s.Fix_C_Field = c.fixed;
        s.Fix_C_Field_Value = c.value;
        scan.run(s, [&] {
            if (scan.of_kind(ReportKind::Address).size() == 5) scan.engine.Stop_Scan();
        });
        EXPECT_EQ(scan.requests_to(3), c.c_fields) << c.cut;
        ASSERT_EQ(scan.engine.Slave_List().size(), 1u);
        EXPECT_EQ(scan.engine.Slave_List()[0].List_Var.size(), std::size_t(c.cut)) << c.cut;
        EXPECT_TRUE(scan.of_kind(ReportKind::Address)[3]->found);
    }
}

TEST(ScanEngine, StopEndsAtTheNextAddressWithTheEndReport) {
    Scan scan(meters_from(kTwoMeters));
    scan.run({}, [&] {
        if (scan.of_kind(ReportKind::Address).size() == 10) scan.engine.Stop_Scan();
    });
    EXPECT_EQ(scan.of_kind(ReportKind::Address).size(), 10u);
    EXPECT_EQ(scan.of_kind(ReportKind::End).size(), 1u);
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 1);
}

TEST(ScanEngine, AbortGoesStraightToClosingWithoutEndReport) {
    Scan scan(meters_from(kTwoMeters));
    scan.run({}, [&] {
        if (scan.of_kind(ReportKind::Address).size() == 3) scan.engine.Abort_Scan();
    });
    EXPECT_EQ(scan.of_kind(ReportKind::Address).size(), 3u);
    EXPECT_TRUE(scan.of_kind(ReportKind::End).empty());
    EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 1);
    // A new scan may start once the first has closed.
    EXPECT_TRUE(scan.engine.Start_Scan({}, {}));
    EXPECT_FALSE(scan.engine.Start_Scan({}, {}));
}

TEST(ScanEngine, TelegramsThatAreNotAcceptedCountAsNoAnswer) {
    const struct {
        const char* telegram;
        bool found;
    } cases[] = {
        {"telegram", true},     // 21 bytes: a well-formed answer without records
        {"telegram 2F", true},  // 22 bytes
        {"telegram bad-checksum 04 13 01 00 00 00", false},
        {"telegram bad-checksum application-error 3", false},
    };
    for (const auto& c : cases) {
        Scan scan(meters_from(std::string("meter\nprimary 0\nid 5\n") + c.telegram + "\n"));
        scan.run({}, [&] {
            if (scan.of_kind(ReportKind::Address).size() == 2) scan.engine.Stop_Scan();
        });
        EXPECT_EQ(scan.of_kind(ReportKind::Address)[0]->found, c.found) << c.telegram;
        EXPECT_EQ(scan.engine.Slave_List().size(), c.found ? 1u : 0u) << c.telegram;
    }
}

// A meter that answers with an application error (CI 0x70, a 9-byte long
// frame without the fixed data header) is found, in both scans, with its
// error on its slave record; the meter after it is read as usual.
TEST(ScanEngine, AMeterAnsweringAnApplicationErrorIsListedWithIt) {
    const std::string line = R"(
meter
primary 3
id 30000003
telegram application-error 8
meter
primary 4
id 40000004
telegram 04 13 01 00 00 00
)";
    for (const bool by_secondary : {false, true}) {
        SCOPED_TRACE(by_secondary);
        Scan scan(meters_from(line));
        scan.run(by_secondary ? secondary() : WiredScanSettings{}, [&] {
            if (!by_secondary && scan.of_kind(ReportKind::Address).size() == 5)
                scan.engine.Stop_Scan();
        });
        const auto& slaves = scan.engine.Slave_List();
        ASSERT_EQ(slaves.size(), 2u);
        EXPECT_EQ(slaves[0].Application_Error, 8);
        EXPECT_EQ(slaves[0].Application_Error_Text,
                  "Application too busy for handling readout request");
        EXPECT_TRUE(slaves[0].List_Var.empty());
        EXPECT_EQ(slaves[0].Answer_Address, 3);
        EXPECT_TRUE(slaves[1].Application_Error_Text.empty());
        EXPECT_EQ(slaves[1].Application_Error, -1);
        EXPECT_EQ(slaves[1].Secondary_Addresss, "40000004");
        ASSERT_EQ(slaves[1].List_Var.size(), 1u);
        const auto found = scan.of_kind(ReportKind::Address);
        const auto meter_found = [&](std::uint32_t address) {
            return std::any_of(found.begin(), found.end(), [&](const ScanReport* r) {
                return r->found && r->value == address;
            });
        };
        // The secondary scan knows the first meter only by the mask that
        // selected it: 3 and seven wildcards, the first digit telling it apart.
        EXPECT_TRUE(meter_found(by_secondary ? 0x3FFFFFFFu : 3u));
        EXPECT_TRUE(meter_found(by_secondary ? 0x40000004u : 4u));
    }
}

TEST(ScanEngine, AMeterThatFailsAfterItsFirstTelegramStaysFoundOnce) {
    // The second telegram is broken or comes too late: the meter has been
    // read in part and is listed, in both scans, exactly once.
    const char* lines[] = {
        "meter\nprimary 2\nid 12345678\ntelegram more 04 13 01 00 00 00\n"
        "telegram bad-checksum 04 13 02 00 00 00\n",
        "meter\nprimary 2\nid 12345678\ntelegram more 04 13 01 00 00 00\n"
        "telegram 04 13 02 00 00 00\n",
    };
    for (int late = 0; late < 2; ++late) {
        for (const bool by_secondary : {false, true}) {
            Scan scan(meters_from(lines[late]));
            if (late) {
                scan.gateway.drop = [](const Bytes& request) {
                    return request.size() == 5 && request[1] == 0x5B;
                };
            }
            WiredScanSettings s = by_secondary ? secondary() : WiredScanSettings{};
            scan.run(s, [&] {
                if (!by_secondary && scan.of_kind(ReportKind::Address).size() == 4)
                    scan.engine.Stop_Scan();
            });
            ASSERT_EQ(scan.engine.Slave_List().size(), 1u) << late << by_secondary;
            EXPECT_EQ(scan.engine.Slave_List()[0].List_Var.size(), 1u);
            const auto found = scan.of_kind(ReportKind::Address);
            const auto hits = std::count_if(found.begin(), found.end(),
                                            [](const ScanReport* r) { return r->found; });
            EXPECT_EQ(hits, 1) << late << by_secondary;
        }
    }
}

std::string mask_text(const Bytes& select) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", select[10], select[9], select[8],
                  select[7]);
    return text;
}

TEST(ScanEngine, SecondarySearchNarrowsCollisionsAndReadsEachMeterOnce) {
    // 30555555 alone under 30; 31112222 and 31234567 collide under 31; 12345678
    // and 12345679 share seven digits; 99 answers by secondary address only.
    Scan scan(meters_from(R"(
meter
primary 7
id 31234567
telegram 04 13 01 00 00 00
meter
primary 8
id 31112222
telegram more 04 13 02 00 00 00
telegram 04 13 03 00 00 00
meter
primary 9
id 30555555
telegram 04 13 04 00 00 00
meter
primary 10
id 12345678
telegram 04 13 05 00 00 00
meter
primary 11
id 12345679
telegram 04 13 06 00 00 00
meter
id 99
telegram 04 13 07 00 00 00
)"));
    scan.run(secondary());
    EXPECT_EQ(scan.engine.Result(), 1);

    // What went on the line, selects by their mask and "R" for a REQ_UD2 to 253.
    std::vector<std::string> line;
    for (const Bytes& f : scan.gateway.frames()) {
        if (f.size() == 17) line.push_back(mask_text(f));
        if (f.size() == 5 && f[2] == 253 && f[1] != 0x40) line.push_back("R");
    }
    const std::vector<std::string> around_3 = {"3FFFFFFF", "30FFFFFF", "R",        "31FFFFFF",
                                               "310FFFFF", "311FFFFF", "R",        "R",
                                               "312FFFFF", "R",        "313FFFFF", "314FFFFF"};
    const auto at = std::search(line.begin(), line.end(), around_3.begin(), around_3.end());
    EXPECT_NE(at, line.end());
    EXPECT_EQ(line.front(), "0FFFFFFF");
    EXPECT_EQ(line.back(), "9FFFFFFF");

    std::vector<std::string> ids;
    for (const auto& s : scan.engine.Slave_List()) ids.push_back(s.Secondary_Addresss);
    const std::vector<std::string> expected = {"00000099", "12345678", "12345679",
                                               "30555555", "31112222", "31234567"};
    std::vector<std::string> found_ids = ids;
    for (auto& id : found_ids) id.insert(0, 8 - id.size(), '0');
    EXPECT_EQ(found_ids, expected);
    EXPECT_EQ(scan.engine.Slave_List()[4].List_Var.size(), 2u);  // both telegrams of 31112222
    EXPECT_EQ(scan.engine.Slave_List()[0].Primary_Addresss, 253);

    const auto reports = scan.of_kind(ReportKind::Address);
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[1]->value, 0x12345678u);
    EXPECT_TRUE(reports[1]->found);
    EXPECT_EQ(reports[1]->scan, TScanType::saSecondaryAddress);
    ASSERT_EQ(scan.of_kind(ReportKind::End).size(), 1u);
    EXPECT_EQ(scan.reports.back().scan, TScanType::saSecondaryAddress);
}

TEST(ScanEngine, SecondaryScanWithOptionsResetsTheLineFirst) {
    Scan scan(meters_from("meter\nid 4\ntelegram 04 13 01 00 00 00\n"));
    WiredScanSettings s = secondary();
    s.SND_NKE = true;
    s.App_Reset = true;
    scan.run(s, [&] {
        if (!scan.engine.Slave_List().empty()) scan.engine.Stop_Scan();
    });
    const auto frames = scan.gateway.frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], hex_bytes("10 40 FD 3D 16"));
    EXPECT_EQ(frames[1], hex_bytes("68 03 03 68 73 FF 50 C2 16"));
    EXPECT_EQ(frames[2], hex_bytes("10 40 FF 3F 16"));
    EXPECT_EQ(mask_text(frames[3]), "0FFFFFFF");
    // A stop in the search ends the scan without the end report.
    EXPECT_TRUE(scan.of_kind(ReportKind::End).empty());
    EXPECT_EQ(scan.engine.Slave_List().size(), 1u);
}

TEST(ScanEngine, SelectsThatTimeOutMoveToTheNextValue) {
    // A gateway that forwards the selects but never answers them.
    Scan scan(meters_from("meter\nid 4\ntelegram 04 13 01 00 00 00\n"));
    scan.gateway.drop = [](const Bytes& request) { return request.size() == 17; };
    scan.run(secondary());
    std::vector<std::string> masks;
    for (const Bytes& f : scan.gateway.frames())
        if (f.size() == 17) masks.push_back(mask_text(f));
    ASSERT_EQ(masks.size(), 10u);
    EXPECT_EQ(masks.back(), "9FFFFFFF");
    EXPECT_TRUE(scan.engine.Slave_List().empty());
}

TEST(ScanEngine, DisableIsTriedThreeTimes) {
    Scan scan(meters_from(kTwoMeters));
    scan.gateway.drop = [](const Bytes& request) { return is_text(request, kDisableAnalyzer); };
    scan.run({}, [&] {
        if (scan.of_kind(ReportKind::Address).size() == 1) scan.engine.Abort_Scan();
    });
    EXPECT_EQ(scan.gateway.count_text(kDisableAnalyzer), 3);
    EXPECT_EQ(scan.engine.Result(), 1);
}

TEST(ScanEngine, OversizedDatagramIsDroppedAndTheBufferSizeIsAccepted) {
    // A wrong answer to the enable command ends the wait at once; one too
    // long for the buffer is never seen, so the wait runs to its timeout.
    for (const std::size_t size : {kAnswerBufferSize, kAnswerBufferSize + 1}) {
        Scan scan(meters_from(kTwoMeters));
        scan.gateway.rewrite = [&](const Bytes&, const Bytes& reply) {
            return reply.size() == kAnalyzerEnabled.size() ? Bytes(size, 'x') : reply;
        };
        scan.run({});
        EXPECT_EQ(scan.engine.Result(), 2);
        const std::uint32_t waited = scan.gateway.sent_at[1] - scan.gateway.sent_at[0];
        if (size == kAnswerBufferSize)
            EXPECT_LT(waited, 200u);
        else
            EXPECT_GT(waited, 1000u);
    }
}

TEST(ScanEngine, AThrowingProgressCallbackDoesNotStopTheScan) {
    Scan scan(meters_from(kTwoMeters));
    int calls = 0;
    ASSERT_TRUE(scan.engine.Start_Scan({}, [&](const ScanReport&) {
        ++calls;
        throw std::runtime_error("display gone");
    }));
    scan.gateway.run(scan.engine);
    EXPECT_EQ(calls, 1 + 251 + 1);
    EXPECT_EQ(scan.engine.Slave_List().size(), 2u);
}

TEST(ScanEngine, RemoteScanWaitsTenSecondsLonger) {
    Scan scan(std::nullopt);
    WiredScanSettings s;
    s.Remote = true;
    scan.run(s);
    const std::uint32_t gave_up = scan.gateway.sent_at[1] - scan.gateway.sent_at[0];
    EXPECT_GT(gave_up, 11000u);
    EXPECT_LE(gave_up, 11200u);
}

}  // namespace
}  // namespace vireon
