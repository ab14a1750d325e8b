#include "mbus/wmbus_setup.h"

#include <algorithm>
#include <string>

namespace vireon {
namespace {

using Expect = Exchange::Expect;

const Bytes kPrompt{kRadiocraftsPrompt};

Exchange telit(std::string command) {
    command += '\r';
    return {text_bytes(command), Expect::Exact, text_bytes("OK\r"), kModuleWait};
}

Exchange telit_register(int reg, int value) {
    return telit("ATS" + std::to_string(reg) + "=" + std::to_string(value));
}

Exchange rc(Bytes request, Expect expect = Expect::Exact, std::uint32_t wait = kModuleWait) {
    const bool prompt = expect != Expect::AnyOrWait && expect != Expect::NoAnswer;
    return {std::move(request), expect, prompt ? kPrompt : Bytes{}, wait};
}

Exchange rc_char(char c) {
    return rc(Bytes{static_cast<std::uint8_t>(c)});
}

// A Radiocrafts position byte: the module answers it or not; a short wait.
Exchange rc_position(std::uint8_t position) {
    return rc(Bytes{position}, Expect::AnyOrWait, kShortWait);
}

}  // namespace

int wmbus_mode_code(WirelessMode mode) {
    switch (mode) {
        case WirelessMode::S:
            return 1;
        case WirelessMode::T:
            return 5;
        case WirelessMode::N1:
            return 15;
        case WirelessMode::N2:
            return 17;
        case WirelessMode::C:
            return 11;
    }
    return 1;
}

std::uint8_t radiocrafts_mode_value(WirelessMode mode) {
    switch (mode) {
        case WirelessMode::S:
            return 0x03;
        case WirelessMode::T:
            return 0x01;
        case WirelessMode::N1:
            return 0x11;
        case WirelessMode::N2:
            return 0x10;
        case WirelessMode::C:
            return 0x0A;
    }
    return 0x03;
}

bool answer_fits(const Exchange& exchange, std::span<const std::uint8_t> answer) {
    switch (exchange.expect) {
        case Expect::Exact:
            return std::equal(answer.begin(), answer.end(), exchange.answer.begin(),
                              exchange.answer.end());
        case Expect::Prefix:
            return answer.size() >= exchange.answer.size() &&
                   std::equal(exchange.answer.begin(), exchange.answer.end(), answer.begin());
        case Expect::MemoryDump:
            return answer.size() == 257 && answer.back() == kRadiocraftsPrompt;
        case Expect::AnyOrWait:
        case Expect::NoAnswer:
            return true;
    }
    return false;
}

std::vector<Exchange> telit_setup(WirelessMode mode, int channel) {
    // The N modes have no settings for these three registers.
    const bool narrow = mode == WirelessMode::N1 || mode == WirelessMode::N2;
    std::vector<Exchange> list;
    list.push_back({text_bytes("+++"), Expect::Exact, text_bytes("OK\r"), kModuleWait});
    list.push_back(telit("ATR"));
    list.push_back(telit_register(400, wmbus_mode_code(mode)));
    list.push_back(telit_register(401, 0));
    list.push_back(telit_register(402, 191));
    list.push_back(telit_register(420, channel));
    if (!narrow) list.push_back(telit_register(421, 0));
    list.push_back(telit_register(422, 3));
    list.push_back(telit_register(430, 5));
    list.push_back(telit_register(431, 5));
    list.push_back(telit_register(440, 0));
    list.push_back(telit_register(441, 0));
    if (!narrow) list.push_back(telit_register(442, 0));
    list.push_back(telit_register(452, 0));
    list.push_back(telit_register(453, 0));
    if (!narrow) list.push_back(telit_register(454, 0));
    list.push_back(telit("ATO"));
    return list;
}

std::vector<Exchange> telit_key_registration(const WirelessIdentity& meter, const AesKey& key) {
    std::vector<Exchange> list;
    list.push_back({text_bytes("+++"), Expect::Exact, text_bytes("OK\r"), kModuleWait});
    list.push_back(telit_register(461, meter.manufacturer & 0xFF));
    list.push_back(telit_register(462, meter.manufacturer >> 8));
    for (int i = 0; i < 4; ++i)
        list.push_back(telit_register(463 + i, (meter.address >> (8 * i)) & 0xFF));
    list.push_back(telit_register(467, meter.version));
    list.push_back(telit_register(468, meter.device_type));
    for (int n = 1; n <= 16; ++n)
        list.push_back(telit_register(469 + n, key[static_cast<std::size_t>(n - 1)]));
    list.push_back(telit_register(460, 5));
    list.push_back(telit("ATO"));
    return list;
}

std::vector<Exchange> radiocrafts_setup(WirelessMode mode) {
    std::vector<Exchange> list;
    list.push_back(rc(Bytes{0x00}));
    list.push_back(rc(Bytes{'0'}, Expect::MemoryDump));
    list.push_back(rc_char('M'));
    list.push_back(rc(Bytes{0x03, radiocrafts_mode_value(mode), 0x04, 0x00, 0x05, 0x01, 0x12, 0x01,
                            0x16, 0x17, 0x3A, 0x01, 0x3D, 0x02, 0x37, 0x01},
                      Expect::AnyOrWait, kSetupWait));
    list.push_back(rc(Bytes{0xFF}));
    for (std::uint8_t position = 1; position <= 63; ++position) {
        list.push_back(rc_char('B'));
        list.push_back(rc_position(position));
        list.push_back(rc(Bytes(8, 0x00), Expect::Prefix));
    }
    // "X" returns the module to listening; no answer is awaited.
    list.push_back(rc(Bytes{'X'}, Expect::NoAnswer, 0));
    return list;
}

std::vector<Exchange> radiocrafts_key_registration(std::uint8_t position,
                                                   const WirelessIdentity& meter,
                                                   const AesKey& key) {
    std::vector<Exchange> list;
    list.push_back(rc(Bytes{0x00}));
    list.push_back(rc_char('B'));
    list.push_back(rc_position(position));
    Bytes address;
    for (int i = 0; i < 4; ++i)
        address.push_back(static_cast<std::uint8_t>(meter.address >> (8 * i)));
    address.push_back(static_cast<std::uint8_t>(meter.manufacturer & 0xFF));
    address.push_back(static_cast<std::uint8_t>(meter.manufacturer >> 8));
    address.push_back(meter.version);
    address.push_back(meter.device_type);
    list.push_back(rc(std::move(address), Expect::Prefix));
    list.push_back(rc_char('K'));
    list.push_back(rc_position(position));
    list.push_back(rc(Bytes(key.begin(), key.end()), Expect::Prefix));
    list.push_back(rc_char('A'));
    list.push_back(rc_position(position));
    list.push_back(rc(Bytes{0x00, 0x40}));
    list.push_back(rc(Bytes{'X'}, Expect::NoAnswer, 0));
    return list;
}

}  // namespace vireon
