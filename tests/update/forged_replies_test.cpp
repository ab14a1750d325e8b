// The updater against replies that were waiting before it asked, and
// against "Ok" write replies forged with the device's own address while the
// link loses datagrams: an update ends "completed" only with the image whole
// in the device.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <utility>

#include "update/boot_device.h"
#include "update/updater.h"

namespace vireon::boot {
namespace {

constexpr std::uint32_t kDevice = 0x7F000001;
constexpr std::uint16_t kBootPort = 2008;

// A loopback link to one device on its boot port. `on_request` sees each
// request first and may lose it (return false) or queue datagrams of its own.
class Loopback : public DatagramLink {
  public:
    explicit Loopback(BootDevice& device) : device_(device) {}

    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes, std::string&) override {
        const std::optional<Frame> req = decode(bytes);
        if (req) sequences.push_back(req->sequence);
        if (on_request && req && !on_request(*req)) return true;
        if (to.address == kDevice && to.port == kBootPort) {
            if (auto reply = device_.handle(Port::Boot, Peer{1, 40000}, bytes))
                inbox.push_back({to, *reply});
        }
        inbox.insert(inbox.end(), after_reply.begin(), after_reply.end());
        after_reply.clear();
        return true;
    }
    std::optional<Datagram> receive(std::chrono::milliseconds) override {
        if (inbox.empty()) return std::nullopt;
        Datagram d = inbox.front();
        inbox.pop_front();
        return d;
    }

    std::function<bool(const Frame&)> on_request;
    std::deque<Datagram> inbox;
    std::vector<Datagram> after_reply;  // queued behind the device's reply
    std::vector<std::uint16_t> sequences;

  private:
    BootDevice& device_;
};

UpdatePlan configuration_plan(std::size_t size, bool read_back) {
    PlannedOperation op;
    op.number = 1;
    op.device = kDevice;
    op.port = kBootPort;
    op.port_sec = 2007;
    op.file = "bank.bin";
    op.start = 0x62000;
    op.bank_type = 2;
    op.read_back = read_back;
    op.go_to_app_after = true;
    op.image.resize(size);
    for (std::size_t i = 0; i < size; ++i) op.image[i] = std::uint8_t(i * 13 + (i >> 9));
    UpdatePlan plan;
    plan.device = kDevice;
    plan.application_port = 10000;
    plan.address_protection = 0x07FF0;
    plan.protections = {0x113};
    plan.operations = {op};
    return plan;
}

Datagram forged_ok(const Frame& req) {
    return {{kDevice, kBootPort}, encode(reply_to(req, BootStatus::Ok))};
}

TEST(ForgedReplies, ARunOfForgedWriteRepliesCannotHideAMissingPart) {
    const UpdatePlan plan = configuration_plan(26624, false);
    BootDevice device;
    Loopback link(device);
    // Four writes of 1 KB are lost on the way, each answered "Ok" at once by
    // a forger who sees the request go out.
    int writes = 0;
    link.on_request = [&](const Frame& req) {
        if (req.base_command() != Command::Write || ++writes % 6 != 3 || writes > 24) return true;
        link.inbox.push_back(forged_ok(req));
        return false;
    };
    UpdateObserver quiet;
    const UpdateResult r = run_update(plan, link, quiet, nullptr, {.chunk = 1024});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("does not hold bank.bin after writing: its checksum differs"),
              std::string::npos)
        << r.message;
    EXPECT_EQ(device.application_starts(), 0) << "a damaged image is not started";
}

TEST(ForgedReplies, RepliesWaitingBeforeTheRequestDoNotAnswerIt) {
    const UpdatePlan plan = configuration_plan(3000, false);
    BootDevice device;
    Loopback link(device);
    // Behind each reply, an answer to the next request is already waiting,
    // with the number it will carry: a refused Unlock behind the Hello, and
    // an "Ok" behind the Unlock for the first Write, which is then lost.
    bool lose_write = false;
    link.on_request = [&](const Frame& req) {
        const auto next = std::uint16_t(req.sequence + 1);
        switch (req.base_command()) {
            case Command::Hello:
                link.after_reply.push_back({{kDevice, kBootPort},
                                            encode(reply_to(request(Command::Unlock, next),
                                                            BootStatus::WrongProtection))});
                return true;
            case Command::Unlock:
                link.after_reply.push_back(forged_ok(request(Command::Write, next)));
                lose_write = true;
                return true;
            case Command::Write:
                return !std::exchange(lose_write, false);
            default:
                return true;
        }
    };
    // And one waiting before the very first request.
    link.inbox.push_back(forged_ok(request(Command::Hello, 500)));
    UpdateObserver quiet;
    const UpdateResult r = run_update(plan, link, quiet, nullptr, {.first_sequence = 500});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(link.sequences.front(), 500);
    EXPECT_TRUE(std::equal(plan.operations[0].image.begin(), plan.operations[0].image.end(),
                           device.memory().begin() + 0x62000));
}

TEST(ForgedReplies, SequenceNumbersStartAtARandomValue) {
    std::set<std::uint16_t> firsts;
    for (int run = 0; run < 3; ++run) {
        const UpdatePlan plan = configuration_plan(100, false);
        BootDevice device;
        Loopback link(device);
        UpdateObserver quiet;
        ASSERT_TRUE(run_update(plan, link, quiet).ok);
        firsts.insert(link.sequences.front());
        // Each new request counts up by one.
        for (std::size_t i = 1; i < link.sequences.size(); ++i)
            EXPECT_EQ(std::uint16_t(link.sequences[i - 1] + 1), link.sequences[i]);
    }
    EXPECT_GT(firsts.size(), 1u);
}

TEST(ForgedReplies, TheDeviceGivesTheChecksumOfARange) {
    BootDevice device({.memory_size = 0x1000, .corrupt_address = {}});
    ASSERT_TRUE(device.load(0x100, Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    auto ask = [&](std::uint32_t start, std::uint32_t length, Bytes extra = {}) {
        static std::uint16_t seq = 0;
        Bytes p;
        put_u32(p, start);
        put_u32(p, length);
        p.insert(p.end(), extra.begin(), extra.end());
        const auto reply =
            device.handle(Port::Boot, Peer{1, 2}, encode(request(Command::Checksum, ++seq, p)));
        return decode(*reply);
    };
    const auto ok = ask(0x100, 9);
    ASSERT_EQ(ok->status, BootStatus::Ok) << "no unlock needed to read a checksum";
    EXPECT_EQ(ok->payload, (Bytes{0x26, 0x39, 0xF4, 0xCB}));
    EXPECT_EQ(ask(0xFFF, 2)->status, BootStatus::OutOfRange);
    EXPECT_EQ(ask(0, 0)->status, BootStatus::BadRequest);
    EXPECT_EQ(ask(0, 1, {0})->status, BootStatus::BadRequest);
}

}  // namespace
}  // namespace vireon::boot
