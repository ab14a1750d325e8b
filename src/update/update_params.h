#pragma once
// The updater's parameter file Ethernet_Update.xml: what the update window's
// Execute writes beside the executable before it starts the updater.

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "core/atomic_file.h"
#include "core/message.h"
#include "core/variants.h"

namespace vireon {

inline constexpr const char* kUpdateParameterFile = "Ethernet_Update.xml";

// The four check boxes of the options page; all checked at first.
struct UpdateChoice {
    bool firmware = true;            // CB_Firmware
    bool read_firmware = true;       // CB_Read_Firm
    bool configuration = true;       // CB_Conf
    bool read_configuration = true;  // CB_Read_Conf
};

// Where the update goes and where its images lie.
struct UpdateTarget {
    std::string ip;                    // the four field texts joined by "."
    std::filesystem::path master_dir;  // firmware images
    std::filesystem::path conf_path;   // the open configuration; banks in its bin folder
};

// Variants 7 and 8 compile no image and have no firmware file: their update
// has nothing to send.
bool has_update_values(const VariantInfo& v);
// The message for a variant whose update has nothing to send.
Message nothing_to_send(const VariantInfo& v);

// The two layouts; `doc` is replaced by the parameter document.
void Compile_XML_Parameter(pugi::xml_document& doc, const VariantInfo& v,
                           const UpdateTarget& target, const UpdateChoice& choice);
void Compile_XML_Parameter_New_Boot(pugi::xml_document& doc, const VariantInfo& v,
                                    const UpdateTarget& target, const UpdateChoice& choice);

// The document of the variant's layout as text, exactly the bytes Execute
// writes; empty for a variant without update values.
std::string update_parameters_xml(const VariantInfo& v, const UpdateTarget& target,
                                  const UpdateChoice& choice);

// Writes exe_dir/Ethernet_Update.xml whole (atomically). Returns the
// message to show when nothing was written.
std::optional<Message> write_update_parameters(const std::filesystem::path& exe_dir,
                                               const VariantInfo& v, const UpdateTarget& target,
                                               const UpdateChoice& choice);

// "0x" and upper-case hexadecimal digits, at least `min_digits` of them.
std::string hex_text(std::uint32_t value, int min_digits = 1);

}  // namespace vireon
