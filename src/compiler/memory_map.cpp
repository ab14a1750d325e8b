#include "compiler/memory_map.h"

#include <algorithm>
#include <memory>

#include "compiler/compile.h"
#include "compiler/folder_tables.h"
#include "compiler/frame_records.h"
#include "compiler/mbus_image.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/devicenet.h"
#include "editors/dmx_defaults.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
#include "editors/modbus_access.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

// Indices into memory_tables(), in its order.
enum TableId : int {
    KnxTable,
    ModbusRtuRead,
    ModbusRtuWrite,
    ModbusTcpRead,
    ModbusTcpWrite,
    CanReceive,
    CanSend,
    J1939Receive,
    J1939Send,
    NmeaReceive,
    NmeaSend,
    SdoServerRead,
    SdoServerWrite,
    SdoClientRead,
    SdoClientWrite,
    PdoReceive,
    PdoTransmit,
    DNetInput,
    DNetOutput,
    MBusValues,
    DmxLine,
};

using S = StepButton;

// Adds the ranges of one row that places each data byte on its own, joining
// consecutive bytes into one range.
class ByteRun {
  public:
    ByteRun(MemoryMap& map, int table, int row, MemoryUse use)
        : map_(map), table_(table), row_(row), use_(use) {}
    ~ByteRun() { flush(); }
    void add(int item, int position) {
        if (position < 0 || position >= map_.size) return;
        if (length_ > 0 && position == start_ + length_ && item == item_ + length_) {
            ++length_;
            return;
        }
        flush();
        start_ = position;
        item_ = item;
        length_ = 1;
    }

  private:
    void flush() {
        if (length_ == 0) return;
        MemoryRange r;
        r.table = table_;
        r.row = row_;
        r.item = item_;
        r.use = use_;
        r.start = start_;
        r.length = length_;
        map_.ranges.push_back(r);
        length_ = 0;
    }
    MemoryMap& map_;
    int table_, row_;
    MemoryUse use_;
    int start_ = 0, length_ = 0, item_ = 0;
};

void add_range(MemoryMap& map, MemoryRange r) {
    if (r.start < 0 || r.length <= 0 || r.start + r.length > map.size) return;
    map.ranges.push_back(r);
}

MemoryUse fixed_use(int table) {
    return memory_tables()[std::size_t(table)].rule == UseRule::Sends ? MemoryUse::Sends
                                                                      : MemoryUse::Fills;
}

// KNX by the APCI of the row: a read request is answered into the memory;
// every other service (a write, a typed-in code) sends the memory's bytes.
MemoryUse knx_use(std::string_view apci, bool dmx_out) {
    if (dmx_out) return MemoryUse::Fills;  // the compiler writes APCI 0 for every row
    const std::string word = to_upper_ascii(trim(apci));
    if (word == "READ") return MemoryUse::Fills;
    if (word == "WRITE") return MemoryUse::Sends;
    return int_or(word, -1) == 0 ? MemoryUse::Fills : MemoryUse::Sends;
}

void map_knx(MemoryMap& map, const KnxAccessTable& table, const KnxSizes& sizes) {
    const bool dmx_out = knx_dmx_out(map.variant, sizes);
    const Grid& g = table.grid;
    // The compiler takes every enabled row of the file, so the map does too.
    const int last = std::min(table.rows_in_file, g.rows() - 1);
    for (int r = 1; r <= last; ++r) {
        if (!row_enabled(g.cell(r, knx::Enable))) continue;
        const auto position = parse_int(trim(g.cell(r, knx::Position)));
        const auto length = parse_int(trim(g.cell(r, knx::Length)));
        if (!position || !length || *length < 1) continue;
        const std::string bit_mode = to_upper_ascii(trim(g.cell(r, knx::BitMode)));
        int first_bit = -1;
        if (bit_mode != "NO") {
            const auto bit = parse_int(bit_mode);
            if (!bit || *bit < 0 || *bit > 7) continue;
            first_bit = *bit;
        }
        MemoryRange range;
        range.table = KnxTable;
        range.row = r;
        range.use = knx_use(g.cell(r, knx::APCI), dmx_out);
        range.start = *position;
        range.length = knx_bytes_occupied(*length, first_bit);
        range.first_bit = first_bit;
        range.bit_count = first_bit >= 0 ? *length : 0;
        add_range(map, range);
    }
}

void map_modbus(MemoryMap& map, const ModbusAccessTable& table) {
    const int read_id = table.link == ModbusLink::Tcp ? ModbusTcpRead : ModbusRtuRead;
    for (int w = 0; w < 2; ++w) {
        const bool write = w == 1;
        const TableSchema& schema = write ? table.write_schema : table.read_schema;
        const Grid& g = write ? table.write : table.read;
        const int c_enable = schema.column_of("Enable"), c_type = schema.column_of("Type");
        const int c_npoint = schema.column_of("NPoint"), c_pos = schema.column_of("Position");
        const int c_bit = schema.column_of("Bit");
        const int extent = table_extent(schema, g);
        for (int r = 1; r <= extent; ++r) {
            if (!modbus_row_enabled(g.cell(r, c_enable))) continue;
            const auto position = parse_int(g.cell(r, c_pos));
            const auto points = parse_int(g.cell(r, c_npoint));
            if (!position || !points || *points < 1) continue;
            const bool bits = modbus_bit_type(g.cell(r, c_type), write);
            int first_bit = -1;
            if (bits) {
                const auto bit = parse_int(g.cell(r, c_bit));
                if (!bit || *bit < 0 || *bit > 7) continue;
                first_bit = *bit;
            }
            MemoryRange range;
            range.table = read_id + w;
            range.row = r;
            range.use = fixed_use(range.table);
            range.start = *position;
            range.length = modbus_bytes_occupied(bits, *points, bits ? first_bit : 0);
            range.first_bit = first_bit;
            range.bit_count = bits ? *points : 0;
            add_range(map, range);
        }
    }
}

void map_can(MemoryMap& map, const FolderTables& tables) {
    for (int send = 0; send < 2; ++send) {
        const int id = CanReceive + send;
        if (!tables.can[std::size_t(send)]) continue;
        const CanFrameTable& table = *tables.can[std::size_t(send)];
        const int c_enable = send ? int(can::SEnable) : int(can::REnable);
        const int c_dim = send ? int(can::SDim) : int(can::RDim);
        const int c_byte1 = send ? int(can::SByte1) : int(can::RByte1);
        const int extent = table_extent(table.schema, table.grid);
        for (int r = 1; r <= extent; ++r) {
            if (!can_row_enabled(table.grid.cell(r, c_enable).c_str())) continue;
            const int dim = std::clamp(int_or(table.grid.cell(r, c_dim), 0), 0, 8);
            ByteRun run(map, id, r, fixed_use(id));
            for (int k = 1; k <= dim; ++k) {
                if (const auto p = parse_int(table.grid.cell(r, c_byte1 + k - 1))) run.add(k, *p);
            }
        }
    }
}

void map_canopen(MemoryMap& map, const FolderTables& folder) {
    static constexpr std::array<std::pair<CanopenFile, int>, 3> files{
        {{CanopenFile::SdoServer, SdoServerRead},
         {CanopenFile::SdoClient, SdoClientRead},
         {CanopenFile::Pdo, PdoReceive}}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [f, first_id] = files[i];
        if (!folder.canopen[i]) continue;
        const CanopenTables& tables = *folder.canopen[i];
        for (int s = 0; s < 2; ++s) {
            const TableSchema& schema = tables.schema[std::size_t(s)];
            const Grid& g = tables.grid[std::size_t(s)];
            const int count_column =
                schema.column_of(f == CanopenFile::Pdo ? "Dimension" : "NByte");
            const int first_address = schema.column_of("Address_B1");
            const int most = f == CanopenFile::Pdo ? 8 : 4;
            for (int r = 1; r < g.rows(); ++r) {
                if (canopen_key_blank(g.cell(r, schema.key_column).c_str())) break;
                const int count = std::clamp(int_or(g.cell(r, count_column), 0), 0, most);
                ByteRun run(map, first_id + s, r, fixed_use(first_id + s));
                for (int k = 1; k <= count; ++k) {
                    if (const auto p = parse_int(g.cell(r, first_address + k - 1))) run.add(k, *p);
                }
            }
        }
    }
}

// The frame products: the compiler gives every frame its consecutive bytes,
// so the map takes the positions from the records it fills.
void map_frames(MemoryMap& map, const FolderTables& tables, bool nmea) {
    for (int t = 0; t < 2; ++t) {
        const int id = (nmea ? NmeaReceive : J1939Receive) + t;
        if (!tables.frames[std::size_t(t)]) continue;
        const FrameTable& table = *tables.frames[std::size_t(t)];
        auto records = std::make_unique<FrameTables>();
        Init_Frame_Tables(*records);
        fill_frame_records(table, FrameOptions{}, *records);
        const auto& list = t == 0 ? records->receive : records->transmit;
        const std::uint32_t count = t == 0 ? records->receive_count : records->transmit_count;
        for (std::uint32_t i = 0; i < count; ++i) {
            MemoryRange range;
            range.table = id;
            range.row = int(i) + 1;
            range.use = fixed_use(id);
            range.start = list[i].position;
            range.length = list[i].byte_count;
            add_range(map, range);
        }
    }
}

void map_devicenet(MemoryMap& map, const fs::path& dir) {
    DNetOffsets offsets;
    const auto loaded = offsets.load(dir / dnet::NetFile, dir / dnet::OffsetFile);
    if (loaded.offsets.file == XmlLoad::Malformed) {
        map.unreadable.emplace_back(dnet::OffsetFile);
        return;
    }
    for (std::size_t s = 0; s < offsets.List_Slaves_DN.size(); ++s) {
        const TSlave_DN& slave = offsets.List_Slaves_DN[s];
        for (int out = 0; out < 2; ++out) {
            const auto& bytes = out ? slave.SL_ByteOUT : slave.SL_ByteIN;
            ByteRun run(map, DNetInput + out, int(s) + 1, fixed_use(DNetInput + out));
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                if (const auto p = parse_int(bytes[k])) run.add(int(k) + 1, *p);
            }
        }
    }
}

// The M-Bus products: the positions are those the compiler assigns.
void map_mbus(MemoryMap& map, const fs::path& dir) {
    const auto pargen = load_xml_shared(dir / "ParGen.xml");
    const auto network = load_xml_shared(dir / "M_Bus.xml");
    if (network->status == XmlLoad::Malformed) {
        map.unreadable.emplace_back("M_Bus.xml");
        return;
    }
    if (network->status != XmlLoad::Ok) return;
    auto sections = std::make_unique<MBusSections>(kSecondBufferBytes);
    if (Read_MBus_Network(pargen->status == XmlLoad::Ok ? &pargen->doc : nullptr, &network->doc,
                          *sections)) {
        map.unreadable.emplace_back("M_Bus.xml");
        return;
    }
    for (const MBusPlacement& p : sections->placements) {
        MemoryRange range;
        range.table = MBusValues;
        range.row = p.node;
        range.item = p.item == MBusPlacement::Item::Value    ? p.variable
                     : p.item == MBusPlacement::Item::Status ? -1
                                                             : -2;
        range.use = MemoryUse::Fills;
        range.start = int(p.position);
        range.length = int(std::min<std::int64_t>(p.bytes, map.size));
        add_range(map, range);
    }
}

}  // namespace

// Which rows fill the memory and which send it, per table: the field bus's
// reading rows fill (a Modbus read, a received frame, an SDO or PDO the
// gateway receives, a DeviceNet input, an M-Bus value), its sending rows send;
// on the SDO server it is the other node that reads (the gateway sends) or
// writes (the gateway's memory is filled).
const std::vector<MemoryTable>& memory_tables() {
    static const std::vector<MemoryTable> list{
        {"KNX_SetAccess.xml", "KNX_in_Write", S::KNX_Access, MemorySide::Knx, UseRule::ByApci},
        {modbus::RtuFile, modbus::ReadSection, S::ModM_SetAccess, MemorySide::Field,
         UseRule::Fills},
        {modbus::RtuFile, modbus::WriteSection, S::ModM_SetAccess, MemorySide::Field,
         UseRule::Sends},
        {modbus::TcpFile, modbus::ReadSection, S::ModM_SetAccess, MemorySide::Field,
         UseRule::Fills},
        {modbus::TcpFile, modbus::WriteSection, S::ModM_SetAccess, MemorySide::Field,
         UseRule::Sends},
        {"CAN_Rec_Frames.xml", can::RecRoot, S::CAN_Rec_Frame, MemorySide::Field, UseRule::Fills},
        {"CAN_Send_Frames.xml", can::SendRoot, S::CAN_Send_Frame, MemorySide::Field,
         UseRule::Sends},
        {"J1939_Rec_Frames.xml", "Receive", S::J1939_Rec_Frame, MemorySide::Field, UseRule::Fills},
        {"J1939_Send_Frames.xml", "Transmit", S::J1939_Send_Frame, MemorySide::Field,
         UseRule::Sends},
        {"NMEA_Rec_Frames.xml", "Receive", S::J1939_Rec_Frame, MemorySide::Field, UseRule::Fills},
        {"NMEA_Send_Frames.xml", "Transmit", S::J1939_Send_Frame, MemorySide::Field,
         UseRule::Sends},
        {"SDO_Server_CANopen.xml", "SDO_Read", S::SDO_Server_CANopen, MemorySide::Field,
         UseRule::Sends},
        {"SDO_Server_CANopen.xml", "SDO_Write", S::SDO_Server_CANopen, MemorySide::Field,
         UseRule::Fills},
        {"SDO_Client_CANopen.xml", "SDO_Read", S::SDO_Client_CANopen, MemorySide::Field,
         UseRule::Fills},
        {"SDO_Client_CANopen.xml", "SDO_Write", S::SDO_Client_CANopen, MemorySide::Field,
         UseRule::Sends},
        {"PDO_CANopen.xml", "Receive_PDO", S::PDO_CANopen, MemorySide::Field, UseRule::Fills},
        {"PDO_CANopen.xml", "Transmit_PDO", S::PDO_CANopen, MemorySide::Field, UseRule::Sends},
        {dnet::OffsetFile, "Byte_IN", S::DNet_Offset, MemorySide::Field, UseRule::Fills},
        {dnet::OffsetFile, "Byte_OUT", S::DNet_Offset, MemorySide::Field, UseRule::Sends},
        {"M_Bus.xml", "M-Bus_Network", S::MBus, MemorySide::Field, UseRule::Fills},
        {dmx::File, "DMX", S::DMX_Default, MemorySide::Field, UseRule::ByDmxDirection},
    };
    return list;
}

bool has_exchange_memory(int variant_code) {
    const VariantInfo* v = find_variant(variant_code);
    if (!v) return false;
    for (const auto& row : v->rows) {
        for (StepButton b : row) {
            if (b == StepButton::KNX_Access) return true;
        }
    }
    return false;
}

MemoryMap build_memory_map(int variant_code, const fs::path& dir) {
    if (!has_exchange_memory(variant_code)) {
        MemoryMap map;
        map.variant = variant_code;
        return map;
    }
    // Tables, parameters and M-Bus network: each file read once.
    const SharedXmlLoads shared;
    return build_memory_map(variant_code, dir, load_folder_tables(variant_code, dir));
}

MemoryMap build_memory_map(int variant_code, const fs::path& dir, const FolderTables& tables) {
    MemoryMap map;
    map.variant = variant_code;
    if (!has_exchange_memory(variant_code)) return map;
    const KnxSizes& sizes = tables.sizes;
    map.size = sizes.Max_Num_Byte;
    if (knx_has_direction_limits(variant_code)) {
        map.read_limit = sizes.Num_Byte_Read_InPROFI;
        map.write_limit = sizes.Num_Byte_Write_OutPROFI;
    }
    const auto has = [&](StepButton step) { return has_step(variant_code, step); };
    // The PDOs reach further than the KNX table.
    if (has(S::PDO_CANopen)) map.size = std::max(map.size, canopen::PdoMemoryBytes);

    map.unreadable = tables.unreadable;
    if (tables.knx) map_knx(map, *tables.knx, sizes);
    if (tables.modbus) map_modbus(map, *tables.modbus);
    map_can(map, tables);
    map_canopen(map, tables);
    map_frames(map, tables, variant_code == 25);
    if (has(S::DNet_Offset)) map_devicenet(map, dir);
    if (has(S::MBus)) map_mbus(map, dir);
    if (has(S::DMX_Default) && map.size > 0) {
        MemoryRange line;
        line.table = DmxLine;
        line.use = knx_dmx_out(variant_code, sizes) ? MemoryUse::Sends : MemoryUse::Fills;
        line.start = 0;
        line.length = map.size;
        add_range(map, line);
    }
    return map;
}

std::string range_row_name(const MemoryRange& r) {
    const MemoryTable& t = r.info();
    if (r.table == DmxLine) return "DMX channels";
    if (r.table == DNetInput || r.table == DNetOutput) {
        return "slave " + std::to_string(r.row) + (r.table == DNetInput ? " input" : " output") +
               " byte " + std::to_string(r.item);
    }
    if (r.table == MBusValues) {
        const std::string meter = "meter " + std::to_string(r.row);
        if (r.item == -1) return meter + " status";
        if (r.item == -2) return meter + " identification number";
        return meter + " value " + std::to_string(r.item);
    }
    std::string name = std::string(t.section) + " row " + std::to_string(r.row);
    if (r.item > 0) name += " byte " + std::to_string(r.item);
    return name;
}

namespace {
std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (std::uint8_t(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}
}  // namespace

std::string memory_map_json(const MemoryMap& map) {
    std::string out =
        "{\"variant\": " + std::to_string(map.variant) + ", \"size\": " + std::to_string(map.size);
    if (map.read_limit > 0) out += ", \"read_limit\": " + std::to_string(map.read_limit);
    if (map.write_limit > 0) out += ", \"write_limit\": " + std::to_string(map.write_limit);
    out += ", \"ranges\": [";
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        const MemoryRange& r = map.ranges[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"file\": " + json_string(r.info().file) +
               ", \"table\": " + json_string(r.info().section) +
               ", \"row\": " + std::to_string(r.row) + ", \"item\": " + std::to_string(r.item) +
               ", \"use\": " + (r.use == MemoryUse::Fills ? "\"fills\"" : "\"sends\"") +
               ", \"start\": " + std::to_string(r.start) +
               ", \"length\": " + std::to_string(r.length);
        if (r.bits()) {
            out += ", \"first_bit\": " + std::to_string(r.first_bit) +
                   ", \"bits\": " + std::to_string(r.bit_count);
        }
        out += "}";
    }
    out += map.ranges.empty() ? "]" : "\n]";
    out += ", \"unreadable\": [";
    for (std::size_t i = 0; i < map.unreadable.size(); ++i)
        out += (i ? ", " : "") + json_string(map.unreadable[i]);
    return out + "]}\n";
}

}  // namespace vireon
