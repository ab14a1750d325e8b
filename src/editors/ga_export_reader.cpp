// Reading the group-address export of the KNX project tool. The XML form is
// a `GroupAddress-Export` root with nested `GroupRange` elements around
// `GroupAddress` elements (attributes Name, Address, Description, DPTs);
// the CSV form is a 3-level list (main and middle group lines around the
// address lines) or a 1-level list (name and address per line), with or
// without a header line, separated by comma, semicolon or tab.
#include <algorithm>
#include <array>

#include "core/atomic_file.h"
#include "core/codes.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "core/xml_io.h"
#include "editors/ga_import.h"

namespace vireon {
namespace {

// A project has at most 65535 group addresses; an export claiming more is
// not one. Problems beyond the listed ones are only counted.
constexpr std::size_t kMaxAddresses = 65535;
constexpr std::size_t kMaxProblems = 200;
// No export has more columns; further fields of a line are not kept.
constexpr std::size_t kMaxFields = 32;

Message line_problem(int line, int what, std::string_view detail = {}) {
    Message m(ga_text::Line);
    m.literal(std::to_string(line));
    if (!detail.empty()) m.literal(" \"" + std::string(detail) + "\"");
    m.text(what);
    return m;
}

void add_problem(GroupAddressExport& out, Message m) {
    if (out.problems.size() < kMaxProblems) out.problems.push_back(std::move(m));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// The address written back in the form it came in, without blanks or
// leading zeros, so the table and the compiler read the same value.
std::optional<std::string> canonical_address(std::string_view text) {
    if (Check_KNX_Address(text, true, true) != 0) return std::nullopt;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const auto part = parse_int(trim(text.substr(start, slash - start)));
        if (!part) return std::nullopt;
        out += std::to_string(*part);
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

bool add_entry(GroupAddressExport& out, GroupAddressEntry e, std::string_view raw_address) {
    const auto canonical = canonical_address(raw_address);
    if (!canonical) {
        add_problem(out, line_problem(e.line, ga_text::NotAnAddress, trim(raw_address)));
        return true;
    }
    if (out.addresses.size() >= kMaxAddresses) {
        out.addresses.clear();
        out.error = "the file lists more than " + std::to_string(kMaxAddresses) +
                    " group addresses, more than a KNX project can have";
        return false;
    }
    e.address = *canonical;
    e.value = *group_address_value(e.address);
    out.addresses.push_back(std::move(e));
    return true;
}

// The last of a comma-separated list of types: the one given to the group
// address itself when there is one, else the last of its group objects.
std::string last_dpt(std::string_view list) {
    const std::size_t comma = list.rfind(',');
    return std::string(trim(comma == std::string_view::npos ? list : list.substr(comma + 1)));
}

// Line starts of the text, for line numbers from byte offsets.
std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

int line_of(const std::vector<std::size_t>& starts, std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    const auto it = std::upper_bound(starts.begin(), starts.end(), std::size_t(offset));
    return int(it - starts.begin());
}

std::string_view local_name(const char* name) {
    const std::string_view n(name);
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

void read_xml(const pugi::xml_document& doc, std::string_view text, GroupAddressExport& out) {
    const pugi::xml_node root = first_node_root(doc);
    if (!root || local_name(root.name()) != "GroupAddress-Export") {
        out.error = "the file is XML but not a group address export";
        return;
    }
    const std::vector<std::size_t> starts = line_starts(text);
    // Walked without recursion: the enclosing ranges are the path to the node.
    std::vector<std::string> groups;
    pugi::xml_node n = root.first_child();
    while (n) {
        const std::string_view name = local_name(n.name());
        const bool element = n.type() == pugi::node_element;
        if (element && name == "GroupAddress") {
            GroupAddressEntry e;
            e.name = n.attribute("Name").value();
            e.description = n.attribute("Description").value();
            e.dpt = last_dpt(n.attribute("DPTs").value());
            e.groups = groups;
            e.line = line_of(starts, n.offset_debug());
            const pugi::xml_attribute address = n.attribute("Address");
            if (!address) {
                add_problem(out, line_problem(e.line, ga_text::NoAddress));
            } else if (!add_entry(out, std::move(e), address.value())) {
                return;
            }
        }
        if (element && name == "GroupRange" && n.first_child()) {
            groups.emplace_back(n.attribute("Name").value());
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            if (n != root && !groups.empty()) groups.pop_back();
        }
        if (n == root) break;
        n = n.next_sibling();
    }
}

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
};

// The separator of the file: the most frequent of comma, semicolon and tab
// on the first line, outside quotes.
char detect_separator(std::string_view text) {
    std::array<int, 3> counts{};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ',') ++counts[0];
        if (c == ';') ++counts[1];
        if (c == '\t') ++counts[2];
    }
    if (counts[1] > counts[0] && counts[1] >= counts[2]) return ';';
    if (counts[2] > counts[0] && counts[2] > counts[1]) return '\t';
    return ',';
}

// Splits the text into records. A quoted field may hold separators, line
// breaks and doubled quotes. False when a quoted field is still open at the
// end; `open_line` is the line where it began.
bool split_csv(std::string_view text, char sep, std::vector<CsvRecord>& records, int& open_line) {
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        std::string field;
        bool any = false;
        while (true) {
            if (i < text.size() && text[i] == '"') {
                const int quote_line = line;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                }
                if (!closed) {
                    open_line = quote_line;
                    return false;
                }
            }
            while (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r')
                field += text[i++];
            any = any || !field.empty();
            if (rec.fields.size() < kMaxFields) rec.fields.push_back(std::move(field));
            field.clear();
            if (i < text.size() && text[i] == sep) {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
        if (any) records.push_back(std::move(rec));
    }
    return true;
}

// Column positions of a CSV export; -1: the export has no such column.
struct CsvColumns {
    int main = -1, middle = -1, sub = -1, name = -1, address = -1, description = -1, dpt = -1;
    bool three_level() const { return sub >= 0; }
};

std::optional<CsvColumns> header_columns(const CsvRecord& rec) {
    CsvColumns c;
    for (int i = 0; i < int(rec.fields.size()); ++i) {
        const std::string h = lower(trim(rec.fields[std::size_t(i)]));
        if (h == "main") c.main = i;
        if (h == "middle") c.middle = i;
        if (h == "sub") c.sub = i;
        if (h == "group name" || h == "name") c.name = i;
        if (h == "address") c.address = i;
        if (h == "description") c.description = i;
        if (h == "datapointtype" || h == "datapoint type" || h == "dpt") c.dpt = i;
    }
    if (c.address < 0) return std::nullopt;
    return c;
}

// Without a header: the 3-level layout has the address in its fourth
// field, the 1-level layout in its second.
CsvColumns positional_columns(const CsvRecord& first) {
    CsvColumns c;
    const bool three =
        first.fields.size() >= 4 && trim(first.fields[3]).find('/') != std::string_view::npos;
    if (three) {
        c.main = 0, c.middle = 1, c.sub = 2, c.address = 3, c.description = 6, c.dpt = 7;
    } else {
        c.name = 0, c.address = 1, c.description = 4, c.dpt = 5;
    }
    return c;
}

std::string field(const CsvRecord& rec, int column) {
    if (column < 0 || std::size_t(column) >= rec.fields.size()) return {};
    return rec.fields[std::size_t(column)];
}

void read_csv(std::string_view text, GroupAddressExport& out) {
    std::vector<CsvRecord> records;
    int open_line = 0;
    if (!split_csv(text, detect_separator(text), records, open_line)) {
        // The rest of the file is one open field: nothing after it is known.
        add_problem(out, line_problem(open_line, ga_text::QuoteNotClosed));
    }
    if (records.empty()) return;
    std::size_t first = 0;
    CsvColumns cols;
    if (auto header = header_columns(records[0])) {
        cols = *header;
        first = 1;
    } else {
        cols = positional_columns(records[0]);
    }
    std::string main_name, middle_name;
    for (std::size_t r = first; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        const std::string address = field(rec, cols.address);
        if (trim(address).empty()) {
            add_problem(out, line_problem(rec.line, ga_text::NoAddress));
            continue;
        }
        // Main and middle group lines ("1/-/-", "1/2/-") name the groups of
        // the address lines below them.
        if (cols.three_level() && address.find('-') != std::string::npos) {
            const std::string m = std::string(trim(field(rec, cols.main)));
            const std::string mid = std::string(trim(field(rec, cols.middle)));
            if (!m.empty()) main_name = m, middle_name.clear();
            if (!mid.empty()) middle_name = mid;
            continue;
        }
        GroupAddressEntry e;
        e.line = rec.line;
        e.name = cols.three_level() ? field(rec, cols.sub) : field(rec, cols.name);
        if (cols.three_level() && trim(e.name).empty()) e.name = field(rec, cols.name);
        e.description = field(rec, cols.description);
        e.dpt = last_dpt(field(rec, cols.dpt));
        if (cols.three_level()) {
            if (!main_name.empty()) e.groups.push_back(main_name);
            if (!middle_name.empty()) e.groups.push_back(middle_name);
        }
        if (!add_entry(out, std::move(e), address)) return;
    }
}

bool looks_like_xml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

}  // namespace

std::optional<int> group_address_value(std::string_view text) {
    if (Check_KNX_Address(text, true, true) != 0) return std::nullopt;
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(*parse_int(trim(text.substr(start, slash - start))));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (parts.size() == 3) return parts[0] * 2048 + parts[1] * 256 + parts[2];
    if (parts.size() == 2) return parts[0] * 2048 + parts[1];
    return parts[0];
}

GroupAddressExport parse_group_address_export(std::string_view bytes) {
    GroupAddressExport out;
    if (bytes.size() > kMaxGroupAddressFileBytes) {
        out.error = "the file is larger than " + std::to_string(kMaxGroupAddressFileBytes >> 20) +
                    " MB, far beyond any group address export";
        return out;
    }
    const std::string text = decode_text_file(bytes);
    if (looks_like_xml(text)) {
        pugi::xml_document doc;
        std::string fault;
        if (parse_xml(text, doc, fault) != XmlLoad::Ok) {
            out.error = "the file is not well-formed XML (" + fault + ")";
            return out;
        }
        read_xml(doc, text, out);
    } else {
        read_csv(text, out);
    }
    return out;
}

GroupAddressExport read_group_address_export(const std::filesystem::path& path) {
    GroupAddressExport out;
    std::string bytes;
    const ReadResult read = read_regular_file(path, bytes, kMaxGroupAddressFileBytes);
    switch (read.status) {
        case ReadStatus::Ok:
            break;
        case ReadStatus::Missing:
            out.error = "\"" + path.string() + "\" does not exist";
            return out;
        case ReadStatus::Unreadable:
            out.error = "\"" + path.string() + "\" cannot be read: " + read.reason;
            return out;
        case ReadStatus::TooLarge:
            out.error = "\"" + path.string() + "\" is larger than " +
                        std::to_string(kMaxGroupAddressFileBytes >> 20) +
                        " MB, far beyond any group address export";
            return out;
    }
    if (!looks_like_xml(decode_text_file(bytes.substr(0, 4096)))) {
        read_csv(decode_text_file(bytes), out);
        return out;
    }
    pugi::xml_document doc;
    std::string error;
    if (load_xml_file(path, doc, &error) != XmlLoad::Ok) {
        out.error = error;
        return out;
    }
    read_xml(doc, bytes, out);
    return out;
}

}  // namespace vireon
