#include "core/session.h"

namespace vireon {

Session Session::start(const std::filesystem::path& exe_dir, int variant_code) {
    Session s;
    s.info = &variant(variant_code);
    s.folders = Folders::beside(exe_dir);
    s.folders.create_missing();
    s.settings = read_settings(s.folders.Settings_File);
    s.set_language();
    // Switched off, the start opens nothing; the name stays for the next run.
    if (s.settings.Reopen_Last) s.conf = reopen_last(s.folders.Projects_Dir, s.settings.Conf_Name);
    return s;
}

void Session::set_language() {
    // A language name that is no plain file name never reaches outside the
    // language folder; it falls back to English like a missing file.
    if (!is_safe_folder_name(settings.Lang_Name)) settings.Lang_Name.clear();
    Set_Language(texts, folders.Language_Dir, settings.Lang_Name);
}

void Session::create(const std::string& name) {
    conf.open(folders.Projects_Dir, name);
    settings.Conf_Name = name;
}

void Session::open(const std::string& name) {
    if (name.empty()) {
        conf.close();
    } else {
        conf.open(folders.Projects_Dir, name);
    }
    settings.Conf_Name = conf.Conf_Name;
}

bool Session::save_settings() {
    const WriteResult r = Save_Setting(settings, folders.Settings_File);
    settings_error = r.ok ? "" : r.error;
    return r.ok;
}

}  // namespace vireon
