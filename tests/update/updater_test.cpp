#include "update/updater.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

#include "core/text_table.h"
#include "temp_dir.h"
#include "update/boot_device.h"
#include "update/update_params.h"

namespace vireon::boot {
namespace {

using test::TempDir;

TEST(BootProtocol, FramesRoundTripAndDamageIsRejected) {
    EXPECT_EQ(crc32(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
    Frame f = request(Command::Write, 0xBEEF, Bytes(300, 0x5A));
    const Bytes b = encode(f);
    ASSERT_EQ(b.size(), kHeaderSize + 300 + kCrcSize);
    const auto back = decode(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sequence, 0xBEEF);
    EXPECT_EQ(back->base_command(), Command::Write);
    EXPECT_EQ(back->payload, f.payload);
    EXPECT_FALSE(back->is_reply());
    EXPECT_TRUE(reply_to(*back, BootStatus::Ok).is_reply());
    for (std::size_t i = 0; i < b.size(); i += 37) {  // any flipped byte
        Bytes bad = b;
        bad[i] ^= 0x01;
        EXPECT_FALSE(decode(bad)) << i;
    }
    EXPECT_FALSE(decode(Bytes(b.begin(), b.end() - 1)));
    EXPECT_FALSE(decode(Bytes{}));
    EXPECT_FALSE(decode(Bytes(b.begin(), b.begin() + kHeaderSize)));
    Bytes too_long = b;
    too_long.push_back(0);
    EXPECT_FALSE(decode(too_long));
}

constexpr std::uint32_t kDevice = 0x7F000001;

// The device on the other end of an in-memory link. Datagrams to ports the
// device serves reach it; its replies come back from the port they were sent
// to. `drop` decides for each datagram, in both directions, whether it is lost.
class DeviceLink : public DatagramLink {
  public:
    explicit DeviceLink(BootDevice& device) : device_(device) {}

    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes, std::string&) override {
        ++sent;
        if (drop && drop()) return true;
        if (to.address != kDevice) return true;
        std::optional<Port> port;
        if (to.port == app_port) port = Port::Application;
        for (std::uint16_t p : boot_ports) {
            if (to.port == p) port = Port::Boot;
        }
        if (!port) return true;
        auto reply = device_.handle(*port, Peer{0x7F000001, 40000}, bytes);
        if (reply && !(drop && drop())) {
            if (forge) {
                Frame f = *decode(*reply);
                f.status = BootStatus::Ok;
                const Bytes forged = encode(f);
                inbox_.push_back({{kDevice, std::uint16_t(to.port ^ 1)}, forged});
                inbox_.push_back({{kDevice + 1, to.port}, forged});
                inbox_.push_back({to, Bytes{'V', 'U', 1, 0x84}});
            }
            inbox_.push_back({to, *reply});
        }
        return true;
    }

    std::optional<Datagram> receive(std::chrono::milliseconds) override {
        if (inbox_.empty()) return std::nullopt;
        Datagram d = inbox_.front();
        inbox_.pop_front();
        return d;
    }

    std::vector<std::uint16_t> boot_ports{2008, 2007};
    std::uint16_t app_port = 10000;
    std::function<bool()> drop;
    bool forge = false;  // strangers answer before the device does
    int sent = 0;

  private:
    BootDevice& device_;
    std::deque<Datagram> inbox_;
};

struct Recorder : UpdateObserver {
    std::vector<std::string> events;
    void operation_started(const PlannedOperation& op) override {
        events.push_back("start " + std::to_string(op.number));
    }
    void operation_finished(const PlannedOperation& op, bool ok) override {
        events.push_back((ok ? "done " : "failed ") + std::to_string(op.number));
    }
    void progress(const PlannedOperation&, const std::string& step, std::size_t done,
                  std::size_t total) override {
        if (done == total) events.push_back(step + " " + std::to_string(total));
    }
};

Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7 + seed + (i >> 8));
    return b;
}

// A variant's parameter file as the window writes it, with image files of
// the given sizes, read back as the updater's plan.
struct PlanFixture {
    TempDir dir;
    UpdatePlan plan;
    std::map<std::string, Bytes> images;
    PlanFixture(int code, UpdateChoice choice = {}, std::size_t firmware_size = 3000,
                std::size_t bank_size = 1300) {
        const VariantInfo& v = variant(code);
        std::filesystem::create_directories(dir / "MASTER");
        std::filesystem::create_directories(dir / "conf" / "bin");
        images["firmware"] = pattern(firmware_size, 1);
        test::write_text(dir / "MASTER" / std::string(v.firmware_image),
                         std::string(images["firmware"].begin(), images["firmware"].end()));
        std::uint8_t seed = 2;
        for (const ImageUpload& i : v.images) {
            images[std::string(i.file)] = pattern(bank_size + seed, seed);
            ++seed;
            test::write_text(dir / "conf" / "bin" / std::string(i.file),
                             std::string(images[std::string(i.file)].begin(),
                                         images[std::string(i.file)].end()));
        }
        const PlanResult r = parse_update_plan(
            update_parameters_xml(v, {"127.0.0.1", dir / "MASTER", dir / "conf"}, choice));
        EXPECT_TRUE(r.ok) << r.error;
        plan = r.plan;
    }
};

Bytes memory_at(const BootDevice& d, std::uint32_t address, std::size_t n) {
    return Bytes(d.memory().begin() + address, d.memory().begin() + address + std::ptrdiff_t(n));
}

TEST(Updater, WritesEveryOperationOfTheMBusGatewayAndReturnsToTheApplicationOnce) {
    PlanFixture f(10);
    BootDevice device({.protection_word = 0x110, .corrupt_address = {}});
    DeviceLink link(device);
    Recorder rec;
    const UpdateResult r = run_update(f.plan, link, rec);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(memory_at(device, 0x8000, f.images["firmware"].size()), f.images["firmware"]);
    EXPECT_EQ(memory_at(device, 0x50800, f.images["bank2.bin"].size()), f.images["bank2.bin"]);
    EXPECT_EQ(memory_at(device, 0x68000, f.images["bank1.bin"].size()), f.images["bank1.bin"]);
    // The firmware's checksum record and the internal data of the last operation.
    Bytes record;
    put_u32(record, 0x8000);
    put_u32(record, static_cast<std::uint32_t>(f.images["firmware"].size()));
    put_u32(record, crc32(f.images["firmware"]));
    EXPECT_EQ(memory_at(device, 0x78100, 12), record);
    EXPECT_EQ(memory_at(device, 0x78200, 4), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(memory_at(device, 0x50100, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));  // no CSS for banks
    EXPECT_EQ(device.application_starts(), 1);
    EXPECT_EQ(device.mode(), Mode::Application);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"start 1", "Writing 3000", "Reading back 3000", "done 1",
                                        "start 2", "Writing 1302", "Reading back 1302", "done 2",
                                        "start 3", "Writing 1303", "Reading back 1303", "done 3"}));
}

TEST(Updater, LostDatagramsAreSentAgainAndNothingIsWrittenTwiceWrongly) {
    PlanFixture f(13);
    BootDevice device;
    DeviceLink link(device);
    int n = 0;
    link.drop = [&n] { return ++n % 3 == 0; };  // every third datagram, either way
    Recorder rec;
    const UpdateResult r = run_update(f.plan, link, rec);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(memory_at(device, 0x62000, f.images["bank.bin"].size()), f.images["bank.bin"]);
    EXPECT_EQ(memory_at(device, 0x8000, f.images["firmware"].size()), f.images["firmware"]);
    EXPECT_EQ(device.application_starts(), 1);
}

TEST(Updater, FailuresAreReportedWithTheirCause) {
    using Ports = std::vector<std::uint16_t>;
    struct Case {
        const char* name;
        std::function<void(DeviceOptions&, Ports&)> setup;
        std::string message_part;
    } cases[] = {
        {"corrupting device", [](DeviceOptions& o, Ports&) { o.corrupt_address = 0x62000 + 700; },
         "read-back differs from bank.bin at device address 0x622BC: written 0x"},
        {"other product", [](DeviceOptions& o, Ports&) { o.protection_word = 0x110; },
         "refused the protection word 0x113"},
        {"silent device", [](DeviceOptions&, Ports& p) { p.clear(); },
         "does not answer on boot port 2008 or 2007"},
        {"device in its application",
         [](DeviceOptions& o, Ports&) { o.start_mode = Mode::Application; },
         "does not answer on boot port 2008 or 2007"},
        {"small memory", [](DeviceOptions& o, Ports&) { o.memory_size = 0x62000 + 100; },
         "bank.bin at 0x62000 does not fit in the device memory"},
    };
    for (const Case& c : cases) {
        PlanFixture f(13, {false, true, true, true});
        DeviceOptions options;
        Ports ports{2008, 2007};
        c.setup(options, ports);
        BootDevice device(options);
        DeviceLink link(device);
        link.boot_ports = ports;
        Recorder rec;
        const UpdateResult r =
            run_update(f.plan, link, rec, nullptr, {.attempts = 2, .hello_attempts = 2});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find("Operation 1 (Configuration bank.bin at 0x62000)"),
                  std::string::npos)
            << r.message;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.name << ": " << r.message;
        EXPECT_EQ(rec.events.back(), "failed 1") << c.name;
        EXPECT_EQ(device.application_starts(), 0) << c.name;
    }
}

// The kind of failure travels with the text through the result file, and the
// configurator's advice follows it: a device that stored other bytes is told
// about its memory, a silent one about power and ports.
TEST(Updater, EachFailureReachesTheUserWithItsOwnAdvice) {
    struct Case {
        const char* name;
        DeviceOptions options;
        std::vector<std::uint16_t> ports;
        UpdateFailure failure;
        int advice;
    } cases[] = {
        {"corrupting device",
         {.corrupt_address = 0x62000 + 5},
         {2008, 2007},
         UpdateFailure::MemoryDiffers,
         1750},
        {"silent device", {}, {}, UpdateFailure::NoAnswer, 1754},
        {"other product",
         {.protection_word = 0x110},
         {2008, 2007},
         UpdateFailure::OtherProduct,
         1752},
        {"small memory",
         {.memory_size = 0x62000 + 100},
         {2008, 2007},
         UpdateFailure::ImageTooLarge,
         1753},
    };
    const TextTable texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFixture f(13, {false, true, true, true});
        BootDevice device(c.options);
        DeviceLink link(device);
        link.boot_ports = c.ports;
        Recorder rec;
        const UpdateResult r =
            run_update(f.plan, link, rec, nullptr, {.attempts = 2, .hello_attempts = 2});
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.failure, c.failure) << r.message;
        // As the updater program leaves it and the configurator reads it.
        const auto file = f.dir / kUpdaterResultFile;
        ASSERT_TRUE(write_updater_report(file, {r.failure, r.message}));
        const UpdaterReport back = read_updater_report(file);
        UpdaterRun run;
        run.finished = true;
        run.exit_code = kUpdaterFailed;
        run.reason = back.reason;
        run.failure = back.failure;
        const std::string shown = updater_outcome(run).render(texts);
        EXPECT_NE(shown.find(r.message), std::string::npos) << shown;
        EXPECT_NE(shown.find(texts[c.advice]), std::string::npos) << shown;
    }
}

TEST(Updater, WithoutReadBackACorruptedFirmwareIsCaughtByItsChecksum) {
    PlanFixture f(13, {true, false, false, false});
    BootDevice device({.corrupt_address = 0x8000 + 5});
    DeviceLink link(device);
    Recorder rec;
    const UpdateResult r = run_update(f.plan, link, rec);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("its checksum differs"), std::string::npos) << r.message;
}

TEST(Updater, UsesTheSecondaryPortAndIgnoresStrangers) {
    PlanFixture f(13, {false, true, true, true});
    // A device whose boot loader serves only the secondary port and refuses
    // the protection word; before each of its replies a stranger sends the
    // same reply turned into a success, from the other boot port and from
    // another address, plus a datagram that is no frame. None may count.
    BootDevice device({.protection_word = 0x999, .corrupt_address = {}});
    DeviceLink link(device);
    link.boot_ports = {2007};
    link.forge = true;
    Recorder rec;
    const UpdateResult bad =
        run_update(f.plan, link, rec, nullptr, {.attempts = 2, .hello_attempts = 2});
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("protection word"), std::string::npos) << bad.message;

    BootDevice good;
    DeviceLink honest(good);
    honest.boot_ports = {2007};
    honest.forge = true;
    const UpdateResult r = run_update(f.plan, honest, rec);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(memory_at(good, 0x62000, f.images["bank.bin"].size()), f.images["bank.bin"]);
}

TEST(Updater, EntersTheBootLoaderWhenAskedAndStopsOnRequest) {
    PlanFixture f(13, {false, true, true, true});
    f.plan.operations[0].go_to_boot_before = true;
    BootDevice device({.start_mode = Mode::Application, .corrupt_address = {}});
    DeviceLink link(device);
    Recorder rec;
    UpdateResult r = run_update(f.plan, link, rec);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(device.application_starts(), 1);

    std::atomic<bool> stop{true};
    BootDevice fresh;
    DeviceLink again(fresh);
    r = run_update(f.plan, again, rec, &stop);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("stopped"), std::string::npos);
    EXPECT_EQ(again.sent, 0);
}

TEST(Updater, NothingToDoIsNoFailure) {
    UpdatePlan empty;
    BootDevice device;
    DeviceLink link(device);
    Recorder rec;
    const UpdateResult r = run_update(empty, link, rec);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(link.sent, 0);
}

TEST(BootDevice, RefusesWhatItCannotDo) {
    BootDevice d({.memory_size = 0x10000, .corrupt_address = {}});
    const Peer peer{1, 2};
    auto ask = [&](Command c, Bytes p, Port port = Port::Boot) -> std::optional<Frame> {
        static std::uint16_t seq = 0;
        auto reply = d.handle(port, peer, encode(request(c, ++seq, std::move(p))));
        if (!reply) return std::nullopt;
        return decode(*reply);
    };
    auto write = [](std::uint32_t a, std::uint8_t mem, std::uint8_t bank, Bytes data) {
        Bytes p;
        put_u32(p, a);
        put_u8(p, mem);
        put_u8(p, bank);
        p.insert(p.end(), data.begin(), data.end());
        return p;
    };
    EXPECT_EQ(ask(Command::Write, write(0x100, 0, 2, {1}))->status, BootStatus::Locked);
    Bytes unlock;
    put_u32(unlock, 0x07FF0);
    put_u16(unlock, 0x113);
    EXPECT_EQ(ask(Command::Unlock, unlock)->status, BootStatus::Ok);
    EXPECT_EQ(ask(Command::Write, write(0xFFFF, 0, 2, {1, 2}))->status, BootStatus::OutOfRange);
    EXPECT_EQ(ask(Command::Write, write(0x100, 1, 2, {1}))->status, BootStatus::Unsupported);
    EXPECT_EQ(ask(Command::Write, write(0x100, 0, 3, {1}))->status, BootStatus::BadRequest);
    EXPECT_EQ(ask(Command::Write, write(0x100, 0, 2, {}))->status, BootStatus::BadRequest);
    EXPECT_EQ(ask(Command::Write, write(0x100, 0, 2, Bytes(kMaxData + 1, 0)))->status,
              BootStatus::BadRequest);
    EXPECT_EQ(ask(Command::Read, {1, 2})->status, BootStatus::BadRequest);
    EXPECT_EQ(ask(static_cast<Command>(0x7E), {})->status, BootStatus::BadRequest);
    EXPECT_EQ(ask(Command::EnterBoot, {})->status, BootStatus::WrongMode);
    EXPECT_FALSE(ask(Command::Hello, {}, Port::Application));      // the application is not running
    EXPECT_FALSE(d.handle(Port::Boot, peer, Bytes{'V', 'U', 1}));  // not a frame
    EXPECT_EQ(ask(Command::RunApplication, {})->status, BootStatus::Ok);
    EXPECT_FALSE(ask(Command::Hello, {}));  // the boot loader has ended
    EXPECT_EQ(ask(Command::EnterBoot, {}, Port::Application)->status, BootStatus::Ok);
    EXPECT_EQ(ask(Command::Write, write(0x100, 0, 2, {1}))->status, BootStatus::Locked);
}

}  // namespace
}  // namespace vireon::boot
