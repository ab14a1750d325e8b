#include "cli/mbus_json.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vireon::cli {
namespace {

std::string dollar_hex(std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {'$', kHex[byte >> 4], kHex[byte & 0x0F]};
}

}  // namespace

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

void put_record(std::ostream& out, const TVariable_MBus& r, bool wireless) {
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
    if (!r.value_valid) o.flag("value_valid", false);
    o.text("vif_ascii", r.VIF_ASCII);
    o.number("nbyte", r.nbyte);
    o.flag("is_bcd", r.Is_BCD);
    if (wireless) o.flag("real", r.Real_Wireless_Var);
}

void put_records(std::ostream& out, const std::vector<TVariable_MBus>& records, bool wireless) {
    out << '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) out << ", ";
        put_record(out, records[i], wireless);
    }
    out << ']';
}

void put_wireless_identity(std::ostream& out, const WirelessIdentity& id) {
    char address[9];
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(id.address));
    Object o(out);
    o.number("manufacturer", id.manufacturer);
    o.text("manufacturer_code", id.manufacturer_code);
    o.text("address", address);
    o.number("version", id.version);
    o.number("device_type", id.device_type);
}

void put_meter(std::ostream& out, const TSlave_MBus& meter) {
    Object o(out);
    put_header(o.key("header"), meter);
    if (!meter.Application_Error_Text.empty()) {
        Object e(o.key("application_error"));
        e.number("code", meter.Application_Error);
        e.text("text", meter.Application_Error_Text);
    }
    put_records(o.key("records"), meter.List_Var);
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

}  // namespace vireon::cli
