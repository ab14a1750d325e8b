#pragma once
// Identity, steps and update values of every product of the family.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vireon {

// The step buttons of the main window. The order is the order of the
// main window's button table.
enum class StepButton {
    New,
    Open,
    Prm_Gen,
    KNX_Access,
    ModM_SetAccess,
    CAN_Rec_Frame,
    CAN_Send_Frame,
    SDO_Server_CANopen,
    SDO_Client_CANopen,
    PDO_CANopen,
    DNet_Net,
    DNet_Offset,
    J1939_Rec_Frame,
    J1939_Send_Frame,
    MBus,
    CANopen_EDS,
    DMX_Default,
    PROFINET_XML,
    CreateBin,
};

struct StepButtonInfo {
    StepButton id;
    std::string_view control;  // control name, e.g. "Btn_New"
    int caption;               // text table index of the caption
};

const StepButtonInfo& step_button_info(StepButton b);
std::span<const StepButtonInfo> all_step_buttons();

enum class UpdaterProgram { Standard, Partner };
enum class ParameterLayout { Standard, NewBoot };

// One configuration image that the update sends: file below the
// configuration's folder and its start address in the device.
struct ImageUpload {
    std::string_view file;  // "bank.bin", "bank1.bin", "bank2.bin"
    std::uint32_t address;
};

struct VariantInfo {
    int code;
    std::string_view title_text;  // main window title, ends with one blank
    std::string_view sw_code;
    std::string_view sw_desc;
    std::string_view hardware_code;
    std::string_view version_text;
    std::string_view manual_code;
    // Rows of the main window; row 1 is New/Open, row 2 Set Communication.
    std::vector<std::vector<StepButton>> rows;
    // Update values (the update window shows `hardware_code`). Variants without a compiler of their
    // own (7, 8) have no firmware, images or protection word.
    std::string_view update_title;
    std::string_view firmware_image;  // file name in the MASTER folder
    std::vector<ImageUpload> images;
    std::vector<std::uint16_t> protection_words;
    ParameterLayout layout;
    // The maker's product number in the CANopen EDS file (0: no EDS).
    std::uint32_t eds_product_number = 0;
};

// Device memory address of the protection word, per parameter layout.
std::uint32_t address_protection(ParameterLayout layout);

// The row of a valid code, or nullptr.
const VariantInfo* find_variant(int code);
// The row of a code known to be valid (build constant, tests).
const VariantInfo& variant(int code);
std::span<const int> valid_variant_codes();
// Whether one of the product's main-window steps is `step` (false for a code
// that is no product).
bool has_step(int code, StepButton step);

inline bool is_valid_variant(int code) {
    return find_variant(code) != nullptr;
}
inline bool is_partner_edition(int code) {
    return code >= 1000;
}
inline bool is_own_edition(int code) {
    return code < 1000;
}
inline int base_variant(int code) {
    return code >= 1000 ? code - 1000 : code;
}
bool Is_MBus_Variant(int code);
int MBus_Dev_Code(int code);
UpdaterProgram updater_program(int code);
// "Ethernet_Update" or "Ethernet_Update_Halvern", without platform suffix.
std::string_view updater_program_name(int code);

// Paths and query keys on the maker's web service (the host is a setting).
// Empty when the edition has none.
std::string product_page_path(int code);
std::string download_page_path(int code);
std::string version_query_path(int code);

}  // namespace vireon
