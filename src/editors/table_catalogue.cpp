#include "editors/table_catalogue.h"

#include <functional>

#include "core/variants.h"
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

// One editor's tables as a TableFile: `pick` chooses the named grid.
template <typename Tables>
class EditorFile : public TableFile {
  public:
    using Load = std::function<TableLoad(Tables&)>;
    using Save = std::function<WriteResult(const Tables&)>;
    using Pick = std::function<std::pair<const TableSchema*, Grid*>(Tables&)>;

    EditorFile(std::unique_ptr<Tables> tables, fs::path path, Load load, Save save, Pick pick)
        : tables_(std::move(tables)),
          path_(std::move(path)),
          load_(std::move(load)),
          save_(std::move(save)) {
        auto [schema, grid] = pick(*tables_);
        schema_ = schema;
        grid_ = grid;
    }
    TableLoad load() override { return load_(*tables_); }
    const TableSchema& schema() const override { return *schema_; }
    Grid& grid() override { return *grid_; }
    std::optional<Message> check() const override { return tables_->check(); }
    WriteResult save() const override { return save_(*tables_); }
    const fs::path& path() const override { return path_; }

  private:
    std::unique_ptr<Tables> tables_;
    fs::path path_;
    Load load_;
    Save save_;
    const TableSchema* schema_ = nullptr;
    Grid* grid_ = nullptr;
};

// The KNX table's check takes the decimal separator: either is accepted.
struct KnxTables : KnxAccessTable {
    using KnxAccessTable::KnxAccessTable;
    std::optional<Message> check() const { return KnxAccessTable::check('.'); }
};

template <typename Tables>
std::unique_ptr<TableFile> editor_file(std::unique_ptr<Tables> tables, fs::path path,
                                       typename EditorFile<Tables>::Save save,
                                       typename EditorFile<Tables>::Pick pick) {
    return std::make_unique<EditorFile<Tables>>(
        std::move(tables), path, [path](Tables& t) { return t.load(path); }, std::move(save),
        std::move(pick));
}

template <typename Tables>
typename EditorFile<Tables>::Save save_to(fs::path path) {
    return [path](const Tables& t) { return t.save(path); };
}

struct Entry {
    StepButton step;
    std::string_view name;
    bool (*applies)(int variant);
};

bool tcp(int v) {
    return modbus_link(v) == ModbusLink::Tcp;
}
bool j1939(int v) {
    return v == 9;
}
bool nmea(int v) {
    return v == 25;
}

constexpr Entry kEntries[] = {
    {StepButton::KNX_Access, "knx", nullptr},
    {StepButton::ModM_SetAccess, "modbus-read", nullptr},
    {StepButton::ModM_SetAccess, "modbus-write", nullptr},
    {StepButton::CAN_Rec_Frame, "can-receive", nullptr},
    {StepButton::CAN_Send_Frame, "can-send", nullptr},
    {StepButton::SDO_Server_CANopen, "sdo-server-read", nullptr},
    {StepButton::SDO_Server_CANopen, "sdo-server-write", nullptr},
    {StepButton::SDO_Client_CANopen, "sdo-client-read", nullptr},
    {StepButton::SDO_Client_CANopen, "sdo-client-write", nullptr},
    {StepButton::PDO_CANopen, "pdo-receive", nullptr},
    {StepButton::PDO_CANopen, "pdo-transmit", nullptr},
    {StepButton::DNet_Net, "dnet-network", nullptr},
    {StepButton::J1939_Rec_Frame, "j1939-receive", j1939},
    {StepButton::J1939_Send_Frame, "j1939-send", j1939},
    {StepButton::J1939_Rec_Frame, "nmea-receive", nmea},
    {StepButton::J1939_Send_Frame, "nmea-send", nmea},
    {StepButton::DMX_Default, "dmx-defaults", nullptr},
};

std::unique_ptr<TableFile> canopen_file(CanopenFile f, const fs::path& path, int section) {
    return editor_file(std::make_unique<CanopenTables>(f), path, save_to<CanopenTables>(path),
                       [section](CanopenTables& t) {
                           return std::pair<const TableSchema*, Grid*>(
                               &t.schema[std::size_t(section)], &t.grid[std::size_t(section)]);
                       });
}

std::unique_ptr<TableFile> frame_file(FrameKind kind, const fs::path& path) {
    return editor_file(
        std::make_unique<FrameTable>(kind), path, save_to<FrameTable>(path),
        [](FrameTable& t) { return std::pair<const TableSchema*, Grid*>(&t.schema, &t.grid); });
}

}  // namespace

std::vector<std::string> product_table_names(int variant) {
    std::vector<std::string> out;
    if (!find_variant(variant)) return out;
    for (const auto& row : vireon::variant(variant).rows) {
        for (StepButton step : row) {
            for (const Entry& e : kEntries) {
                if (e.step != step || (e.applies && !e.applies(variant))) continue;
                if (step == StepButton::ModM_SetAccess && !modbus_link(variant)) continue;
                out.emplace_back(e.name);
            }
        }
    }
    return out;
}

std::unique_ptr<TableFile> open_table_file(int variant, const ConfigurationFiles& files,
                                           std::string_view name) {
    const auto names = product_table_names(variant);
    if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
    const std::string version(vireon::variant(variant).version_text);
    using Pair = std::pair<const TableSchema*, Grid*>;
    if (name == "knx") {
        const fs::path path = files.FileName_KNX_SetAccess;
        return editor_file(
            std::make_unique<KnxTables>(variant,
                                        knx_sizes_from_pargen(variant, files.FileName_ParGen)),
            path, [path, version](const KnxTables& t) { return t.save(path, version); },
            [](KnxTables& t) { return Pair(&t.schema, &t.grid); });
    }
    if (name == "modbus-read" || name == "modbus-write") {
        const bool write = name == "modbus-write";
        const fs::path path =
            tcp(variant) ? files.FileName_ModbusTCPM_SetAccess : files.FileName_ModbusM_SetAccess;
        return editor_file(std::make_unique<ModbusAccessTable>(*modbus_link(variant)), path,
                           save_to<ModbusAccessTable>(path), [write](ModbusAccessTable& t) {
                               return write ? Pair(&t.write_schema, &t.write)
                                            : Pair(&t.read_schema, &t.read);
                           });
    }
    if (name == "can-receive" || name == "can-send") {
        const bool send = name == "can-send";
        const fs::path path = send ? files.FileName_CAN_Send_Frames : files.FileName_CAN_Rec_Frames;
        return editor_file(
            std::make_unique<CanFrameTable>(send), path,
            [path, version](const CanFrameTable& t) { return t.save(path, version); },
            [](CanFrameTable& t) { return Pair(&t.schema, &t.grid); });
    }
    if (name == "sdo-server-read")
        return canopen_file(CanopenFile::SdoServer, files.FileName_SDO_Server_CANopen, 0);
    if (name == "sdo-server-write")
        return canopen_file(CanopenFile::SdoServer, files.FileName_SDO_Server_CANopen, 1);
    if (name == "sdo-client-read")
        return canopen_file(CanopenFile::SdoClient, files.FileName_SDO_Client_CANopen, 0);
    if (name == "sdo-client-write")
        return canopen_file(CanopenFile::SdoClient, files.FileName_SDO_Client_CANopen, 1);
    if (name == "pdo-receive") return canopen_file(CanopenFile::Pdo, files.FileName_PDO_CANopen, 0);
    if (name == "pdo-transmit")
        return canopen_file(CanopenFile::Pdo, files.FileName_PDO_CANopen, 1);
    if (name == "dnet-network") {
        const fs::path net = files.FileName_DNETM_Net;
        const fs::path offsets = files.FileName_DNETM_DefOff;
        return editor_file(
            std::make_unique<DNetNetwork>(), net,
            [net, offsets](const DNetNetwork& t) { return t.save(net, offsets); },
            [](DNetNetwork& t) { return Pair(&t.schema, &t.grid); });
    }
    if (name == "j1939-receive")
        return frame_file(FrameKind::J1939Receive, files.FileName_J1939_Rec_Frames);
    if (name == "j1939-send")
        return frame_file(FrameKind::J1939Transmit, files.FileName_J1939_Send_Frames);
    if (name == "nmea-receive")
        return frame_file(FrameKind::NmeaReceive, files.FileName_NMEA_Rec_Frames);
    if (name == "nmea-send")
        return frame_file(FrameKind::NmeaTransmit, files.FileName_NMEA_Send_Frames);
    if (name == "dmx-defaults") {
        const fs::path path = files.FileName_DMX_Default_Values;
        return editor_file(std::make_unique<DmxDefaults>(dmx_channel_count(files.FileName_ParGen)),
                           path, save_to<DmxDefaults>(path),
                           [](DmxDefaults& t) { return Pair(&t.schema, &t.grid); });
    }
    return nullptr;
}

}  // namespace vireon
