#include "descriptors/eds.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <pugixml.hpp>

#include "core/numbers.h"
#include "core/text_table.h"
#include "core/xml_io.h"
#include "editors/canopen_entries.h"

namespace vireon {
namespace {

constexpr std::size_t kMaxPdos = 30;

// Variable name prefixes of the PDOs, by position.
constexpr const char* kReceivePrefixes[kMaxPdos] = {
    "b",  "c",  "d",  "e",  "f",  "g",  "h",  "j",  "k",  "i",  "aa", "ab", "ac", "ad", "ae",
    "af", "ag", "ah", "ai", "al", "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av"};
constexpr const char* kTransmitPrefixes[kMaxPdos] = {
    "l",  "m",  "n",  "o",  "p",  "q",  "r",  "s",  "t",  "u",  "ca", "cb", "cc", "cd", "ce",
    "cf", "cg", "ch", "ci", "cl", "cm", "cn", "co", "cp", "cq", "cr", "cs", "ct", "cu", "cv"};

std::string hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}
std::string hex4(std::uint32_t v) {
    return hex(v, 4);
}

class EdsBuilder {
  public:
    void section(const std::string& name) {
        if (!text_.empty()) text_ += "\r\n";
        line("[" + name + "]");
    }
    void line(const std::string& s) {
        text_ += s;
        text_ += "\r\n";
    }
    // A plain variable of the communication area.
    void variable(const std::string& name, const std::string& parameter, const char* type,
                  const char* access, const std::optional<std::string>& value,
                  const char* pdo_mapping = "0") {
        section(name);
        line("ParameterName=" + parameter);
        line("ObjectType=0x07");
        line(std::string("DataType=") + type);
        line(std::string("AccessType=") + access);
        if (value) line("DefaultValue=" + *value);
        line(std::string("PDOMapping=") + pdo_mapping);
    }
    void record(const std::string& name, int sub_number, const std::string& parameter,
                const char* object_type) {
        section(name);
        line("SubNumber=" + std::to_string(sub_number));
        line("ParameterName=" + parameter);
        line(std::string("ObjectType=") + object_type);
    }
    std::string finish() {
        text_ += "\r\n";
        return std::move(text_);
    }

  private:
    std::string text_;
};

std::string sub_name(std::uint32_t index, std::uint32_t sub) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04Xsub%X", index, sub);
    return buf;
}

std::string two_digits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

void fixed_objects(EdsBuilder& b) {
    using S = std::string;
    const std::optional<S> none;
    b.variable("1000", "Device Type", "0x0007", "const", S("0x000101A4"));
    b.variable("1001", "Error Register", "0x0005", "ro", S("0x00"));
    b.variable("1005", "COB-ID SYNC", "0x0007", "rw", S("0x80000080"));
    b.variable("1006", "Communication Cycle Period", "0x0007", "rw", S("0x00000000"));
    b.variable("1008", "Manufacturer Device Name", "0x0009", "const", S("s1"));
    b.variable("1014", "COB-ID EMCY", "0x0007", "ro", S("$NODEID+0x80"));
    b.record("1016", 3, "Heartbeat Consumer Entries", "0x08");
    b.variable("1016sub0", "Number of Entries", "0x0005", "ro", S("0x02"));
    b.variable("1016sub1", "Consumer Heartbeat Time 1", "0x0007", "rw", S("0x00000000"));
    b.variable("1016sub2", "Consumer Heartbeat Time 2", "0x0007", "rw", S("0x00000000"));
    b.variable("1017", "Producer Heartbeat Time", "0x0006", "rw", S("0x000003E8"));
    b.record("1018", 5, "Identity Object", "0x09");
    b.variable("1018sub0", "number of entries", "0x0005", "ro", S("0x4"));
    b.variable("1018sub1", "Vendor Id", "0x0007", "ro", none);
    b.variable("1018sub2", "Product Code", "0x0007", "ro", none);
    b.variable("1018sub3", "Revision number", "0x0007", "ro", none);
    b.variable("1018sub4", "Serial number", "0x0007", "ro", none);
    b.record("1029", 2, "Error Behaviour", "0x08");
    b.variable("1029sub0", "Number of Entries", "0x0005", "ro", S("1"));
    b.variable("1029sub1", "Communication Error", "0x0005", "rw", S("0x0"));
    b.record("1280", 4, "Client SDO Parameter 1", "0x09");
    b.variable("1280sub0", "Number of Entries", "0x0005", "ro", S("0x03"));
    b.variable("1280sub1", "COB-ID Client -> Server", "0x0007", "rw", none);
    b.variable("1280sub2", "COB-ID Server -> Client", "0x0007", "rw", none);
    b.variable("1280sub3", "Node ID of the SDO Server", "0x0005", "rw", none);
}

void communication(EdsBuilder& b, const std::vector<EdsPdo>& pdos, std::uint32_t base,
                   const std::string& title) {
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t index = base + std::uint32_t(n);
        b.record(hex4(index), 4, title + " " + std::to_string(n + 1), "0x09");
        b.variable(sub_name(index, 0), "Number of Entries", "0x0005", "ro", "0x03");
        b.variable(sub_name(index, 1), "COB-ID", "0x0007", "rw", "0x" + hex(pdos[n].cob_id, 8));
        b.variable(sub_name(index, 2), "Transmission Type", "0x0005", "rw", "0xFE");
        b.variable(sub_name(index, 3), "Inhibit Time", "0x0006", "rw", "0x0");
    }
}

void mapping(EdsBuilder& b, const std::vector<EdsPdo>& pdos, std::uint32_t base,
             std::uint32_t variables, const std::string& title, bool numbered) {
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t index = base + std::uint32_t(n);
        const int d = pdos[n].dimension;
        b.record(hex4(index), d + 1, numbered ? title + " " + std::to_string(n + 1) : title,
                 "0x09");
        b.variable(sub_name(index, 0), "Number of Entries", "0x0005", "ro", "0x" + hex(d, 2));
        for (int j = 1; j <= d; ++j) {
            // Sub-index j of the PDO's variable object, 8 bits.
            b.variable(sub_name(index, j), "Mapping Entry " + std::to_string(j), "0x0007", "ro",
                       "0x" + hex4(variables + std::uint32_t(n)) + hex(j, 2) + "08");
        }
    }
}

void pdo_variables(EdsBuilder& b, const std::vector<EdsPdo>& pdos, std::uint32_t base,
                   const std::string& title, const char* count_access, const char* access,
                   const char* const* prefixes) {
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t index = base + std::uint32_t(n);
        const int d = pdos[n].dimension;
        b.record(hex4(index), d + 1, title + std::to_string(n + 1), "0x08");
        b.variable(sub_name(index, 0), "Number of Entries", "0x0005", count_access,
                   "0x" + hex(d, 2));
        for (int j = 1; j <= d; ++j) {
            b.variable(sub_name(index, j), prefixes[n] + std::to_string(j), "0x0005", access,
                       "0x00", "1");
        }
    }
}

void application_objects(EdsBuilder& b, const std::vector<SDO_Index>& objects) {
    for (const SDO_Index& o : objects) {
        if (o.Sub_Indexs.empty()) continue;
        const bool add_sub0 = o.Sub_Indexs.front().Sub != 0;
        b.record(hex4(o.Index), int(o.Sub_Indexs.size()) + (add_sub0 ? 1 : 0), "App Vars", "0x9");
        if (add_sub0) {
            b.section(sub_name(o.Index, 0));
            b.line("ParameterName=Largest Sub-Index supported");
            b.line("ObjectType=0x7");
            b.line("DataType=0x0005");
            b.line("AccessType=ro");
            b.line("DefaultValue=0x" + hex(o.Sub_Indexs.back().Sub, 2));
            b.line("PDOMapping=0");
        }
        for (const SDO_Sub_Type& s : o.Sub_Indexs) {
            b.section(sub_name(o.Index, s.Sub));
            b.line("ParameterName=Application Variable");
            b.line("ObjectType=0x7");
            if (s.Quantity == 1) {
                b.line("DataType=0x0005");
                b.line("LowLimit=0x00");
                b.line("HighLimit=0xFF");
                b.line("DefaultValue=0x00");
            } else if (s.Quantity == 2) {
                b.line("DataType=0x0006");
                b.line("LowLimit=0x0000");
                b.line("HighLimit=0xFFFF");
                b.line("DefaultValue=0x0000");
            } else {
                b.line("DataType=0x0007");
                b.line("LowLimit=0x00000000");
                b.line("HighLimit=0xFFFFFFFF");
                b.line("DefaultValue=0x00000000");
            }
            b.line(s.Readonly ? "AccessType=ro" : "AccessType=rw");
            b.line("PDOMapping=0");
        }
    }
}

}  // namespace

std::optional<EdsTime> parse_eds_time(std::string_view text) {
    EdsTime t;
    char tail = 0;
    const std::string s(text);
    if (s.size() != 16 || std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d%c", &t.year, &t.month, &t.day,
                                      &t.hour, &t.minute, &tail) != 5)
        return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':') return std::nullopt;
    if (!std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-' || c == ' ' || c == ':';
        }))
        return std::nullopt;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59)
        return std::nullopt;
    return t;
}

EdsTime eds_local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

void add_sdo_row(EdsContent& content, std::uint16_t index, std::uint8_t sub, int quantity,
                 bool readonly) {
    auto object = std::find_if(content.objects.begin(), content.objects.end(),
                               [index](const SDO_Index& o) { return o.Index == index; });
    if (object == content.objects.end()) {
        content.objects.push_back({index, {}});
        object = content.objects.end() - 1;
    }
    auto& subs = object->Sub_Indexs;
    auto at = std::lower_bound(subs.begin(), subs.end(), sub,
                               [](const SDO_Sub_Type& s, std::uint8_t v) { return s.Sub < v; });
    if (at != subs.end() && at->Sub == sub) {
        at->Readonly = at->Readonly && readonly;
        return;
    }
    subs.insert(at, SDO_Sub_Type{sub, quantity, readonly, ""});
}

EdsRead read_eds_content(const std::filesystem::path& conf) {
    static const TextTable english;
    return read_eds_content(conf, english);
}

EdsRead read_eds_content(const std::filesystem::path& conf, const TextTable& texts) {
    EdsRead out;
    pugi::xml_document doc;
    std::string error;
    switch (load_xml_file(conf / "PDO_CANopen.xml", doc, &error)) {
        case XmlLoad::Malformed:
            out.error = error;
            return out;
        case XmlLoad::Missing:
            break;
        case XmlLoad::Ok: {
            const pugi::xml_node root = first_node_root(doc);
            const struct {
                const char* element;
                std::vector<EdsPdo>* list;
            } sections[] = {{"Receive_PDO", &out.content.rx}, {"Transmit_PDO", &out.content.tx}};
            for (const auto& s : sections) {
                for (pugi::xml_node row : root.child(s.element).children()) {
                    if (row.type() != pugi::node_element) continue;
                    if (s.list->size() == kMaxPdos) break;
                    EdsPdo p;
                    p.cob_id = std::uint32_t(int_or(row.attribute("COB-ID").value(), 0));
                    p.dimension = int_or(row.attribute("Dimension").value(), 8);
                    if (p.dimension < 1 || p.dimension > 8) {
                        out.error = "PDO_CANopen.xml: " + std::string(s.element) + " PDO " +
                                    std::to_string(s.list->size() + 1) +
                                    " has a Dimension outside 1 to 8.";
                        return out;
                    }
                    s.list->push_back(p);
                }
            }
            break;
        }
    }
    doc.reset();
    switch (load_xml_file(conf / "SDO_Server_CANopen.xml", doc, &error)) {
        case XmlLoad::Malformed:
            out.error = error;
            return out;
        case XmlLoad::Missing:
            return out;
        case XmlLoad::Ok:
            break;
    }
    const pugi::xml_node root = first_node_root(doc);
    // An object entry defined by two rows would be merged into one below:
    // the folder's check refuses it, and so does the writer, in its words.
    std::vector<CanopenEntryRow> entries;
    for (int section = 0; section < 2; ++section) {
        const char* element = section ? "SDO_Write" : "SDO_Read";
        int number = 0;
        for (pugi::xml_node row : root.child(element).children()) {
            if (row.type() != pugi::node_element) continue;
            ++number;
            const auto index = parse_int(row.attribute("Index").value());
            const auto sub = parse_int(row.attribute("SubIndex").value());
            const auto bytes = parse_int(row.attribute("NByte").value());
            if (index && sub && bytes) entries.push_back({section, number, *index, *sub, bytes});
        }
    }
    if (const auto twice = canopen_duplicate_entry(entries)) {
        out.error = "SDO_Server_CANopen.xml: " + twice->render(texts);
        return out;
    }
    for (const char* element : {"SDO_Read", "SDO_Write"}) {
        const bool readonly = std::string_view(element) == "SDO_Read";
        for (pugi::xml_node row : root.child(element).children()) {
            if (row.type() != pugi::node_element) continue;
            const auto index = parse_int(row.attribute("Index").value());
            const auto sub = parse_int(row.attribute("SubIndex").value());
            const auto bytes = parse_int(row.attribute("NByte").value());
            if (!index || !sub || !bytes) continue;
            if (*index < 0x2000 || *index > 0x5FFF || *sub < 0 || *sub > 255) {
                out.error = "SDO_Server_CANopen.xml: " + std::string(element) + " names object 0x" +
                            hex(std::uint32_t(*index), 4) + " sub-index " + std::to_string(*sub) +
                            "; the objects must lie in 0x2000 to 0x5FFF, sub-index 0 to 255.";
                return out;
            }
            add_sdo_row(out.content, std::uint16_t(*index), std::uint8_t(*sub), *bytes, readonly);
        }
    }
    return out;
}

// A value on one INI line: control characters (a line break would end the
// entry) become "_".
static std::string ini_value(std::string text) {
    for (char& ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '_';
    }
    return text;
}

std::string eds_text(const EdsContent& c, const EdsTime& t, std::uint32_t product_number,
                     const std::string& file_name) {
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const std::string time =
        two_digits(hour12) + ":" + two_digits(t.minute) + (t.hour < 12 ? "AM" : "PM");
    char year[8];
    std::snprintf(year, sizeof year, "%04d", t.year);
    const std::string date = two_digits(t.month) + "-" + two_digits(t.day) + "-" + year;
    const std::size_t rx = c.rx.size(), tx = c.tx.size();

    EdsBuilder b;
    b.section("FileInfo");
    for (const std::string& l :
         {"FileName=" + ini_value(file_name), std::string("FileVersion=1"),
          std::string("FileRevision=0"), std::string("EDSVersion=4.0"),
          std::string("Description=Converter CANopen / KNX"), "CreationTime=" + time,
          "CreationDate=" + date, std::string("CreatedBy=Corvane"), "ModificationTime=" + time,
          "ModificationDate=" + date, std::string("ModifiedBy=Corvane")})
        b.line(l);

    b.section("DeviceInfo");
    b.line("VendorName=Corvane");
    b.line("VendorNumber=0x00");
    b.line("ProductName=Converter CANopen / KNX");
    b.line("ProductNumber=" + std::to_string(product_number));
    b.line("RevisionNumber=0x0");
    b.line("OrderCode=GWX-106");
    for (const char* rate : {"10=1", "20=1", "50=1", "125=1", "250=1", "500=1", "800=0", "1000=1"})
        b.line(std::string("BaudRate_") + rate);
    for (const char* l : {"DynamicChannelsSupported=0", "GroupMessaging=0", "LSS_Supported=0",
                          "Granularity=0", "SimpleBootUpSlave=1", "SimpleBootUpMaster=0"})
        b.line(l);
    b.line("NrOfRXPDO=" + std::to_string(rx));
    b.line("NrOfTXPDO=" + std::to_string(tx));

    b.section("Comments");
    b.line("Lines=0");
    b.section("DummyUsage");
    for (int k = 1; k <= 7; ++k) b.line("Dummy000" + std::to_string(k) + "=0");
    b.section("MandatoryObjects");
    b.line("SupportedObjects=3");
    b.line("1=0x1000");
    b.line("2=0x1001");
    b.line("3=0x1018");

    std::vector<std::uint32_t> optional{0x1005, 0x1006, 0x1008, 0x1014,
                                        0x1016, 0x1017, 0x1029, 0x1280};
    for (std::uint32_t base : {0x1400u, 0x1600u}) {
        for (std::size_t n = 0; n < rx; ++n) optional.push_back(base + std::uint32_t(n));
    }
    for (std::uint32_t base : {0x1800u, 0x1A00u}) {
        for (std::size_t n = 0; n < tx; ++n) optional.push_back(base + std::uint32_t(n));
    }
    for (std::size_t n = 0; n < rx; ++n) optional.push_back(0x7000 + std::uint32_t(n));
    for (std::size_t n = 0; n < tx; ++n) optional.push_back(0x7050 + std::uint32_t(n));
    b.section("OptionalObjects");
    b.line("SupportedObjects=" + std::to_string(optional.size()));
    for (std::size_t k = 0; k < optional.size(); ++k)
        b.line(std::to_string(k + 1) + "=0x" + hex4(optional[k]));

    b.section("ManufacturerObjects");
    b.line("SupportedObjects=" + std::to_string(c.objects.size()));
    for (std::size_t k = 0; k < c.objects.size(); ++k)
        b.line(std::to_string(k + 1) + "=0x" + hex4(c.objects[k].Index));

    fixed_objects(b);
    communication(b, c.rx, 0x1400, "Receive PDO Communication Parameter");
    mapping(b, c.rx, 0x1600, 0x7000, "Receive PDO Mapping Parameter", false);
    communication(b, c.tx, 0x1800, "Transmit PDO Communication Parameter");
    mapping(b, c.tx, 0x1A00, 0x7050, "Transmit PDO Mapping Parameter", true);
    pdo_variables(b, c.rx, 0x7000, "RPDO", "ro", "rww", kReceivePrefixes);
    pdo_variables(b, c.tx, 0x7050, "TPDO", "rw", "rwr", kTransmitPrefixes);
    application_objects(b, c.objects);
    return b.finish();
}

WriteResult write_eds_file(const std::filesystem::path& conf, const std::filesystem::path& target,
                           const EdsTime& time, std::uint32_t product_number) {
    static const TextTable english;
    return write_eds_file(conf, target, time, product_number, english);
}

WriteResult write_eds_file(const std::filesystem::path& conf, const std::filesystem::path& target,
                           const EdsTime& time, std::uint32_t product_number,
                           const TextTable& texts) {
    const EdsRead read = read_eds_content(conf, texts);
    if (!read.error.empty()) return {false, "The EDS file was not written: " + read.error};
    WriteResult written = write_file_atomic(
        target, eds_text(read.content, time, product_number, target.filename().string()));
    if (!written) written.error = "The EDS file was not written: " + written.error;
    return written;
}

}  // namespace vireon
