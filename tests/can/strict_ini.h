#pragma once
// Reads an EDS file the way strict INI readers of CANopen tools do, and
// checks the object dictionary it describes. Any finding is a fault:
// duplicate sections or keys, lines outside a section or without "=",
// listed objects without a section, SubNumber not matching the sub-index
// sections, sections no list names, unknown access or data types.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireon::test {

struct StrictIni {
    std::map<std::string, std::map<std::string, std::string>> sections;  // upper-case names
    std::vector<std::string> order;
    std::vector<std::string> faults;

    const std::string* get(const std::string& section, const std::string& key) const {
        const auto s = sections.find(upper(section));
        if (s == sections.end()) return nullptr;
        const auto k = s->second.find(lower(key));
        return k == s->second.end() ? nullptr : &k->second;
    }

    static std::string upper(std::string s) {
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string lower(std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

inline StrictIni read_strict_ini(const std::string& text) {
    StrictIni ini;
    std::string current;
    std::size_t at = 0;
    int line_no = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ini.faults.push_back("the last line has no CR LF");
            break;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        ++line_no;
        const std::string where = "line " + std::to_string(line_no) + ": ";
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
            ini.faults.push_back(where + "bare line break");
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                ini.faults.push_back(where + "bad section header");
                continue;
            }
            current = StrictIni::upper(line.substr(1, line.size() - 2));
            if (ini.sections.count(current))
                ini.faults.push_back(where + "duplicate section " + current);
            ini.sections[current];
            ini.order.push_back(current);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (current.empty() || eq == std::string::npos || eq == 0) {
            ini.faults.push_back(where + "not a key line: " + line);
            continue;
        }
        const std::string key = StrictIni::lower(line.substr(0, eq));
        auto& keys = ini.sections[current];
        if (keys.count(key))
            ini.faults.push_back(where + "duplicate key " + key + " in " + current);
        keys[key] = line.substr(eq + 1);
    }
    return ini;
}

inline bool plain_unsigned(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (s == "0" || s[0] != '0');
}

inline bool hex_value(const std::string& s, unsigned long& v) {
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    if (!std::all_of(s.begin() + 2, s.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    v = std::stoul(s.substr(2), nullptr, 16);
    return true;
}

// The dictionary checks on top of the INI reading; adds to `faults`.
inline void check_dictionary(StrictIni& ini) {
    auto fault = [&ini](const std::string& f) { ini.faults.push_back(f); };
    std::set<std::string> listed;
    for (const char* list : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"}) {
        const std::string* count = ini.get(list, "SupportedObjects");
        if (!count || !plain_unsigned(*count)) {
            fault(std::string(list) + ": SupportedObjects missing or not a number");
            continue;
        }
        const int n = std::stoi(*count);
        if (int(ini.sections[StrictIni::upper(list)].size()) != n + 1)
            fault(std::string(list) + ": " + std::to_string(n) +
                  " objects announced, other entries listed");
        for (int k = 1; k <= n; ++k) {
            const std::string* entry = ini.get(list, std::to_string(k));
            unsigned long index = 0;
            if (!entry || !hex_value(*entry, index)) {
                fault(std::string(list) + ": entry " + std::to_string(k) + " missing or not hex");
                continue;
            }
            char name[8];
            std::snprintf(name, sizeof name, "%04lX", index);
            if (!listed.insert(name).second) fault(std::string("object listed twice: ") + name);
            if (!ini.sections.count(name))
                fault(std::string("listed object without section: ") + name);
        }
    }
    static const std::set<std::string> kAccess{"ro", "wo", "rw", "rwr", "rww", "const"};
    static const std::set<std::string> kTypes{"0x0001", "0x0002", "0x0003", "0x0004", "0x0005",
                                              "0x0006", "0x0007", "0x0008", "0x0009"};
    std::map<std::string, int> sub_sections;
    for (const auto& [name, keys] : ini.sections) {
        const std::size_t sub = name.find("SUB");
        const bool is_object =
            name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            });
        if (sub == 4) {
            const std::string object = name.substr(0, 4);
            if (!listed.count(object)) fault("sub-index of an unlisted object: " + name);
            ++sub_sections[object];
        } else if (is_object && !listed.count(name)) {
            fault("object section that no list names: " + name);
        }
        if (sub != 4 && !is_object) continue;
        if (!keys.count("parametername")) fault(name + ": no ParameterName");
        if (keys.count("subnumber")) continue;  // a record: its sub-indices carry the values
        const auto access = keys.find("accesstype");
        const auto type = keys.find("datatype");
        if (access == keys.end() || !kAccess.count(StrictIni::lower(access->second)))
            fault(name + ": access type missing or unknown");
        if (type == keys.end() || !kTypes.count(type->second))
            fault(name + ": data type missing or unknown");
        if (!keys.count("pdomapping")) fault(name + ": no PDOMapping");
    }
    for (const std::string& object : listed) {
        const std::string* n = ini.get(object, "SubNumber");
        const int subs = sub_sections.count(object) ? sub_sections[object] : 0;
        if (!n && subs > 0) fault(object + ": sub-index sections without SubNumber");
        if (n && (!plain_unsigned(*n) || std::stoi(*n) != subs))
            fault(object + ": SubNumber " + *n + " but " + std::to_string(subs) +
                  " sub-index sections");
    }
    const std::string* product = ini.get("DeviceInfo", "ProductNumber");
    if (!product || !plain_unsigned(*product)) fault("ProductNumber is not a plain number");
}

inline StrictIni read_eds_strictly(const std::string& text) {
    StrictIni ini = read_strict_ini(text);
    check_dictionary(ini);
    return ini;
}

}  // namespace vireon::test
