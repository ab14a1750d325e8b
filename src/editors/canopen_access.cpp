#include "editors/canopen_access.h"

#include "core/numbers.h"
#include "editors/canopen_entries.h"

namespace vireon {
namespace {

constexpr int kMaxTime = 100000000;

// The rule texts of one section, in rule order; 0: the table has no such rule.
struct SectionTexts {
    int error_row;
    int device_id;
    int index;
    int sub_index;
    int n_byte;
    int poll_time;
    int cob_id;
    int dimension;
    int address1;  // Address Byte1; Byte2.. follow
    int time;      // PDO TimeOut / Send Time
};

SectionTexts texts_of(CanopenFile f, int section) {
    switch (f) {
        case CanopenFile::SdoServer:
            return section == 0 ? SectionTexts{499, 0, 500, 501, 502, 0, 0, 0, 503, 0}
                                : SectionTexts{499, 0, 507, 508, 509, 0, 0, 0, 510, 0};
        case CanopenFile::SdoClient:
            return section == 0 ? SectionTexts{546, 547, 548, 549, 550, 551, 0, 0, 552, 0}
                                : SectionTexts{546, 556, 557, 558, 559, 560, 0, 0, 561, 0};
        case CanopenFile::Pdo:
            return section == 0 ? SectionTexts{601, 0, 0, 0, 0, 0, 602, 603, 604, 612}
                                : SectionTexts{601, 0, 0, 0, 0, 0, 613, 614, 615, 623};
    }
    return {};
}

}  // namespace

std::string_view canopen_file_name(CanopenFile f) {
    switch (f) {
        case CanopenFile::SdoServer:
            return "SDO_Server_CANopen.xml";
        case CanopenFile::SdoClient:
            return "SDO_Client_CANopen.xml";
        case CanopenFile::Pdo:
            return "PDO_CANopen.xml";
    }
    return {};
}

std::string_view canopen_root(CanopenFile f) {
    switch (f) {
        case CanopenFile::SdoServer:
            return "SDO_Server_CANopen";
        case CanopenFile::SdoClient:
            return "SDO_Client_CANopen";
        case CanopenFile::Pdo:
            return "PDO_CANopen";
    }
    return {};
}

const std::array<CanopenSection, 2>& canopen_sections(CanopenFile f) {
    static const std::array<CanopenSection, 2> server{
        {{"SDO_Read", 500, "Index"}, {"SDO_Write", 500, "Index"}}};
    static const std::array<CanopenSection, 2> client{
        {{"SDO_Read", 256, "Device_ID"}, {"SDO_Write", 256, "Device_ID"}}};
    static const std::array<CanopenSection, 2> pdo{
        {{"Receive_PDO", 30, "COB-ID"}, {"Transmit_PDO", 30, "COB-ID"}}};
    switch (f) {
        case CanopenFile::SdoServer:
            return server;
        case CanopenFile::SdoClient:
            return client;
        case CanopenFile::Pdo:
            return pdo;
    }
    return server;
}

bool canopen_key_blank(const char* key) {
    return !key || trim(key).empty();
}

TableSchema canopen_schema(CanopenFile f, int section) {
    using K = CellKind;
    TableSchema s;
    s.data_rows = canopen_sections(f)[std::size_t(section)].rows;
    s.key_column = 1;
    auto add = [&s](int header, std::string attribute, int width, K kind = K::Text) {
        s.columns.push_back(table_column(header, std::move(attribute), kind, width));
    };
    switch (f) {
        case CanopenFile::SdoServer: {
            const int h = section == 0 ? 481 : 490;
            add(h, "", 32);
            add(h + 1, "Index", 64);
            add(h + 2, "SubIndex", 64);
            add(h + 3, "NByte", 52);
            for (int k = 0; k < 4; ++k) add(h + 4 + k, "Address_B" + std::to_string(k + 1), 64);
            add(h + 8, "Mnemonic", 150);
            break;
        }
        case CanopenFile::SdoClient: {
            const int h = section == 0 ? 523 : 534;
            add(h, "", 32);
            add(h + 1, "Device_ID", 60);
            add(h + 2, "Index", 60);
            add(h + 3, "SubIndex", 60);
            add(h + 4, "NByte", 48);
            add(h + 5, "Poll_Time", 64);
            int next = h + 6;
            if (section == 1) add(next++, "On_Change", 60, K::CheckBox);
            for (int k = 0; k < 4; ++k) add(next + k, "Address_B" + std::to_string(k + 1), 60);
            add(next + 4, "Mnemonic", 120);
            break;
        }
        case CanopenFile::Pdo: {
            const int h = section == 0 ? 574 : 587;
            add(h, "", 32);
            add(h + 1, "COB-ID", 56);
            add(h + 2, "Dimension", 64);
            for (int k = 0; k < 8; ++k) add(h + 3 + k, "Address_B" + std::to_string(k + 1), 48);
            if (section == 0) {
                add(h + 11, "TimeOut", 60);
                add(h + 12, "Mnemonic", 120);
            } else {
                add(h + 11, "Send_Time", 64);
                add(h + 12, "On_Change", 60, K::CheckBox);
                add(h + 13, "Mnemonic", 120);
            }
            break;
        }
    }
    return s;
}

std::optional<Message> check_canopen_section(CanopenFile f, int section, const Grid& grid) {
    const SectionTexts t = texts_of(f, section);
    const TableSchema schema = canopen_schema(f, section);
    auto cell = [&](int r, std::string_view attribute) -> const std::string& {
        return grid.cell(r, schema.column_of(attribute));
    };
    const int memory = f == CanopenFile::Pdo ? canopen::PdoMemoryBytes : canopen::SdoMemoryBytes;
    for (int r = 1; r < grid.rows(); ++r) {
        if (canopen_key_blank(grid.cell(r, schema.key_column).c_str())) break;
        // An empty cell is reported as required, not as out of range.
        auto fail_at = [&](std::string_view attribute, int rule) {
            return cell_failure(schema, schema.column_of(attribute), cell(r, attribute),
                                t.error_row, r, rule);
        };
        auto index = [&](std::int64_t lo, std::int64_t hi) -> std::optional<Message> {
            const std::string& c = cell(r, "Index");
            if (trim(c).empty()) return fail_at("Index", t.index);
            return index_failure(c, lo, hi, t.error_row, r, t.index);
        };
        auto address = [&](int k) -> std::optional<Message> {
            const std::string attribute = "Address_B" + std::to_string(k);
            if (cell_in_range(cell(r, attribute), 0, memory - 1)) return std::nullopt;
            return cell_failure(schema, schema.column_of(attribute), cell(r, attribute),
                                t.error_row, r, t.address1 + k - 1, std::to_string(memory - 1));
        };
        if (f == CanopenFile::Pdo) {
            if (!cell_in_range(cell(r, "COB-ID"), 0, 2047)) return fail_at("COB-ID", t.cob_id);
            if (!cell_in_range(cell(r, "Dimension"), 1, 8))
                return fail_at("Dimension", t.dimension);
            const int dim = *parse_int(cell(r, "Dimension"));
            for (int k = 1; k <= dim; ++k) {
                if (auto m = address(k)) return m;
            }
            if (section == 0 ? !cell_in_range(cell(r, "TimeOut"), 0, 65535)
                             : !cell_in_range(cell(r, "Send_Time"), 0, kMaxTime))
                return fail_at(section == 0 ? "TimeOut" : "Send_Time", t.time);
            continue;
        }
        if (f == CanopenFile::SdoClient) {
            if (!cell_in_range(cell(r, "Device_ID"), 1, 127)) {
                return fail_at("Device_ID", t.device_id);
            }
            if (auto m = index(0x1000, 0xFFFF)) return m;
        } else if (auto m = index(0x2000, 0x5FFF)) {
            return m;
        }
        // Sub-index 255 is reserved by CANopen; readers of the object
        // dictionary drop entries that use it.
        if (!cell_in_range(cell(r, "SubIndex"), 0, 254)) return fail_at("SubIndex", t.sub_index);
        const auto n = parse_int(cell(r, "NByte"));
        if (!n || (*n != 1 && *n != 2 && *n != 4)) return fail_at("NByte", t.n_byte);
        if (f == CanopenFile::SdoClient &&
            !cell_in_range(cell(r, "Poll_Time"), section == 0 ? 1 : 0, kMaxTime))
            return fail_at("Poll_Time", t.poll_time);
        for (int k = 1; k <= *n; ++k) {
            if (auto m = address(k)) return m;
        }
    }
    return std::nullopt;
}

CanopenTables::CanopenTables(CanopenFile f)
    : file(f),
      schema{canopen_schema(f, 0), canopen_schema(f, 1)},
      grid{make_grid(schema[0]), make_grid(schema[1])} {}

void CanopenTables::reset() {
    for (std::size_t i = 0; i < 2; ++i) reset_rows(schema[i], grid[i]);
}

TableLoad CanopenTables::load(const std::filesystem::path& path) {
    reset();
    const auto& sections = canopen_sections(file);
    const TableTarget targets[] = {{std::string(sections[0].element), &schema[0], &grid[0]},
                                   {std::string(sections[1].element), &schema[1], &grid[1]}};
    return load_table_file(path, targets);
}

std::optional<Message> CanopenTables::check() const {
    for (int i = 0; i < 2; ++i) {
        if (auto m = check_canopen_section(file, i, grid[std::size_t(i)])) return m;
    }
    return canopen_duplicate_entry(*this);
}

pugi::xml_document CanopenTables::document() const {
    const auto& sections = canopen_sections(file);
    const TableSection parts[] = {{std::string(sections[0].element), &schema[0], &grid[0]},
                                  {std::string(sections[1].element), &schema[1], &grid[1]}};
    return table_document(canopen_root(file), canopen::VersionText, parts);
}

WriteResult CanopenTables::save(const std::filesystem::path& path) const {
    return save_xml_file(document(), path);
}

}  // namespace vireon
