#include "core/configuration.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/numbers.h"

namespace vireon {

bool is_safe_folder_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    if (name.back() == ' ' || name.back() == '.') return false;
    // Windows reserves these device names, with or without an extension.
    std::string stem = to_upper_ascii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return false;
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
        stem[3] >= '1' && stem[3] <= '9') {
        return false;
    }
    return true;
}

ConfigurationFiles Set_Files(const std::filesystem::path& conf_path) {
    ConfigurationFiles f;
    if (conf_path.empty()) return f;
    auto at = [&](const char* name) { return conf_path / name; };
    f.FileName_ParGen = at("ParGen.xml");
    f.FileName_KNX_SetAccess = at("KNX_SetAccess.xml");
    f.FileName_ModbusM_SetAccess = at("ModbusM_SetAccess.xml");
    f.FileName_ModbusTCPM_SetAccess = at("ModbusTCPM_SetAccess.xml");
    f.FileName_CAN_Rec_Frames = at("CAN_Rec_Frames.xml");
    f.FileName_CAN_Send_Frames = at("CAN_Send_Frames.xml");
    f.FileName_CAN_Rec_Info = at("CAN_Rec_Info.xml");
    f.FileName_CAN_Send_Info = at("CAN_Send_Info.xml");
    f.FileName_SDO_Server_CANopen = at("SDO_Server_CANopen.xml");
    f.FileName_SDO_Client_CANopen = at("SDO_Client_CANopen.xml");
    f.FileName_PDO_CANopen = at("PDO_CANopen.xml");
    f.FileName_DNETM_Net = at("DNETM_Net.xml");
    f.FileName_DNETM_DefOff = at("DNETM_DefOff.xml");
    f.FileName_J1939_Rec_Frames = at("J1939_Rec_Frames.xml");
    f.FileName_J1939_Send_Frames = at("J1939_Send_Frames.xml");
    f.FileName_M_Bus = at("M_Bus.xml");
    f.FileName_DMX_Default_Values = at("DMX_Default_Values.xml");
    f.FileName_NMEA_Rec_Frames = at("NMEA_Rec_Frames.xml");
    f.FileName_NMEA_Send_Frames = at("NMEA_Send_Frames.xml");
    f.bin_dir = at("bin");
    return f;
}

void OpenConfiguration::open(const std::filesystem::path& projects_dir, const std::string& name) {
    Conf_Name = name;
    Conf_Path = projects_dir / name;
    files = Set_Files(Conf_Path);
}

void OpenConfiguration::close() {
    Conf_Name.clear();
    Conf_Path.clear();
    files = Set_Files({});
}

OpenConfiguration reopen_last(const std::filesystem::path& projects_dir, const std::string& name) {
    OpenConfiguration conf;
    std::error_code ec;
    if (is_safe_folder_name(name) && std::filesystem::is_directory(projects_dir / name, ec)) {
        conf.open(projects_dir, name);
    } else {
        conf.Conf_Name = name;
    }
    return conf;
}

std::optional<Message> create_configuration(const std::filesystem::path& projects_dir,
                                            const std::string& name) {
    if (name.empty()) return Message(32);
    std::error_code ec;
    if (!is_safe_folder_name(name)) return Message(30);
    const auto folder = projects_dir / name;
    if (std::filesystem::exists(folder, ec)) return Message(31);
    if (!std::filesystem::create_directory(folder, ec) || ec) return Message(30);
    std::filesystem::create_directory(folder / "bin", ec);
    return std::nullopt;
}

std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& projects_dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(projects_dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) names.push_back(it->path().filename().string());
    }
    return names;
}

int Search_Open_Conf(const std::vector<std::string>& list, std::string_view name) {
    const std::string wanted = to_upper_ascii(name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (to_upper_ascii(list[i]) == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vireon
