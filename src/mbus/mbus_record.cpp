#include "mbus/mbus_record.h"

#include <array>
#include <cstring>

#include "mbus/mbus_tables.h"
#include "mbus/mbus_value.h"

namespace vireon {
namespace {

void set_addressing(const RawRecord& raw, TVariable_MBus& out) {
    // Each DIFE adds four storage bits, two tariff bits and one unit bit
    // above those of the DIFEs before it.
    std::uint64_t storage = 0;
    std::uint32_t tariff = 0;
    std::uint32_t unit = 0;
    for (int i = 0; i < raw.n_dife; ++i) {
        const std::uint8_t d = raw.dife[i];
        storage |= static_cast<std::uint64_t>(d & 0x0F) << (4 * i);
        tariff |= static_cast<std::uint32_t>((d >> 4) & 0x03) << (2 * i);
        unit |= static_cast<std::uint32_t>((d >> 6) & 0x01) << i;
    }
    out.storage_number = static_cast<std::int64_t>(((raw.dif >> 6) & 1) + 2 * storage);
    out.tarif = tariff;
    out.device = static_cast<std::uint16_t>(unit);
}

// "$XX " for each byte, written at once.
constexpr char kHex[] = "0123456789ABCDEF";

// "$XX " of one code as four characters in memory order. Each code's text is
// made in a register and stored whole: byte-wise writes that are then read
// back in one piece stall the processor.
std::uint32_t code_text(std::uint8_t code) {
    return std::uint32_t{'$'} | std::uint32_t(std::uint8_t(kHex[code >> 4])) << 8 |
           std::uint32_t(std::uint8_t(kHex[code & 0x0F])) << 16 | std::uint32_t{' '} << 24;
}

template <std::size_t N>
void assign_code_list(std::string& out, const std::array<std::uint8_t, N>& codes, int count) {
    out.clear();  // append: assigning checks for aliasing and costs more
    if (count <= 0) return;
    char text[4 * N + 4];
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const std::uint64_t pair = code_text(codes[i]) | std::uint64_t{code_text(codes[i + 1])}
                                                             << 32;
        std::memcpy(text + 4 * i, &pair, 8);
    }
    if (i < count) {
        const std::uint32_t one = code_text(codes[i]);
        std::memcpy(text + 4 * i, &one, 4);
    }
    out.append(text, static_cast<std::size_t>(4 * count));
}

void set_codes_text(const RawRecord& raw, TVariable_MBus& out) {
    const std::uint32_t dif_text = code_text(raw.dif);  // "$XX", then a space left off
    char dif[4];
    std::memcpy(dif, &dif_text, 4);
    out.DIF.clear();
    out.DIF.append(dif, 3);
    assign_code_list(out.DIFE, raw.dife, raw.n_dife);
    assign_code_list(out.VIFE, raw.vife, raw.n_vife);
    out.VIF_ASCII.clear();
    for (std::size_t i = raw.unit_text.size(); i-- > 0;)
        append_latin1(out.VIF_ASCII, raw.unit_text[i]);
}

void set_data(const RawRecord& raw, const DataFieldRow& field, TVariable_MBus& out) {
    out.nbyte = static_cast<int>(raw.data.size());
    out.totdati.clear();
    if (!raw.data.empty()) append_hex(out.totdati, raw.data);
    // The first eight bytes gathered in registers: copying them to a zeroed
    // buffer first and reading it back whole stalls on the partial writes.
    const std::size_t n = raw.data.size() < 8 ? raw.data.size() : 8;
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    if (n >= 4) {
        std::memcpy(&lo, raw.data.data(), 4);
        if (n == 8)
            std::memcpy(&hi, raw.data.data() + 4, 4);
        else
            for (std::size_t i = 4; i < n; ++i) hi |= std::uint32_t{raw.data[i]} << (8 * (i - 4));
    } else {
        for (std::size_t i = 0; i < n; ++i) lo |= std::uint32_t{raw.data[i]} << (8 * i);
    }
    out.data_lo = lo;
    out.data_hi = hi;
    if (raw.lvar >= 0)
        out.DataFieldStr.set_fixed(lvar_info(static_cast<std::uint8_t>(raw.lvar)).text);
    else
        out.DataFieldStr.set_fixed(field.text);
    out.Is_BCD = field.kind == DataFieldKind::Bcd;
}

// Variable-length data that holds characters.
bool is_ascii(const RawRecord& raw) {
    return raw.lvar >= 0 && lvar_info(static_cast<std::uint8_t>(raw.lvar)).kind == LvarKind::Ascii;
}

bool is_bcd_data(const RawRecord& raw, const DataFieldRow& field) {
    if (field.kind == DataFieldKind::Bcd) return true;
    if (raw.lvar < 0) return false;
    const LvarKind kind = lvar_info(static_cast<std::uint8_t>(raw.lvar)).kind;
    return kind == LvarKind::PositiveBcd || kind == LvarKind::NegativeBcd;
}

bool is_binary(const RawRecord& raw) {
    return raw.lvar >= 0 && lvar_info(static_cast<std::uint8_t>(raw.lvar)).kind == LvarKind::Binary;
}

// Variable-length binary data: an unsigned number, least significant byte
// first, when it fits 64 bits; else its bytes in hexadecimal, most
// significant first.
void set_binary_value(std::span<const std::uint8_t> data, int exponent,
                      const DecodeOptions& options, TVariable_MBus& out, bool has_text) {
    std::size_t used = data.size();
    while (used > 0 && data[used - 1] == 0) --used;
    if (used > 8) {
        out.value = 0;
        if (has_text) return;
        std::string& text = out.ValueStr;
        text = "0x";
        for (std::size_t i = data.size(); i-- > 0;) {
            const std::uint8_t byte[1] = {data[i]};
            append_hex(text, byte);
        }
        return;
    }
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < used; ++i) number |= std::uint64_t{data[i]} << (8 * i);
    out.value = mbus_scale(static_cast<double>(number), exponent);
    if (has_text) return;
    if (number < 1'000'000'000'000'000ULL)
        append_scaled(out.ValueStr, static_cast<std::int64_t>(number), exponent, out.value,
                      options.decimal_separator);
    else if (exponent == 0)
        out.ValueStr = std::to_string(number);
    else
        append_number(out.ValueStr, out.value, options.decimal_separator);
}

// The unscaled value of the data bytes.
double raw_value(const RawRecord& raw, const DataFieldRow& field) {
    switch (field.kind) {
        case DataFieldKind::Integer:
            return static_cast<double>(mbus_signed(raw.data));
        case DataFieldKind::Real:
            return mbus_real(raw.data);
        case DataFieldKind::Bcd:
            return mbus_bcd(raw.data);
        case DataFieldKind::Variable:
            // BCD of up to 18 digits has a value; text and floating-point
            // variable-length data count as 0 (binary has its own path).
            if (raw.lvar >= 192 && raw.lvar <= 201) return mbus_bcd(raw.data);
            if (raw.lvar >= 208 && raw.lvar <= 217) return -mbus_bcd(raw.data);
            return 0;
        default:
            return 0;
    }
}

// Date text of a time-point VIF by data field; false for other data fields.
bool time_point_value_text(std::uint8_t data_field, std::span<const std::uint8_t> data,
                           std::string& out) {
    switch (data_field) {
        case 2:
            append_type_g(out, data);
            return true;
        case 4:
            append_type_f(out, data);
            return true;
        case 3:
            append_type_j(out, data);
            return true;
        case 6:
            append_type_i(out, data);
            return true;
        default:
            return false;
    }
}

// Date text of a date VIFE: types G and F only.
bool vife_date_text(std::uint8_t data_field, std::span<const std::uint8_t> data, std::string& out) {
    switch (data_field) {
        case 2:
            append_type_g(out, data);
            return true;
        case 4:
            append_type_f(out, data);
            return true;
        default:
            return false;
    }
}

}  // namespace

void interpret_record(const RawRecord& raw, const DecodeOptions& options, TVariable_MBus& out) {
    const std::uint8_t data_field = raw.dif & 0x0F;
    const DataFieldRow& field = data_field_row(data_field);
    out.dimension = data_field;
    out.function_fild = (raw.dif >> 4) & 0x03;
    out.FunctionFieldStr = function_field_text(out.function_fild);
    out.VIF = raw.vif;
    out.num_dife = raw.n_dife;
    out.num_vife = raw.n_vife;
    out.first_vife = raw.n_vife > 0 ? raw.vife[0] : 0;
    out.Enable = true;
    out.Real_Wireless_Var = true;
    set_addressing(raw, out);
    set_codes_text(raw, out);
    set_data(raw, field, out);

    // Description, scale and indices from the VIF, then from its VIFEs. The
    // description stays a fixed table text unless combinable VIFEs add to it.
    const std::uint8_t code = raw.vif & 0x7F;
    const VifRow& primary = primary_vif(code);
    std::string& text = out.ValueStr;
    text.clear();
    bool has_text = false;
    std::string_view description;
    int exponent = row_exponent(primary, code);
    int vife_index = 0;
    switch (primary.kind) {
        case VifKind::Plain:
            description = primary_vif_text(code);
            break;
        case VifKind::TimePoint:
            description = time_point_text(data_field);
            has_text = time_point_value_text(data_field, raw.data, text);
            break;
        case VifKind::PlainText:
            // The unit is text; the value is a number unless the data is text too.
            description = primary.text;
            break;
        case VifKind::Extension:
            break;
    }
    if (is_ascii(raw)) {
        // A meter sends a text last character first.
        text.clear();
        for (std::size_t i = raw.data.size(); i-- > 0;) append_latin1(text, raw.data[i]);
        has_text = true;
    }

    int first_combinable = 0;
    if ((raw.vif == 0xFD || raw.vif == 0xFB) && raw.n_vife > 0) {
        const std::uint8_t ext = raw.vife[0] & 0x7F;
        const VifRow* row = raw.vif == 0xFD ? vif_extension_fd(ext) : vif_extension_fb(ext);
        if (row != nullptr) {
            description = raw.vif == 0xFD ? extension_fd_text(ext) : extension_fb_text(ext);
            exponent += row_exponent(*row, ext);
            vife_index = row->index;
        } else {
            description = kReservedExtensionText;
        }
        first_combinable = 1;
    } else if (raw.vif == 0xFF) {
        first_combinable = raw.n_vife;  // manufacturer-specific VIFEs carry no meaning here
    }
    if (first_combinable >= raw.n_vife) {
        out.Desc_Type_Data.set_fixed(description);
    } else {
        std::string& built = out.Desc_Type_Data.build(description);
        // After VIFE 0x7F the meter's own VIFEs follow: they are named, but
        // they neither scale the value nor make it a date.
        bool manufacturer_specific = false;
        for (int i = first_combinable; i < raw.n_vife; ++i) {
            const CombinableVifeRow* row = combinable_vife(raw.vife[i]);
            if (row == nullptr) {
                built += kReservedCombinableText;
                continue;
            }
            if (row->kind == CombinableKind::Phase) {
                if (i + 1 < raw.n_vife) built += vife_phase_text(raw.vife[++i] & 0x7F);
                continue;
            }
            built += row->text;
            if (vife_index == 0 && row->index >= 0) vife_index = row->index;
            if (manufacturer_specific) continue;
            exponent += row->exponent;
            if (row->kind == CombinableKind::Date) {
                std::string date;
                if (vife_date_text(data_field, raw.data, date)) {
                    text = std::move(date);
                    has_text = true;
                }
            }
            if (row->code == 0x7F) manufacturer_specific = true;
        }
    }

    out.type_data = primary.index < 0 ? 65535 : static_cast<std::uint16_t>(primary.index);
    out.Type_Data_Vife = static_cast<std::uint16_t>(vife_index);
    out.value_valid = true;
    // Variable-length BCD has its sign in the LVAR: every nibble is a digit.
    if (is_bcd_data(raw, field) && !mbus_bcd_valid(raw.data, raw.lvar < 0)) {
        // Not a number: a meter's mark for a value it does not have.
        out.value_valid = false;
        out.value = 0;
        if (!has_text) text = kInvalidBcdText;
        return;
    }
    if (is_binary(raw)) {
        set_binary_value(raw.data, exponent, options, out, has_text);
        return;
    }
    const double unscaled = raw_value(raw, field);
    out.value = mbus_scale(unscaled, exponent);
    if (!has_text) {
        // Integer and BCD data are whole numbers: their text comes straight
        // from the digits and the exponent.
        if (field.kind != DataFieldKind::Real && unscaled > -1e15 && unscaled < 1e15)
            append_scaled(text, static_cast<std::int64_t>(unscaled), exponent, out.value,
                          options.decimal_separator);
        else
            append_number(text, out.value, options.decimal_separator);
    }
}

TVariable_MBus idle_filler_record() {
    TVariable_MBus r;
    r.dimension = 0x0F;
    r.function_fild = 2;
    r.FunctionFieldStr = function_field_text(2);
    r.DIF = "$2F";
    r.DataFieldStr.set_fixed(data_field_row(0x0F).text);
    r.Real_Wireless_Var = false;
    return r;
}

}  // namespace vireon
