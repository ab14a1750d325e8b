#include "core/settings.h"

#include "core/xml_io.h"

namespace vireon {

Folders Folders::beside(const std::filesystem::path& exe_dir) {
    Folders f;
    f.Exe_Dir = exe_dir;
    f.Master_Dir = exe_dir / "MASTER";
    f.Projects_Dir = exe_dir / "PROJECTS";
    f.Language_Dir = exe_dir / "LANGUAGE";
    f.Settings_File = exe_dir / "Vireon.xml";
    return f;
}

void Folders::create_missing() const {
    for (const auto& dir : {Master_Dir, Projects_Dir, Language_Dir}) {
        std::error_code ec;
        if (!std::filesystem::exists(dir, ec)) std::filesystem::create_directory(dir, ec);
    }
}

namespace {

// Text of root/group/leaf, or nullopt when either element is missing.
std::optional<std::string> leaf(pugi::xml_node root, const char* group, const char* name) {
    return root ? child_text(root.child(group), name) : std::nullopt;
}

}  // namespace

Settings read_settings(const std::filesystem::path& file) {
    Settings s;
    pugi::xml_document doc;
    if (load_xml_file(file, doc) != XmlLoad::Ok) return s;
    const pugi::xml_node root = first_node_root(doc);
    if (const auto v = leaf(root, "lastproj", "projectname")) s.Conf_Name = *v;
    if (const auto v = leaf(root, "lastproj", "reopen")) s.Reopen_Last = *v != "0";
    if (const auto v = leaf(root, "lastipadd", "ipaddress")) s.Last_IP = *v;
    if (const auto v = leaf(root, "lastlang", "language")) s.Lang_Name = *v;
    if (const auto v = leaf(root, "lastinternet", "enable_internet")) {
        s.Enable_Internet = *v == "1";
    }
    if (const auto v = leaf(root, "lastinternet", "enable_update")) {
        s.Enable_Update = *v == "1";
    }
    if (const auto v = leaf(root, "lastinternet", "web_endpoint")) s.Web_Endpoint = *v;
    return s;
}

std::string settings_xml(const Settings& s) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    pugi::xml_node project = root.append_child("lastproj");
    project.append_child("projectname").text().set(s.Conf_Name.c_str());
    if (!s.Reopen_Last) project.append_child("reopen").text().set("0");
    root.append_child("lastipadd").append_child("ipaddress").text().set(s.Last_IP.c_str());
    root.append_child("lastlang").append_child("language").text().set(s.Lang_Name.c_str());
    pugi::xml_node internet = root.append_child("lastinternet");
    internet.append_child("enable_internet").text().set(s.Enable_Internet ? "1" : "0");
    internet.append_child("enable_update").text().set(s.Enable_Update ? "1" : "0");
    if (!s.Web_Endpoint.empty()) {
        internet.append_child("web_endpoint").text().set(s.Web_Endpoint.c_str());
    }
    return xml_to_string(doc);
}

WriteResult Save_Setting(const Settings& s, const std::filesystem::path& file) {
    return write_file_atomic(file, settings_xml(s));
}

}  // namespace vireon
