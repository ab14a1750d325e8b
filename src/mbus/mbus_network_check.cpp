#include "mbus/mbus_network_check.h"

#include <string_view>
#include <unordered_map>

#include "core/numbers.h"
#include "core/utf8.h"
#include "core/xml_io.h"
#include "mbus/cut_after.h"

namespace vireon {
namespace {

constexpr int kNodeText = kMBusCheckTexts;           // "node"
constexpr int kVariableText = kMBusCheckTexts + 1;   // ", variable"
constexpr int kRangeText = kMBusCheckTexts + 2;      // is outside what the gateway holds:
constexpr int kNotNumberText = kMBusCheckTexts + 3;  // is not an integer
constexpr int kMeterNumberText = kMBusCheckTexts + 4;
constexpr int kVifTextText = kMBusCheckTexts + 5;
constexpr int kDuplicateText = kMBusCheckTexts + 6;
constexpr int kAndText = kMBusCheckTexts + 7;
constexpr int kMissingText = kMBusCheckTexts + 8;

constexpr std::int64_t kMaxSecondary = 99999999;
constexpr std::size_t kMaxVifText = 255;

// A value as a message quotes it: long texts are cut after 40 characters,
// so that a file of huge values cannot flood the report.
std::string shortened(std::string_view value) {
    constexpr std::size_t kMost = 40;
    const std::u32string text = decode_utf8(value);
    if (text.size() <= kMost) return std::string(value);
    std::string out;
    for (std::size_t i = 0; i < kMost; ++i) append_utf8(out, text[i]);
    return out + "...";
}

struct Refusal {
    Message message;
};

// Reads the attributes of one element, refusing what its place cannot hold.
class FieldReader {
  public:
    FieldReader(pugi::xml_node e, std::size_t node_no, std::size_t var_no)
        : e_(e), node_no_(node_no), var_no_(var_no) {}

    // A number in lo..hi; `fallback` when the attribute is absent or, as the
    // file's rule has it, holds no number at all.
    std::int64_t number(const char* name, std::int64_t lo, std::int64_t hi,
                        std::int64_t fallback) const {
        const pugi::xml_attribute a = e_.attribute(name);
        if (!a) return fallback;
        const auto v = parse_int64(a.value());
        if (!v) return fallback;
        if (*v < lo || *v > hi) {
            throw Refusal{where(name, a.value())
                              .text(kRangeText)
                              .literal(" " + std::to_string(lo) + ".." + std::to_string(hi))};
        }
        return *v;
    }

    // A field typed as text (the wireless fields): empty or absent means 0,
    // anything else must be a number in lo..hi.
    std::int64_t typed_number(const char* name, std::int64_t lo, std::int64_t hi) const {
        const pugi::xml_attribute a = e_.attribute(name);
        if (!a || trim(a.value()).empty()) return 0;
        if (!parse_int64(a.value())) throw Refusal{where(name, a.value()).text(kNotNumberText)};
        return number(name, lo, hi, 0);
    }

    // Type, Fun_Field and Dim: present and numbers.
    std::int64_t required(const char* name, std::int64_t lo, std::int64_t hi) const {
        const pugi::xml_attribute a = e_.attribute(name);
        if (!a) throw Refusal{where(name, nullptr).text(kMissingText)};
        if (!parse_int64(a.value())) throw Refusal{where(name, a.value()).text(kNotNumberText)};
        return number(name, lo, hi, 0);
    }

    bool one(const char* name) const { return std::string_view(e_.attribute(name).value()) == "1"; }

    // "node 3, variable 2: Cut_After "300" " then the rule's text.
    Message where(const char* name, const char* value) const {
        Message m(kNodeText);
        m.literal(" " + std::to_string(node_no_));
        if (var_no_) m.text(kVariableText).literal(" " + std::to_string(var_no_));
        m.literal(std::string(": ") + name + " ");
        if (value) m.literal("\"" + shortened(value) + "\" ");
        return m;
    }

  private:
    pugi::xml_node e_;
    std::size_t node_no_, var_no_;
};

std::uint8_t byte_of(std::int64_t v) {
    return static_cast<std::uint8_t>(v);
}

std::string key_attribute(std::size_t i) {
    return "wMBus_Key_" + std::to_string(i + 1);
}

// The fields the image takes from a meter and from a value; a field that
// does not fit throws a Refusal.
// `typed`: also the wireless fields the window keeps as typed (text, never
// cut); the window shows them as they are and checks them when one is edited.
void read_compiled_meter(pugi::xml_node e, const FieldReader& r, MeterFields& m, bool typed);
void read_compiled_value(pugi::xml_node e, const FieldReader& r, ValueFields& v);

}  // namespace

bool node_is_wired(pugi::xml_node e) {
    const pugi::xml_attribute a = e.attribute("MBus_Type");
    return !a || int_or(a.value(), 1) == 1;
}

bool is_meter_number(std::uint32_t field) {
    for (int shift = 0; shift < 32; shift += 4) {
        if (((field >> shift) & 0xF) > 9) return false;
    }
    return true;
}

std::optional<Message> read_meter_fields(pugi::xml_node e, std::size_t node_no, MeterFields& m,
                                         FieldScope scope) {
    m = MeterFields{};
    const pugi::xml_attribute enable = e.attribute("Enable_Node");
    m.compiled = !enable || int_or(enable.value(), 1) == 1;
    m.checked = m.compiled || std::string_view(enable.value()) != "0";
    m.wired = node_is_wired(e);
    const bool editor = scope == FieldScope::Editor;
    if (!m.checked && !editor) return std::nullopt;
    const FieldReader r(e, node_no, 0);
    try {
        if (m.checked) read_compiled_meter(e, r, m, !editor);
        if (editor) {
            // What the image does not take (a disabled node, the other
            // medium's fields) the window still keeps, each in a byte.
            for (const char* name :
                 {"Node_ID_Type", "Send_SND_NKE", "Reset_App", "Node_State", "Ident_Num",
                  "BCDtoINT_IN", "Var_List_Type", "Cut_After", "wMBus_En_Key"})
                r.number(name, 0, 255, 0);
            for (const char* name : {"ID", "ID_Primary", "ID_Secondary", "Swap_IN"})
                r.number(name, INT32_MIN, INT32_MAX, 0);
        }
    } catch (Refusal& refusal) {
        return std::move(refusal.message);
    }
    return std::nullopt;
}

namespace {

void read_compiled_meter(pugi::xml_node e, const FieldReader& r, MeterFields& m, bool typed) {
    r.number("MBus_Type", 0, 1, 1);
    if (m.wired) {
        m.id_type = byte_of(r.number("Node_ID_Type", 0, 1, 0));
        const std::int64_t most = m.id_type ? kMaxSecondary : 255;
        const pugi::xml_attribute id = e.attribute("ID");
        if (id && parse_int64(id.value())) {
            m.address = std::uint32_t(r.number("ID", 0, most, 0));
        } else {
            m.address =
                std::uint32_t(r.number(m.id_type ? "ID_Secondary" : "ID_Primary", 0, most, 1));
        }
        m.send_snd_nke = byte_of(r.number("Send_SND_NKE", 0, 1, 0));
        m.reset_app = byte_of(r.number("Reset_App", 0, 1, 0));
        // The image holds the number of frames, Cut_After + 1, up to 250.
        m.cut_after_frames = byte_of(frames_of_cut_after(
            r.number("Cut_After", 0, kMaxMeterFrames - 1, kCutAfterWhenAbsent)));
    } else if (typed) {
        m.cut_after_frames = 0;  // a wireless meter's record holds no frame limit
        m.man_id = std::uint16_t(r.typed_number("wMBus_ManID", 0, 0xFFFF));
        // The 32-bit number in the signed decimal form the file keeps.
        const std::int64_t add = r.typed_number("wMBus_Add", INT32_MIN, INT32_MAX);
        m.address = std::uint32_t(add);
        if (!is_meter_number(m.address)) {
            const pugi::xml_attribute a = e.attribute("wMBus_Add");
            throw Refusal{r.where("wMBus_Add", a.value()).text(kMeterNumberText)};
        }
        m.version = byte_of(r.typed_number("wMBus_Ver", 0, 255));
        m.device_type = byte_of(r.typed_number("wMBus_DevType", 0, 255));
        m.key_enable = byte_of(r.number("wMBus_En_Key", 0, 1, 0));
        if (m.key_enable == 1) {
            for (std::size_t i = 0; i < m.key.size(); ++i)
                m.key[i] = byte_of(r.typed_number(key_attribute(i).c_str(), 0, 255));
        }
    }
    m.node_state = byte_of(r.number("Node_State", 0, 1, 0));
    m.ident_num = byte_of(r.number("Ident_Num", 0, 1, 0));
    m.bcd_in = byte_of(r.number("BCDtoINT_IN", 0, 1, 0));
    m.swap_in = byte_of(r.number("Swap_IN", 0, 1, 0));
    m.list_type = byte_of(r.number("Var_List_Type", 0, 1, 0));
}

}  // namespace

std::optional<Message> read_value_fields(pugi::xml_node e, std::size_t node_no, std::size_t var_no,
                                         ValueFields& v, FieldScope scope) {
    v = ValueFields{};
    const FieldReader r(e, node_no, var_no);
    v.enabled = r.one("Enable");
    const bool editor = scope != FieldScope::Compiled;
    if (!v.enabled && !editor) return std::nullopt;
    try {
        if (v.enabled && scope != FieldScope::Kept) read_compiled_value(e, r, v);
        if (editor) {
            // A disabled value, as the window keeps it.
            for (const char* name : {"VIFE", "Position", "Post_Operation"})
                r.number(name, 0, 255, 0);
            for (const char* name : {"Unit", "Length"}) r.number(name, INT32_MIN, INT32_MAX, 0);
        }
    } catch (Refusal& refusal) {
        return std::move(refusal.message);
    }
    return std::nullopt;
}

namespace {

void read_compiled_value(pugi::xml_node e, const FieldReader& r, ValueFields& v) {
    v.type = std::int32_t(r.required("Type", 0, 25));
    v.function = std::int32_t(r.required("Fun_Field", 0, 3));
    // Any other size index is read as 16 bits, in the image and in memory.
    v.dim = std::int32_t(r.required("Dim", INT32_MIN, INT32_MAX));
    v.unit = byte_of(r.number("Unit", 0, 255, 0));
    v.storage = std::uint32_t(r.number("StoNumber", 0, 0xFFFFFFFFLL, 0));
    v.tariff = std::uint32_t(r.number("Tariff", 0, 0xFFFFFFFFLL, 0));
    v.vife = byte_of(r.number("VIFE", 0, 255, 0));
    v.bcd = r.one("BCDtoINT");
    // The length counts only for variable-length values.
    if (v.dim == 7) v.length = byte_of(r.number("Length", 0, 255, 0));
    if (v.type == 21) {
        const pugi::xml_attribute a = e.attribute("VIF_ASCII");
        const std::u32string text = decode_utf8(a.value());
        bool fits = text.size() <= kMaxVifText;
        for (char32_t c : text) fits = fits && c <= 0xFF;
        if (!fits) throw Refusal{r.where("VIF_ASCII", a.value()).text(kVifTextText)};
        for (char32_t c : text) v.text.push_back(char(std::uint8_t(c)));
    }
    v.position = byte_of(r.number("Position", 1, 255, 1));
    v.post_operation = byte_of(r.number("Post_Operation", 0, 12, 0));
    v.conv_float = r.one("Conv_Float");
    v.force_int32 = r.one("Force_Int32");
    v.time_point_8 = r.one("TP_Mod_Regs");
}

}  // namespace

std::optional<Message> check_network_fields(const pugi::xml_document& doc) {
    const pugi::xml_node root = first_node_root(doc);
    // Node number of the first enabled wired meter at each primary address.
    std::unordered_map<std::uint32_t, std::size_t> primary_owner;
    std::size_t node_no = 0;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ++node_no;
        MeterFields meter;
        if (auto m = read_meter_fields(e, node_no, meter)) return m;
        if (!meter.checked) continue;
        std::size_t var_no = 0;
        for (pugi::xml_node ve : e.children()) {
            if (ve.type() != pugi::node_element) continue;
            ValueFields value;
            if (auto m = read_value_fields(ve, node_no, ++var_no, value)) return m;
        }
        if (!meter.wired || meter.id_type != 0) continue;
        const auto [at, fresh] = primary_owner.try_emplace(meter.address, node_no);
        if (!fresh) {
            // "node 1 and node 3: the same primary address 5 ..."
            Message m(kNodeText);
            m.literal(" " + std::to_string(at->second) + " ")
                .text(kAndText)
                .literal(" ")
                .text(kNodeText)
                .literal(" " + std::to_string(node_no) + ": ")
                .text(kDuplicateText)
                .literal(" " + std::to_string(meter.address));
            return m;
        }
    }
    return std::nullopt;
}

}  // namespace vireon
