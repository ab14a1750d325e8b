#include "compiler/knx_records.h"

#include "core/codes.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/table.h"

namespace vireon {
namespace {

std::uint32_t part(std::string_view s) {
    return std::uint32_t(int_or(trim(s), 0));
}

// Splits at the first `sep`: the text before it and the rest, or nullopt.
std::optional<std::pair<std::string_view, std::string_view>> cut(std::string_view s, char sep) {
    const std::size_t p = s.find(sep);
    if (p == std::string_view::npos) return std::nullopt;
    return std::pair{s.substr(0, p), s.substr(p + 1)};
}

bool is_yes(const char* value) {
    return to_upper_ascii(value) == "Y";
}

}  // namespace

void Init_KNX_Records(KnxRecords& table) {
    table.records.fill(KnxRecord{});
    table.read_count = 0;
    table.write_count = 0;
}

std::uint16_t knx_group_address_value(std::string_view text) {
    text = trim(text);
    const auto first = cut(text, '/');
    if (!first) return std::uint16_t(part(text));
    const auto [a, rest] = *first;
    if (const auto second = cut(rest, '/')) {
        const auto [b, c] = *second;
        return std::uint16_t((part(a) & 0x1F) * 2048 + (part(b) & 0x07) * 256 + (part(c) & 0xFF));
    }
    return std::uint16_t((part(a) & 0x1F) * 2048 + (part(rest) & 0x7FF));
}

std::uint16_t knx_individual_address_value(std::string_view text) {
    text = trim(text);
    const auto first = cut(text, '.');
    if (!first) return std::uint16_t(part(text));
    const auto [a, rest] = *first;
    const auto second = cut(rest, '.');
    const std::string_view b = second ? second->first : std::string_view();
    const std::string_view c = second ? second->second : rest;
    return std::uint16_t((part(a) & 0x0F) * 4096 + (part(b) & 0x0F) * 256 + (part(c) & 0xFF));
}

std::optional<std::string> Read_KNX_Access(const pugi::xml_document* doc, KnxRecords& table,
                                           const KnxReadOptions& options) {
    table.read_count = 0;
    table.write_count = 0;
    if (!doc) return std::nullopt;
    const pugi::xml_node rows = first_node_root(*doc).child("KNX_in_Write");
    std::size_t enabled = 0;
    for (pugi::xml_node row : rows.children()) {
        if (row.type() != pugi::node_element) continue;
        // Values in the order the editor writes them: each look-up starts
        // after the previous find.
        AttributeCursor attributes(row);
        const auto value = [&attributes](const char* name) { return attributes.value(name); };
        // The same selection as the check that runs before every compile.
        if (!row_enabled(value("Enable"))) continue;
        if (++enabled > kKnxRecordCount) continue;
        const char* source = value("Source_Address");
        const char* destination = value("Destination_Address");
        const char* apci = value("APCI");
        const char* priority = value("Priority");
        const char* format = value("Format");
        const char* factor_text = value("MultiplicationFactor");
        const char* extended = value("Extended");
        const char* retest = value("ReTest");
        const char* on_command = value("On_Command");
        const char* on_change = value("On_Change");
        const char* on_timer = value("On_Timer");
        const char* poll_time = value("Poll_Time");
        const char* position_text = value("Position");
        const char* bit_mode = value("Bit_Mode");
        const char* length = value("Length");
        const char* time_out = value("TimeOut");

        KnxRecord& r = table.records[table.write_count];
        r = KnxRecord{};
        r.apci = options.dmx_out ? 0 : std::uint16_t(APCI_Code(apci));
        r.priority = std::uint8_t(Priority_Code(priority));
        if (is_yes(extended)) r.flags |= knx_flag::extended;
        const bool group = Has_No_Dot(destination);
        if (group) r.flags |= knx_flag::group_address;
        if (is_yes(retest)) r.flags |= knx_flag::retest;
        r.source = knx_individual_address_value(source);
        r.destination = group ? knx_group_address_value(destination)
                              : knx_individual_address_value(destination);
        if (!options.dmx_out) {
            if (is_yes(on_command)) r.flags |= knx_flag::on_command;
            if (is_yes(on_change)) r.flags |= knx_flag::on_change;
        }
        r.poll_time = is_yes(on_timer) ? std::uint32_t(int_or(poll_time, 1000)) : 0;
        r.flags |= std::uint16_t(Swap_Code(format));
        const std::string_view factor = trim(factor_text);
        if (!factor.empty()) Text_To_Float(factor, options.decimal_separator, r.factor);
        const std::int32_t position = int_or(position_text, 0);
        if (to_upper_ascii(bit_mode) == "NO") {
            r.position = std::uint16_t(position);
        } else {
            r.flags |= knx_flag::bit_mode;
            r.position =
                std::uint16_t(std::uint32_t(position) * 8 + std::uint32_t(int_or(bit_mode, 0)));
        }
        r.length = std::uint8_t(int_or(length, 1));
        r.time_out = std::uint32_t(int_or(time_out, 0));
        ++table.write_count;
    }
    if (enabled > kKnxRecordCount) {
        return "KNX_SetAccess.xml has " + std::to_string(enabled) +
               " enabled rows; the device holds at most " + std::to_string(kKnxRecordCount) +
               ". Disable or delete " + std::to_string(enabled - kKnxRecordCount) +
               " rows and try again.";
    }
    return std::nullopt;
}

std::size_t Write_KNX_Records(const KnxRecords& table, ByteImage& image, std::size_t position) {
    for (const KnxRecord& r : table.records) {
        image.put_u32(position + 0, r.poll_time);
        image.put_u32(position + 4, r.time_out);
        image.put_u8(position + 8, r.priority);
        image.put_u8(position + 9, r.length);
        image.put_u16(position + 10, r.flags);
        image.put_u16(position + 12, r.apci);
        image.put_u16(position + 14, r.source);
        image.put_u16(position + 16, r.destination);
        image.put_u16(position + 18, r.position);
        image.put_f32(position + 20, r.factor);
        position += kKnxRecordBytes;
    }
    return position;
}

}  // namespace vireon
