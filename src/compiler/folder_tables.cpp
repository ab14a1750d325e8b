#include "compiler/folder_tables.h"

#include "core/xml_io.h"

namespace vireon {

namespace fs = std::filesystem;

FolderTables load_folder_tables(int variant_code, const fs::path& dir) {
    FolderTables t;
    t.variant = variant_code;
    if (!find_variant(variant_code)) return t;
    t.sizes = knx_sizes_from_pargen(variant_code, dir / "ParGen.xml");
    if (has_step(variant_code, StepButton::KNX_Access)) {
        auto knx = std::make_unique<KnxAccessTable>(variant_code, t.sizes);
        if (knx->load(dir / "KNX_SetAccess.xml").file == XmlLoad::Malformed) {
            t.unreadable.emplace_back("KNX_SetAccess.xml");
        } else {
            t.knx = std::move(knx);
        }
    }
    if (const auto link = modbus_link(variant_code);
        link && has_step(variant_code, StepButton::ModM_SetAccess)) {
        const std::string_view file = *link == ModbusLink::Tcp ? modbus::TcpFile : modbus::RtuFile;
        auto modbus = std::make_unique<ModbusAccessTable>(*link);
        if (modbus->load(dir / std::string(file)).file == XmlLoad::Malformed) {
            t.unreadable.emplace_back(file);
        } else {
            t.modbus = std::move(modbus);
        }
    }
    if (has_step(variant_code, StepButton::CAN_Rec_Frame)) {
        for (int send = 0; send < 2; ++send) {
            const std::string_view file = send ? "CAN_Send_Frames.xml" : "CAN_Rec_Frames.xml";
            auto can = std::make_unique<CanFrameTable>(send == 1);
            if (can->load(dir / std::string(file)).file == XmlLoad::Malformed) {
                t.unreadable.emplace_back(file);
            } else {
                t.can[std::size_t(send)] = std::move(can);
            }
        }
    }
    if (has_step(variant_code, StepButton::SDO_Server_CANopen)) {
        const CanopenFile files[3] = {CanopenFile::SdoServer, CanopenFile::SdoClient,
                                      CanopenFile::Pdo};
        for (std::size_t i = 0; i < 3; ++i) {
            auto tables = std::make_unique<CanopenTables>(files[i]);
            if (tables->load(dir / std::string(canopen_file_name(files[i]))).file ==
                XmlLoad::Malformed) {
                t.unreadable.emplace_back(canopen_file_name(files[i]));
            } else {
                t.canopen[i] = std::move(tables);
            }
        }
    }
    if (has_step(variant_code, StepButton::J1939_Rec_Frame)) {
        const bool nmea = variant_code == 25;
        const FrameKind kinds[2] = {nmea ? FrameKind::NmeaReceive : FrameKind::J1939Receive,
                                    nmea ? FrameKind::NmeaTransmit : FrameKind::J1939Transmit};
        for (std::size_t i = 0; i < 2; ++i) {
            const FrameTableInfo& info = frame_info(kinds[i]);
            auto frames = std::make_unique<FrameTable>(kinds[i]);
            if (!frame_load_problem(frames->load(dir / std::string(info.file)), info.file)
                     .empty()) {
                t.unreadable.emplace_back(info.file);
            } else {
                t.frames[i] = std::move(frames);
            }
        }
    }
    return t;
}

}  // namespace vireon
