#include "compiler/compile.h"

#include <array>
#include <memory>
#include <utility>

#include "compiler/can_records.h"
#include "compiler/canopen_tables.h"
#include "compiler/knx_records.h"
#include "compiler/parameter_block.h"
#include "compiler/read_parameters.h"
#include "core/configuration.h"
#include "core/numbers.h"
#include "core/variants.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

struct LoadError {
    std::string text;
};

// A configuration file: null when it does not exist; throws LoadError when
// it exists but is not well-formed XML.
std::unique_ptr<pugi::xml_document> load(const std::filesystem::path& path) {
    auto doc = std::make_unique<pugi::xml_document>();
    std::string error;
    switch (load_xml_file(path, *doc, &error)) {
        case XmlLoad::Ok:
            return doc;
        case XmlLoad::Missing:
            return nullptr;
        case XmlLoad::Malformed:
            throw LoadError{"Cannot compile: " + error + "."};
    }
    return nullptr;
}

struct Compiler {
    Compiler(int v, ConfigurationFiles f, char sep)
        : variant(v), files(std::move(f)), separator(sep) {}

    int variant;
    ConfigurationFiles files;
    char separator;
    ByteImage image{kImageBufferBytes};
    std::size_t Image_Length = 0;
    ParameterBlock block;
    KnxRecords knx;
    std::array<std::uint8_t, 512> dmx{};
    CanFrames can;
    CanopenTablesImage canopen;

    void read_parameters() {
        auto doc = load(files.FileName_ParGen);
        std::optional<KeyReader> keys;
        if (doc) keys.emplace(first_node_root(*doc));
        ParameterExtras extras;
        if (auto error = Read_Parameters(variant, keys ? &*keys : nullptr, block, extras)) {
            throw LoadError{"Cannot compile: " + *error};
        }
    }

    void read_knx(bool dmx_out = false) {
        auto doc = load(files.FileName_KNX_SetAccess);
        KnxReadOptions options;
        options.dmx_out = dmx_out;
        options.decimal_separator = separator;
        if (auto error = Read_KNX_Access(doc.get(), knx, options)) {
            throw LoadError{"Cannot compile: " + *error};
        }
        block.put_u32(452, knx.read_count);
        block.put_u32(456, knx.write_count);
    }

    void read_dmx_defaults() {
        dmx.fill(0);
        auto doc = load(files.FileName_DMX_Default_Values);
        if (!doc) return;
        std::size_t i = 0;
        for (pugi::xml_node row : first_node_root(*doc).children()) {
            if (row.type() != pugi::node_element) continue;
            if (i == dmx.size()) break;
            dmx[i++] = std::uint8_t(int_or(row.attribute("Default_Value").value(), 0));
        }
    }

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

    // The routines of the products whose image is KNX records and the block.
    std::vector<BankImage> run() {
        const int base = base_variant(variant);
        Set_Default_Parameters(block);
        switch (base) {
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
            default:
                return {};
        }
        return {bank("bank.bin")};
    }
};

}  // namespace

bool compiler_supports(int variant) {
    switch (base_variant(variant)) {
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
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
