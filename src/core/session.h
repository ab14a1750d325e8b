#pragma once
// The state of one run of the configurator: the variant, the folders, the
// settings, the texts, the open configuration and the row copy buffer.

#include <filesystem>
#include <string>

#include "core/configuration.h"
#include "core/grid.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "core/variants.h"

namespace vireon {

struct Session {
    const VariantInfo* info = nullptr;
    Folders folders;
    Settings settings;
    TextTable texts;
    OpenConfiguration conf;
    Row_Copy_Buffer copy_buffer;
    // The last failed write of the settings file, for the user.
    std::string settings_error;

    int code() const { return info->code; }

    // The start of the program, in order: folders, settings, texts and
    // language, then the remembered configuration.
    static Session start(const std::filesystem::path& exe_dir, int variant_code);

    void create(const std::string& name);  // after a successful create
    void open(const std::string& name);    // empty name: none open
    // Writes the settings file; on failure keeps the reason in settings_error.
    bool save_settings();
    void set_language();
};

}  // namespace vireon
