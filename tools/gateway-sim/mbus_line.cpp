#include "mbus_line.h"

#include <algorithm>
#include <sstream>

#include "core/numbers.h"
#include "mbus/scan_frames.h"

namespace vireon::sim {
namespace {

std::vector<std::string> words_of(std::string_view line) {
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool parse_hex(const std::vector<std::string>& words, std::size_t from, Bytes& out) {
    std::string digits;
    for (std::size_t i = from; i < words.size(); ++i) digits += words[i];
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        std::uint8_t b = 0;
        for (char c : digits.substr(i, 2)) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            b = std::uint8_t(b << 4 | d);
        }
        out.push_back(b);
    }
    return true;
}

// Three letters A..Z packed five bits each, as meters carry their maker.
std::optional<std::uint16_t> manufacturer_field(const std::string& text) {
    if (text.size() == 3 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return std::uint16_t((text[0] - 64) << 10 | (text[1] - 64) << 5 | (text[2] - 64));
    }
    const auto n = parse_int(text);
    if (n && *n >= 0 && *n <= 0xFFFF) return std::uint16_t(*n);
    return std::nullopt;
}

std::optional<std::uint32_t> identification(const std::string& text) {
    if (text.empty() || text.size() > 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t id = 0;
    for (char c : text) id = id << 4 | std::uint32_t(c - '0');
    return id;
}

bool valid_short(std::span<const std::uint8_t> f) {
    return f.size() == 5 && f[0] == 0x10 && f[4] == 0x16 && f[3] == frame_checksum(f.subspan(1, 2));
}

bool valid_long(std::span<const std::uint8_t> f) {
    return f.size() >= 9 && f[0] == 0x68 && f[3] == 0x68 && f[1] == f[2] &&
           f.size() == std::size_t(f[1]) + 6 && f.back() == 0x16 &&
           f[f.size() - 2] == frame_checksum(f.subspan(4, f[1]));
}

}  // namespace

ParsedLine parse_mbus_line(std::string_view text) {
    ParsedLine out;
    std::istringstream in{std::string(text)};
    int number = 0;
    std::vector<bool> has_id;
    auto fail = [&](const std::string& why) {
        out.meters.clear();
        out.error = "line " + std::to_string(number) + ": " + why;
        return out;
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto w = words_of(line);
        if (w.empty()) continue;
        if (w[0] == "meter") {
            if (w.size() != 1) return fail("\"meter\" stands alone on its line");
            out.meters.emplace_back().line = number;
            has_id.push_back(false);
            continue;
        }
        if (out.meters.empty()) return fail("\"" + w[0] + "\" before the first \"meter\"");
        SimMeter& m = out.meters.back();
        if (w[0] == "telegram") {
            SimTelegram t;
            std::size_t at = 1;
            for (; at < w.size(); ++at) {
                if (w[at] == "more")
                    t.more = true;
                else if (w[at] == "bad-checksum")
                    t.bad_checksum = true;
                else
                    break;
            }
            if (at < w.size() && w[at] == "application-error") {
                const auto code = at + 2 == w.size() ? parse_int(w[at + 1]) : std::nullopt;
                if (!code || *code < 0 || *code > 255 || t.more)
                    return fail("\"application-error\" takes one code 0..255 and no records");
                t.application_error = std::uint8_t(*code);
                m.telegrams.push_back(std::move(t));
                continue;
            }
            if (!parse_hex(w, at, t.records))
                return fail("the records of a telegram are pairs of hexadecimal digits");
            if (t.records.size() + (t.more ? 1 : 0) > 255 - 15)
                return fail("the records do not fit in one telegram");
            m.telegrams.push_back(std::move(t));
            continue;
        }
        if (w.size() != 2) return fail("\"" + w[0] + "\" takes one value");
        const std::string& v = w[1];
        auto number_in = [&](std::int64_t lo, std::int64_t hi) -> std::optional<std::int64_t> {
            const auto n = parse_int(v);
            if (!n || *n < lo || *n > hi) return std::nullopt;
            return *n;
        };
        if (w[0] == "primary") {
            const auto n = number_in(0, 250);
            if (!n) return fail("a primary address is 0 to 250");
            m.primary = std::uint8_t(*n);
        } else if (w[0] == "id") {
            const auto id = identification(v);
            if (!id) return fail("an identification number is 1 to 8 decimal digits");
            m.identification = *id;
            has_id.back() = true;
        } else if (w[0] == "manufacturer") {
            const auto f = manufacturer_field(v);
            if (!f) return fail("a manufacturer is three letters A-Z or a 16-bit number");
            m.manufacturer = *f;
        } else if (w[0] == "version" || w[0] == "medium" || w[0] == "status") {
            const auto n = number_in(0, 255);
            if (!n) return fail("\"" + w[0] + "\" is a byte, 0 to 255");
            (w[0] == "version"  ? m.version
             : w[0] == "medium" ? m.medium
                                : m.status) = std::uint8_t(*n);
        } else if (w[0] == "delay") {
            const auto n = number_in(0, 60000);
            if (!n) return fail("a delay is 0 to 60000 milliseconds");
            m.delay_ms = int(*n);
        } else {
            return fail("unknown key \"" + w[0] + "\"");
        }
    }
    for (std::size_t i = 0; i < out.meters.size(); ++i) {
        number = out.meters[i].line;
        if (!has_id[i]) return fail("the meter has no \"id\"");
        if (out.meters[i].telegrams.empty()) return fail("the meter has no \"telegram\"");
    }
    return out;
}

Bytes meter_telegram(const SimMeter& meter, std::size_t index, std::uint8_t access) {
    const SimTelegram& t = meter.telegrams[index];
    const std::uint32_t id = meter.identification;
    if (t.application_error) {
        // C, A, CI 0x70 and the error code: a long frame without the header.
        const Bytes body{0x08, meter.primary.value_or(kSelectedAddress), 0x70,
                         *t.application_error};
        Bytes frame{0x68, std::uint8_t(body.size()), std::uint8_t(body.size()), 0x68};
        frame.insert(frame.end(), body.begin(), body.end());
        frame.push_back(std::uint8_t(frame_checksum(body) + (t.bad_checksum ? 1 : 0)));
        frame.push_back(0x16);
        return frame;
    }
    Bytes body{0x08,
               meter.primary.value_or(kSelectedAddress),
               0x72,
               std::uint8_t(id),
               std::uint8_t(id >> 8),
               std::uint8_t(id >> 16),
               std::uint8_t(id >> 24),
               std::uint8_t(meter.manufacturer),
               std::uint8_t(meter.manufacturer >> 8),
               meter.version,
               meter.medium,
               access,
               meter.status,
               0x00,
               0x00};
    body.insert(body.end(), t.records.begin(), t.records.end());
    if (t.more) body.push_back(0x1F);
    const auto length = std::uint8_t(body.size());
    Bytes frame;
    frame.reserve(body.size() + 6);
    for (std::uint8_t b : {std::uint8_t(0x68), length, length, std::uint8_t(0x68)})
        frame.push_back(b);
    for (std::uint8_t b : body) frame.push_back(b);
    frame.push_back(std::uint8_t(frame_checksum(body) + (t.bad_checksum ? 1 : 0)));
    frame.push_back(0x16);
    return frame;
}

Analyzer::Analyzer(std::vector<SimMeter> meters)
    : meters_(std::move(meters)), state_(meters_.size()) {}

std::optional<Reply> Analyzer::handle(std::span<const std::uint8_t> datagram, bool& handled) {
    handled = true;
    if (is_text(datagram, kEnableAnalyzer)) {
        enabled_ = true;
        return Reply{text_bytes(kAnalyzerEnabled), 0};
    }
    if (is_text(datagram, kDisableAnalyzer)) {
        enabled_ = false;
        return Reply{text_bytes(kAnalyzerDisabled), 0};
    }
    if (!enabled_) {
        handled = false;
        return std::nullopt;
    }
    const std::size_t prefix = kSetLinePrefix.size();
    if (datagram.size() == prefix + 6 && is_text(datagram.first(prefix), kSetLinePrefix) &&
        datagram[prefix + 4] == ',' && datagram[prefix + 5] <= 2) {
        baud_rate_ = std::uint32_t(datagram[prefix]) << 24 |
                     std::uint32_t(datagram[prefix + 1]) << 16 |
                     std::uint32_t(datagram[prefix + 2]) << 8 | datagram[prefix + 3];
        parity_ = datagram[prefix + 5];
        return Reply{text_bytes(kLineSet), 0};
    }
    return on_frame(datagram);
}

std::vector<std::size_t> Analyzer::addressed(std::uint8_t address) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < meters_.size(); ++i) {
        const bool hit = address == kBroadcastAddress  ? true
                         : address == kSelectedAddress ? state_[i].selected
                                                       : meters_[i].primary == address;
        if (hit) out.push_back(i);
    }
    return out;
}

void Analyzer::reset(std::size_t meter) {
    state_[meter].next = 0;
    state_[meter].last_sent = -1;
    state_[meter].last_fcb = -1;
}

// Several meters answering at once: their answers one after the other and a
// zero byte, which is neither an acknowledge nor a telegram.
static Reply combined(std::vector<Reply> answers) {
    Reply out;
    for (const Reply& a : answers) {
        out.bytes.insert(out.bytes.end(), a.bytes.begin(), a.bytes.end());
        out.delay_ms = std::max(out.delay_ms, a.delay_ms);
    }
    if (answers.size() > 1) out.bytes.push_back(0x00);
    return out;
}

std::optional<Reply> Analyzer::acknowledge(const std::vector<std::size_t>& meters) {
    if (meters.empty()) return std::nullopt;
    std::vector<Reply> answers;
    for (std::size_t i : meters) answers.push_back({{kAck}, meters_[i].delay_ms});
    return combined(std::move(answers));
}

std::optional<Reply> Analyzer::request_user_data(const std::vector<std::size_t>& meters,
                                                 std::uint8_t c_field) {
    if (meters.empty()) return std::nullopt;
    const bool fcv = c_field & 0x10;
    const int fcb = (c_field & 0x20) ? 1 : 0;
    std::vector<Reply> answers;
    for (std::size_t i : meters) {
        MeterState& s = state_[i];
        const SimMeter& m = meters_[i];
        // The same frame count bit again: the master missed the last telegram.
        if (!(fcv && s.last_sent >= 0 && fcb == s.last_fcb)) {
            s.last_sent = int(s.next);
            s.next = m.telegrams[s.next].more ? (s.next + 1) % m.telegrams.size() : 0;
            ++s.access;
        }
        s.last_fcb = fcv ? fcb : -1;
        answers.push_back(
            {meter_telegram(m, std::size_t(s.last_sent), std::uint8_t(s.access)), m.delay_ms});
    }
    return combined(std::move(answers));
}

std::optional<Reply> Analyzer::on_frame(std::span<const std::uint8_t> f) {
    if (valid_short(f)) {
        ++frames_on_line_;
        const std::uint8_t c = f[1], address = f[2];
        const auto targets = addressed(address);
        if (c == 0x40) {  // SND_NKE: link reset; at 253 it also ends the selection
            for (std::size_t i : targets) {
                reset(i);
                if (address == kSelectedAddress) state_[i].selected = false;
            }
            return address == kBroadcastAddress ? std::nullopt : acknowledge(targets);
        }
        if ((c & 0xCF) == 0x4B && address != kBroadcastAddress)
            return request_user_data(targets, c);
        return std::nullopt;
    }
    if (!valid_long(f)) return std::nullopt;
    ++frames_on_line_;
    const std::uint8_t c = f[4], address = f[5], ci = f[6];
    if ((c & 0xCF) != 0x43) return std::nullopt;  // only SND_UD is for meters
    if (ci == 0x52 && address == kSelectedAddress && f.size() == 17) {
        // Selection by identification number, maker, version and medium;
        // nibble F and byte FF are wildcards.
        std::size_t matches = 0;
        std::vector<std::size_t> selected;
        for (std::size_t i = 0; i < meters_.size(); ++i) {
            const SimMeter& m = meters_[i];
            bool hit = true;
            for (int nib = 0; nib < 8; ++nib) {
                const int want = (f[7 + nib / 2] >> (nib % 2 ? 0 : 4)) & 0x0F;
                const int have = (m.identification >> (8 * (nib / 2)) >> (nib % 2 ? 0 : 4)) & 0x0F;
                if (want != 0x0F && want != have) hit = false;
            }
            const std::uint16_t man = std::uint16_t(f[11] | f[12] << 8);
            if (man != 0xFFFF && man != m.manufacturer) hit = false;
            if (f[13] != 0xFF && f[13] != m.version) hit = false;
            if (f[14] != 0xFF && f[14] != m.medium) hit = false;
            state_[i].selected = hit;
            if (hit) {
                ++matches;
                selected.push_back(i);
            }
        }
        if (matches == 0) return Reply{text_bytes(kNoSlave), 0};
        return acknowledge(selected);
    }
    const auto targets = addressed(address);
    if (ci == 0x50)
        for (std::size_t i : targets) reset(i);
    return address == kBroadcastAddress ? std::nullopt : acknowledge(targets);
}

}  // namespace vireon::sim
