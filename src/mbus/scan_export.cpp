#include "mbus/scan_export.h"

#include <array>
#include <functional>
#include <unordered_map>

#include "core/utf8.h"
#include "core/xml_io.h"
#include "mbus/cut_after.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_network_check.h"
#include "mbus/meter_number.h"

namespace vireon {
namespace {

void set(pugi::xml_node e, const char* name, const std::string& value) {
    e.append_attribute(name).set_value(value.c_str());
}
void set(pugi::xml_node e, const char* name, std::int64_t value) {
    set(e, name, std::to_string(value));
}
void set_flag(pugi::xml_node e, const char* name, bool on) {
    set(e, name, std::string(on ? "1" : "0"));
}

constexpr int kVifAsciiType = 21;
constexpr int kVariableLength = 13;

void append_variable(pugi::xml_node node, const TVariable_MBus& r, int position, bool bcd_to_int,
                     int& register_counter) {
    pugi::xml_node e = node.append_child("Variabile");
    set_flag(e, "Enable", r.Enable);
    set(e, "Position", position);
    set(e, "Desc", storable_text(export_description(r)));
    set(e, "Type", r.type_data);
    set(e, "VIF_ASCII", r.type_data == kVifAsciiType ? storable_text(r.VIF_ASCII) : std::string());
    set(e, "Fun_Field", export_function_field(r.function_fild));
    set(e, "Length", r.dimension == kVariableLength ? r.nbyte : 0);
    set(e, "ModReg", register_counter);
    set(e, "Dim", export_dim(r.dimension));
    set(e, "Unit", r.device);
    set(e, "StoNumber", r.storage_number);
    set(e, "Tariff", r.tarif);
    set(e, "VIFE", r.Type_Data_Vife);
    set(e, "ModScale", 0);
    set_flag(e, "BCDtoINT", r.Is_BCD && bcd_to_int);
    set(e, "SWAP", 0);
    register_counter += export_registers(r);
}

// Exchange-memory bytes of a node itself: its status byte and its
// identification number, when it reports them.
int node_memory_bytes(const MeterFields& m) {
    return (m.node_state ? 1 : 0) + (m.ident_num ? 4 : 0);
}

std::size_t position_of(pugi::xml_node ve, std::size_t var_no) {
    return std::size_t(ve.attribute("Position").as_int(int(var_no)));
}

// The nodes from `first_new` on were just added under `root`. What the
// gateway cannot take is left unticked, so that the file always passes its
// check and compiles: a value or a meter whose fields the check refuses, a
// wired meter at a primary address that an enabled meter already uses, and
// what lies past the exchange memory or the enabled wireless meters the
// gateway takes, in file order. The existing nodes are read, never changed.
std::vector<UntickedEntry> untick_what_does_not_fit(pugi::xml_node root, pugi::xml_node first_new) {
    std::vector<UntickedEntry> unticked;
    std::unordered_map<std::uint32_t, std::size_t> primary_owner;
    long long memory = 0;
    std::size_t wireless = 0;
    bool is_new = false;
    std::size_t node_no = 0, new_no = 0;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ++node_no;
        is_new = is_new || e == first_new;
        if (is_new) ++new_no;
        const auto untick_node = [&](UntickedEntry entry) {
            e.attribute("Enable_Node").set_value("0");
            entry.meter = new_no;
            unticked.push_back(std::move(entry));
        };
        MeterFields meter;
        if (auto refusal = read_meter_fields(e, node_no, meter)) {
            if (is_new) {
                UntickedEntry entry;
                entry.refusal = std::move(refusal);
                untick_node(std::move(entry));
            }
            continue;
        }
        if (!meter.checked) continue;
        // The enabled values that the check takes, with their bytes.
        struct Enabled {
            pugi::xml_node e;
            std::size_t var_no;
            int bytes;
        };
        std::vector<Enabled> values;
        std::size_t var_no = 0;
        for (pugi::xml_node ve : e.children()) {
            if (ve.type() != pugi::node_element) continue;
            ValueFields value;
            ++var_no;
            if (auto refusal = read_value_fields(ve, node_no, var_no, value)) {
                if (is_new) {
                    ve.attribute("Enable").set_value("0");
                    UntickedEntry entry;
                    entry.meter = new_no;
                    entry.value = position_of(ve, var_no);
                    entry.value_desc = ve.attribute("Desc").value();
                    entry.refusal = std::move(refusal);
                    unticked.push_back(std::move(entry));
                }
                continue;
            }
            if (!value.enabled) continue;
            values.push_back(
                {ve, var_no,
                 value_memory_bytes(meter.list_type != 0, value.type, value.dim, value.length,
                                    value.conv_float, value.force_int32, value.time_point_8)});
        }
        const bool by_primary = meter.wired && meter.id_type == 0;
        const bool counts_as_wireless = !meter.wired && meter.compiled;
        if (!is_new) {
            if (by_primary) primary_owner.try_emplace(meter.address, node_no);
            memory += node_memory_bytes(meter);
            for (const Enabled& v : values) memory += v.bytes;
            if (counts_as_wireless && !values.empty()) ++wireless;
            continue;
        }
        UntickedEntry entry;
        if (by_primary) {
            if (const auto owner = primary_owner.find(meter.address);
                owner != primary_owner.end()) {
                entry.why = UntickedEntry::Why::SharedPrimary;
                entry.other_node = owner->second;
                untick_node(std::move(entry));
                continue;
            }
        }
        if (counts_as_wireless && !values.empty() && wireless >= kMaxWirelessMeters) {
            entry.why = UntickedEntry::Why::WirelessLimit;
            untick_node(std::move(entry));
            continue;
        }
        // The node's own bytes first, then its values while they fit.
        long long used = memory + node_memory_bytes(meter);
        std::size_t kept = 0;
        std::vector<UntickedEntry> cut;
        for (const Enabled& v : values) {
            if (used <= kMBusMemoryBytes && used + v.bytes <= kMBusMemoryBytes) {
                used += v.bytes;
                ++kept;
                continue;
            }
            v.e.attribute("Enable").set_value("0");
            UntickedEntry value_entry;
            value_entry.why = UntickedEntry::Why::MemoryFull;
            value_entry.meter = new_no;
            value_entry.value = position_of(v.e, v.var_no);
            value_entry.value_desc = v.e.attribute("Desc").value();
            cut.push_back(std::move(value_entry));
        }
        if (used > kMBusMemoryBytes || (kept == 0 && !values.empty())) {
            // Nothing of the meter fits: the meter itself is left out, its
            // values keep their ticks for when there is room.
            for (const Enabled& v : values) v.e.attribute("Enable").set_value("1");
            entry.why = UntickedEntry::Why::MemoryFull;
            untick_node(std::move(entry));
            continue;
        }
        for (UntickedEntry& c : cut) unticked.push_back(std::move(c));
        memory = used;
        if (by_primary) primary_owner.try_emplace(meter.address, node_no);
        if (counts_as_wireless && kept > 0) ++wireless;
    }
    return unticked;
}

ExportResult export_with(const std::filesystem::path& file, ExportMode mode, bool empty,
                         const std::function<void(pugi::xml_node, int&)>& append) {
    ExportResult result;
    if (empty) return result;
    pugi::xml_document doc;
    if (mode == ExportMode::Append) {
        std::string error;
        if (load_xml_file(file, doc, &error) == XmlLoad::Malformed) {
            result.status = ExportResult::Status::Failed;
            result.error = error;
            return result;
        }
    }
    pugi::xml_node root = first_node_root(doc);
    if (!root) root = doc.prepend_child("M-Bus_Network");
    int register_counter = 1;
    const pugi::xml_node last_old = root.last_child();
    append(root, register_counter);
    result.unticked =
        untick_what_does_not_fit(root, last_old ? last_old.next_sibling() : root.first_child());
    // The file may hold meter keys: a new one is readable by its owner only.
    if (const WriteResult w = save_xml_file(doc, file, NewFileAccess::OwnerOnly); !w) {
        result.status = ExportResult::Status::Failed;
        result.error = w.error;
        return result;
    }
    result.status = ExportResult::Status::Written;
    return result;
}

}  // namespace

int export_dim(int data_field) {
    // Data field code -> the editor's data size index.
    static constexpr std::array<int, 16> kDim = {255, 0, 1, 4, 2, 6, 5, 3,
                                                 255, 0, 1, 4, 2, 7, 5, 255};
    return data_field >= 0 && data_field < 16 ? kDim[std::size_t(data_field)] : 255;
}

int export_function_field(int function_field) {
    // The telegram names maximum 1 and minimum 2; the editor the other way round.
    if (function_field == 1) return 2;
    if (function_field == 2) return 1;
    return function_field;
}

int export_registers(const TVariable_MBus& record) {
    switch (record.dimension) {
        case 1:
        case 2:
        case 9:
        case 10:
            return 1;
        case 3:
        case 4:
        case 5:
        case 11:
        case 12:
            return 2;
        case 6:
        case 14:
            return 3;
        case 7:
            return 4;
        case kVariableLength: {
            // (bytes + 1) / 2 to the nearest integer, halves to even.
            const int twice = record.nbyte + 1;
            int half = twice / 2;
            if (twice % 2 != 0 && half % 2 != 0) ++half;
            return half;
        }
        default:
            return 0;
    }
}

std::string export_description(const TVariable_MBus& r) {
    return r.Desc_Type_Data + " (U" + std::to_string(r.device) + "S" +
           std::to_string(r.storage_number) + "T" + std::to_string(r.tarif) + ")";
}

void append_wired_nodes(pugi::xml_node root, std::span<const WiredExportMeter> meters,
                        const WiredExportOptions& options, int& register_counter) {
    for (const WiredExportMeter& m : meters) {
        pugi::xml_node e = root.append_child("Nodo");
        set_flag(e, "Enable_Node", m.enabled);
        set(e, "ID_Primary", m.meter.Primary_Addresss);
        set(e, "ID_Secondary", storable_text(m.meter.Secondary_Addresss));
        set(e, "Node_ID_Type", options.scan == TScanType::saSecondaryAddress ? 1 : 0);
        set(e, "Descrizione", storable_text(m.meter.descManufacture));
        set_flag(e, "Send_SND_NKE", options.snd_nke);
        set_flag(e, "Reset_App", options.app_reset);
        set(e, "Cut_After", stored_cut_after(options.cut_after));
        int position = 1;
        for (const TVariable_MBus& r : m.meter.List_Var)
            append_variable(e, r, position++, options.bcd_to_int, register_counter);
    }
}

void append_wireless_nodes(pugi::xml_node root, std::span<const TSlave_wMBus> meters,
                           bool bcd_to_int, int& register_counter) {
    for (const TSlave_wMBus& m : meters) {
        pugi::xml_node e = root.append_child("Nodo");
        set_flag(e, "Enable_Node", m.Enable);
        set(e, "ID_Primary", 1);
        set(e, "ID_Secondary", 1);
        set(e, "Node_ID_Type", 0);
        set(e, "Descrizione", storable_text(m.ala.manufacturer_code));
        set(e, "Send_SND_NKE", 0);
        set(e, "Reset_App", 0);
        set(e, "Cut_After", 3);
        set(e, "MBus_Type", 0);
        set(e, "wMBus_ManID", m.ala.manufacturer);
        set(e, "wMBus_Add", std::int32_t(m.ala.address));
        set(e, "wMBus_Ver", m.ala.version);
        set(e, "wMBus_DevType", m.ala.device_type);
        set_flag(e, "wMBus_En_Key", m.Enable_Key);
        for (std::size_t i = 0; i < m.Key.size(); ++i)
            set(e, ("wMBus_Key_" + std::to_string(i + 1)).c_str(), m.Key[i]);
        int position = 1;
        for (const TVariable_MBus& r : m.List_Var) {
            // Idle fillers keep their place in the numbering but are not values.
            if (r.Real_Wireless_Var) append_variable(e, r, position, bcd_to_int, register_counter);
            ++position;
        }
    }
}

ExportResult export_wired(const std::filesystem::path& file,
                          std::span<const WiredExportMeter> meters,
                          const WiredExportOptions& options, ExportMode mode) {
    ExportResult result =
        export_with(file, mode, meters.empty(), [&](pugi::xml_node root, int& counter) {
            append_wired_nodes(root, meters, options, counter);
        });
    const bool by_secondary = options.scan == TScanType::saSecondaryAddress;
    for (UntickedEntry& entry : result.unticked) {
        const TSlave_MBus& m = meters[entry.meter - 1].meter;
        entry.wired = true;
        entry.by_secondary = by_secondary;
        entry.address =
            by_secondary ? storable_text(m.Secondary_Addresss) : std::to_string(m.Primary_Addresss);
    }
    return result;
}

ExportResult export_wireless(const std::filesystem::path& file,
                             std::span<const TSlave_wMBus> meters, bool bcd_to_int,
                             ExportMode mode) {
    ExportResult result =
        export_with(file, mode, meters.empty(), [&](pugi::xml_node root, int& counter) {
            append_wireless_nodes(root, meters, bcd_to_int, counter);
        });
    for (UntickedEntry& entry : result.unticked) {
        entry.wired = false;
        entry.address = meter_number_text(meters[entry.meter - 1].ala.address);
    }
    return result;
}

Message unticked_message(const UntickedEntry& entry) {
    Message m(1581);
    m.literal(std::to_string(entry.meter) + " (")
        .text(!entry.wired         ? 1584
              : entry.by_secondary ? 1583
                                   : 1582)
        .literal(entry.address + ")");
    if (entry.value != 0) {
        m.text(1585).literal(std::to_string(entry.value));
        if (!entry.value_desc.empty()) m.literal(" \"" + entry.value_desc + "\"");
    }
    m.literal(": ");
    switch (entry.why) {
        case UntickedEntry::Why::SharedPrimary:
            m.text(1587).literal(std::to_string(entry.other_node));
            break;
        case UntickedEntry::Why::MemoryFull:
            m.text(1588);
            break;
        case UntickedEntry::Why::WirelessLimit:
            m.text(1589);
            break;
        case UntickedEntry::Why::Refused:
            m.text(1590);
            if (entry.refusal) {
                for (const Message::Piece& p : entry.refusal->pieces) m.pieces.push_back(p);
            }
            break;
    }
    return m;
}

}  // namespace vireon
