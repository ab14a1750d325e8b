#include "compiler/frame_records.h"

#include "core/numbers.h"

namespace vireon {
namespace {

// CAN identifier fields of a parameter group.
constexpr std::uint32_t kPriorityShift = 26;
constexpr std::uint32_t kDataPageShift = 24;
constexpr std::uint32_t kPgnShift = 8;
// A transmit message longer than this goes out as a multi-packet message;
// a fast-packet message longer than the NMEA 2000 limit needs the transport
// protocol.
constexpr std::int32_t kSingleFrameBytes = 8;
constexpr std::int32_t kFastPacketBytes = 233;

std::uint32_t number(const std::string& cell) {
    return std::uint32_t(int_or(cell, 0));
}

bool is_y(const std::string& cell) {
    return cell == "Y";
}
bool upper_y(const std::string& cell) {
    return to_upper_ascii(cell) == "Y";
}

FrameRecord receive_record(const FrameTable& t, int row, const FrameOptions& o) {
    const bool nmea = frame_info(t.kind).nmea;
    FrameRecord r;
    std::uint32_t id = number(t.cell(row, "PGN")) << kPgnShift;
    if (!nmea) id += number(t.cell(row, "DP")) << kDataPageShift;
    if (!o.peer_to_peer) id += number(t.cell(row, "SA"));
    r.identifier = id;
    if (!nmea) r.send_timer = 0;
    r.time_out = is_y(t.cell(row, "Delete")) ? o.time_out : 0;
    r.start_byte = std::uint16_t(number(t.cell(row, "TP_Start")));
    r.byte_count = std::uint16_t(frame_row_bytes(t.kind, t.grid, row));
    if (nmea) {
        r.flags = std::uint8_t((is_y(t.cell(row, "TP")) ? frame_flag::transport : 0) |
                               (is_y(t.cell(row, "FP")) ? frame_flag::fast_packet : 0));
    } else {
        r.request_time = number(t.cell(row, "OnReq_Time"));
        r.multi_packet = is_y(t.cell(row, "TP")) ? 1 : 0;
        r.flags = upper_y(t.cell(row, "OnRequest")) ? frame_flag::request : 0;
    }
    return r;
}

FrameRecord transmit_record(const FrameTable& t, int row) {
    const bool nmea = frame_info(t.kind).nmea;
    const std::int32_t bytes = frame_row_bytes(t.kind, t.grid, row);
    FrameRecord r;
    std::uint32_t id = (number(t.cell(row, "Priority")) << kPriorityShift) +
                       (number(t.cell(row, "PGN")) << kPgnShift) + number(t.cell(row, "SA"));
    if (!nmea) id += number(t.cell(row, "DP")) << kDataPageShift;
    r.identifier = id;
    r.send_timer = is_y(t.cell(row, "On_Timer")) ? number(t.cell(row, "SendTimer")) : 0;
    r.byte_count = std::uint16_t(bytes);
    r.flags = frame_flag::transmit;
    if (upper_y(t.cell(row, "On_Request"))) r.flags |= frame_flag::on_request;
    if (upper_y(t.cell(row, "On_Data_Change"))) r.flags |= frame_flag::on_data_change;
    if (upper_y(t.cell(row, "On_Timer"))) r.flags |= frame_flag::on_timer;
    const bool fast = nmea && is_y(t.cell(row, "FP"));
    r.multi_packet = fast || bytes > kSingleFrameBytes ? 1 : 0;
    if (fast) r.flags |= frame_flag::fast_packet;
    if (nmea && (fast ? bytes > kFastPacketBytes : bytes > kSingleFrameBytes))
        r.flags |= frame_flag::transport;
    return r;
}

std::optional<std::string> read_table(FrameKind kind, const std::filesystem::path& file,
                                      const FrameOptions& options, FrameTables& tables) {
    FrameTable table(kind);
    const TableLoad loaded = table.load(file);
    const std::string problem = frame_load_problem(loaded, frame_info(kind).file);
    if (!problem.empty()) return problem;
    fill_frame_records(table, options, tables);
    return std::nullopt;
}

std::optional<std::string> read_pair(FrameKind receive, FrameKind transmit,
                                     const std::filesystem::path& receive_file,
                                     const std::filesystem::path& transmit_file,
                                     const FrameOptions& options, FrameTables& tables) {
    if (auto error = read_table(receive, receive_file, options, tables)) return error;
    return read_table(transmit, transmit_file, options, tables);
}

void write_table(const std::array<FrameRecord, kFrameRecordCount>& records, ByteImage& image,
                 std::size_t& p) {
    for (const FrameRecord& r : records) {
        image.put_u32(p + 0, r.identifier);
        image.put_u32(p + 4, r.send_timer);
        image.put_u32(p + 8, r.time_out);
        image.put_u16(p + 12, r.position);
        image.put_u16(p + 14, r.start_byte);
        image.put_u16(p + 16, r.byte_count);
        image.put_u16(p + 18, 0);
        image.put_u32(p + 20, r.request_time);
        image.put_u32(p + 24, 0);
        image.put_u16(p + 28, r.multi_packet);
        image.put_u8(p + 30, r.flags);
        image.put_u8(p + 31, 0);
        p += kFrameRecordBytes;
    }
}

}  // namespace

void Init_Frame_Tables(FrameTables& tables) {
    tables = FrameTables{};
}

void fill_frame_records(const FrameTable& table, const FrameOptions& options, FrameTables& tables) {
    const bool receive = frame_info(table.kind).receive;
    auto& records = receive ? tables.receive : tables.transmit;
    const int extent = std::min(table.extent(), int(kFrameRecordCount));
    std::uint32_t position = 0;
    for (int row = 1; row <= extent; ++row) {
        FrameRecord r = receive ? receive_record(table, row, options) : transmit_record(table, row);
        r.position = std::uint16_t(position);
        position += std::uint32_t(frame_row_bytes(table.kind, table.grid, row));
        records[std::size_t(row - 1)] = r;
    }
    (receive ? tables.receive_count : tables.transmit_count) = std::uint32_t(extent);
    (receive ? tables.receive_bytes : tables.transmit_bytes) = position;
}

std::optional<std::string> Read_J1939_Frames(const std::filesystem::path& receive_file,
                                             const std::filesystem::path& transmit_file,
                                             const FrameOptions& options, FrameTables& tables) {
    return read_pair(FrameKind::J1939Receive, FrameKind::J1939Transmit, receive_file, transmit_file,
                     options, tables);
}

std::optional<std::string> Read_NMEA_Frames(const std::filesystem::path& receive_file,
                                            const std::filesystem::path& transmit_file,
                                            const FrameOptions& options, FrameTables& tables) {
    return read_pair(FrameKind::NmeaReceive, FrameKind::NmeaTransmit, receive_file, transmit_file,
                     options, tables);
}

std::size_t Write_Frame_Tables(const FrameTables& tables, ByteImage& image, std::size_t position) {
    write_table(tables.receive, image, position);
    write_table(tables.transmit, image, position);
    return position;
}

}  // namespace vireon
