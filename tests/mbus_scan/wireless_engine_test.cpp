// The wireless scan in virtual time against the gateway's configuration mode
// with a simulated Telit or Radiocrafts radio module.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "mbus/scan_engine.h"
#include "mbus/wireless_scan_plan.h"
#include "radio_module.h"

namespace vireon {
namespace {

constexpr const char* kMeters = R"(
wmeter                 # plain
id 11111111
manufacturer KAM
version 1
type 7
records 04 13 39 30 00 00
wmeter                 # mode 5 behind the extended link layer
id 22222222
manufacturer ELS
version 2
type 3
security mode5
key 0102030405060708090A0B0C0D0E0F11
records 0C 14 27 04 85 02 02 FD 17 00 00
wmeter                 # mode 7
id 33333333
manufacturer DME
version 3
type 7
signal 176
security mode7
key 000102030405060708090A0B0C0D0E0F
records 04 13 01 00 00 00
)";

std::vector<sim::SimWirelessMeter> meters_from(std::string_view text) {
    auto parsed = sim::parse_wireless_meters(text);
    if (!parsed.error.empty()) throw std::runtime_error(parsed.error);
    return parsed.meters;
}

AesKey key_of(const sim::SimWirelessMeter& m) {
    AesKey k{};
    std::copy(m.key->begin(), m.key->end(), k.begin());
    return k;
}

class VirtualRadioGateway : public ScanClock, public ScanLink {
  public:
    VirtualRadioGateway(std::optional<sim::SimModule> module,
                        std::vector<sim::SimWirelessMeter> meters) {
        if (module) radio.emplace(*module, std::move(meters));
    }
    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { advance(ms); }
    bool open(const std::string&) override { return true; }
    bool open_wireless(const std::string&, std::uint16_t port) override {
        opened_port = port;
        return true;
    }
    void close() override { ++closes; }
    void send(std::span<const std::uint8_t> datagram) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        if (!radio) return;
        auto reply = radio->handle(datagram);
        if (reply && rewrite) reply = rewrite(sent.back(), *reply);
        if (reply) pending_.push_back({now_ + 20, *reply});
    }
    void advance(std::uint32_t ms) {
        now_ += ms;
        for (std::size_t i = 0; i < pending_.size();) {
            if (std::int32_t(now_ - pending_[i].first) >= 0) {
                const Bytes bytes = std::move(pending_[i].second);
                pending_.erase(pending_.begin() + std::ptrdiff_t(i));
                engine->Answer_Received(bytes);
            } else {
                ++i;
            }
        }
    }
    // Turns the worker's loop until `done` holds or the scan ends.
    void run_until(const std::function<bool()>& done) {
        for (int turn = 0; engine->InScan() && !done() && turn < 100'000; ++turn) {
            engine->Run_Step();
            advance(40);
        }
    }
    // One telegram of every meter, received as the listener thread does.
    void air() {
        for (const Bytes& d : radio->broadcast()) engine->Answer_Received(d);
    }
    bool sent_text(std::string_view t) const {
        return std::any_of(sent.begin(), sent.end(),
                           [&](const Bytes& b) { return std::string(b.begin(), b.end()) == t; });
    }

    std::optional<sim::RadioModuleSim> radio;
    std::vector<Bytes> sent;
    std::function<std::optional<Bytes>(const Bytes&, const Bytes&)> rewrite;
    TMBusScanDecode* engine = nullptr;
    std::uint16_t opened_port = 0;
    int closes = 0;

  private:
    std::uint32_t now_ = 5000;
    std::vector<std::pair<std::uint32_t, Bytes>> pending_;
};

struct WirelessScan {
    VirtualRadioGateway gateway;
    TMBusScanDecode engine{gateway, gateway};
    std::vector<std::size_t> callbacks;

    explicit WirelessScan(std::optional<sim::SimModule> module,
                          std::vector<sim::SimWirelessMeter> meters = meters_from(kMeters))
        : gateway(module, std::move(meters)) {
        gateway.engine = &engine;
    }
    void start(WirelessMode mode = WirelessMode::T, int channel = 2) {
        WirelessScanSettings s;
        s.IP_Address = "192.168.2.205";
        s.wMBusMode = mode;
        s.wMBusRadioChannel = channel;
        ASSERT_TRUE(
            engine.Start_Scan_Wireless(s, [this](std::size_t p) { callbacks.push_back(p); }));
    }
    void until_listening() {
        gateway.run_until([&] { return engine.Wireless_Listening(); });
    }
    void stop() {
        engine.Stop_Scan();
        gateway.run_until([] { return false; });
    }
    std::vector<TSlave_wMBus> meters() {
        std::lock_guard lock(engine.Wireless_Meters().mutex());
        return engine.Wireless_Meters().meters();
    }
};

TEST(WirelessScan, TelitSetUpListensAndDecryptsOnceTheKeyIsRegistered) {
    WirelessScan scan(sim::SimModule::Telit);
    scan.start(WirelessMode::T, 4);
    scan.until_listening();
    ASSERT_TRUE(scan.engine.Wireless_Listening());
    EXPECT_EQ(scan.gateway.opened_port, kWirelessPort);
    EXPECT_EQ(scan.engine.Radio_Module(), RadioModule::rmTelit);
    EXPECT_TRUE(scan.gateway.radio->refused().empty());
    EXPECT_EQ(scan.gateway.radio->registers().at(400), 5);
    EXPECT_EQ(scan.gateway.radio->registers().at(420), 4);
    EXPECT_TRUE(scan.gateway.sent_text("ATS421=0\r"));

    scan.gateway.air();
    auto meters = scan.meters();
    ASSERT_EQ(meters.size(), 3u);
    EXPECT_EQ(scan.callbacks, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(meters[0].Cripted);
    EXPECT_TRUE(meters[1].Cripted);
    EXPECT_TRUE(meters[2].Cripted);
    EXPECT_EQ(meters[0].RSSI, -82);
    EXPECT_EQ(meters[2].RSSI, -(-80) - 2);  // Telit: minus the signed byte minus 2

    const auto file = meters_from(kMeters);
    ASSERT_TRUE(scan.engine.Insert_Wireless_Key(1, key_of(file[1])));
    EXPECT_FALSE(scan.engine.Insert_Wireless_Key(2, key_of(file[2])))
        << "a second key while the first is registered";
    scan.until_listening();
    EXPECT_EQ(scan.gateway.radio->keys_registered(), 1);
    EXPECT_TRUE(scan.gateway.sent_text("ATS460=5\r"));
    ASSERT_TRUE(scan.engine.Insert_Wireless_Key(2, key_of(file[2])));
    scan.until_listening();

    scan.gateway.air();
    meters = scan.meters();
    ASSERT_EQ(meters.size(), 3u);
    EXPECT_FALSE(meters[1].Cripted);
    EXPECT_FALSE(meters[2].Cripted);
    EXPECT_FALSE(meters[1].List_Var.empty());

    scan.stop();
    EXPECT_FALSE(scan.engine.InScan());
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_TRUE(scan.gateway.sent_text(std::string(kDisableConfiguration)));
    EXPECT_FALSE(scan.gateway.radio->configuration_mode());
    EXPECT_EQ(scan.gateway.closes, 1);
    // Stopped: keys are refused and nothing is stored.
    EXPECT_FALSE(scan.engine.Insert_Wireless_Key(0, key_of(file[1])));
    EXPECT_FALSE(scan.meters()[0].Enable_Key);
}

TEST(WirelessScan, TelitNarrowModesLeaveOutThreeRegisters) {
    for (WirelessMode mode :
         {WirelessMode::N1, WirelessMode::N2, WirelessMode::S, WirelessMode::C}) {
        WirelessScan scan(sim::SimModule::Telit);
        scan.start(mode, 0);
        scan.until_listening();
        EXPECT_TRUE(scan.engine.Wireless_Listening());
        EXPECT_TRUE(scan.gateway.radio->refused().empty());
        const bool narrow = mode == WirelessMode::N1 || mode == WirelessMode::N2;
        for (const char* left_out : {"ATS421=0\r", "ATS442=0\r", "ATS454=0\r"})
            EXPECT_EQ(scan.gateway.sent_text(left_out), !narrow) << left_out;
        EXPECT_EQ(scan.gateway.radio->registers().at(400), wmbus_mode_code(mode));
    }
}

TEST(WirelessScan, RadiocraftsSetUpAndItsKeyTable) {
    // 65 plain meters, each heard once.
    std::string text;
    for (int i = 0; i < 65; ++i)
        text += "wmeter\nid " + std::to_string(10000000 + i) + "\nmanufacturer KAM\nsignal 176\n";
    WirelessScan scan(sim::SimModule::Radiocrafts, meters_from(text));
    scan.start(WirelessMode::C);
    scan.until_listening();
    ASSERT_TRUE(scan.engine.Wireless_Listening());
    EXPECT_EQ(scan.engine.Radio_Module(), RadioModule::rmRadioCrafts);
    EXPECT_TRUE(scan.gateway.radio->refused().empty());
    const auto clears = std::count_if(scan.gateway.sent.begin(), scan.gateway.sent.end(),
                                      [](const Bytes& b) { return b == Bytes(8, 0x00); });
    EXPECT_EQ(clears, 63);

    scan.gateway.air();
    ASSERT_EQ(scan.meters().size(), 65u);
    EXPECT_EQ(scan.meters()[0].RSSI, -88);  // Radiocrafts: minus the byte, halved
    EXPECT_FALSE(scan.meters()[0].Cripted);

    const AesKey key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (std::size_t i = 0; i < 64; ++i) {
        ASSERT_TRUE(scan.engine.Insert_Wireless_Key(i, key)) << i;
        scan.until_listening();
        ASSERT_TRUE(scan.engine.Wireless_Listening()) << i;
        EXPECT_EQ(scan.meters()[i].RadioCrafts_Ind_Tab_Decript, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(scan.gateway.radio->keys_registered(), 64);
    EXPECT_FALSE(scan.engine.Insert_Wireless_Key(64, key));
    EXPECT_FALSE(scan.meters()[64].Enable_Key);
    EXPECT_EQ(scan.meters()[64].RadioCrafts_Ind_Tab_Decript, -1);
    // A new key for a meter that has a position keeps it.
    ASSERT_TRUE(scan.engine.Insert_Wireless_Key(3, key));
    scan.until_listening();
    EXPECT_EQ(scan.meters()[3].RadioCrafts_Ind_Tab_Decript, 4);
    scan.stop();
    EXPECT_EQ(scan.engine.Result(), 1);
}

TEST(WirelessScan, FailuresEndWithResultTwo) {
    {
        SCOPED_TRACE("silent gateway");
        WirelessScan scan(std::nullopt);
        scan.start();
        scan.gateway.run_until([] { return false; });
        EXPECT_EQ(scan.engine.Result(), 2);
        EXPECT_EQ(std::count_if(scan.gateway.sent.begin(), scan.gateway.sent.end(),
                                [](const Bytes& b) {
                                    return std::string(b.begin(), b.end()) == kDisableConfiguration;
                                }),
                  3);
    }
    const struct {
        const char* name;
        std::string request;  // the command whose answer is changed
        std::optional<std::string> answer;
        sim::SimModule module;
    } cases[] = {
        {"unknown module", std::string(kTypeRadioModule), "\n\rOTHER\n\r", sim::SimModule::Telit},
        {"Telit error", "ATS402=191\r", "ERROR\r", sim::SimModule::Telit},
        {"Telit silent", "ATR\r", std::nullopt, sim::SimModule::Telit},
        {"memory too short", "0", ">", sim::SimModule::Radiocrafts},
        {"prompt missing", "M", "?", sim::SimModule::Radiocrafts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WirelessScan scan(c.module);
        scan.gateway.rewrite = [&](const Bytes& request,
                                   const Bytes& reply) -> std::optional<Bytes> {
            if (std::string(request.begin(), request.end()) != c.request) return reply;
            if (!c.answer) return std::nullopt;
            return Bytes(c.answer->begin(), c.answer->end());
        };
        scan.start();
        scan.gateway.run_until([] { return false; });
        EXPECT_FALSE(scan.engine.InScan());
        EXPECT_EQ(scan.engine.Result(), 2);
        EXPECT_FALSE(scan.engine.Wireless_Listening());
    }
}

TEST(WirelessScan, SecondStartIsRefusedAndKeysBeforeListeningToo) {
    WirelessScan scan(sim::SimModule::Telit);
    scan.start();
    EXPECT_FALSE(scan.engine.Start_Scan_Wireless({}, {}));
    EXPECT_FALSE(scan.engine.Insert_Wireless_Key(0, AesKey{}));
    scan.until_listening();
    scan.stop();
}

TEST(WirelessScan, KeyRegistrationSurvivesDatagramsArrivingBesideTheModulesReplies) {
    // Right after the module's reply to a register command, a datagram comes
    // in that is no reply: a meter's telegram, one the module's datagram
    // rule does not take, or noise. The reply waiting is kept and the
    // registration goes on to its end.
    const auto file = meters_from(kMeters);
    const Bytes strays[] = {
        Bytes{0x05, 0x44, 0x2D, 0x2C, 0x01},  // a short radio frame
        Bytes(40, 0x2F),                      // noise
    };
    for (const Bytes& stray : strays) {
        for (const char* after : {"ATS465=", "ATS463=", "ATS475="}) {
            SCOPED_TRACE(after);
            WirelessScan scan(sim::SimModule::Telit);
            scan.start();
            scan.until_listening();
            scan.gateway.air();
            ASSERT_TRUE(scan.engine.Insert_Wireless_Key(1, key_of(file[1])));
            bool sent_stray = false;
            scan.gateway.run_until([&] {
                const Bytes& last = scan.gateway.sent.back();
                if (!sent_stray && std::string(last.begin(), last.end()).starts_with(after)) {
                    sent_stray = true;
                    scan.gateway.advance(25);  // the reply is in
                    scan.engine.Answer_Received(stray);
                    for (const Bytes& d : scan.gateway.radio->broadcast())
                        scan.engine.Answer_Received(d);
                }
                return scan.engine.Wireless_Listening();
            });
            EXPECT_TRUE(sent_stray);
            EXPECT_TRUE(scan.engine.Wireless_Listening());
            EXPECT_EQ(scan.engine.Result(), 1);
            EXPECT_EQ(scan.gateway.radio->keys_registered(), 1);
        }
    }
}

std::size_t count_sent(const VirtualRadioGateway& g, std::string_view prefix) {
    return std::size_t(std::count_if(g.sent.begin(), g.sent.end(), [&](const Bytes& b) {
        return std::string(b.begin(), b.end()).starts_with(prefix);
    }));
}

// The command line's scan in virtual time: a forged telegram with the keyed
// meter's number and a new version byte every 4 s starts no second
// registration, and the scan stops after --seconds of listening in all.
TEST(WirelessScanPlan, ForgedVersionsGiveOneRegistrationAndListeningIsBoundedInAll) {
    const auto file = meters_from(kMeters);
    constexpr std::int64_t kLimitMs = 20'000;
    WirelessScan scan(sim::SimModule::Telit);
    KeyRegistrations keys({{file[1].identification, key_of(file[1])}});
    ListeningClock listening(kLimitMs);
    scan.start();
    scan.until_listening();
    ASSERT_TRUE(scan.engine.Wireless_Listening());
    const std::uint32_t listening_from = scan.gateway.tick();
    scan.gateway.air();  // every meter once: the keyed one is heard
    Bytes forged;
    for (const Bytes& d : scan.gateway.radio->broadcast()) {
        if (d.size() > 9 && d[4] == std::uint8_t(file[1].identification) &&
            d[7] == std::uint8_t(file[1].identification >> 24))
            forged = d;
    }
    ASSERT_FALSE(forged.empty());
    std::uint32_t next_forgery = scan.gateway.tick();
    bool stopping = false;
    for (int turn = 0; scan.engine.InScan() && turn < 100'000; ++turn) {
        scan.engine.Run_Step();
        scan.gateway.advance(40);
        if (std::int32_t(scan.gateway.tick() - next_forgery) >= 0) {
            ++forged[8];  // the version byte
            scan.engine.Answer_Received(forged);
            next_forgery += 4000;
        }
        listening.advance(scan.gateway.tick(), scan.engine.Wireless_Listening());
        keys.step(scan.engine);
        if (!stopping && listening.expired()) {
            stopping = true;
            scan.engine.Stop_Scan();
        }
    }
    EXPECT_FALSE(scan.engine.InScan());
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_TRUE(keys.asked(file[1].identification));
    EXPECT_EQ(scan.gateway.radio->keys_registered(), 1);
    EXPECT_EQ(count_sent(scan.gateway, "ATS460="), 1u);  // the one registration ends so
    EXPECT_GE(listening.listened_ms(), kLimitMs);
    EXPECT_LT(listening.listened_ms(), kLimitMs + 100);
    // The one registration and the closing add a few seconds, not one per forgery.
    const std::uint32_t took = scan.gateway.tick() - listening_from;
    EXPECT_LT(took, kLimitMs + 8'000) << took;
    std::size_t heard = 0;
    for (const TSlave_wMBus& m : scan.meters()) heard += m.ala.address == file[1].identification;
    EXPECT_GE(heard, 5u);  // the forgeries were heard as meters of their own
}

TEST(WirelessScanPlan, ListeningClockCountsOnlyListeningTime) {
    ListeningClock c(1000);
    c.advance(5000, true);  // the start
    EXPECT_EQ(c.listened_ms(), 0);
    c.advance(5600, true);
    c.advance(9000, false);  // a registration: not counted
    c.advance(9300, true);
    EXPECT_EQ(c.listened_ms(), 900);
    EXPECT_FALSE(c.expired());
    c.advance(9200, true);  // a clock that goes back adds nothing
    c.advance(9300, true);
    EXPECT_TRUE(c.expired());
}

// A registration the module answers wrongly, or not at all, drops that key:
// the module is sent the registration's last command (back to listening)
// and the scan listens on, instead of ending "Device Analyzer not found".
TEST(WirelessScanPlan, FailedRegistrationDropsTheKeyAndListeningGoesOn) {
    const auto file = meters_from(kMeters);
    const struct {
        const char* name;
        sim::SimModule module;
        std::function<bool(const Bytes&)> request;  // the command whose answer is changed
        std::optional<std::string> answer;
        std::string leave;  // the registration's last command
    } cases[] = {
        {"Telit error after ATS465", sim::SimModule::Telit,
         [](const Bytes& r) { return std::string(r.begin(), r.end()).starts_with("ATS465="); },
         "ERROR\r", "ATO\r"},
        {"Telit silent after ATS475", sim::SimModule::Telit,
         [](const Bytes& r) { return std::string(r.begin(), r.end()).starts_with("ATS475="); },
         std::nullopt, "ATO\r"},
        {"Telit silent after +++", sim::SimModule::Telit,
         [](const Bytes& r) { return std::string(r.begin(), r.end()) == "+++"; }, std::nullopt,
         "ATO\r"},
        {"Radiocrafts silent after the key", sim::SimModule::Radiocrafts,
         [&](const Bytes& r) {
             const AesKey k = key_of(file[1]);
             return r == Bytes(k.begin(), k.end());
         },
         std::nullopt, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WirelessScan scan(c.module);
        KeyRegistrations keys({{file[1].identification, key_of(file[1])}});
        scan.start();
        scan.until_listening();
        bool registering = false;
        scan.gateway.rewrite = [&](const Bytes& request,
                                   const Bytes& reply) -> std::optional<Bytes> {
            if (!registering || !c.request(request)) return reply;
            if (!c.answer) return std::nullopt;
            return Bytes(c.answer->begin(), c.answer->end());
        };
        scan.gateway.air();
        registering = true;
        const auto asked = keys.step(scan.engine);
        ASSERT_EQ(asked.asked, file[1].identification);
        const std::size_t sent_before = scan.gateway.sent.size();
        scan.gateway.run_until([&] { return scan.engine.Wireless_Listening(); });
        ASSERT_TRUE(scan.engine.InScan());
        ASSERT_TRUE(scan.engine.Wireless_Listening());
        EXPECT_EQ(scan.engine.Failed_Key_Registrations(),
                  (std::vector<std::uint32_t>{file[1].identification}));
        const Bytes& last = scan.gateway.sent.back();
        EXPECT_GT(scan.gateway.sent.size(), sent_before);
        EXPECT_EQ(std::string(last.begin(), last.end()), c.leave);
        EXPECT_TRUE(scan.gateway.radio->listening());
        EXPECT_FALSE(scan.meters()[1].Enable_Key);
        // The failure is told once and the key is not asked for again.
        const auto after = keys.step(scan.engine);
        EXPECT_EQ(after.failed, (std::vector<std::uint32_t>{file[1].identification}));
        EXPECT_FALSE(after.asked);
        EXPECT_TRUE(keys.step(scan.engine).failed.empty());
        // The scan goes on: telegrams are heard and it closes as a scan that ran.
        scan.gateway.air();
        EXPECT_GE(scan.meters().size(), 3u);
        scan.stop();
        EXPECT_EQ(scan.engine.Result(), 1);
        EXPECT_FALSE(scan.engine.InScan());
    }
}

}  // namespace
}  // namespace vireon
