#include "editors/config_check.h"

#include "editors/devicenet.h"
#include "editors/dmx_defaults.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
#include "editors/pargen.h"
#include "editors/pargen_check.h"

namespace vireon {
namespace {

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
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    if (loaded.stopped()) return {std::nullopt, loaded.stopped_row, ""};
    // Either decimal separator is accepted in the factor whatever this one is.
    return {table.check('.'), 0, ""};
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
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    if (loaded.stopped()) return {std::nullopt, loaded.stopped_row, ""};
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
    if (loaded.offsets.stopped()) return {loaded.offsets.message(file.filename().string()), 0, ""};
    return {offsets.check_offsets(), 0, ""};
}

CheckOutcome check_dmx_defaults(const fs::path& file, int) {
    DmxDefaults defaults(dmx_channel_count(file.parent_path() / "ParGen.xml"));
    const TableLoad loaded = defaults.load(file);
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    return {defaults.check(), 0, ""};
}

bool is_j1939(int variant) {
    return variant == 9;
}
bool is_nmea2000(int variant) {
    return variant == 25;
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
    if (outcome.load_error_row > 0)
        return "LOAD ERROR row " + std::to_string(outcome.load_error_row);
    if (!outcome.unreadable.empty()) return outcome.unreadable;
    if (outcome.failure) return outcome.failure->render(texts);
    return "";
}

std::vector<FileFinding> check_configuration(int variant, const fs::path& dir) {
    std::vector<FileFinding> findings;
    for (const CheckedFile* f : checked_files_of(variant)) {
        CheckOutcome outcome = f->run(dir / f->file, variant);
        if (outcome.failed()) findings.push_back({f->file, std::move(outcome)});
    }
    return findings;
}

}  // namespace vireon
