#pragma once
// A configuration: a named folder under PROJECTS with one XML file per table
// and a `bin` folder for the compiled images.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/message.h"

namespace vireon {

// True when `name` can only ever name one folder inside its parent and can
// be copied to any machine: not empty, not "." or "..", no path separator,
// no control character, none of the characters Windows forbids in names,
// no trailing blank or dot, and not a reserved device name.
bool is_safe_folder_name(std::string_view name);

// The file set of a configuration; every path is empty while none is open.
struct ConfigurationFiles {
    std::filesystem::path FileName_ParGen;
    std::filesystem::path FileName_KNX_SetAccess;
    std::filesystem::path FileName_ModbusM_SetAccess;
    std::filesystem::path FileName_ModbusTCPM_SetAccess;
    std::filesystem::path FileName_CAN_Rec_Frames;
    std::filesystem::path FileName_CAN_Send_Frames;
    std::filesystem::path FileName_CAN_Rec_Info;
    std::filesystem::path FileName_CAN_Send_Info;
    std::filesystem::path FileName_SDO_Server_CANopen;
    std::filesystem::path FileName_SDO_Client_CANopen;
    std::filesystem::path FileName_PDO_CANopen;
    std::filesystem::path FileName_DNETM_Net;
    std::filesystem::path FileName_DNETM_DefOff;
    std::filesystem::path FileName_J1939_Rec_Frames;
    std::filesystem::path FileName_J1939_Send_Frames;
    std::filesystem::path FileName_M_Bus;
    std::filesystem::path FileName_DMX_Default_Values;
    std::filesystem::path FileName_NMEA_Rec_Frames;
    std::filesystem::path FileName_NMEA_Send_Frames;
    std::filesystem::path bin_dir;
};

ConfigurationFiles Set_Files(const std::filesystem::path& conf_path);

// The open configuration of the run.
struct OpenConfiguration {
    std::string Conf_Name;
    std::filesystem::path Conf_Path;  // empty when none is open
    ConfigurationFiles files;

    bool is_open() const { return !Conf_Path.empty(); }
    void open(const std::filesystem::path& projects_dir, const std::string& name);
    void close();
};

// Reopens the remembered configuration when its folder still exists (and its
// name is a safe folder name); otherwise nothing is open but `Conf_Name`
// keeps the remembered name, so it is written back at exit.
OpenConfiguration reopen_last(const std::filesystem::path& projects_dir, const std::string& name);

// Creates the folder and its `bin`. Returns the message to show on failure:
// 32 empty name, 31 folder exists already, 30 unusable name or creation failed.
std::optional<Message> create_configuration(const std::filesystem::path& projects_dir,
                                            const std::string& name);

// The folders of PROJECTS in the order the file system returns them.
std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& projects_dir);
// Position of `name` in `list` ignoring letter case, or -1.
int Search_Open_Conf(const std::vector<std::string>& list, std::string_view name);

}  // namespace vireon
