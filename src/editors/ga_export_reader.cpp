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
#include "core/echo.h"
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
    if (!detail.empty()) m.literal(" \"" + echo_outside(detail) + "\"");
    m.text(what);
    return m;
}

void add_problem(GroupAddressExport& out, int line, int what, std::string_view detail = {}) {
    // Built only when listed: a file of a million bad lines costs no more
    // than a pass over it.
    if (out.problems.size() < kMaxProblems)
        out.problems.push_back(line_problem(line, what, detail));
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
        add_problem(out, e.line, ga_text::NotAnAddress, trim(raw_address));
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

// Line numbers from byte offsets that only grow, as those of the nodes in
// document order do: each byte is counted once.
class LineCounter {
  public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    int line_of(std::ptrdiff_t offset) {
        if (offset < 0) return 0;
        const std::size_t to = std::min(std::size_t(offset), text_.size());
        if (to < pos_) pos_ = 0, line_ = 1;
        line_ += int(std::count(text_.begin() + std::ptrdiff_t(pos_),
                                text_.begin() + std::ptrdiff_t(to), '\n'));
        pos_ = to;
        return line_;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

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
    LineCounter lines(text);
    // Walked without recursion: the enclosing ranges are the path to the node.
    std::vector<int> open;
    pugi::xml_node n = root.first_child();
    while (n) {
        const std::string_view name = local_name(n.name());
        const bool element = n.type() == pugi::node_element;
        if (element && name == "GroupAddress") {
            GroupAddressEntry e;
            e.name = n.attribute("Name").value();
            e.description = n.attribute("Description").value();
            e.dpt = last_dpt(n.attribute("DPTs").value());
            e.group = open.empty() ? -1 : open.back();
            e.line = lines.line_of(n.offset_debug());
            const pugi::xml_attribute address = n.attribute("Address");
            if (!address) {
                add_problem(out, e.line, ga_text::NoAddress);
            } else if (!add_entry(out, std::move(e), address.value())) {
                return;
            }
        }
        if (element && name == "GroupRange" && n.first_child()) {
            out.ranges.push_back({n.attribute("Name").value(), open.empty() ? -1 : open.back()});
            open.push_back(int(out.ranges.size() - 1));
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            if (n != root && !open.empty()) open.pop_back();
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

// Reads the records of the text one at a time, so that memory holds one
// record however long the file. A quoted field may hold separators, line
// breaks and doubled quotes. Blank lines are passed over.
class CsvSplitter {
  public:
    CsvSplitter(std::string_view text, char sep) : text_(text), sep_(sep) {}

    // The next record; false at the end of the text, or when a quoted field
    // is still open there (`open_line` is then the line where it began).
    bool next(CsvRecord& rec) {
        while (i_ < text_.size()) {
            if (read_record(rec)) return true;
            if (open_line_ > 0) return false;
        }
        return false;
    }
    int open_line() const { return open_line_; }

  private:
    // One line's record; false for a blank line or an open quote.
    bool read_record(CsvRecord& rec) {
        rec.fields.clear();
        rec.line = line_;
        std::string field;
        bool any = false;
        while (true) {
            if (i_ < text_.size() && text_[i_] == '"') {
                const int quote_line = line_;
                ++i_;
                bool closed = false;
                while (i_ < text_.size()) {
                    const char c = text_[i_++];
                    if (c == '"') {
                        if (i_ < text_.size() && text_[i_] == '"') {
                            field += '"';
                            ++i_;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n') ++line_;
                    field += c;
                }
                if (!closed) {
                    open_line_ = quote_line;
                    return false;
                }
            }
            while (i_ < text_.size() && text_[i_] != sep_ && text_[i_] != '\n' && text_[i_] != '\r')
                field += text_[i_++];
            any = any || !field.empty();
            if (rec.fields.size() < kMaxFields) rec.fields.push_back(std::move(field));
            field.clear();
            if (i_ < text_.size() && text_[i_] == sep_) {
                ++i_;
                continue;
            }
            break;
        }
        if (i_ < text_.size() && text_[i_] == '\r') ++i_;
        if (i_ < text_.size() && text_[i_] == '\n') ++i_;
        ++line_;
        return any;
    }

    std::string_view text_;
    char sep_;
    std::size_t i_ = 0;
    int line_ = 1;
    int open_line_ = 0;
};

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

// A range line of the export: "M/-/-" or "M/-" names a main group, "M/m/-"
// a middle group. Returns the main and, for a middle group, the middle
// number.
std::optional<std::pair<int, int>> range_line(std::string_view address) {
    const std::string_view a = trim(address);
    if (a.find('-') == std::string_view::npos) return std::nullopt;
    const std::size_t slash = a.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto main = parse_int(trim(a.substr(0, slash)));
    if (!main || *main < 0 || *main > 31) return std::nullopt;
    const std::string_view rest = trim(a.substr(slash + 1));
    if (rest == "-" || rest == "-/-") return std::pair{*main, -1};
    const std::size_t slash2 = rest.find('/');
    if (slash2 == std::string_view::npos || trim(rest.substr(slash2 + 1)) != "-")
        return std::nullopt;
    const auto middle = parse_int(trim(rest.substr(0, slash2)));
    if (!middle || *middle < 0 || *middle > 7) return std::nullopt;
    return std::pair{*main, *middle};
}

void read_csv(std::string_view text, GroupAddressExport& out) {
    CsvSplitter splitter(text, detect_separator(text));
    CsvRecord rec;
    if (!splitter.next(rec)) {
        if (splitter.open_line() > 0)
            add_problem(out, splitter.open_line(), ga_text::QuoteNotClosed);
        return;
    }
    CsvColumns cols;
    bool have_record = true;
    if (auto header = header_columns(rec)) {
        cols = *header;
        have_record = false;
    } else {
        cols = positional_columns(rec);
    }
    // The ranges named by the range lines, by main group and by main and
    // middle group: an address belongs to the ranges of its own numbers.
    std::array<int, 32> main_range;
    main_range.fill(-1);
    std::array<int, 32 * 8> middle_range;
    middle_range.fill(-1);
    while (have_record || splitter.next(rec)) {
        have_record = false;
        const std::string address = field(rec, cols.address);
        if (trim(address).empty()) {
            add_problem(out, rec.line, ga_text::NoAddress);
            continue;
        }
        // Main and middle group lines ("1/-/-", "1/2/-") name the groups of
        // the addresses with those numbers. The 3-level layout gives the
        // name in the Main or Middle column, the 1-level one in its name.
        if (const auto range = range_line(address)) {
            const auto [main, middle] = *range;
            std::string name;
            if (cols.three_level()) name = trim(field(rec, middle < 0 ? cols.main : cols.middle));
            if (name.empty()) name = trim(field(rec, cols.name));
            if (name.empty()) name = std::string(trim(address));
            if (middle < 0) {
                out.ranges.push_back({std::move(name), -1});
                main_range[std::size_t(main)] = int(out.ranges.size() - 1);
            } else {
                out.ranges.push_back({std::move(name), main_range[std::size_t(main)]});
                middle_range[std::size_t(main * 8 + middle)] = int(out.ranges.size() - 1);
            }
            continue;
        }
        GroupAddressEntry e;
        e.line = rec.line;
        e.name = cols.three_level() ? field(rec, cols.sub) : field(rec, cols.name);
        if (cols.three_level() && trim(e.name).empty()) e.name = field(rec, cols.name);
        e.description = field(rec, cols.description);
        e.dpt = last_dpt(field(rec, cols.dpt));
        if (const auto value = group_address_value(trim(address))) {
            const bool three_numbers = std::count(address.begin(), address.end(), '/') == 2;
            const int main = *value / 2048, middle = (*value / 256) % 8;
            e.group = main_range[std::size_t(main)];
            if (three_numbers && middle_range[std::size_t(main * 8 + middle)] >= 0)
                e.group = middle_range[std::size_t(main * 8 + middle)];
        }
        if (!add_entry(out, std::move(e), address)) return;
    }
    // The rest of the file is one open field: nothing after it is known,
    // which matters more than any line before it.
    if (splitter.open_line() > 0) {
        if (out.problems.size() >= kMaxProblems) out.problems.pop_back();
        out.problems.insert(out.problems.begin(),
                            line_problem(splitter.open_line(), ga_text::QuoteNotClosed));
    }
}

// The text of the export. Without a byte-order mark, UTF-16 shows itself by
// a zero byte in every other place of its first (ASCII) characters; the
// project tool writes it so in some versions.
std::string decode_export(std::string_view bytes) {
    if (bytes.size() >= 4 && !bytes.starts_with("\xFE\xFF") && !bytes.starts_with("\xFF\xFE")) {
        const std::size_t probe = std::min<std::size_t>(bytes.size() & ~std::size_t(1), 64);
        int even_zero = 0, odd_zero = 0;
        for (std::size_t i = 0; i < probe; i += 2) {
            even_zero += bytes[i] == '\0' && bytes[i + 1] != '\0';
            odd_zero += bytes[i] != '\0' && bytes[i + 1] == '\0';
        }
        const int pairs = int(probe / 2);
        if (even_zero * 4 >= pairs * 3) return decode_text_file("\xFE\xFF" + std::string(bytes));
        if (odd_zero * 4 >= pairs * 3) return decode_text_file("\xFF\xFE" + std::string(bytes));
    }
    return decode_text_file(bytes);
}

bool looks_like_xml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

}  // namespace

std::vector<std::string> GroupAddressExport::range_path(int range) const {
    std::vector<std::string> path;
    // Ranges only refer to ranges listed before them, so the walk ends.
    while (range >= 0 && std::size_t(range) < ranges.size()) {
        path.push_back(ranges[std::size_t(range)].name);
        const int parent = ranges[std::size_t(range)].parent;
        if (parent >= range) break;
        range = parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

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
    const std::string text = decode_export(bytes);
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
    if (!looks_like_xml(decode_export(std::string_view(bytes).substr(0, 4096)))) {
        read_csv(decode_export(bytes), out);
        return out;
    }
    // Parsed from the decoded text, so that the nodes' offsets and the line
    // count run over the same bytes whatever the file's encoding.
    const std::string text = decode_export(bytes);
    std::string().swap(bytes);
    pugi::xml_document doc;
    std::string fault;
    if (parse_xml(text, doc, fault) != XmlLoad::Ok) {
        out.error = "\"" + path.filename().string() + "\" is not well-formed XML (" + fault + ")";
        return out;
    }
    read_xml(doc, text, out);
    return out;
}

}  // namespace vireon
