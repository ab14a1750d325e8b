#include "core/settings.h"

#include <charconv>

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

// A window size is a whole number of pixels the screen can hold.
constexpr int kMaxWindowSide = 100000;

std::optional<int> window_side(const char* text) {
    int v = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v <= 0 || v > kMaxWindowSide) return std::nullopt;
    return v;
}

void read_window_places(pugi::xml_node root, std::map<std::string, WindowPlace>& places) {
    for (pugi::xml_node w : root.child("windows").children("window")) {
        const std::string name = w.attribute("name").value();
        const auto width = window_side(w.attribute("width").value());
        const auto height = window_side(w.attribute("height").value());
        // A damaged entry is dropped: that window opens at its own size.
        if (name.empty() || !width || !height) continue;
        places[name] =
            WindowPlace{*width, *height, std::string_view(w.attribute("maximised").value()) == "1"};
    }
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
    if (const auto v = leaf(root, "lastscan", "ipaddress")) s.Scan_IP = *v;
    if (root) read_window_places(root, s.Window_Places);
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
    if (!s.Scan_IP.empty()) {
        root.append_child("lastscan").append_child("ipaddress").text().set(s.Scan_IP.c_str());
    }
    if (!s.Window_Places.empty()) {
        pugi::xml_node windows = root.append_child("windows");
        for (const auto& [name, place] : s.Window_Places) {
            pugi::xml_node w = windows.append_child("window");
            w.append_attribute("name").set_value(name.c_str());
            w.append_attribute("width").set_value(place.width);
            w.append_attribute("height").set_value(place.height);
            if (place.maximised) w.append_attribute("maximised").set_value("1");
        }
    }
    return xml_to_string(doc);
}

WriteResult Save_Setting(const Settings& s, const std::filesystem::path& file) {
    return write_file_atomic(file, settings_xml(s));
}

}  // namespace vireon
