#include "compiler/can_records.h"

#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/can_frames.h"

namespace vireon {
namespace {

const char* attribute_or_null(pugi::xml_node row, const char* name) {
    const pugi::xml_attribute a = row.attribute(name);
    return a ? a.value() : nullptr;
}

void fill(CanRecord& r, pugi::xml_node row, bool send) {
    if (const auto cob = parse_int(row.attribute("COBID").value())) r.cob_id = std::uint32_t(*cob);
    if (can_type_extended(row.attribute("CAN_Type").value())) r.cob_id |= 0x80000000u;
    const std::int32_t dim = int_or(row.attribute("Dim").value(), 8);
    r.dim = std::uint8_t(dim);
    if (send) {
        r.flags = can_flag::send;
        // An old file without OnChange shows the flag ticked in the window; it
        // is compiled as shown.
        const char* on_change = attribute_or_null(row, "OnChange");
        if (!on_change || can_flag_set(on_change)) r.flags |= can_flag::on_change;
        if (can_flag_set(row.attribute("OnTimer").value())) r.flags |= can_flag::on_timer;
        if (can_flag_set(row.attribute("OnCMD").value())) r.flags |= can_flag::on_command;
        if (const auto t = parse_int(row.attribute("Time").value())) r.time = std::uint32_t(*t);
    } else if (const auto t = parse_int(row.attribute("TimeOut").value())) {
        r.time_out = std::uint32_t(*t);
    }
    for (int k = 0; k < 8; ++k) {
        const std::string name = "Byte" + std::to_string(k + 1);
        r.bytes[std::size_t(k)] =
            k + 1 > dim ? 0xFFFF
                        : std::uint16_t(int_or(row.attribute(name.c_str()).value(), 0xFFFF));
    }
}

}  // namespace

void Init_CAN_Frames(CanFrames& table) {
    table.records.fill(CanRecord{});
    table.count = 0;
}

std::optional<std::string> Read_CAN_Frames(const pugi::xml_document* receive,
                                           const pugi::xml_document* send, CanFrames& table) {
    table.count = 0;
    const struct {
        const pugi::xml_document* doc;
        const char* file;
        bool send;
    } files[] = {{receive, "CAN_Rec_Frames.xml", false}, {send, "CAN_Send_Frames.xml", true}};
    for (const auto& f : files) {
        if (!f.doc) continue;
        int rows = 0;
        for (pugi::xml_node row : first_node_root(*f.doc).children()) {
            if (row.type() != pugi::node_element) continue;
            if (can_key_blank(attribute_or_null(row, "COBID"))) break;
            if (++rows > can::Rows) {
                return std::string(f.file) + " has more than " + std::to_string(can::Rows) +
                       " frames; the table holds at most " + std::to_string(can::Rows) +
                       ". Delete the rows after row " + std::to_string(can::Rows) +
                       " and try again.";
            }
            if (!can_row_enabled(attribute_or_null(row, "Enable"))) continue;
            CanRecord& r = table.records[table.count];
            r = CanRecord{};
            fill(r, row, f.send);
            ++table.count;
        }
    }
    return std::nullopt;
}

std::size_t Write_CAN_Frames(const CanFrames& table, ByteImage& image, std::size_t position) {
    for (const CanRecord& r : table.records) {
        image.put_u32(position + 0, r.cob_id);
        image.put_u32(position + 4, r.time);
        image.put_u32(position + 8, r.time_out);
        image.put_u8(position + 12, 0);
        image.put_u8(position + 13, r.flags);
        image.put_u8(position + 14, r.dim);
        image.put_u8(position + 15, 0);
        for (std::size_t k = 0; k < 8; ++k) image.put_u16(position + 16 + 2 * k, r.bytes[k]);
        position += kCanRecordBytes;
    }
    return position;
}

}  // namespace vireon
