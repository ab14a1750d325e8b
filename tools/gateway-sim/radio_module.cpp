#include "radio_module.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

namespace vireon::sim {
namespace {

constexpr std::uint8_t kPrompt = '>';
constexpr std::uint8_t kIdle = 0x2F;

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string as_text(std::span<const std::uint8_t> d) {
    return std::string(d.begin(), d.end());
}

Bytes cbc_encrypt(const Key16& key, const std::array<std::uint8_t, 16>& iv, const Bytes& plain) {
    Bytes out(plain.size() + 16);
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(plain.size());
    return out;
}

Key16 cmac(const Key16& key, std::span<const std::uint8_t> message) {
    Key16 tag{};
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    char cipher[] = "AES-128-CBC";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
                                 OSSL_PARAM_construct_end()};
    std::size_t length = 0;
    EVP_MAC_init(ctx, key.data(), key.size(), params);
    EVP_MAC_update(ctx, message.data(), message.size());
    EVP_MAC_final(ctx, tag.data(), &length, tag.size());
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return tag;
}

void put_le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::optional<std::uint16_t> manufacturer_field(const std::string& t) {
    if (t.size() == 3 &&
        std::all_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return static_cast<std::uint16_t>((t[0] - 64) << 10 | (t[1] - 64) << 5 | (t[2] - 64));
    unsigned v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

std::optional<unsigned> number(const std::string& t, unsigned max) {
    unsigned v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > max) return std::nullopt;
    return v;
}

bool hex_into(const std::vector<std::string>& words, std::size_t from, Bytes& out) {
    int high = -1;
    for (std::size_t i = from; i < words.size(); ++i) {
        for (char c : words[i]) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return false;
            if (high < 0) {
                high = d;
            } else {
                out.push_back(static_cast<std::uint8_t>(high << 4 | d));
                high = -1;
            }
        }
    }
    return high < 0;
}

}  // namespace

ParsedWirelessMeters parse_wireless_meters(std::string_view input) {
    ParsedWirelessMeters result;
    std::istringstream lines{std::string(input)};
    std::string line;
    int number_of_line = 0;
    bool has_id = false;
    auto fail = [&](const std::string& why) {
        result.meters.clear();
        result.error = "line " + std::to_string(number_of_line) + ": " + why;
        return result;
    };
    auto finish = [&]() -> std::string {
        if (result.meters.empty()) return {};
        const auto& m = result.meters.back();
        if (!has_id) return "the meter of line " + std::to_string(m.line) + " has no id";
        if (m.security != SimSecurity::Plain && !m.key)
            return "the encrypted meter of line " + std::to_string(m.line) + " has no key";
        return {};
    };
    while (std::getline(lines, line)) {
        ++number_of_line;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "wmeter") {
            if (w.size() != 1) return fail("wmeter takes no value");
            if (auto e = finish(); !e.empty()) return fail(e);
            result.meters.push_back({});
            result.meters.back().line = number_of_line;
            has_id = false;
            continue;
        }
        if (result.meters.empty()) return fail("a wmeter line must come first");
        SimWirelessMeter& m = result.meters.back();
        if (w[0] == "records") {
            if (!hex_into(w, 1, m.records)) return fail("records are hexadecimal digit pairs");
            continue;
        }
        if (w.size() != 2) return fail("'" + w[0] + "' takes one value");
        const std::string& v = w[1];
        if (w[0] == "id") {
            if (v.empty() || v.size() > 8 ||
                !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail("an id is 1 to 8 decimal digits");
            m.identification = static_cast<std::uint32_t>(std::stoul(v, nullptr, 16));
            has_id = true;
        } else if (w[0] == "manufacturer") {
            const auto f = manufacturer_field(v);
            if (!f) return fail("a manufacturer is three letters A-Z or a 16-bit number");
            m.manufacturer = *f;
        } else if (w[0] == "version" || w[0] == "type" || w[0] == "signal") {
            const auto n = number(v, 255);
            if (!n) return fail(w[0] + " is a number 0..255");
            (w[0] == "version" ? m.version
             : w[0] == "type"  ? m.device_type
                               : m.signal) = static_cast<std::uint8_t>(*n);
        } else if (w[0] == "security") {
            if (v == "plain")
                m.security = SimSecurity::Plain;
            else if (v == "mode5")
                m.security = SimSecurity::Mode5;
            else if (v == "mode7")
                m.security = SimSecurity::Mode7;
            else
                return fail("security is plain, mode5 or mode7");
        } else if (w[0] == "key") {
            Bytes k;
            if (!hex_into(w, 1, k) || k.size() != 16) return fail("a key is 32 hexadecimal digits");
            m.key.emplace();
            std::copy(k.begin(), k.end(), m.key->begin());
        } else {
            return fail("unknown statement '" + w[0] + "'");
        }
    }
    if (auto e = finish(); !e.empty()) return fail(e);
    return result;
}

Bytes wireless_frame(const SimWirelessMeter& meter, std::uint8_t access, std::uint32_t counter) {
    Bytes f{0, 0x44};
    put_le(f, meter.manufacturer, 2);
    put_le(f, meter.identification, 4);
    f.push_back(meter.version);
    f.push_back(meter.device_type);
    Bytes plain{kIdle, kIdle};
    plain.insert(plain.end(), meter.records.begin(), meter.records.end());
    while (plain.size() % 16) plain.push_back(kIdle);
    const auto blocks = static_cast<std::uint8_t>(plain.size() / 16);
    std::size_t mac_at = 0;
    switch (meter.security) {
        case SimSecurity::Plain:
            f.insert(f.end(), {0x7A, access, 0x00, 0x00, 0x00});
            f.insert(f.end(), meter.records.begin(), meter.records.end());
            break;
        case SimSecurity::Mode5: {
            f.insert(f.end(), {0x8C, 0x20, access, 0x7A, access, 0x00,
                               static_cast<std::uint8_t>(blocks << 4), 0x05});
            std::array<std::uint8_t, 16> iv{};
            std::copy(f.begin() + 2, f.begin() + 10, iv.begin());
            std::fill(iv.begin() + 8, iv.end(), access);
            const Bytes c = cbc_encrypt(*meter.key, iv, plain);
            f.insert(f.end(), c.begin(), c.end());
            break;
        }
        case SimSecurity::Mode7: {
            // Message control (authentication type 5: 8-byte AES-CMAC), message
            // counter and MAC; the MAC is filled in once the frame is complete.
            f.insert(f.end(), {0x8C, 0x20, access, 0x90, 0x0F, 0x00, 0x2C, 0x25});
            put_le(f, counter, 4);
            mac_at = f.size();
            f.resize(f.size() + 8);
            f.insert(f.end(),
                     {0x7A, access, 0x00, static_cast<std::uint8_t>(blocks << 4), 0x07, 0x10});
            std::array<std::uint8_t, 16> input{};
            for (int i = 0; i < 4; ++i)
                input[1 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
            std::copy(f.begin() + 4, f.begin() + 8, input.begin() + 5);
            std::fill(input.begin() + 9, input.end(), 0x07);
            const Bytes c = cbc_encrypt(cmac(*meter.key, input), {}, plain);
            f.insert(f.end(), c.begin(), c.end());
            break;
        }
    }
    f.push_back(kIdle);
    f[0] = static_cast<std::uint8_t>(f.size() - 1);
    if (mac_at != 0) {
        // Over message control, counter and everything from the transport CI on,
        // under the key derived with the authentication constant.
        std::array<std::uint8_t, 16> input{};
        input[0] = 0x01;
        std::copy(f.begin() + 18, f.begin() + 22, input.begin() + 1);
        std::copy(f.begin() + 4, f.begin() + 8, input.begin() + 5);
        std::fill(input.begin() + 9, input.end(), 0x07);
        Bytes message{f[17]};
        message.insert(message.end(), f.begin() + 18, f.begin() + 22);
        message.insert(message.end(), f.begin() + static_cast<std::ptrdiff_t>(mac_at + 8),
                       f.end());
        const Key16 tag = cmac(cmac(*meter.key, input), message);
        std::copy(tag.begin(), tag.begin() + 8, f.begin() + static_cast<std::ptrdiff_t>(mac_at));
    }
    return f;
}

RadioModuleSim::RadioModuleSim(SimModule module, std::vector<SimWirelessMeter> meters)
    : module_(module), meters_(std::move(meters)) {
    for (std::size_t i = 0; i < rc_memory_.size(); ++i)
        rc_memory_[i] = static_cast<std::uint8_t>(i);
}

bool RadioModuleSim::listening() const {
    return configuration_mode_ && !command_mode_ && set_up_;
}

int RadioModuleSim::keys_registered() const {
    if (module_ == SimModule::Telit) return static_cast<int>(telit_keys_.size());
    int n = 0;
    for (const auto& [position, key] : rc_keys_) {
        (void)key;
        const auto a = rc_addresses_.find(position);
        const auto on = rc_active_.find(position);
        if (a != rc_addresses_.end() && on != rc_active_.end() && on->second &&
            std::any_of(a->second.begin(), a->second.end(), [](std::uint8_t b) { return b != 0; }))
            ++n;
    }
    return n;
}

std::optional<Bytes> RadioModuleSim::handle(std::span<const std::uint8_t> d) {
    const std::string t = as_text(d);
    if (t == "Corvane_Enable_Configuration_Mode") {
        configuration_mode_ = true;
        set_up_ = false;
        return text("\n\rConfiguration_Mode Enabled!\n\r");
    }
    if (t == "Corvane_Disable_Configuration_Mode") {
        configuration_mode_ = false;
        command_mode_ = false;
        return text("\n\rConfiguration_Mode Disabled!\n\r");
    }
    if (!configuration_mode_) return std::nullopt;
    if (t == "Corvane_Type_Radio_Module")
        return text(module_ == SimModule::Telit ? "\n\rTELIT\n\r" : "\n\rRADIOCRAFTS\n\r");
    return module_ == SimModule::Telit ? telit(d) : radiocrafts(d);
}

std::optional<Bytes> RadioModuleSim::telit(std::span<const std::uint8_t> d) {
    static const std::set<int> kRegisters = {400, 401, 402, 420, 421, 422, 430, 431,
                                             440, 441, 442, 452, 453, 454, 460};
    const std::string t = as_text(d);
    if (t == "+++") {
        command_mode_ = true;
        return text("OK\r");
    }
    if (!command_mode_) {
        refuse("data while listening: " + t);
        return std::nullopt;
    }
    const auto error = [&] {
        refuse(t);
        return text("ERROR\r");
    };
    if (t == "ATR\r") {
        registers_.clear();
        return text("OK\r");
    }
    if (t == "ATO\r") {
        command_mode_ = false;
        set_up_ = registers_.count(400) > 0;
        return text("OK\r");
    }
    if (!t.starts_with("ATS") || !t.ends_with("\r")) return error();
    const auto eq = t.find('=');
    if (eq == std::string::npos) return error();
    const auto reg = number(t.substr(3, eq - 3), 999);
    const auto value = number(t.substr(eq + 1, t.size() - eq - 2), 255);
    if (!reg || !value) return error();
    const bool key_register = *reg >= 461 && *reg <= 485 && *reg != 469;
    if (!kRegisters.count(static_cast<int>(*reg)) && !key_register) return error();
    if (*reg == 400 && !(std::set<unsigned>{1, 5, 11, 15, 17}.count(*value))) return error();
    if (*reg == 420 && *value > 8) return error();
    const auto mode = registers_.find(400);
    const bool narrow = mode != registers_.end() && (mode->second == 15 || mode->second == 17);
    if (narrow && (*reg == 421 || *reg == 442 || *reg == 454)) return error();
    registers_[static_cast<int>(*reg)] = static_cast<int>(*value);
    if (*reg == 460 && *value == 5) {
        Bytes address;
        Key16 key{};
        for (int r = 461; r <= 468; ++r) {
            const auto it = registers_.find(r);
            if (it == registers_.end()) return error();
            address.push_back(static_cast<std::uint8_t>(it->second));
        }
        for (int n = 1; n <= 16; ++n) {
            const auto it = registers_.find(469 + n);
            if (it == registers_.end()) return error();
            key[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(it->second);
        }
        telit_keys_.emplace_back(std::move(address), key);
    }
    return text("OK\r");
}

std::optional<Bytes> RadioModuleSim::radiocrafts(std::span<const std::uint8_t> d) {
    if (!command_mode_) {
        if (d.size() == 1 && d[0] == 0x00) {
            command_mode_ = true;
            rc_step_ = RcStep::Prompt;
            return Bytes{kPrompt};
        }
        refuse("data while listening");
        return std::nullopt;
    }
    switch (rc_step_) {
        case RcStep::Prompt: {
            if (d.size() != 1) break;
            const char c = static_cast<char>(d[0]);
            if (c == '0') {
                Bytes memory(rc_memory_.begin(), rc_memory_.end());
                memory.push_back(kPrompt);
                return memory;
            }
            if (c == 'M') {
                rc_step_ = RcStep::MemoryPairs;
                return Bytes{kPrompt};
            }
            if (c == 'B' || c == 'K' || c == 'A') {
                rc_command_ = c;
                rc_step_ = RcStep::Position;
                return Bytes{kPrompt};
            }
            if (c == 'X') {
                command_mode_ = false;
                set_up_ = true;
                return std::nullopt;
            }
            break;
        }
        case RcStep::MemoryPairs:
            if (d.size() == 1 && d[0] == 0xFF) {
                rc_step_ = RcStep::Prompt;
                return Bytes{kPrompt};
            }
            if (d.size() % 2 != 0) break;
            for (std::size_t i = 0; i < d.size(); i += 2) rc_memory_[d[i]] = d[i + 1];
            return std::nullopt;
        case RcStep::Position:
            if (d.size() != 1 || d[0] < 1 || d[0] > 64) break;
            rc_position_ = d[0];
            rc_step_ = RcStep::Data;
            return std::nullopt;
        case RcStep::Data: {
            rc_step_ = RcStep::Prompt;
            if (rc_command_ == 'B' && d.size() == 8) {
                rc_addresses_[rc_position_] = Bytes(d.begin(), d.end());
                return Bytes{kPrompt};
            }
            if (rc_command_ == 'K' && d.size() == 16) {
                std::copy(d.begin(), d.end(), rc_keys_[rc_position_].begin());
                return Bytes{kPrompt};
            }
            if (rc_command_ == 'A' && d.size() == 2 && d[0] == 0x00 && d[1] == 0x40) {
                rc_active_[rc_position_] = true;
                return Bytes{kPrompt};
            }
            break;
        }
    }
    refuse("command of " + std::to_string(d.size()) + " bytes not expected here");
    rc_step_ = RcStep::Prompt;
    return std::nullopt;
}

std::vector<Bytes> RadioModuleSim::broadcast() {
    std::vector<Bytes> out;
    if (!listening()) return out;
    for (const auto& meter : meters_) {
        Bytes f = wireless_frame(meter, access_, counter_);
        if (module_ == SimModule::Telit) {
            f.push_back(0x00);  // link quality
            f.push_back(meter.signal);
        } else {
            f.back() = meter.signal;  // L + 1 bytes: the last is the signal
        }
        out.push_back(std::move(f));
    }
    ++access_;
    ++counter_;
    return out;
}

}  // namespace vireon::sim
