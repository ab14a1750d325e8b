#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/hex_input.h"
#include "cli/mbus_json.h"
#include "mbus/wmbus_telegram.h"

namespace vireon::cli {

int cmd_wmbus(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto key_text = args.take_option("key", error);
    if (!error.empty()) {
        err << "vireon-cli wmbus: " << error << "\n";
        return kExitUsage;
    }
    AesKey key{};
    if (key_text) {
        std::uint8_t raw[16];
        // The message never repeats what was typed: it may be most of a key.
        if (!parse_key_text(*key_text, raw)) {
            err << "vireon-cli wmbus: the key must be 32 hexadecimal digits (16 bytes)\n";
            return kExitUsage;
        }
        std::copy(std::begin(raw), std::end(raw), key.begin());
    }
    if (args.words.empty()) {
        err << "vireon-cli wmbus: the frame is missing\nUsage: vireon-cli wmbus [--key HEX32] "
               "HEX\n";
        return kExitUsage;
    }
    std::vector<std::uint8_t> bytes;
    if (!parse_hex_words(args.words, bytes)) {
        err << "vireon-cli wmbus: the frame is not hexadecimal (pairs of digits 0-9, A-F, blanks "
               "allowed)\n";
        return kExitFailed;
    }
    if (bytes.size() < kWirelessHeaderSize) {
        err << "vireon-cli wmbus: " << bytes.size() << " bytes are too short for a wireless frame ("
            << kWirelessHeaderSize << " bytes of header needed)\n";
        return kExitFailed;
    }
    if (bytes.size() != std::size_t{bytes[0]} + 1) {
        err << "vireon-cli wmbus: warning: the L field announces " << bytes[0] + 1
            << " bytes, the frame has " << bytes.size() << "; processing the bytes given\n";
    }
    const ProcessedTelegram t = process_frame(bytes, key_text ? &key : nullptr);
    key.fill(0);
    {
        Object o(out);
        o.number("c", t.c);
        put_wireless_identity(o.key("lla"), t.lla);
        put_wireless_identity(o.key("ala"), t.ala);
        o.flag("encrypted", t.encrypted);
        o.flag("dropped", t.dropped);
        o.flag("authentication_failed", t.authentication_failed);
        put_records(o.key("records"), t.records, true);
    }
    out << "\n";
    if (!t.encrypted &&
        (t.end.end == DecodeEnd::Truncated || t.end.end == DecodeEnd::ReservedLength))
        err << "vireon-cli wmbus: decoding stopped: " << decode_end_text(t.end.end) << "\n";
    return kExitOk;
}

}  // namespace vireon::cli
