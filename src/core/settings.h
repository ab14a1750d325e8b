#pragma once
// The folders beside the executable and the settings file Vireon.xml.

#include <filesystem>
#include <map>
#include <string>

#include "core/atomic_file.h"

namespace vireon {

struct Folders {
    std::filesystem::path Exe_Dir;
    std::filesystem::path Master_Dir;
    std::filesystem::path Projects_Dir;
    std::filesystem::path Language_Dir;
    std::filesystem::path Settings_File;

    static Folders beside(const std::filesystem::path& exe_dir);
    // Creates MASTER, PROJECTS and LANGUAGE (one level each) when missing;
    // failures are not reported, later steps that need them fail on their own.
    void create_missing() const;
};

// The size of a resizable window as the user left it.
struct WindowPlace {
    int width = 0;
    int height = 0;
    bool maximised = false;
    bool operator==(const WindowPlace&) const = default;
};

struct Settings {
    std::string Conf_Name;
    std::string Last_IP = "192.168.2.205";
    std::string Lang_Name = "English";
    bool Enable_Internet = false;
    bool Enable_Update = false;
    // Whether the configuration open at the end of the last run opens again
    // at start; stored only when switched off.
    bool Reopen_Last = true;
    // The maker's web endpoint ("https://host"); empty: the built-in one.
    std::string Web_Endpoint;
    // The gateway address last used by the scan window; empty: none yet.
    std::string Scan_IP;
    // Table windows by object name.
    std::map<std::string, WindowPlace> Window_Places;

    // The update check timer runs exactly when both options are on.
    bool update_timer_enabled() const { return Enable_Internet && Enable_Update; }
};

// Reads each setting on its own, so that a fault in one leaves the others at
// their value; a missing or unreadable file gives every default.
Settings read_settings(const std::filesystem::path& file);
std::string settings_xml(const Settings& s);
WriteResult Save_Setting(const Settings& s, const std::filesystem::path& file);

}  // namespace vireon
