#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/mbus_json.h"
#include "mbus/mbus_frame.h"

namespace vireon::cli {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Hexadecimal digit pairs, blanks allowed anywhere between the digits.
bool parse_hex(const std::vector<std::string>& words, std::vector<std::uint8_t>& bytes) {
    int high = -1;
    for (const std::string& word : words) {
        for (char c : word) {
            if (is_blank(c)) continue;
            const int d = hex_digit(c);
            if (d < 0) return false;
            if (high < 0) {
                high = d;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high << 4 | d));
                high = -1;
            }
        }
    }
    return high < 0;
}

}  // namespace

int cmd_decode(Args& args, std::ostream& out, std::ostream& err) {
    if (args.words.empty()) {
        err << "vireon-cli decode: the telegram is missing\nUsage: vireon-cli decode HEX\n";
        return kExitUsage;
    }
    std::vector<std::uint8_t> bytes;
    if (!parse_hex(args.words, bytes)) {
        err << "vireon-cli decode: the telegram is not hexadecimal (pairs of digits 0-9, A-F, "
               "blanks allowed)\n";
        return kExitFailed;
    }
    const auto decoded = decode_frame(bytes);
    if (!decoded) {
        err << "vireon-cli decode: " << bytes.size() << " bytes are too short for a long frame ("
            << kFrameHeaderSize << " bytes of header needed)\n";
        return kExitFailed;
    }
    {
        Object o(out);
        o.flag("accepted", decoded->accepted);
        put_header(o.key("header"), decoded->slave);
        o.flag("last", decoded->records.last);
        put_records(o.key("records"), decoded->slave.List_Var);
    }
    out << "\n";
    const DecodeEnd end = decoded->records.end;
    if (end == DecodeEnd::Truncated || end == DecodeEnd::ReservedLength ||
        end == DecodeEnd::TooManyExtensions) {
        err << "vireon-cli decode: decoding stopped at byte "
            << kFrameHeaderSize + decoded->records.offset << ": " << decode_end_text(end) << "\n";
    }
    return kExitOk;
}

}  // namespace vireon::cli
