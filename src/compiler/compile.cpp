#include "compiler/compile.h"

#include <array>
#include <memory>
#include <utility>

#include "compiler/can_records.h"
#include "compiler/canopen_tables.h"
#include "compiler/frame_records.h"
#include "compiler/knx_records.h"
#include "compiler/mbus_image.h"
#include "compiler/modbus_records.h"
#include "compiler/parameter_block.h"
#include "compiler/read_parameters.h"
#include "core/configuration.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "core/xml_io.h"
#include "editors/dmx_defaults.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

struct LoadError {
    std::string text;
};

// A configuration file: null when it does not exist; throws LoadError when
// it exists but is not well-formed XML.
std::shared_ptr<const pugi::xml_document> load(const std::filesystem::path& path) {
    const auto file = load_xml_shared(path);
    switch (file->status) {
        case XmlLoad::Ok:
            return {file, &file->doc};
        case XmlLoad::Missing:
            return nullptr;
        case XmlLoad::Malformed:
            throw LoadError{"Cannot compile: " + file->error + "."};
    }
    return nullptr;
}

// A configuration whose parameters were never saved compiles with the values
// the communication window shows for it, as if OK had been pressed there:
// one set of defaults, so the device never gets settings the user has not
// seen (the M-Bus presence choices decide whether any meter is compiled).
std::shared_ptr<const pugi::xml_document> window_defaults(int variant) {
    auto doc = std::make_shared<pugi::xml_document>();
    std::string fault;
    if (parse_xml(pargen_document_text(ParSet(variant)), *doc, fault) != XmlLoad::Ok) {
        throw LoadError{"Cannot compile: the default parameters: " + fault + "."};
    }
    return doc;
}

struct Compiler {
    Compiler(int v, ConfigurationFiles f, char sep)
        : variant(v), files(std::move(f)), separator(sep) {}

    int variant;
    ConfigurationFiles files;
    char separator;
    ByteImage image{kImageBufferBytes};
    std::size_t Image_Length = 0;
    // Variant 25 places its tables in a second buffer of their own.
    std::unique_ptr<ByteImage> second;
    std::size_t second_length = 0;
    ParameterBlock block;
    ParameterExtras extras;
    KnxRecords knx;
    FrameTables frames;
    ModbusRecords modbus;
    std::array<std::uint8_t, dmx::ImageChannels> dmx{};
    CanFrames can;
    CanopenTablesImage canopen;

    // Parameters never saved read as the communication window's defaults,
    // for every product.
    void read_parameters() {
        auto doc = load(files.FileName_ParGen);
        if (!doc) doc = window_defaults(variant);
        const KeyReader keys(first_node_root(*doc));
        extras = ParameterExtras{};
        if (auto error = Read_Parameters(variant, &keys, block, extras)) {
            throw LoadError{"Cannot compile: " + *error};
        }
    }

    // Fills the KNX records; the caller stores their counts in its block.
    void read_knx_records(bool dmx_out = false) {
        auto doc = load(files.FileName_KNX_SetAccess);
        KnxReadOptions options;
        options.dmx_out = dmx_out;
        options.decimal_separator = separator;
        if (auto error = Read_KNX_Access(doc.get(), knx, options)) {
            throw LoadError{"Cannot compile: " + *error};
        }
    }

    void read_knx(bool dmx_out = false) {
        read_knx_records(dmx_out);
        block.put_u32(452, knx.read_count);
        block.put_u32(456, knx.write_count);
    }

    // The M-Bus products: parameter block, wireless meter records and KNX
    // records in the first image, the meter network in the second. An error
    // in the network stops the compile: a second image half built, or left
    // from an earlier compile, must never reach the device.
    std::vector<BankImage> run_mbus() {
        auto mbus = std::make_unique<MBusSections>(kSecondBufferBytes);
        Init_MBus_Parameters(mbus->parameters);
        Init_KNX_Records(knx);
        Init_Wireless_Records(mbus->wireless);
        mbus->parameters.put_u8(59, 0x40);
        {
            auto pargen = load(files.FileName_ParGen);
            if (!pargen) pargen = window_defaults(variant);
            auto network = load(files.FileName_M_Bus);
            if (auto error = Read_MBus_Network(pargen.get(), network.get(), *mbus)) {
                throw LoadError{*error};
            }
        }
        read_knx_records();
        mbus->parameters.put_u32(612, knx.read_count);
        mbus->parameters.put_u32(616, knx.write_count);
        Image_Length = 0;
        Image_Length = Write_MBus_Parameter_Block(mbus->parameters, image, Image_Length);
        Image_Length = Write_Wireless_Records(mbus->wireless, image, Image_Length);
        write_knx();
        const auto second = mbus->network.bytes(0, mbus->network_length);
        return {bank("bank1.bin"), {"bank2.bin", {second.begin(), second.end()}}};
    }

    void read_modbus(ModbusLink link) {
        auto doc = load(link == ModbusLink::Tcp ? files.FileName_ModbusTCPM_SetAccess
                                                : files.FileName_ModbusM_SetAccess);
        if (auto error = Read_Modbus_Access(doc.get(), link, modbus)) {
            throw LoadError{"Cannot compile: " + *error};
        }
        block.put_u32(kModbusCountOffset, modbus.count);
    }

    // The same reader as the DMX window, over the channels the image holds;
    // channels the file lacks stay 0.
    void read_dmx_defaults() {
        DmxDefaults defaults(dmx::ImageChannels);
        const TableLoad loaded = defaults.load(files.FileName_DMX_Default_Values);
        if (loaded.file == XmlLoad::Malformed) {
            throw LoadError{"Cannot compile: " + loaded.file_error + "."};
        }
        for (std::size_t i = 0; i < dmx.size(); ++i) {
            dmx[i] = dmx_image_value(defaults.grid.cell(int(i) + 1, 1));
        }
    }

    // The frame step after the parameter step: peer-to-peer and the default
    // frame time-out come from the parameters just read.
    void read_frames(bool nmea) {
        FrameOptions options;
        options.peer_to_peer = (block.u32(152) & 1) != 0;
        options.time_out = extras.frame_time_out;
        const auto error =
            nmea ? Read_NMEA_Frames(files.FileName_NMEA_Rec_Frames, files.FileName_NMEA_Send_Frames,
                                    options, frames)
                 : Read_J1939_Frames(files.FileName_J1939_Rec_Frames,
                                     files.FileName_J1939_Send_Frames, options, frames);
        if (error) throw LoadError{"Cannot compile: " + *error + "."};
        block.put_u32(144, frames.receive_count);
        block.put_u32(148, frames.transmit_count);
        if (nmea) {
            block.put_u32(116, frames.receive_bytes);
            block.put_u32(120, frames.transmit_bytes);
        }
    }

    void write_modbus() { Image_Length = Write_Modbus_Records(modbus, image, Image_Length); }
    void read_can_frames() {
        auto receive = load(files.FileName_CAN_Rec_Frames);
        auto send = load(files.FileName_CAN_Send_Frames);
        if (auto error = Read_CAN_Frames(receive.get(), send.get(), can)) {
            throw LoadError{"Cannot compile: " + *error};
        }
        block.put_u32(112, can.count);
    }

    void read_canopen_tables() {
        auto server = load(files.FileName_SDO_Server_CANopen);
        auto client = load(files.FileName_SDO_Client_CANopen);
        auto pdo = load(files.FileName_PDO_CANopen);
        if (auto error = Read_CANopen_Tables(server.get(), client.get(), pdo.get(), canopen)) {
            throw LoadError{"Cannot compile: " + *error};
        }
        for (std::size_t i = 0; i < canopen.counts.size(); ++i) {
            block.put_u32(canopen_table_info()[i].count_offset, canopen.counts[i]);
        }
    }

    void write_knx() { Image_Length = Write_KNX_Records(knx, image, Image_Length); }
    void write_block() {
        Write_Parameter_Block(block, image, Image_Length);
        Image_Length += kParameterBlockBytes;
    }
    void write_dmx() {
        image.put_bytes(Image_Length, dmx);
        Image_Length += dmx.size();
    }

    BankImage bank(const char* name) const {
        const auto bytes = image.bytes(0, Image_Length);
        return {name, {bytes.begin(), bytes.end()}};
    }
    BankImage second_bank(const char* name) const {
        const auto bytes = second->bytes(0, second_length);
        return {name, {bytes.begin(), bytes.end()}};
    }

    // NMEA 2000: the parameter block alone in the image, the frame tables and
    // the KNX records in the second buffer at the device addresses the block
    // names.
    std::vector<BankImage> run_nmea2000() {
        set_nmea2000_defaults(block);
        Init_Frame_Tables(frames);
        Init_KNX_Records(knx);
        block.put_u32(204, 0x80000);
        block.put_u32(208, 0x84000);
        block.put_u32(444, 0x88000);
        block.put_u32(448, 0x88000);
        read_parameters();
        read_frames(true);
        read_knx();
        second = std::make_unique<ByteImage>(kSecondBufferBytes);
        second_length = 0;
        second_length = Write_Frame_Tables(frames, *second, second_length);
        second_length = Write_KNX_Records(knx, *second, second_length);
        Image_Length = 0;
        write_block();
        return {bank("bank1.bin"), second_bank("bank2.bin")};
    }

    // The routines of the products whose image is their tables, the KNX
    // records and the block.
    std::vector<BankImage> run() {
        const int base = base_variant(variant);
        if (base == 10) return run_mbus();
        Set_Default_Parameters(block);
        switch (base) {
            case 1:
            case 3:
                Init_KNX_Records(knx);
                Init_Modbus_Records(modbus);
                read_parameters();
                read_knx();
                read_modbus(base == 1 ? ModbusLink::Rtu : ModbusLink::Tcp);
                Image_Length = 0;
                write_modbus();
                write_knx();
                write_block();
                break;
            case 2:
            case 4:
            case 12:
            case 13:
            case 15:
                Init_KNX_Records(knx);
                read_parameters();
                read_knx();
                Image_Length = 0;
                write_knx();
                write_block();
                break;
            case 11:
                Init_KNX_Records(knx);
                read_parameters();
                // Offset 476 is 0 when the gateway sends DMX ("OUT").
                read_knx(block.u16(476) == 0);
                read_dmx_defaults();
                Image_Length = 0;
                write_knx();
                write_block();
                write_dmx();
                break;
            case 5:
                Init_KNX_Records(knx);
                Init_CAN_Frames(can);
                read_parameters();
                read_can_frames();
                read_knx();
                Image_Length = 0;
                Image_Length = Write_CAN_Frames(can, image, Image_Length);
                write_knx();
                write_block();
                break;
            case 6:
                Init_KNX_Records(knx);
                Init_CANopen_Tables(canopen);
                read_parameters();
                read_canopen_tables();
                read_knx();
                Image_Length = 0;
                Image_Length = Write_CANopen_Tables(canopen, image, Image_Length);
                write_knx();
                write_block();
                break;
            case 14:
                read_parameters();
                Image_Length = 0;
                write_block();
                break;
            case 9:
                Init_KNX_Records(knx);
                Init_Frame_Tables(frames);
                read_parameters();
                read_frames(false);
                read_knx();
                Image_Length = 0;
                Image_Length = Write_Frame_Tables(frames, image, Image_Length);
                write_knx();
                write_block();
                break;
            case 25:
                return run_nmea2000();
            default:
                return {};
        }
        return {bank("bank.bin")};
    }
};

}  // namespace

std::string CompileResult::message(const TextTable& texts) const {
    if (findings.empty()) return error;
    return "Cannot compile: the configuration does not pass its checks." +
           findings_lines(findings, texts);
}

bool compiler_supports(int variant) {
    switch (base_variant(variant)) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 10:
        case 8:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 25:
            return true;
        default:
            return false;
    }
}

CompileResult Compile_Configuration(int variant, const std::filesystem::path& conf_path,
                                    char decimal_separator) {
    CompileResult result;
    if (!find_variant(variant)) {
        result.error = "Cannot compile: " + std::to_string(variant) + " is no product variant.";
        return result;
    }
    if (!compiler_supports(variant)) {
        result.error = "Cannot compile: this version cannot build the field-side tables of " +
                       std::string(vireon::variant(variant).sw_code) + " yet.";
        return result;
    }
    // The check and the compiler read the same files: each is loaded once.
    const SharedXmlLoads shared;
    result.findings = check_configuration(variant, conf_path);
    if (!result.findings.empty()) {
        result.error = result.message(english_texts());
        return result;
    }
    return Compile_Images(variant, conf_path, decimal_separator);
}

CompileResult Compile_Images(int variant, const std::filesystem::path& conf_path,
                             char decimal_separator) {
    CompileResult result;
    if (!find_variant(variant) || !compiler_supports(variant)) {
        result.error = "Cannot compile: " + std::to_string(variant) + " has no compiler.";
        return result;
    }
    // Products without a compile routine of their own (7, 8) have no image.
    if (base_variant(variant) == 7 || base_variant(variant) == 8) return result;
    try {
        auto compiler =
            std::make_unique<Compiler>(variant, Set_Files(conf_path), decimal_separator);
        result.banks = compiler->run();
    } catch (const LoadError& e) {
        result.error = e.text;
    }
    return result;
}

}  // namespace vireon
