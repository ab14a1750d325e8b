#pragma once
// What the updater program reads: Ethernet_Update.xml checked element by
// element, with its image files loaded.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vireon {

struct PlannedOperation {
    int number = 0;  // 1-based, for messages
    // Ope_Protection_Enabled: empty or "1" unlock the boot loader with the
    // protection words before writing, "0" does not.
    bool unlock = true;
    bool go_to_boot_before = false;
    bool go_to_app_before = false;
    std::uint32_t device = 0;  // Ope_IP_Address, else IP_Address_Dev
    std::uint16_t port = 0;
    std::uint16_t port_sec = 0;
    bool erase = false;
    std::filesystem::path file;
    std::vector<std::uint8_t> image;
    std::uint32_t start = 0;
    std::uint8_t memory_type = 0;
    std::uint8_t bank_type = 0;
    bool read_back = false;
    bool write_css = false;
    std::uint32_t css_address = 0;
    std::uint8_t css_command = 0;
    bool write_internal_data = false;
    std::uint32_t wid_address = 0;
    std::uint8_t wid_command = 0;
    std::vector<std::uint8_t> wid_data;
    bool go_to_app_after = false;

    // "Firmware Gwx113.sim at 0x8000", for the updater's window.
    std::string description() const;
};

struct UpdatePlan {
    std::string title;
    std::uint32_t device = 0;
    std::uint16_t application_port = 0;
    std::uint16_t boot_port = 0;
    std::uint16_t boot_port_sec = 0;
    std::uint32_t address_protection = 0;
    std::vector<std::uint16_t> protections;
    std::vector<PlannedOperation> operations;
};

struct PlanResult {
    bool ok = false;
    UpdatePlan plan;
    std::string error;  // names the element or file at fault
};

// Reads and checks the parameter file and loads every image it names.
PlanResult read_update_plan(const std::filesystem::path& file);
// The same over the document's text.
PlanResult parse_update_plan(std::string_view xml);

}  // namespace vireon
