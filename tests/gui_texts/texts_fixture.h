#pragma once
// A configurator folder for the window tests of this area: the language
// files of data/, a configuration "Plant" and the settings naming both.

#include <filesystem>
#include <string>

#include "core/session.h"
#include "temp_dir.h"

namespace vireon::test {

struct Installation {
    TempDir dir;
    explicit Installation(const std::string& language = "English",
                          const std::string& extra_settings = {}) {
        std::filesystem::create_directories(dir / "LANGUAGE");
        std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
        for (const char* file : {"English.lng", "Italiano.lng"}) {
            std::filesystem::copy_file(std::filesystem::path(VIREON_SOURCE_DIR) / "data" / file,
                                       dir / "LANGUAGE" / file);
        }
        write_text(dir / "Vireon.xml",
                   "<Conf_Settings><lastproj><projectname>Plant</projectname>" + extra_settings +
                       "</lastproj><lastlang><language>" + language +
                       "</language></lastlang></Conf_Settings>");
    }
    std::filesystem::path plant() const { return dir / "PROJECTS" / "Plant"; }
    Session start(int code) const { return Session::start(dir.path(), code); }
};

}  // namespace vireon::test
