#include "update/update_params.h"

#include <cstdio>

#include "core/xml_io.h"

namespace vireon {
namespace {

// Device addresses of the images are written with five digits, which gives
// the forms of the product's tables ("0x62000", "0x07000").
constexpr int kAddressDigits = 5;

void add(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node n = parent.append_child(name);
    if (!text.empty()) n.text().set(text.c_str());
}

pugi::xml_node add_header(pugi::xml_document& doc, const VariantInfo& v,
                          const UpdateTarget& target) {
    doc.reset();
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add(root, "Version", "1000");
    add(root, "Title", std::string(v.update_title));
    add(root, "IP_Address_Dev", target.ip);
    add(root, "Application_Port", "10000");
    add(root, "Boot_Port", "2008");
    add(root, "Boot_Port_Sec", "2007");
    add(root, "Address_Protection", hex_text(address_protection(v.layout), kAddressDigits));
    pugi::xml_node protections = root.append_child("Protections");
    for (std::uint16_t word : v.protection_words) add(protections, "Protection", hex_text(word));
    return root.append_child("Operations");
}

// The elements every operation starts with, up to and including
// Ope_Command_CSS.
struct OperationValues {
    std::string file;
    std::string start;
    const char* bank_type;
    bool read_back;
    const char* write_css;
    const char* address_css;
    const char* command_css;
};

pugi::xml_node add_operation(pugi::xml_node operations, const OperationValues& o) {
    pugi::xml_node op = operations.append_child("Operation");
    add(op, "Ope_Protection_Enabled", "");
    add(op, "Ope_GoToBoot_Before", "0");
    add(op, "Ope_GoToApp_Before", "0");
    add(op, "Ope_IP_Address", "");
    add(op, "Ope_Port", "2008");
    add(op, "Ope_Port_Sec", "2007");
    add(op, "Ope_Erase_Memory", "0");
    add(op, "Ope_FileName", o.file);
    add(op, "Ope_Start_Address", o.start);
    add(op, "Ope_Memory_Type", "0");
    add(op, "Ope_Bank_Type", o.bank_type);
    add(op, "Ope_Read_Back", o.read_back ? "1" : "0");
    add(op, "Ope_Write_CSS", o.write_css);
    add(op, "Ope_Address_CSS", o.address_css);
    add(op, "Ope_Command_CSS", o.command_css);
    return op;
}

void add_internal_data(pugi::xml_node op, const char* enabled, const char* address,
                       const char* command, const char* data) {
    add(op, "Ope_Write_Internal_Data", enabled);
    add(op, "Ope_WID_Address", address);
    add(op, "Ope_WID_Command", command);
    add(op, "Ope_WID_Data", data);
}

std::string firmware_file(const VariantInfo& v, const UpdateTarget& t) {
    return (t.master_dir / std::string(v.firmware_image)).string();
}

std::string bank_file(const ImageUpload& image, const UpdateTarget& t) {
    return (t.conf_path / "bin" / std::string(image.file)).string();
}

}  // namespace

std::string hex_text(std::uint32_t value, int min_digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", min_digits, value);
    return buf;
}

bool has_update_values(const VariantInfo& v) {
    return !v.firmware_image.empty() && !v.images.empty() && !v.protection_words.empty();
}

Message nothing_to_send(const VariantInfo& v) {
    Message m;
    m.literal("The " + std::string(v.sw_code) +
              " configurator compiles no configuration image and has no firmware image: "
              "there is nothing to send to the device.");
    return m;
}

void Compile_XML_Parameter(pugi::xml_document& doc, const VariantInfo& v,
                           const UpdateTarget& target, const UpdateChoice& choice) {
    pugi::xml_node operations = add_header(doc, v, target);
    if (choice.firmware) {
        pugi::xml_node op =
            add_operation(operations, {firmware_file(v, target), "0x8000", "1",
                                       choice.read_firmware, "1", "0x78100", "0x0B"});
        add(op, "Ope_GoToApp_After", choice.configuration ? "0" : "1");
    }
    if (!choice.configuration) return;
    // One operation per configuration image; from the second on the device
    // also gets its internal data, and only the last one returns the device
    // to its application.
    for (std::size_t i = 0; i < v.images.size(); ++i) {
        const ImageUpload& image = v.images[i];
        pugi::xml_node op = add_operation(
            operations, {bank_file(image, target), hex_text(image.address, kAddressDigits), "2",
                         choice.read_configuration, "0", "0x50100", "0x0B"});
        if (i > 0) add_internal_data(op, "1", "0x78200", "0x0B", "0x01, 0x00, 0x00, 0x00");
        add(op, "Ope_GoToApp_After", i + 1 == v.images.size() ? "1" : "0");
    }
}

void Compile_XML_Parameter_New_Boot(pugi::xml_document& doc, const VariantInfo& v,
                                    const UpdateTarget& target, const UpdateChoice& choice) {
    pugi::xml_node operations = add_header(doc, v, target);
    auto internal_data = [](pugi::xml_node op) {
        add_internal_data(op, "0", "0x07810", "0x02", "0x00, 0x00, 0x00, 0x01");
    };
    if (choice.firmware) {
        pugi::xml_node op =
            add_operation(operations, {firmware_file(v, target), "0x8000", "1",
                                       choice.read_firmware, "1", "0x07A00", "0x02"});
        internal_data(op);
        add(op, "Ope_GoToApp_After", choice.configuration ? "0" : "1");
    }
    if (!choice.configuration) return;
    for (std::size_t i = 0; i < v.images.size(); ++i) {
        const ImageUpload& image = v.images[i];
        pugi::xml_node op = add_operation(
            operations, {bank_file(image, target), hex_text(image.address, kAddressDigits), "2",
                         choice.read_configuration, "0", "0x07A00", "0x02"});
        internal_data(op);
        add(op, "Ope_GoToApp_After", i + 1 == v.images.size() ? "1" : "0");
    }
}

std::string update_parameters_xml(const VariantInfo& v, const UpdateTarget& target,
                                  const UpdateChoice& choice) {
    if (!has_update_values(v)) return {};
    pugi::xml_document doc;
    if (v.layout == ParameterLayout::NewBoot) {
        Compile_XML_Parameter_New_Boot(doc, v, target, choice);
    } else {
        Compile_XML_Parameter(doc, v, target, choice);
    }
    return xml_to_string(doc);
}

std::optional<Message> write_update_parameters(const std::filesystem::path& exe_dir,
                                               const VariantInfo& v, const UpdateTarget& target,
                                               const UpdateChoice& choice) {
    if (!has_update_values(v)) return nothing_to_send(v);
    const WriteResult r =
        write_file_atomic(exe_dir / kUpdateParameterFile, update_parameters_xml(v, target, choice));
    if (r) return std::nullopt;
    Message m;
    m.literal(
        "The updater's parameter file could not be written, so the updater was not "
        "started.\n" +
        r.error);
    return m;
}

}  // namespace vireon
