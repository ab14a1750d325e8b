// libFuzzer target: the scan engine (wired primary and secondary, wireless)
// against a gateway whose answers come from the fuzz input, in virtual time.
// The first bytes choose the scan and its settings; then each answer is a
// kind byte followed by its bytes: the analyzer's texts, an acknowledge,
// NO_SLAVE, raw bytes, or an M-Bus long frame with a correct checksum built
// from the bytes, so the fuzzer reaches the slave list and the decoder and not
// only the frame check. High bit of the kind: the answer arrives unasked.
// When the input runs out the scan is aborted and must come to an end.
#include "mbus/scan_engine.h"

#include <cstdlib>

#include "mbus/scan_frames.h"

namespace {

using namespace vireon;

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    Bytes bytes(std::size_t n) {
        n = std::min(n, size_ - std::min(pos_, size_));
        Bytes b(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return b;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

Bytes long_frame(const Bytes& body) {
    // body: C, A, CI and the data; L counts them.
    Bytes b(body.begin(), body.begin() + std::ptrdiff_t(std::min<std::size_t>(body.size(), 252)));
    while (b.size() < 3) b.push_back(0x72);
    Bytes f{0x68, std::uint8_t(b.size()), std::uint8_t(b.size()), 0x68};
    f.insert(f.end(), b.begin(), b.end());
    f.push_back(frame_checksum(b));
    f.push_back(0x16);
    return f;
}

Bytes answer(Input& in, std::uint8_t kind) {
    switch (kind & 0x07) {
        case 0:
            return text_bytes(kAnalyzerEnabled);
        case 1:
            return text_bytes(kLineSet);
        case 2:
            return text_bytes(kAnalyzerDisabled);
        case 3:
            return {kAck};
        case 4:
            return text_bytes(kNoSlave);
        case 5:
        case 6:
            return long_frame(in.bytes(in.byte()));
        default: {
            const std::size_t n = std::size_t(in.byte()) * 4 + in.byte() % 4;
            return in.bytes(n);
        }
    }
}

class FuzzGateway : public ScanClock, public ScanLink {
  public:
    explicit FuzzGateway(Input& in) : in_(in) {}
    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { now_ += ms; }
    bool open(const std::string&) override { return true; }
    void close() override {}
    void send(std::span<const std::uint8_t>) override { ++asked_; }

    // One turn of the worker's loop; false once the input has run out.
    bool turn(TMBusScanDecode& engine) {
        engine.Run_Step();
        now_ += 40;
        if (in_.empty()) return false;
        const std::uint8_t kind = in_.byte();
        if ((kind & 0x80) || asked_ > 0) {
            if (!(kind & 0x80) && asked_ > 0) --asked_;
            const Bytes a = answer(in_, kind);
            engine.Answer_Received(a);
        }
        if (kind & 0x40) now_ += std::uint32_t(in_.byte()) * 100;
        if (kind == 0x7F && engine.Wireless_Listening()) {
            AesKey key{};
            const Bytes k = in_.bytes(key.size());
            std::copy(k.begin(), k.end(), key.begin());
            engine.Insert_Wireless_Key(in_.byte() % 70, key);
        }
        return true;
    }

  private:
    Input& in_;
    std::uint32_t now_ = 5000;
    int asked_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    FuzzGateway gateway(in);
    TMBusScanDecode engine(gateway, gateway);
    const std::uint8_t choice = in.byte();
    const std::uint8_t options = in.byte();
    if (choice % 3 == 2) {
        WirelessScanSettings s;
        s.IP_Address = "192.168.2.205";
        s.Remote = options & 1;
        s.wMBusRadioChannel = (options >> 1) % 9;
        s.wMBusMode = WirelessMode((options >> 4) % 5);
        if (!engine.Start_Scan_Wireless(s, [](std::size_t) {})) std::abort();
    } else {
        WiredScanSettings s;
        s.ScanType = choice % 3 == 0 ? TScanType::saPrimaryAddress : TScanType::saSecondaryAddress;
        s.IP_Address = "192.168.2.205";
        s.Baudrate = (choice & 0x80) ? 9600 : 2400;
        s.Parity = LineParity((choice >> 3) % 3);
        s.App_Reset = options & 1;
        s.SND_NKE = options & 2;
        s.Cut_After = int((options >> 2) % 5) - 1;
        s.Fix_C_Field = options & 0x20;
        s.Fix_C_Field_Value = (options & 0x40) ? FixedC::C7x : FixedC::C5x;
        s.Remote = options & 0x80;
        if (!engine.Start_Scan(s, [](const ScanReport&) {})) std::abort();
    }
    while (engine.InScan() && gateway.turn(engine)) {
    }
    // Out of answers: the user aborts, and the scan ends on its own time-outs.
    engine.Abort_Scan();
    for (int turn = 0; engine.InScan(); ++turn) {
        if (turn > 200'000) std::abort();
        gateway.turn(engine);
    }
    return 0;
}
