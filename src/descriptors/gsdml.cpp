#include "descriptors/gsdml.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/configuration.h"
#include "core/numbers.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

// The PROFINET identity of each product: maker, device text and the vendor
// and device numbers under which the gateway registers with the controller.
struct GsdmlIdentity {
    int variant;
    std::string_view maker;
    std::string_view device_text;
    std::string_view vendor_id;
    std::string_view device_id;
};

constexpr GsdmlIdentity kIdentities[] = {
    {12, "Corvane", "Corvane Gateways", "0x03A4", "0x0112"},
    {1012, "Halvern", "Halvern Gateways", "0x03A5", "0x0212"},
};

const GsdmlIdentity* identity_of(int variant) {
    for (const GsdmlIdentity& id : kIdentities) {
        if (id.variant == variant) return &id;
    }
    return nullptr;
}

const GsdmlIdentity& identity(int variant) {
    const GsdmlIdentity* id = identity_of(variant);
    return id ? *id : kIdentities[0];
}

using Attrs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Writes one element per line, indented by depth, CR LF after every line.
class Writer {
  public:
    void line(std::string_view text) {
        out_.append(std::size_t(depth_) * 2, ' ');
        out_ += text;
        out_ += "\r\n";
    }
    void open(std::string_view name, Attrs attrs = {}) {
        line(tag(name, attrs, ">"));
        ++depth_;
    }
    void close(std::string_view name) {
        --depth_;
        line("</" + std::string(name) + ">");
    }
    void empty(std::string_view name, Attrs attrs) { line(tag(name, attrs, "/>")); }
    void text(std::string_view name, std::string_view value) {
        line("<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">");
    }
    void comment(std::string_view text) { line("<!--" + std::string(text) + "-->"); }
    std::string take() { return std::move(out_); }

  private:
    static std::string tag(std::string_view name, Attrs attrs, std::string_view end) {
        std::string t = "<" + std::string(name);
        for (const auto& [key, value] : attrs) {
            t += ' ';
            t += key;
            t += "=\"";
            t += value;
            t += '"';
        }
        return t + std::string(end);
    }

    std::string out_;
    int depth_ = 0;
};

// One data module: "1" or "2", with its input and output lengths.
struct DataModule {
    std::string digit;
    int input;
    int output;
};

std::string hex8(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(n));
    return buf;
}

void write_data_module(Writer& w, const DataModule& m) {
    const std::string id = "IDM_" + m.digit;
    const std::string number = hex8(std::stoi(m.digit));
    const std::string name = "IDT_NAME_M" + m.digit;
    const std::string info = "IDT_INFO_M" + m.digit;
    const std::string channel = name + "_IDT_REF_channel";
    const std::string base = name + "_Base_Parameters";
    w.open("ModuleItem", {{"ID", id}, {"ModuleIdentNumber", number}});
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", name}});
    w.empty("InfoText", {{"TextId", info}});
    w.empty("OrderNumber", {{"Value", "12345-0040-M"}});
    w.close("ModuleInfo");
    w.open("VirtualSubmoduleList");
    w.open("VirtualSubmoduleItem", {{"ID", id}, {"SubmoduleIdentNumber", number}});
    // A module without data has an empty IOData element.
    if (m.input <= 0 && m.output <= 0) {
        w.empty("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    } else {
        w.open("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
        if (m.input > 0) {
            const std::string length = std::to_string(m.input);
            w.open("Input");
            w.empty("DataItem",
                    {{"DataType", "OctetString"}, {"Length", length}, {"TextId", "IDT_Input_1"}});
            w.close("Input");
        }
        if (m.output > 0) {
            const std::string length = std::to_string(m.output);
            w.open("Output");
            w.empty("DataItem",
                    {{"DataType", "OctetString"}, {"Length", length}, {"TextId", "IDT_Output_1"}});
            w.close("Output");
        }
        w.close("IOData");
    }
    w.open("RecordDataList");
    w.open("ParameterRecordDataItem", {{"Index", "128"}, {"Length", "2"}});
    w.empty("Name", {{"TextId", channel}});
    w.empty("Const", {{"ByteOffset", "0"}, {"Data", "0x00,0x00"}});
    w.empty("Ref", {{"TextId", "IDT_REF_reaction_to_cpu_stop"},
                    {"Visible", "true"},
                    {"DataType", "BitArea"},
                    {"ByteOffset", "0"},
                    {"BitOffset", "0"},
                    {"BitLength", "2"},
                    {"DefaultValue", "2"},
                    {"AllowedValues", "0..2"},
                    {"ValueItemTarget", "IDV_reaction_to_cpu_stop"},
                    {"ID", "IDT_REF_reaction_to_cpu_stop"}});
    w.open("MenuList");
    w.open("MenuItem", {{"ID", channel}});
    w.empty("Name", {{"TextId", channel}});
    w.empty("MenuRef", {{"MenuTarget", base}});
    w.close("MenuItem");
    w.open("MenuItem", {{"ID", base}});
    w.empty("Name", {{"TextId", base}});
    w.empty("ParameterRef", {{"ParameterTarget", "IDT_REF_reaction_to_cpu_stop"}});
    w.close("MenuItem");
    w.close("MenuList");
    w.close("ParameterRecordDataItem");
    w.close("RecordDataList");
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", name}});
    w.empty("InfoText", {{"TextId", info}});
    w.close("ModuleInfo");
    w.close("VirtualSubmoduleItem");
    w.close("VirtualSubmoduleList");
    w.close("ModuleItem");
}

void write_on_command_module(Writer& w, bool split) {
    const std::string number = hex8(split ? 3 : 2);
    w.open("ModuleItem", {{"ID", "IDM_OnCMD"}, {"ModuleIdentNumber", number}});
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", "IDT_NAME_MOnCMD"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_MOnCMD"}});
    w.empty("OrderNumber", {{"Value", "12345-0040-M"}});
    w.close("ModuleInfo");
    w.open("VirtualSubmoduleList");
    w.open("VirtualSubmoduleItem", {{"ID", "IDM_OnCMD"}, {"SubmoduleIdentNumber", number}});
    w.open("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    w.open("Output");
    w.empty("DataItem", {{"DataType", "OctetString"}, {"Length", "4"}, {"TextId", "IDT_Output_1"}});
    w.close("Output");
    w.close("IOData");
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", "IDT_NAME_MOnCMD"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_MOnCMD"}});
    w.close("ModuleInfo");
    w.close("VirtualSubmoduleItem");
    w.close("VirtualSubmoduleList");
    w.close("ModuleItem");
}

void write_access_point(Writer& w, const GsdmlIdentity& id, bool split, bool on_command) {
    w.open("DeviceAccessPointList");
    w.open("DeviceAccessPointItem", {{"PNIO_Version", "V2.3"},
                                     {"RequiredSchemaVersion", "V2.25"},
                                     {"ID", "IDD_1"},
                                     {"PhysicalSlots", "0..128"},
                                     {"ModuleIdentNumber", "0x00000001"},
                                     {"MinDeviceInterval", "64"},
                                     {"ImplementationType", "SERIAL"},
                                     {"DNS_CompatibleName", "SERIAL"},
                                     {"FixedInSlots", "0"},
                                     {"ObjectUUID_LocalIndex", "1"},
                                     {"MultipleWriteSupported", "true"},
                                     {"MaxSupportedRecordSize", "8192"},
                                     {"ParameterizationSpeedupSupported", "true"},
                                     {"PowerOnToCommReady", "350"},
                                     {"DeviceAccessSupported", "true"},
                                     {"SharedDeviceSupported", "true"},
                                     {"CheckDeviceID_Allowed", "false"},
                                     {"NameOfStationNotTransferable", "true"}});
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", "IDT_NAME_DAP1"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_DAP1"}});
    w.empty("VendorName", {{"Value", id.maker}});
    w.empty("OrderNumber", {{"Value", "GWX-112-A1"}});
    w.close("ModuleInfo");
    w.open("SubslotList");
    w.empty("SubslotItem", {{"SubslotNumber", "0"}, {"TextId", "IDT_SUBSLOT_1"}});
    w.empty("SubslotItem", {{"SubslotNumber", "32768"}, {"TextId", "IDT_SUBSLOT_Interface"}});
    w.empty("SubslotItem", {{"SubslotNumber", "32769"}, {"TextId", "IDT_SUBSLOT_Port1"}});
    w.empty("SubslotItem", {{"SubslotNumber", "32770"}, {"TextId", "IDT_SUBSLOT_Port2"}});
    w.close("SubslotList");
    w.empty("IOConfigData",
            {{"MaxInputLength", "1440"}, {"MaxOutputLength", "1440"}, {"MaxDataLength", "2880"}});
    w.open("UseableModules");
    w.empty("ModuleItemRef", {{"ModuleItemTarget", "IDM_1"}, {"FixedInSlots", "1"}});
    if (split) w.empty("ModuleItemRef", {{"ModuleItemTarget", "IDM_2"}, {"FixedInSlots", "2"}});
    if (on_command) {
        w.empty("ModuleItemRef", {{"ModuleItemTarget", "IDM_OnCMD"}, {"FixedInSlots", "128"}});
    }
    w.close("UseableModules");
    w.open("VirtualSubmoduleList");
    w.open("VirtualSubmoduleItem", {{"ID", "IDS_V1"}, {"SubmoduleIdentNumber", "0x00000000"}});
    w.empty("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    w.open("ModuleInfo");
    w.empty("Name", {{"TextId", "IDT_NAME_VS1"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_VS1"}});
    w.close("ModuleInfo");
    w.close("VirtualSubmoduleItem");
    w.close("VirtualSubmoduleList");
    w.open("SystemDefinedSubmoduleList");
    w.open("InterfaceSubmoduleItem", {{"ID", "IDS_I"},
                                      {"SubmoduleIdentNumber", "0x00000001"},
                                      {"SubslotNumber", "32768"},
                                      {"TextId", "IDT_NAME_IS"},
                                      {"SupportedRT_Classes", "RT_CLASS_1"},
                                      {"SupportedProtocols", "SNMP;LLDP"},
                                      {"SupportedMibs", "MIB2"}});
    w.open("ApplicationRelations");
    w.empty("TimingProperties",
            {{"SendClock", "32"}, {"ReductionRatio", "1 2 4 8 16 32 64 128 256 512"}});
    w.close("ApplicationRelations");
    w.close("InterfaceSubmoduleItem");
    for (const auto& [port, slot, name] : {std::tuple{"IDS_P1", "32769", "IDT_NAME_PS1"},
                                           std::tuple{"IDS_P2", "32770", "IDT_NAME_PS2"}}) {
        w.empty("PortSubmoduleItem", {{"ID", port},
                                      {"SubmoduleIdentNumber", "0x00000002"},
                                      {"SubslotNumber", slot},
                                      {"TextId", name},
                                      {"MaxPortRxDelay", "350"},
                                      {"MaxPortTxDelay", "160"}});
    }
    w.close("SystemDefinedSubmoduleList");
    w.comment(
        " This element tells the engineering tool that the DAP supports fieldbus integration "
        "(slot clusters). ");
    w.comment(" <FieldbusIntegrationSlots MaxSupported=\"127\" Range=\"100..9999\"/");
    w.close("DeviceAccessPointItem");
    w.close("DeviceAccessPointList");
}

// The external texts: id, value, and whether the entry is written.
struct ExternalText {
    std::string_view id;
    std::string_view value;
    bool shown;
};

void write_texts(Writer& w, const GsdmlIdentity& id, bool split, bool on_command) {
    const ExternalText texts[] = {
        {"IDT_INFO_Device", id.device_text, true},
        {"IDT_NAME_DAP1", "KNXSlave", true},
        {"IDT_INFO_DAP1", "KNX Adapter", true},
        {"IDT_SUBSLOT_1", "Subslot 1", true},
        {"IDT_SUBSLOT_Interface", "Interface", true},
        {"IDT_SUBSLOT_Port1", "Port 1", true},
        {"IDT_SUBSLOT_Port2", "Port 2", true},
        {"IDT_RECORD_NAME_Head", "Parameters of head module", true},
        {"IDT_REF_Power", "Percent power", true},
        {"IDT_NAME_VS1", "Submodule V1", true},
        {"IDT_INFO_VS1", "Description of submodule V1", true},
        {"IDT_NAME_IS", "I", true},
        {"IDT_NAME_PS1", "P1", true},
        {"IDT_NAME_PS2", "P2", true},
        {"IDT_NAME_M1", "Module", true},
        {"IDT_INFO_M1", "device KNXSlave", true},
        {"IDT_NAME_M2", "Module", split},
        {"IDT_INFO_M2", "device KNXSlave", split},
        {"IDT_NAME_MOnCMD", "Module On Command", on_command},
        {"IDT_INFO_MOnCMD", "On Command", on_command},
        {"IDT_NAME_FAP", "FAP for KNXSlave", true},
        {"IDT_INFO_FAP", "Description of FAP for KNXSlave", true},
        {"IDT_RECORD_NAME_SlotCluster", "Parameters of the FAP", true},
        {"IDT_REF_SlotClusterBegin", "Beginning of slot cluster", true},
        {"IDT_NAME_M_PB1", "KNXSlave ", true},
        {"IDT_INFO_M_PB1", "Description of KNXSlave", true},
        {"IDT_NAME_S_PB1", "Module of a KNXSlave", true},
        {"IDT_INFO_S_PB1", "Description of module of a KNXSlave", true},
        {"IDT_PB_Input", "Digital input KNXSlave", true},
        {"IDT_PB_InputBit0", "Digital input bit KNXSlave", true},
        {"IDT_NAME_S1", "Submodule 1", true},
        {"IDT_INFO_S1", "Description of submodule 1", true},
        {"IDT_Input_1", "Input byte", true},
        {"IDT_Output_1", "Output word", true},
        {"IDT_CATEGORY_DI", "Digital Input", true},
        {"IDT_INFO_DI", "Description of digital input", true},
        {"IDT_CATEGORY_DO", "Digital output", true},
        {"IDT_INFO_DO", "Description of digital output", true},
        {"IDT_NAME_M1_IDT_REF_channel", "Canale x", true},
        {"IDT_NAME_M2_IDT_REF_channel", "Canale x", split},
        {"IDT_REF_reaction_to_cpu_stop", "Reaction to CPU STOP", true},
        {"IDT_NAME_M1_Base_Parameters", "Base Parameters", true},
        {"IDT_NAME_M2_Base_Parameters", "Base Parameters", split},
    };
    // The assignment texts carry their attributes value first.
    const ExternalText assignments[] = {
        {"IDT_ASSIGN_do_set_substitude_values", "Output substitute value", true},
        {"IDT_ASSIGN_do_values_will_hold", "Keep last value", true},
        {"IDT_ASSIGN_do_continue_counting", "Continue operation", true},
    };
    w.open("ExternalTextList");
    w.open("PrimaryLanguage");
    for (const ExternalText& t : texts) {
        if (t.shown) w.empty("Text", {{"TextId", t.id}, {"Value", t.value}});
    }
    for (const ExternalText& t : assignments)
        w.empty("Text", {{"Value", t.value}, {"TextId", t.id}});
    w.close("PrimaryLanguage");
    w.close("ExternalTextList");
}

}  // namespace

GsdmlInputsRead read_gsdml_inputs(const std::filesystem::path& pargen) {
    GsdmlInputsRead read;
    pugi::xml_document doc;
    std::string error;
    const XmlLoad loaded = load_xml_file(pargen, doc, &error);
    if (loaded == XmlLoad::Malformed) read.error = error;
    if (loaded != XmlLoad::Ok) return read;
    const pugi::xml_node root = first_node_root(doc);
    auto number = [&](const char* key, int fallback) {
        const auto text = child_text(root, key);
        return text ? int_or(*text, fallback) : fallback;
    };
    read.inputs.nb_in = number("PROFINET_NB_IN", 1438);
    read.inputs.nb_out = number("PROFINET_NB_OUT", 1438);
    read.inputs.on_command = child_text(root, "PROFINET_EN_ON_COMMAND") == "1";
    return read;
}

bool has_gsdml(int variant) {
    return identity_of(variant) != nullptr;
}

std::string gsdml_fixed_part1(int variant) {
    return "GSDML-V2.31-" + std::string(identity(variant).maker) + "-GWX-112";
}

std::string gsdml_fixed_part2(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%04d%02d%02d.xml", year, month, day);
    return buf;
}

std::optional<std::string> compose_gsdml_name(int variant, std::string_view user_part, int year,
                                              int month, int day) {
    std::string name = gsdml_fixed_part1(variant);
    const auto first = user_part.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
        if (user_part.front() != '_') name += '_';
        name += user_part;
    }
    name += gsdml_fixed_part2(year, month, day);
    if (!is_safe_folder_name(name)) return std::nullopt;
    return name;
}

std::string gsdml_document(int variant, const GsdmlInputs& in) {
    const GsdmlIdentity& id = identity(variant);
    const int input = in.nb_out;
    const int output = in.nb_in;
    const bool split = input > 1024 || output > 1024;

    Writer w;
    w.line("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
    w.comment(" A fieldbus integration example. ");
    w.open("ISO15745Profile", {{"xmlns", "http://www.profibus.com/GSDML/2003/11/DeviceProfile"},
                               {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                               {"xsi:schemaLocation",
                                "http://www.profibus.com/GSDML/2003/11/DeviceProfile "
                                "..\\xsd\\GSDML-DeviceProfile-v2.31.xsd"}});
    w.open("ProfileHeader");
    w.text("ProfileIdentification", "PROFINET Device Profile");
    w.text("ProfileRevision", "1.00");
    w.text("ProfileName", "Device Profile for PROFINET Devices");
    w.text("ProfileSource", "PROFIBUS Nutzerorganisation e. V. (PNO)");
    w.text("ProfileClassID", "Device");
    w.open("ISO15745Reference");
    w.text("ISO15745Part", "4");
    w.text("ISO15745Edition", "1");
    w.text("ProfileTechnology", "GSDML");
    w.close("ISO15745Reference");
    w.close("ProfileHeader");
    w.open("ProfileBody");
    w.open("DeviceIdentity", {{"VendorID", id.vendor_id}, {"DeviceID", id.device_id}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_Device"}});
    w.empty("VendorName", {{"Value", id.maker}});
    w.close("DeviceIdentity");
    w.open("DeviceFunction");
    w.empty("Family", {{"MainFamily", "Gateway"}, {"ProductFamily", "GWX-112"}});
    w.close("DeviceFunction");
    w.open("ApplicationProcess");
    write_access_point(w, id, split, in.on_command);
    w.open("ModuleList");
    w.comment(" The \"normal\" module carrying the FAP. ");
    if (split) {
        write_data_module(w, {"1", input - input / 2, output - output / 2});
        write_data_module(w, {"2", input / 2, output / 2});
    } else {
        write_data_module(w, {"1", input, output});
    }
    if (in.on_command) write_on_command_module(w, split);
    w.close("ModuleList");
    w.open("ValueList");
    w.open("ValueItem", {{"ID", "IDV_reaction_to_cpu_stop"}});
    w.open("Assignments");
    w.empty("Assign", {{"TextId", "IDT_ASSIGN_do_set_substitude_values"}, {"Content", "0"}});
    w.empty("Assign", {{"TextId", "IDT_ASSIGN_do_values_will_hold"}, {"Content", "1"}});
    w.empty("Assign", {{"TextId", "IDT_ASSIGN_do_continue_counting"}, {"Content", "2"}});
    w.close("Assignments");
    w.close("ValueItem");
    w.close("ValueList");
    w.open("CategoryList");
    w.open("CategoryItem", {{"ID", "IDC_DI"}, {"TextId", "IDT_CATEGORY_DI"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_DI"}});
    w.close("CategoryItem");
    w.open("CategoryItem", {{"ID", "IDC_DO"}, {"TextId", "IDT_CATEGORY_DO"}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_DO"}});
    w.close("CategoryItem");
    w.close("CategoryList");
    write_texts(w, id, split, in.on_command);
    w.close("ApplicationProcess");
    w.close("ProfileBody");
    w.close("ISO15745Profile");
    return w.take();
}

WriteResult write_gsdml_file(int variant, const std::filesystem::path& pargen,
                             const std::filesystem::path& target) {
    const GsdmlInputsRead read = read_gsdml_inputs(pargen);
    if (!read.error.empty()) return {false, "Cannot write the PROFINET XML file: " + read.error};
    // The modules of the description carry the sizes; beyond the exchange
    // memory they would promise the controller data the gateway cannot hold.
    for (const auto& [key, value] : {std::pair{"PROFINET_NB_IN", read.inputs.nb_in},
                                     std::pair{"PROFINET_NB_OUT", read.inputs.nb_out}}) {
        if (value < 1 || value > kGsdmlMaxBytes) {
            return {false, "Cannot write the PROFINET XML file: " + std::string(key) + " is " +
                               std::to_string(value) + ", it must be between 1 and " +
                               std::to_string(kGsdmlMaxBytes) + " bytes"};
        }
    }
    return write_file_atomic(target, gsdml_document(variant, read.inputs));
}

}  // namespace vireon
