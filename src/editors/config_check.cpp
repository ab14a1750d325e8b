#include "editors/config_check.h"

#include <algorithm>

#include "compiler/config_warnings.h"
#include "core/xml_io.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/devicenet.h"
#include "editors/dmx_defaults.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
#include "editors/modbus_access.h"
#include "editors/pargen.h"
#include "editors/pargen_check.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_network_check.h"

namespace vireon {
namespace {

// A load the check cannot go on from: the file is no XML, or a row lacks a
// required attribute (its row is carried).
std::optional<CheckOutcome> stopped_load(const TableLoad& loaded, std::string_view file_name) {
    if (loaded.file == XmlLoad::Malformed) {
        return CheckOutcome{
            std::nullopt, 0,
            loaded.file_error.empty() ? "the file cannot be read" : loaded.file_error};
    }
    if (loaded.stopped())
        return CheckOutcome{loaded.message(file_name), loaded.stopped_row, "", true};
    return std::nullopt;
}

namespace fs = std::filesystem;

CheckOutcome check_pargen(const fs::path& file, int variant) {
    const ParLoad loaded = load_pargen(file, variant);
    if (loaded.status == XmlLoad::Malformed) return {std::nullopt, 0, loaded.error};
    return {Controllo_Dati(loaded.values), 0, ""};
}

CheckOutcome check_knx_access(const fs::path& file, int variant) {
    KnxAccessTable table(variant,
                         knx_sizes_from_pargen(variant, file.parent_path() / "ParGen.xml"));
    const TableLoad loaded = table.load(file);
    if (auto stopped = stopped_load(loaded, file.filename().string())) return std::move(*stopped);
    // Enabled rows beyond the table's rows cannot be checked, yet the
    // compiler would read them.
    if (loaded.enabled_rows_not_loaded > 0) {
        const int n = loaded.enabled_rows_not_loaded;
        const std::string first = std::to_string(loaded.first_enabled_row_not_loaded);
        const std::string beyond =
            " beyond the table's " + std::to_string(loaded.capacity) + " rows, where no check ";
        Message m;
        m.literal(n == 1 ? "row " + first + " is enabled but lies" + beyond + "reaches it"
                         : std::to_string(n) + " enabled rows from row " + first + " on lie" +
                               beyond + "reaches them");
        return {m, 0, ""};
    }
    // Either decimal separator is accepted in the factor whatever this one
    // is. Every row of the file is checked: the compiler reads them all.
    return {table.check('.', CheckScope::File), 0, ""};
}

template <FrameKind kind>
CheckOutcome check_frames(const fs::path& file, int) {
    FrameTable table(kind);
    const TableLoad loaded = table.load(file);
    std::string problem = frame_load_problem(loaded, frame_info(kind).file);
    if (!problem.empty()) return {std::nullopt, 0, std::move(problem)};
    return {table.check(), 0, ""};
}

CheckOutcome check_dnet_net_file(const fs::path& file, int) {
    DNetNetwork network;
    const TableLoad loaded = network.load(file);
    if (auto stopped = stopped_load(loaded, file.filename().string())) return std::move(*stopped);
    if (loaded.rows_not_loaded > 0) return {loaded.message(file.filename().string()), 0, ""};
    return {network.check(), 0, ""};
}

// The offsets as the offset window reads them against the network list; a
// faulty network list is reported on its own line.
CheckOutcome check_dnet_offsets(const fs::path& file, int) {
    DNetOffsets offsets;
    const auto loaded = offsets.load(file.parent_path() / dnet::NetFile, file);
    if (loaded.offsets.file == XmlLoad::Malformed)
        return {std::nullopt, 0, loaded.offsets.file_error};
    // The row of the byte list that stopped the load is carried.
    if (loaded.offsets.stopped()) {
        return {loaded.offsets.message(file.filename().string()), loaded.offsets.stopped_row, "",
                true};
    }
    return {offsets.check_offsets(), 0, ""};
}

// A file holding more rows than its table: the rows past the table would be
// neither shown nor saved by the window, nor checked, so the file fails.
std::optional<Message> overflow(const TableLoad& loaded, const fs::path& file) {
    if (loaded.rows_not_loaded == 0) return std::nullopt;
    return loaded.message(file.filename().string());
}

CheckOutcome check_dmx_defaults(const fs::path& file, int) {
    DmxDefaults defaults(dmx_channel_count(file.parent_path() / "ParGen.xml"));
    const TableLoad loaded = defaults.load(file);
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    if (auto failure = defaults.check()) return {std::move(failure), 0, ""};
    // Rows past the configured channels are the window's to drop on its next
    // save; rows past the most channels any configuration has are refused,
    // as every table refuses rows past its capacity.
    if (loaded.rows_not_loaded > 0) {
        DmxDefaults image(dmx::ImageChannels);
        if (auto m = overflow(image.load(file), file)) {
            m->kind = MessageKind::Error;
            return {std::move(m), 0, ""};
        }
    }
    return {};
}

bool is_j1939(int variant) {
    return variant == 9;
}
bool is_nmea2000(int variant) {
    return variant == 25;
}

// The network window's OK: the file loads whole and fits the exchange memory.
CheckOutcome check_mbus_network(const fs::path& file, int) {
    MBusNetwork network;
    NetworkLoad loaded = load_network(file, network, FieldScope::Compiled);
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    // A value refused by the file check's reader is reported as the check
    // below reports it; an unreadable required value stopped the load.
    if (loaded.stopped()) return {std::move(loaded.stop), 0, "", !loaded.refused};
    // Every value the compiler takes must fit its place in the image.
    if (const auto shared = load_xml_shared(file); shared->status == XmlLoad::Ok) {
        if (auto m = check_network_fields(shared->doc)) return {std::move(m), 0, ""};
    }
    return {check_byte_count(network), 0, ""};
}

CheckOutcome check_modbus_access(const fs::path& file, int variant) {
    ModbusAccessTable table(*modbus_link(variant));
    const TableLoad loaded = table.load(file);
    if (auto stopped = stopped_load(loaded, file.filename().string())) return std::move(*stopped);
    if (auto failure = table.check()) return {failure, 0, ""};
    // A table that runs on past its last row: the editor would lose the
    // rows beyond it and the compile refuses them.
    const bool full = table_extent(table.read_schema, table.read) == modbus::Rows ||
                      table_extent(table.write_schema, table.write) == modbus::Rows;
    if (loaded.rows_not_loaded > 0 && full)
        return {loaded.message(file.filename().string()), 0, ""};
    return {};
}

bool is_modbus_rtu(int variant) {
    return modbus_link(variant) == ModbusLink::Rtu;
}
bool is_modbus_tcp(int variant) {
    return modbus_link(variant) == ModbusLink::Tcp;
}

template <bool Send>
CheckOutcome check_can_frames(const fs::path& file, int) {
    CanFrameTable table(Send);
    const TableLoad loaded = table.load(file);
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    if (auto m = overflow(loaded, file)) return {std::move(m), 0, ""};
    return {table.check(), 0, ""};
}

template <CanopenFile F>
CheckOutcome check_canopen(const fs::path& file, int) {
    CanopenTables tables(F);
    const TableLoad loaded = tables.load(file);
    if (auto stopped = stopped_load(loaded, file.filename().string())) return std::move(*stopped);
    if (auto m = overflow(loaded, file)) return {std::move(m), 0, ""};
    return {tables.check(), 0, ""};
}

}  // namespace

const std::vector<CheckedFile>& checked_files() {
    static const std::vector<CheckedFile> list{
        {StepButton::Prm_Gen, "ParGen.xml", nullptr, check_pargen},
        {StepButton::KNX_Access, "KNX_SetAccess.xml", nullptr, check_knx_access},
        {StepButton::DNet_Net, dnet::NetFile, nullptr, check_dnet_net_file},
        {StepButton::DNet_Offset, dnet::OffsetFile, nullptr, check_dnet_offsets},
        {StepButton::DMX_Default, dmx::File, nullptr, check_dmx_defaults},
        {StepButton::J1939_Rec_Frame, "J1939_Rec_Frames.xml", is_j1939,
         check_frames<FrameKind::J1939Receive>},
        {StepButton::J1939_Send_Frame, "J1939_Send_Frames.xml", is_j1939,
         check_frames<FrameKind::J1939Transmit>},
        {StepButton::J1939_Rec_Frame, "NMEA_Rec_Frames.xml", is_nmea2000,
         check_frames<FrameKind::NmeaReceive>},
        {StepButton::J1939_Send_Frame, "NMEA_Send_Frames.xml", is_nmea2000,
         check_frames<FrameKind::NmeaTransmit>},
        {StepButton::MBus, "M_Bus.xml", nullptr, check_mbus_network},
        {StepButton::ModM_SetAccess, "ModbusM_SetAccess.xml", is_modbus_rtu, check_modbus_access},
        {StepButton::ModM_SetAccess, "ModbusTCPM_SetAccess.xml", is_modbus_tcp,
         check_modbus_access},
        {StepButton::CAN_Rec_Frame, "CAN_Rec_Frames.xml", nullptr, check_can_frames<false>},
        {StepButton::CAN_Send_Frame, "CAN_Send_Frames.xml", nullptr, check_can_frames<true>},
        {StepButton::SDO_Server_CANopen, "SDO_Server_CANopen.xml", nullptr,
         check_canopen<CanopenFile::SdoServer>},
        {StepButton::SDO_Client_CANopen, "SDO_Client_CANopen.xml", nullptr,
         check_canopen<CanopenFile::SdoClient>},
        {StepButton::PDO_CANopen, "PDO_CANopen.xml", nullptr, check_canopen<CanopenFile::Pdo>},
    };
    return list;
}

std::vector<const CheckedFile*> checked_files_of(int variant_code) {
    std::vector<const CheckedFile*> files;
    for (const auto& row : variant(variant_code).rows) {
        for (StepButton step : row) {
            for (const CheckedFile& f : checked_files()) {
                if (f.step == step && (!f.applies || f.applies(variant_code))) files.push_back(&f);
            }
        }
    }
    return files;
}

std::string FileFinding::render(const TextTable& texts) const {
    const std::string load = "LOAD ERROR row " + std::to_string(outcome.load_error_row);
    if (outcome.failure && outcome.load_stopped)
        return load + ": " + outcome.failure->render(texts);
    if (outcome.load_error_row > 0) return load;
    if (!outcome.unreadable.empty()) return load + ": " + outcome.unreadable;
    if (outcome.failure) return outcome.failure->render(texts);
    return "";
}

std::optional<CheckOutcome> load_outcome(const TableLoad& loaded, std::string_view file_name) {
    if (auto stopped = stopped_load(loaded, file_name)) return stopped;
    if (loaded.rows_not_loaded > 0) return CheckOutcome{loaded.message(file_name), 0, "", true};
    return std::nullopt;
}

std::string findings_lines(const std::vector<FileFinding>& findings, const TextTable& texts) {
    std::string text;
    for (const FileFinding& f : findings)
        text += "\n" + std::string(f.file) + ": " + f.render(texts);
    return text;
}

std::vector<FileFinding> check_configuration(int variant, const fs::path& dir,
                                             CheckFindings which) {
    // The checks and the warnings read the same files: each is loaded once.
    const SharedXmlLoads shared;
    std::vector<FileFinding> findings;
    for (const CheckedFile* f : checked_files_of(variant)) {
        CheckOutcome outcome = f->run(dir / f->file, variant);
        if (outcome.failed()) findings.push_back({f->file, std::move(outcome)});
    }
    if (which == CheckFindings::ErrorsAndWarnings) {
        // A file that fails its check is not yet what the compile would take:
        // its error comes first, its warnings once it passes.
        const std::size_t errors = findings.size();
        for (FileFinding& w : configuration_warnings(variant, dir)) {
            const bool failed = std::any_of(findings.begin(), findings.begin() + long(errors),
                                            [&](const FileFinding& e) { return e.file == w.file; });
            if (!failed) findings.push_back(std::move(w));
        }
    }
    return findings;
}

}  // namespace vireon
