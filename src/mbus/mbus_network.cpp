#include "mbus/mbus_network.h"

#include "core/echo.h"
#include "core/numbers.h"
#include "mbus/cut_after.h"
#include "mbus/mbus_network_check.h"
#include "mbus/meter_number.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

std::optional<std::int32_t> number_of(pugi::xml_node e, const char* name) {
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    return parse_int(a.value());
}

std::int32_t number_or(pugi::xml_node e, const char* name, std::int32_t fallback) {
    return number_of(e, name).value_or(fallback);
}

std::string text_of(pugi::xml_node e, const char* name) {
    return e.attribute(name).value();
}

bool is_one(pugi::xml_node e, const char* name) {
    return std::string_view(e.attribute(name).value()) == "1";
}

std::string key_name(int i) {
    return "wMBus_Key_" + std::to_string(i + 1);
}

TNodo read_node(pugi::xml_node e) {
    TNodo n;
    const pugi::xml_attribute enable = e.attribute("Enable_Node");
    n.Enable = !enable || std::string_view(enable.value()) != "0";
    n.Node_ID_Type = std::uint8_t(number_or(e, "Node_ID_Type", 0));
    if (auto id = number_of(e, "ID")) {
        // The older files name the address once, its type says which one.
        if (n.Node_ID_Type == 1) {
            n.Node_ID_Secondary = *id;
            n.Node_ID_Primary = 1;
        } else {
            n.Node_ID_Primary = *id;
            n.Node_ID_Secondary = 1;
        }
    } else {
        n.Node_ID_Primary = number_or(e, "ID_Primary", 1);
        n.Node_ID_Secondary = number_or(e, "ID_Secondary", 1);
    }
    n.Description = text_of(e, "Descrizione");
    n.Send_SNK = std::uint8_t(number_or(e, "Send_SND_NKE", 0));
    n.Reset_App = std::uint8_t(number_or(e, "Reset_App", 0));
    n.Node_State = std::uint8_t(number_or(e, "Node_State", 0));
    n.Ident_Num = std::uint8_t(number_or(e, "Ident_Num", 0));
    n.BCDtoINT_IN = std::uint8_t(number_or(e, "BCDtoINT_IN", 0));
    n.Swap_Ident = number_or(e, "Swap_IN", 0);
    n.Var_List_Type = std::uint8_t(number_or(e, "Var_List_Type", 0));
    n.Cut_After = std::uint8_t(number_or(e, "Cut_After", kCutAfterWhenAbsent));
    n.MBus_Type = node_is_wired(e) ? 1 : 0;
    n.wMBus_ManID = text_of(e, "wMBus_ManID");
    n.wMBus_Add = text_of(e, "wMBus_Add");
    n.wMBus_Ver = text_of(e, "wMBus_Ver");
    n.wMBus_DevType = text_of(e, "wMBus_DevType");
    n.wMBus_En_Key = std::uint8_t(number_or(e, "wMBus_En_Key", 0));
    for (int i = 0; i < 16; ++i) n.wMBus_Key[i] = text_of(e, key_name(i).c_str());
    return n;
}

// A variable, or the message of its first unreadable required value.
std::optional<Message> read_variable(pugi::xml_node e, std::size_t node_no, std::size_t var_no,
                                     TVariabile& v) {
    v.Enable = is_one(e, "Enable");
    v.Description = text_of(e, "Desc");
    struct Required {
        const char* name;
        std::int32_t* field;
    };
    for (const Required& r :
         {Required{"Type", &v.Type_Of_Data}, Required{"Fun_Field", &v.Function_Field},
          Required{"Dim", &v.Dimension}}) {
        const pugi::xml_attribute a = e.attribute(r.name);
        const auto value = a ? parse_int(a.value()) : std::nullopt;
        if (!value) {
            Message m;
            m.literal("Node " + std::to_string(node_no) + ", variable " + std::to_string(var_no) +
                      ": ");
            if (!a) {
                m.literal(std::string("the attribute ") + r.name + " is missing.");
            } else {
                m.literal("'" + echo_outside(a.value()) + "' is not a valid integer value for " +
                          r.name + ".");
            }
            return m;
        }
        *r.field = *value;
    }
    v.Unita = number_or(e, "Unit", 0);
    v.Storage_Number = parse_int64(e.attribute("StoNumber").value()).value_or(0);
    v.Tariff = parse_int64(e.attribute("Tariff").value()).value_or(0);
    v.VIFE = std::uint8_t(number_or(e, "VIFE", 0));
    v.BCDtoINT = is_one(e, "BCDtoINT");
    v.VIF_ASCII = text_of(e, "VIF_ASCII");
    v.Length = number_or(e, "Length", 0);
    v.Conv_Float = is_one(e, "Conv_Float");
    v.Force_Int32 = is_one(e, "Force_Int32");
    v.TP_Mod_Regs = is_one(e, "TP_Mod_Regs");
    v.Position = std::uint8_t(number_or(e, "Position", 1));
    v.Post_Operation = std::uint8_t(number_or(e, "Post_Operation", 0));
    return std::nullopt;
}

void set(pugi::xml_node e, const char* name, std::string_view value) {
    e.append_attribute(name).set_value(std::string(value).c_str());
}
void set(pugi::xml_node e, const char* name, std::int64_t value) {
    set(e, name, std::to_string(value));
}

bool in_range(std::string_view text, std::int64_t low, std::int64_t high) {
    const auto v = parse_int64(text);
    return v && *v >= low && *v <= high;
}

}  // namespace

NetworkLoad read_network(const pugi::xml_document& doc, MBusNetwork& network, FieldScope scope) {
    NetworkLoad result;
    result.file = XmlLoad::Ok;
    network.clear();
    const pugi::xml_node root = first_node_root(doc);
    // Counted first: each meter takes far more room in memory than its
    // shortest element takes in the file.
    std::size_t nodes = 0, variables = 0;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ++nodes;
        for (pugi::xml_node ve : e.children()) variables += ve.type() == pugi::node_element;
        if (nodes > kMaxNetworkNodes || variables > kMaxNetworkVariables) {
            result.file = XmlLoad::Malformed;
            result.file_error =
                "the file lists more than " +
                std::to_string(nodes > kMaxNetworkNodes ? kMaxNetworkNodes : kMaxNetworkVariables) +
                (nodes > kMaxNetworkNodes ? " meters" : " values") +
                ", far more than the gateway can hold; it is not read";
            return result;
        }
    }
    network.reserve(nodes);
    std::size_t node_no = 0;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ++node_no;
        // The file check's reader first: the byte fields below then hold
        // every value as the file gives it.
        MeterFields meter;
        if (auto stop = read_meter_fields(e, node_no, meter, scope)) {
            result.stop = std::move(stop);
            result.refused = true;
            return result;
        }
        network.push_back(read_node(e));
        std::size_t var_no = 0;
        for (pugi::xml_node ve : e.children()) {
            if (ve.type() != pugi::node_element) continue;
            TVariabile v;
            ValueFields value;
            ++var_no;
            auto stop = read_variable(ve, node_no, var_no, v);
            if (!stop) {
                // The values of a node the check skips are skipped there too.
                if (meter.checked || scope == FieldScope::Editor) {
                    stop = read_value_fields(ve, node_no, var_no, value,
                                             meter.checked ? scope : FieldScope::Kept);
                }
                result.refused = stop.has_value();
            }
            if (stop) {
                result.stop = std::move(stop);
                return result;
            }
            network.back().Var_List.push_back(std::move(v));
        }
    }
    return result;
}

NetworkLoad load_network(const fs::path& file, MBusNetwork& network, FieldScope scope) {
    network.clear();
    pugi::xml_document doc;
    NetworkLoad result;
    result.file = load_xml_file(file, doc, &result.file_error);
    if (result.file != XmlLoad::Ok) return result;
    return read_network(doc, network, scope);
}

void build_network_document(const MBusNetwork& network, std::string_view version_text,
                            pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node root = doc.append_child(std::string(mbus_file::Root).c_str());
    add_version_comment(doc, version_text);
    for (const TNodo& n : network) {
        pugi::xml_node e = root.append_child(std::string(mbus_file::Node).c_str());
        set(e, "Enable_Node", n.Enable ? "1" : "0");
        set(e, "ID_Primary", n.Node_ID_Primary);
        set(e, "ID_Secondary", n.Node_ID_Secondary);
        set(e, "Descrizione", n.Description);
        set(e, "Send_SND_NKE", n.Send_SNK);
        set(e, "Reset_App", n.Reset_App);
        set(e, "Node_State", n.Node_State);
        set(e, "Ident_Num", n.Ident_Num);
        set(e, "BCDtoINT_IN", n.BCDtoINT_IN);
        set(e, "Swap_IN", n.Swap_Ident);
        set(e, "Node_ID_Type", n.Node_ID_Type);
        set(e, "Var_List_Type", n.Var_List_Type);
        set(e, "Cut_After", n.Cut_After);
        set(e, "MBus_Type", n.MBus_Type);
        set(e, "wMBus_ManID", n.wMBus_ManID);
        set(e, "wMBus_Add", n.wMBus_Add);
        set(e, "wMBus_Ver", n.wMBus_Ver);
        set(e, "wMBus_DevType", n.wMBus_DevType);
        set(e, "wMBus_En_Key", n.wMBus_En_Key);
        for (int i = 0; i < 16; ++i) set(e, key_name(i).c_str(), n.wMBus_Key[i]);
        for (const TVariabile& v : n.Var_List) {
            pugi::xml_node ve = e.append_child(std::string(mbus_file::Variable).c_str());
            set(ve, "Enable", v.Enable ? "1" : "0");
            set(ve, "Desc", v.Description);
            set(ve, "Type", v.Type_Of_Data);
            set(ve, "Fun_Field", v.Function_Field);
            set(ve, "Dim", v.Dimension);
            set(ve, "Unit", v.Unita);
            set(ve, "StoNumber", v.Storage_Number);
            set(ve, "Tariff", v.Tariff);
            set(ve, "VIFE", v.VIFE);
            set(ve, "BCDtoINT", v.BCDtoINT ? "1" : "0");
            set(ve, "VIF_ASCII", v.VIF_ASCII);
            set(ve, "Length", v.Length);
            set(ve, "Conv_Float", v.Conv_Float ? "1" : "0");
            set(ve, "Force_Int32", v.Force_Int32 ? "1" : "0");
            set(ve, "TP_Mod_Regs", v.TP_Mod_Regs ? "1" : "0");
            set(ve, "Position", v.Position);
            set(ve, "Post_Operation", v.Post_Operation);
        }
    }
}

WriteResult save_network(const MBusNetwork& network, std::string_view version_text,
                         const fs::path& file) {
    pugi::xml_document doc;
    build_network_document(network, version_text, doc);
    // A network that holds meter keys is created readable by its owner only.
    bool keys = false;
    for (const TNodo& n : network) {
        for (const std::string& k : n.wMBus_Key) keys = keys || !k.empty();
    }
    return save_xml_file(doc, file, keys ? NewFileAccess::OwnerOnly : NewFileAccess::Shared);
}

int value_memory_bytes(bool by_position, int type, int dimension, int length, bool conv_float,
                       bool force_int32, bool time_point_8) {
    if (time_point_8 && (by_position || type == 20)) return 8;
    if (force_int32 || conv_float) return 4;
    switch (dimension) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 8;
        case 4:
            return 3;
        case 5:
            return 6;
        case 6:
            return 4;
        case 7:
            return length;
        default:
            return 2;
    }
}

int variable_bytes(const TNodo& node, const TVariabile& v) {
    return value_memory_bytes(node.Var_List_Type != 0, v.Type_Of_Data, v.Dimension, v.Length,
                              v.Conv_Float, v.Force_Int32, v.TP_Mod_Regs);
}

int Calcola_Byte_Usati(const MBusNetwork& network) {
    long long total = 0;
    for (const TNodo& n : network) {
        if (!n.Enable) continue;
        if (n.Node_State) total += 1;
        if (n.Ident_Num) total += 4;
        for (const TVariabile& v : n.Var_List) {
            if (v.Enable) total += variable_bytes(n, v);
        }
    }
    // A hand-made file can hold absurd lengths; the count only has to stay
    // above the limit then.
    if (total > 1000000000LL) return 1000000000;
    return int(total);
}

std::optional<Message> check_byte_count(const MBusNetwork& network) {
    if (Calcola_Byte_Usati(network) <= kMBusMemoryBytes) return std::nullopt;
    Message m(801);
    m.literal(std::to_string(kMBusMemoryBytes));
    return m;
}

std::optional<Message> check_node(const MBusNetwork& network, const NodeForm& f,
                                  std::optional<std::size_t> modifying) {
    if (f.wired) {
        std::int64_t address;
        if (!f.by_secondary) {
            if (!in_range(f.primary, 0, 255)) return Message(787);
            address = *parse_int64(f.primary);
        } else {
            if (!in_range(f.secondary, 0, 99999999)) return Message(788);
            address = *parse_int64(f.secondary);
        }
        for (std::size_t i = 0; i < network.size(); ++i) {
            if (modifying && *modifying == i) continue;
            if (network[i].address() == address) return Message(789);
        }
        return std::nullopt;
    }
    if (!in_range(f.man_id, 0, 0xFFFF)) return Message(829);
    if (f.address != f.kept_address && !parse_meter_number(f.address)) {
        return meter_number_error();
    }
    if (!in_range(f.version, 0, 255)) return Message(831);
    if (!in_range(f.device_type, 0, 255)) return Message(832);
    if (f.key_enable) {
        for (int i = 0; i < 16; ++i) {
            if (!parse_key_byte(f.keys[i])) return Message(833 + i);
        }
    }
    return std::nullopt;
}

std::optional<Message> check_new_node_id(const MBusNetwork& network, bool by_secondary,
                                         std::string_view primary, std::string_view secondary) {
    if (!in_range(primary, 0, 255)) return Message(856);
    if (!in_range(secondary, 0, 99999999)) return Message(857);
    const std::int64_t address = *parse_int64(by_secondary ? secondary : primary);
    for (const TNodo& n : network) {
        if (n.address() == address && n.by_secondary() == by_secondary) return Message(789);
    }
    return std::nullopt;
}

std::optional<Message> check_variable(const VariableForm& f) {
    if (!in_range(f.storage_number, 0, 0xFFFFFFFFLL)) return Message(783);
    if (!in_range(f.tariff, 0, 0xFFFFF)) return Message(784);
    if (f.dimension == 7 && !in_range(f.length, 0, 191)) return Message(785);
    if (!in_range(f.position, 1, 100)) return Message(786);
    return std::nullopt;
}

std::string node_label(const TNodo& n) {
    if (n.wired()) return "ID " + std::to_string(n.address()) + " - " + n.Description;
    return "wM-Bus Node - Address " + meter_number_of_stored(n.wMBus_Add) + " - " + n.Description;
}

std::string variable_label(const TVariabile& v) {
    return "VAR - " + v.Description;
}

}  // namespace vireon
