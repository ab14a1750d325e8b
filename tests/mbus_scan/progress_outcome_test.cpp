// The wired scan's progress (counts, search depth, time left) and how it
// ended, in virtual time against the simulated line.

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "mbus/mbus_frame.h"
#include "mbus/scan_progress.h"
#include "virtual_gateway.h"

namespace vireon {
namespace {

using test::meters_from;
using test::VirtualGateway;

constexpr const char* kLine = R"(
meter
primary 2
id 12345678
telegram more 04 13 01 00 00 00
telegram 04 13 02 00 00 00
meter
primary 6
id 31112222
telegram 04 13 03 00 00 00
meter
primary 9
id 31234567
telegram 04 13 04 00 00 00
)";

struct LineScan {
    VirtualGateway gateway;
    TMBusScanDecode engine{gateway, gateway};
    std::vector<ScanReport> reports;

    explicit LineScan(const char* line) : gateway(meters_from(line)) {}
    void scan(WiredScanSettings s, const std::function<void()>& each_turn = {}) {
        s.IP_Address = "192.168.2.205";
        ASSERT_TRUE(engine.Start_Scan(s, [this](const ScanReport& r) { reports.push_back(r); }));
        gateway.run(engine, each_turn);
        ASSERT_FALSE(engine.InScan());
    }
    std::vector<std::uint32_t> addresses() const {
        std::vector<std::uint32_t> out;
        for (const ScanReport& r : reports)
            if (r.kind == ReportKind::Address) out.push_back(r.value);
        return out;
    }
};

Bytes with_checksum(Bytes frame) {
    std::uint8_t sum = 0;
    for (std::size_t i = 4; i + 2 < frame.size(); ++i) sum = std::uint8_t(sum + frame[i]);
    frame[frame.size() - 2] = sum;
    return frame;
}

TEST(ScanProgress, PrimaryCountsMetersAndEstimatesTheTimeLeftFromTheTimePerAddress) {
    LineScan run(kLine);
    WiredScanSettings s;
    s.Baudrate = 9600;
    s.First_Address = 10;  // no meters here: every address takes as long
    s.Last_Address = 29;
    run.scan(s);
    ASSERT_EQ(run.addresses().front(), 10u);
    ASSERT_EQ(run.addresses().back(), 29u);

    ScanProgressMeter meter;
    meter.begin(s.ScanType, s.First_Address, s.Last_Address);
    EXPECT_FALSE(meter.view(0).left_ms);
    std::uint32_t last_address_tick = 0;
    for (const ScanReport& r : run.reports)
        if (r.kind == ReportKind::Address) last_address_tick = r.tick;
    int done = 0;
    for (const ScanReport& r : run.reports) {
        meter.take(r);
        if (r.kind != ReportKind::Address) continue;
        ++done;
        const ScanProgressView v = meter.view(r.tick);
        EXPECT_EQ(v.done, done);
        EXPECT_EQ(v.total, 20);
        EXPECT_EQ(v.found, 0);
        // The estimate made at any address after the first (which also holds
        // the line's set-up) foretells the real end within one address's time.
        ASSERT_TRUE(v.left_ms.has_value());
        if (done == 1) continue;
        const std::uint32_t actual = last_address_tick - r.tick;
        const std::uint32_t per_address = (last_address_tick - run.reports.front().tick) / 20;
        EXPECT_NEAR(double(*v.left_ms), double(actual), double(per_address) / 10) << done;
    }
    EXPECT_EQ(meter.view(run.gateway.now()).left_ms, 0u);  // ended

    TextTable texts;
    ScanProgressView half;
    half.done = 10;
    half.total = 20;
    half.found = 2;
    half.elapsed_ms = 75'000;
    half.left_ms = 3'725'000;
    EXPECT_EQ(progress_message(half).render(texts),
              "Addresses done: 10/20 - meters found: 2 - elapsed: 1:15 - time left: about 1:02:05");
    half.left_ms.reset();
    EXPECT_EQ(progress_message(half).render(texts),
              "Addresses done: 10/20 - meters found: 2 - elapsed: 1:15 - time left: about --:--");
}

TEST(ScanProgress, SecondaryDepthAndShareFollowTheMasks) {
    const struct {
        std::uint32_t mask;
        int depth;
        int permille;
    } cases[] = {
        {0x0FFFFFFF, 1, 0},   {0x3FFFFFFF, 1, 300}, {0x312FFFFF, 3, 312},
        {0x99999999, 8, 999}, {0x90FFFFFF, 2, 900},
    };
    for (const auto& c : cases) {
        ScanProgressMeter meter;
        meter.begin(TScanType::saSecondaryAddress, 0, 250);
        meter.take({ReportKind::Start, 0, false, TScanType::saSecondaryAddress, 100});
        meter.take({ReportKind::Select, c.mask, false, TScanType::saSecondaryAddress, 1100});
        const ScanProgressView v = meter.view(1100);
        EXPECT_EQ(v.depth, c.depth) << std::hex << c.mask;
        EXPECT_EQ(v.permille, c.permille) << std::hex << c.mask;
        EXPECT_EQ(v.total, 8);
        if (c.permille > 0) {
            EXPECT_EQ(v.left_ms, std::uint32_t(1000.0 * (1000 - c.permille) / c.permille));
        }
    }

    // A whole search: the share only grows, the meters are counted, the end is 100 %.
    LineScan run(kLine);
    WiredScanSettings s;
    s.ScanType = TScanType::saSecondaryAddress;
    s.Baudrate = 38400;
    run.scan(s);
    ScanProgressMeter meter;
    meter.begin(s.ScanType, 0, 250);
    int before = 0, deepest = 0;
    for (const ScanReport& r : run.reports) {
        meter.take(r);
        const ScanProgressView v = meter.view(r.tick);
        EXPECT_GE(v.permille, before);
        before = v.permille;
        deepest = std::max(deepest, v.depth);
    }
    EXPECT_EQ(meter.view(run.gateway.now()).found, 3);
    EXPECT_EQ(meter.view(run.gateway.now()).permille, 1000);
    EXPECT_EQ(deepest, 3);  // 31112222 and 31234567 part at the third digit
}

TEST(ScanOutcome, EachEndingIsToldApart) {
    enum class Poke { None, Stop, Abort, Silent, Noise, LateSecondTelegram };
    const struct {
        Poke poke;
        TScanType scan;
        ScanEnd end;
        std::vector<std::uint32_t> failed;
        const char* word;
        bool suggest;
    } cases[] = {
        {Poke::None, TScanType::saPrimaryAddress, ScanEnd::Complete, {}, "complete", false},
        {Poke::None, TScanType::saSecondaryAddress, ScanEnd::Complete, {}, "complete", false},
        {Poke::Stop, TScanType::saPrimaryAddress, ScanEnd::Stopped, {}, "stopped", false},
        {Poke::Stop, TScanType::saSecondaryAddress, ScanEnd::Stopped, {}, "stopped", false},
        {Poke::Abort, TScanType::saPrimaryAddress, ScanEnd::Aborted, {}, "aborted", false},
        {Poke::Silent, TScanType::saPrimaryAddress, ScanEnd::NoAnalyzer, {}, "no-analyzer", false},
        {Poke::Noise, TScanType::saSecondaryAddress, ScanEnd::Collisions, {}, "collisions", false},
        {Poke::LateSecondTelegram,
         TScanType::saPrimaryAddress,
         ScanEnd::Complete,
         {2},
         "partial",
         true},
        {Poke::LateSecondTelegram,
         TScanType::saSecondaryAddress,
         ScanEnd::Complete,
         {0x12345678},
         "partial",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.poke));
        LineScan run(kLine);
        if (c.poke == Poke::Silent) run.gateway.drop = [](const Bytes&) { return true; };
        if (c.poke == Poke::LateSecondTelegram)
            run.gateway.drop = [](const Bytes& request) {
                return request.size() == 5 && request[1] == 0x5B;
            };
        if (c.poke == Poke::Noise)  // every select is answered by a garbled frame
            run.gateway.rewrite = [](const Bytes& request, const Bytes& reply) {
                return request.size() == 17 ? Bytes{0xE5, 0x68, 0x00} : reply;
            };
        WiredScanSettings s;
        s.ScanType = c.scan;
        s.Last_Address = 12;
        run.scan(s, [&] {
            if (run.reports.size() == 2 && c.poke == Poke::Stop) run.engine.Stop_Scan();
            if (run.reports.size() == 2 && c.poke == Poke::Abort) run.engine.Abort_Scan();
        });
        EXPECT_EQ(run.engine.End(), c.end);
        EXPECT_EQ(run.engine.Failed_Meters(), c.failed);
        const ScanOutcome o = judge_scan(s, run.engine.End(), run.engine.Failed_Meters(),
                                         run.engine.Slave_List(), {});
        EXPECT_EQ(outcome_word(o), c.word);
        EXPECT_EQ(o.suggest_longer_timeouts, c.suggest);
        if (c.poke == Poke::Noise) {
            // Given up after the bound, not after 10^8 selects.
            EXPECT_LE(run.gateway.frames().size(), std::size_t(kMaxCollisionsInARow) + 10);
        }
    }
}

TEST(ScanOutcome, AMeterMissedAtHighSpeedSuggestsTheLongerTimeouts) {
    // An earlier scan found meters at 2 and 6; this one finds only 2.
    std::vector<TSlave_MBus> found(1);
    found[0].Primary_Addresss = 2;
    const std::vector<std::uint32_t> earlier{2, 6, 200};
    const struct {
        std::uint32_t baud;
        bool remote;
        ScanEnd end;
        std::vector<std::uint32_t> missed;
        bool suggest;
    } cases[] = {
        {38400, false, ScanEnd::Complete, {6}, true},
        {2400, false, ScanEnd::Complete, {6}, false},  // already slow: reported, no hint
        {38400, true, ScanEnd::Complete, {6}, false},  // already the longer time-outs
        {38400, false, ScanEnd::Stopped, {}, false},   // 6 may simply not have been reached
    };
    TextTable texts;
    for (const auto& c : cases) {
        WiredScanSettings s;
        s.Baudrate = c.baud;
        s.Remote = c.remote;
        s.Last_Address = 100;  // 200 was not scanned this time
        const ScanOutcome o = judge_scan(s, c.end, {}, found, earlier);
        EXPECT_EQ(o.missed_addresses, c.missed) << c.baud;
        EXPECT_EQ(o.suggest_longer_timeouts, c.suggest) << c.baud;
        const auto lines = outcome_messages(o, s.ScanType);
        if (c.suggest) {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[1].render(texts),
                      "No meter answered at these addresses, where an earlier scan found one: 6");
            EXPECT_NE(lines[2].render(texts).find("Longer time-outs"), std::string::npos);
        }
    }
}

TEST(ScanEngine, PrimaryScanCoversTheChosenRangeAndListsUnderThePolledAddress) {
    // The meter at 2 answers with A field 7: it is listed under 2, where the
    // network will poll it; its answer's address stays known.
    LineScan run(kLine);
    run.gateway.rewrite = [](const Bytes& request, const Bytes& reply) {
        if (reply.size() < 22 || request.size() != 5) return reply;
        Bytes changed = reply;
        changed[5] = 7;
        return with_checksum(changed);
    };
    WiredScanSettings s;
    s.First_Address = 1;
    s.Last_Address = 6;
    run.scan(s);
    EXPECT_EQ(run.addresses(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(run.engine.Slave_List().size(), 2u);
    EXPECT_EQ(run.engine.Slave_List()[0].Primary_Addresss, 2);
    EXPECT_EQ(run.engine.Slave_List()[0].Answer_Address, 7);
    EXPECT_EQ(run.engine.Slave_List()[1].Primary_Addresss, 6);
    EXPECT_EQ(run.engine.Slave_List()[1].Answer_Address, 7);
}

}  // namespace
}  // namespace vireon
