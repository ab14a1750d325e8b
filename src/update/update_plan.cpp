#include "update/update_plan.h"

#include <pugixml.hpp>

#include "core/atomic_file.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "update/ip_address.h"
#include "update/update_params.h"

namespace vireon {
namespace {

// Larger files cannot be images of the gateway's memory.
constexpr std::uintmax_t kMaxImageSize = 16u << 20;

// Reads the elements of one parent and keeps the first fault.
class Elements {
  public:
    Elements(pugi::xml_node parent, std::string where, std::string& error)
        : parent_(parent), where_(std::move(where)), error_(error) {}

    bool failed() const { return !error_.empty(); }

    std::optional<std::string> text(const char* name) {
        if (failed()) return std::nullopt;
        pugi::xml_node n = parent_.child(name);
        if (!n) {
            fail(std::string("the element ") + name + " is missing");
            return std::nullopt;
        }
        return std::string(trim(n.text().get()));
    }

    bool flag(const char* name) {
        const auto t = text(name);
        if (!t) return false;
        if (*t != "0" && *t != "1")
            fail(std::string(name) + " must be \"0\" or \"1\", not \"" + *t + "\"");
        return *t == "1";
    }

    std::uint32_t number(const char* name, std::uint32_t max = 0xFFFFFFFFu) {
        const auto t = text(name);
        if (!t) return 0;
        const auto v = parse_int(*t);
        if (!v || *v < 0 || std::uint32_t(*v) > max) {
            fail(std::string(name) + " is not a number from 0 to " + hex_text(max) + ": \"" + *t +
                 "\"");
            return 0;
        }
        return std::uint32_t(*v);
    }

    std::uint16_t port(const char* name) {
        const std::uint32_t p = number(name, 0xFFFF);
        if (!failed() && p == 0) fail(std::string(name) + " must be a port from 1 to 65535");
        return std::uint16_t(p);
    }

    std::optional<std::uint32_t> address(const char* name) {
        const auto t = text(name);
        if (!t) return std::nullopt;
        if (t->empty()) return std::nullopt;
        const auto a = parse_ipv4(*t);
        if (!a) fail(std::string(name) + " is not an IPv4 address: \"" + *t + "\"");
        return a;
    }

    void fail(const std::string& what) {
        if (error_.empty()) error_ = where_ + what + ".";
    }

  private:
    pugi::xml_node parent_;
    std::string where_;
    std::string& error_;
};

std::vector<std::uint8_t> byte_list(Elements& e, const char* name) {
    std::vector<std::uint8_t> bytes;
    const auto t = e.text(name);
    if (!t) return bytes;
    std::string_view rest = *t;
    while (!e.failed()) {
        const std::size_t comma = rest.find(',');
        const auto v = parse_int(trim(rest.substr(0, comma)));
        if (!v || *v < 0 || *v > 255) {
            e.fail(std::string(name) + " must list bytes separated by commas: \"" + *t + "\"");
            break;
        }
        bytes.push_back(std::uint8_t(*v));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return bytes;
}

void load_image(PlannedOperation& op, Elements& e) {
    if (e.failed()) return;
    if (op.file.empty()) return e.fail("Ope_FileName is empty");
    std::string bytes;
    const ReadResult read = read_regular_file(op.file, bytes, kMaxImageSize);
    if (read.status == ReadStatus::Missing) {
        return e.fail("the image file does not exist: " + op.file.string());
    }
    if (read.status == ReadStatus::TooLarge) {
        return e.fail("the image file is too large: " + op.file.string());
    }
    if (!read.ok()) {
        return e.fail("the image file cannot be read: " + op.file.string() + ": " + read.reason);
    }
    if (bytes.empty()) return e.fail("the image file is empty: " + op.file.string());
    op.image.assign(bytes.begin(), bytes.end());
    if (std::uint64_t(op.start) + op.image.size() > 0x100000000ull) {
        e.fail("the image does not fit in the device's address space at " + hex_text(op.start));
    }
}

PlannedOperation read_operation(pugi::xml_node node, int number, const UpdatePlan& plan,
                                std::string& error) {
    PlannedOperation op;
    op.number = number;
    Elements e(node, "Operation " + std::to_string(number) + ": ", error);
    if (const auto p = e.text("Ope_Protection_Enabled")) {
        if (*p != "" && *p != "0" && *p != "1") {
            e.fail("Ope_Protection_Enabled must be empty, \"0\" or \"1\", not \"" + *p + "\"");
        }
        op.unlock = *p != "0";
    }
    op.go_to_boot_before = e.flag("Ope_GoToBoot_Before");
    op.go_to_app_before = e.flag("Ope_GoToApp_Before");
    op.device = e.address("Ope_IP_Address").value_or(plan.device);
    op.port = e.port("Ope_Port");
    op.port_sec = e.port("Ope_Port_Sec");
    op.erase = e.flag("Ope_Erase_Memory");
    if (const auto f = e.text("Ope_FileName")) op.file = *f;
    op.start = e.number("Ope_Start_Address");
    op.memory_type = std::uint8_t(e.number("Ope_Memory_Type", 0xFF));
    op.bank_type = std::uint8_t(e.number("Ope_Bank_Type", 0xFF));
    op.read_back = e.flag("Ope_Read_Back");
    op.write_css = e.flag("Ope_Write_CSS");
    op.css_address = e.number("Ope_Address_CSS");
    op.css_command = std::uint8_t(e.number("Ope_Command_CSS", 0xFF));
    // The internal-data elements are optional; when the write is asked for,
    // its address, command and data must be there.
    if (node.child("Ope_Write_Internal_Data")) {
        op.write_internal_data = e.flag("Ope_Write_Internal_Data");
    }
    if (op.write_internal_data) {
        op.wid_address = e.number("Ope_WID_Address");
        op.wid_command = std::uint8_t(e.number("Ope_WID_Command", 0xFF));
        op.wid_data = byte_list(e, "Ope_WID_Data");
        if (!e.failed() && op.wid_data.size() > 64) e.fail("Ope_WID_Data lists more than 64 bytes");
    }
    op.go_to_app_after = e.flag("Ope_GoToApp_After");
    load_image(op, e);
    return op;
}

PlanResult parse_document(const pugi::xml_document& doc) {
    PlanResult r;
    const pugi::xml_node root = first_node_root(doc);
    if (!root || std::string_view(root.name()) != "Ethernet_Update") {
        r.error = "The parameter file has no Ethernet_Update root element.";
        return r;
    }
    UpdatePlan& plan = r.plan;
    Elements e(root, "", r.error);
    if (const auto v = e.text("Version"); v && *v != "1000") {
        e.fail("Version " + *v + " is not a parameter file version this updater reads (1000)");
    }
    if (const auto t = e.text("Title")) plan.title = *t;
    const auto device = e.address("IP_Address_Dev");
    if (!e.failed() && !device) e.fail("IP_Address_Dev is empty");
    plan.device = device.value_or(0);
    plan.application_port = e.port("Application_Port");
    plan.boot_port = e.port("Boot_Port");
    plan.boot_port_sec = e.port("Boot_Port_Sec");
    plan.address_protection = e.number("Address_Protection");
    if (e.failed()) return r;
    const pugi::xml_node protections = root.child("Protections");
    if (!protections) {
        e.fail("the element Protections is missing");
        return r;
    }
    for (pugi::xml_node p : protections.children("Protection")) {
        const auto v = parse_int(trim(p.text().get()));
        if (!v || *v < 0 || *v > 0xFFFF) {
            e.fail(std::string("Protection is not a number from 0 to 0xFFFF: \"") + p.text().get() +
                   "\"");
            return r;
        }
        plan.protections.push_back(std::uint16_t(*v));
    }
    if (plan.protections.empty()) {
        e.fail("Protections holds no Protection");
        return r;
    }
    const pugi::xml_node operations = root.child("Operations");
    if (!operations) {
        e.fail("the element Operations is missing");
        return r;
    }
    int number = 0;
    for (pugi::xml_node node : operations.children("Operation")) {
        plan.operations.push_back(read_operation(node, ++number, plan, r.error));
        if (!r.error.empty()) return r;
    }
    r.ok = true;
    return r;
}

}  // namespace

std::string PlannedOperation::description() const {
    const std::string kind = bank_type == 1 ? "Firmware" : "Configuration";
    return kind + " " + file.filename().string() + " at " + hex_text(start);
}

PlanResult parse_update_plan(std::string_view xml) {
    pugi::xml_document doc;
    std::string fault;
    if (parse_xml(xml, doc, fault) != XmlLoad::Ok) {
        PlanResult r;
        r.error = "The parameter file is not well-formed XML (" + fault + ").";
        return r;
    }
    return parse_document(doc);
}

PlanResult read_update_plan(const std::filesystem::path& file) {
    pugi::xml_document doc;
    std::string error;
    if (load_xml_file(file, doc, &error) != XmlLoad::Ok) {
        PlanResult r;
        r.error = "The parameter file " + file.string() + " cannot be used: " + error + ".";
        return r;
    }
    return parse_document(doc);
}

}  // namespace vireon
