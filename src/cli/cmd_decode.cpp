#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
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

void put_string(std::ostream& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out << '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (u < 0x20)
                    out << "\\u00" << kHex[u >> 4] << kHex[u & 0x0F];
                else
                    out << c;
        }
    }
    out << '"';
}

// Writes "key": with the separator of the key before it.
class Object {
  public:
    explicit Object(std::ostream& out) : out_(out) { out_ << '{'; }
    ~Object() { out_ << '}'; }
    std::ostream& key(std::string_view name) {
        if (!first_) out_ << ", ";
        first_ = false;
        put_string(out_, name);
        return out_ << ": ";
    }
    void text(std::string_view name, std::string_view value) { put_string(key(name), value); }
    template <typename Number>
    void number(std::string_view name, Number value) {
        key(name) << +value;
    }
    void flag(std::string_view name, bool value) { key(name) << (value ? "true" : "false"); }

  private:
    std::ostream& out_;
    bool first_ = true;
};

std::string dollar_hex(std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {'$', kHex[byte >> 4], kHex[byte & 0x0F]};
}

void put_header(std::ostream& out, const TSlave_MBus& s) {
    Object o(out);
    o.number("primary", s.Primary_Addresss);
    o.text("secondary", s.Secondary_Addresss);
    o.number("manufacturer", s.Manufacture);
    o.text("manufacturer_code", s.descManufacture);
    o.number("version", s.Version);
    o.number("medium", s.Medium);
    o.text("medium_name", s.descmedium);
    o.number("status", s.Status);
}

void put_record(std::ostream& out, const TVariable_MBus& r) {
    Object o(out);
    o.text("dif", r.DIF);
    o.text("dife", r.DIFE);
    o.text("vif", dollar_hex(r.VIF));
    o.text("vife", r.VIFE);
    o.text("data", r.totdati);
    o.text("data_field", r.DataFieldStr);
    o.number("function", r.function_fild);
    o.number("storage", r.storage_number);
    o.number("tariff", r.tarif);
    o.number("unit", r.device);
    o.number("type", r.type_data);
    o.number("vife_index", r.Type_Data_Vife);
    o.text("description", r.Desc_Type_Data);
    o.text("value", r.ValueStr);
    o.text("vif_ascii", r.VIF_ASCII);
    o.number("nbyte", r.nbyte);
    o.flag("is_bcd", r.Is_BCD);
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
        std::ostream& list = o.key("records");
        list << '[';
        for (std::size_t i = 0; i < decoded->slave.List_Var.size(); ++i) {
            if (i) list << ", ";
            put_record(list, decoded->slave.List_Var[i]);
        }
        list << ']';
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
