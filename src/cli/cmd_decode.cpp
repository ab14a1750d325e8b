#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/hex_input.h"
#include "cli/mbus_json.h"
#include "mbus/mbus_frame.h"

namespace vireon::cli {

int cmd_decode(Args& args, std::ostream& out, std::ostream& err) {
    if (args.words.empty()) {
        err << "vireon-cli decode: the telegram is missing\nUsage: vireon-cli decode HEX\n";
        return kExitUsage;
    }
    std::vector<std::uint8_t> bytes;
    if (!parse_hex_words(args.words, bytes)) {
        err << "vireon-cli decode: the telegram is not hexadecimal (pairs of digits 0-9, A-F, "
               "blanks allowed)\n";
        return kExitFailed;
    }
    const auto decoded = decode_frame(bytes);
    if (!decoded) {
        err << "vireon-cli decode: " << bytes.size() << " bytes are too short for a long frame ("
            << (bytes.size() < kShortestLongFrame ? kShortestLongFrame : kFrameHeaderSize)
            << " bytes needed)\n";
        return kExitFailed;
    }
    {
        Object o(out);
        o.flag("accepted", decoded->accepted);
        put_header(o.key("header"), decoded->slave);
        o.flag("last", decoded->records.last);
        put_records(o.key("records"), decoded->slave.List_Var);
        if (decoded->application_error) {
            Object e(o.key("application_error"));
            e.number("code", decoded->application_error->code);
            e.text("text", decoded->application_error->text);
        }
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
