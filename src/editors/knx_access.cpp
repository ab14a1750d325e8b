#include "editors/knx_access.h"

#include <algorithm>

#include "core/codes.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

// Text-table indices of the window's messages.
constexpr int kErrorRow = 207;
constexpr int kSourceAddress = 218;
constexpr int kDestIndividual = 219;
constexpr int kApci = 220;
constexpr int kPriority = 221;
constexpr int kPollTime = 222;
constexpr int kPosition = 223;
constexpr int kBitMode = 224;
constexpr int kLength = 225;
constexpr int kPositionPlusLength = 226;
constexpr int kDestGroup = 229;
constexpr int kFormat = 350;
constexpr int kTimeOut = 987;
constexpr int kMulFactor = 997;

// The largest exchange memory of the family: a channel count beyond it (or
// below one) cannot be a memory size.
constexpr int kLargestMemory = 1439;
constexpr int kDmxDefaultChannels = 512;
constexpr int kEtherNetIPDefault = 496;
constexpr int kProfinetDefault = 1438;
constexpr int kMaxTime = 100000000;

bool is_variant(int variant, int own) {
    return variant == own || variant == own + 1000;
}

int number_or(const ParameterLookup& lookup, std::string_view key, int fallback) {
    if (!lookup) return fallback;
    const std::optional<std::string> text = lookup(key);
    return text ? int_or(*text, fallback) : fallback;
}

bool upper_is(const std::string& cell, std::string_view word) {
    return to_upper_ascii(cell) == word;
}

ColumnSchema optional_column(int header, std::string attribute, CellKind kind, int width,
                             std::string missing) {
    ColumnSchema c = table_column(header, std::move(attribute), kind, width);
    c.missing_value = std::move(missing);
    return c;
}

Message row_error(int row, int rule) {
    return row_message(kErrorRow, row, rule);
}
Message row_error(int row, int rule, int number) {
    return row_error(row, rule).literal(std::to_string(number));
}

}  // namespace

KnxSizes knx_sizes(int variant, const ParameterLookup& lookup) {
    KnxSizes s;
    if (variant == 8) s.Max_Num_Byte = 455;
    if (is_variant(variant, 12)) {
        s.Max_Num_Byte = 1438;
        s.Num_Byte_Write_OutPROFI = number_or(lookup, "PROFINET_NB_IN", kProfinetDefault);
        s.Num_Byte_Read_InPROFI = number_or(lookup, "PROFINET_NB_OUT", kProfinetDefault);
    }
    if (variant == 13) {
        s.Num_Byte_Read_InPROFI = number_or(lookup, "EtherNetIP_NB_IN", kEtherNetIPDefault);
        s.Num_Byte_Write_OutPROFI = number_or(lookup, "EtherNetIP_NB_OUT", kEtherNetIPDefault);
    }
    if (is_variant(variant, 11)) {
        s.DMX_Type = number_or(lookup, "DMX_DMX", 1);
        const int channels = number_or(lookup, "DMX_Num_Channels", kDmxDefaultChannels);
        // A channel count that cannot be a memory size would leave no valid
        // Position (or an enormous list); it counts as no number.
        s.Max_Num_Byte =
            channels >= 1 && channels <= kLargestMemory ? channels : kDmxDefaultChannels;
    }
    return s;
}

KnxSizes knx_sizes_from_pargen(int variant, const std::filesystem::path& pargen_path) {
    const bool reads_pargen = is_variant(variant, 11) || knx_has_direction_limits(variant);
    if (!reads_pargen) return knx_sizes(variant, {});
    const auto file = load_xml_shared(pargen_path);
    if (file->status != XmlLoad::Ok) return knx_sizes(variant, {});
    const pugi::xml_document& doc = file->doc;
    return knx_sizes(variant, [&doc](std::string_view key) { return pargen_lookup(doc, key); });
}

bool knx_has_direction_limits(int variant) {
    return is_variant(variant, 12) || variant == 13;
}
bool knx_dmx_out(int variant, const KnxSizes& sizes) {
    return is_variant(variant, 11) && sizes.DMX_Type == 1;
}
bool knx_hides_mul_factor(int variant) {
    return is_variant(variant, 10);
}

TableSchema knx_write_schema(int variant, const KnxSizes& sizes) {
    using K = CellKind;
    TableSchema s;
    s.data_rows = knx::Rows;
    s.key_column = knx::Source;
    s.enable_column = knx::Enable;
    s.columns = {
        table_column(191, "", K::Text, 32),
        optional_column(339, "Enable", K::CheckBox, 44, "Y"),
        table_column(192, "Source_Address", K::Text, 72),
        table_column(193, "Destination_Address", K::Text, 72),
        table_column(194, "APCI", K::EditableList, 56),
        optional_column(195, "Priority", K::FixedList, 60, "Normal"),
        optional_column(196, "Format", K::FixedList, 110, "None"),
        optional_column(996, "MultiplicationFactor", K::Text, 64, ""),
        table_column(197, "Extended", K::CheckBox, 52),
        table_column(199, "ReTest", K::CheckBox, 46),
        optional_column(719, "On_Command", K::CheckBox, 48, "N"),
        table_column(200, "On_Change", K::CheckBox, 56),
        optional_column(201, "On_Timer", K::CheckBox, 50, "N"),
        table_column(202, "Poll_Time", K::Text, 60),
        table_column(203, "Position", K::FixedList, 56),
        table_column(204, "Bit_Mode", K::FixedList, 56),
        table_column(205, "Length", K::Text, 46),
        optional_column(986, "TimeOut", K::Text, 56, "0"),
        table_column(206, "Mnemonic", K::Text, 140),
    };
    s.columns[knx::Enable].reset_value = "Y";
    s.columns[knx::APCI].choices = {"Read", "Write"};
    s.columns[knx::Priority].choices = {"System", "Urgent", "Normal", "Low"};
    s.columns[knx::Priority].replace_unknown = true;
    s.columns[knx::Format].choices = {"None",
                                      "Swap16",
                                      "Swap32",
                                      "Swap All",
                                      "Int to Float",
                                      "Float to Int",
                                      "Float16 to Float32",
                                      "Float16 to Int"};
    s.columns[knx::Position].choices = number_choices(sizes.Max_Num_Byte);
    s.columns[knx::BitMode].choices = {"No", "0", "1", "2", "3", "4", "5", "6", "7"};

    if (knx_dmx_out(variant, sizes)) {
        for (int c : {knx::APCI, knx::OnCMD, knx::OnChange})
            s.columns[std::size_t(c)].hidden = true;
        s.columns[knx::APCI].forced = "Read";
        s.columns[knx::OnCMD].forced = "N";
        s.columns[knx::OnChange].forced = "N";
        s.columns[knx::Mnemonic].width = 200;
    } else if (is_variant(variant, 11)) {
        s.columns[knx::Mnemonic].width = 96;
    }
    if (is_variant(variant, 12)) s.columns[knx::OnCMD].hidden = true;
    if (knx_hides_mul_factor(variant)) {
        s.columns[knx::MulFactor].hidden = true;
        s.columns[knx::MulFactor].forced = "";
    }
    return s;
}

int knx_window_width(int variant, const KnxSizes& sizes) {
    if (!is_variant(variant, 11)) return 1205;
    return knx_dmx_out(variant, sizes) ? 1062 : 1141;
}

void CompileRowNumber(Grid& grid) {
    int number = 0;
    for (int r = 1; r < grid.rows(); ++r) {
        if (row_enabled(grid.cell(r, knx::Enable))) {
            grid.set(r, knx::N, std::to_string(++number));
        } else {
            grid.cell(r, knx::N).clear();
        }
    }
}

int knx_bytes_occupied(int length, int first_bit) {
    if (first_bit < 0) return length;
    return (length + first_bit + 7) / 8;
}

std::optional<Message> Controllo_dati(const Grid& grid, int variant, const KnxSizes& sizes,
                                      char separator, std::optional<int> last_row) {
    const bool dmx_out = knx_dmx_out(variant, sizes);
    const bool direction_limits = knx_has_direction_limits(variant);
    const bool mul_factor_shown = !knx_hides_mul_factor(variant);
    const int memory = sizes.Max_Num_Byte;

    const int rows = last_row ? std::min(*last_row, grid.rows() - 1) : grid.rows() - 1;
    for (int r = 1; r <= rows; ++r) {
        auto cell = [&](int c) -> const std::string& { return grid.cell(r, c); };
        if (!last_row && trim(cell(knx::Source)).empty()) break;
        if (!row_enabled(cell(knx::Enable))) continue;
        // An empty cell is reported as required, not as out of range. The
        // drop-downs with a default (Priority, Format) keep their own words.
        // The schema (with its lists of positions) is built only for a fault.
        auto fail_at = [&](int c, int rule, std::optional<int> limit = std::nullopt) {
            return cell_failure(knx_write_schema(variant, sizes), c, cell(c), kErrorRow, r, rule,
                                limit ? std::to_string(*limit) : std::string());
        };

        if (Check_KNX_Address(trim(cell(knx::Source)), false, true) != 0) {
            return fail_at(knx::Source, kSourceAddress);
        }
        const std::string_view dest = trim(cell(knx::Dest));
        if (!Has_No_Dot(dest)) {
            if (Check_KNX_Address(dest, false, true) != 0)
                return fail_at(knx::Dest, kDestIndividual);
        } else if (Check_KNX_Address(dest, true, true) != 0) {
            return fail_at(knx::Dest, kDestGroup);
        }
        const std::string& apci = cell(knx::APCI);
        const bool apci_read = upper_is(apci, "READ");
        const bool apci_write = upper_is(apci, "WRITE");
        if (!dmx_out && !apci_read && !apci_write && !cell_in_range(apci, 0, 1023)) {
            return fail_at(knx::APCI, kApci);
        }
        const std::string& priority = cell(knx::Priority);
        if (priority != "System" && priority != "Urgent" && priority != "Normal" &&
            priority != "Low") {
            return row_error(r, kPriority);
        }
        // The compiler knows the eight conversions only; any other text
        // would silently become "None" in the image.
        if (trim(cell(knx::Format)).empty() || !Swap_Code_Of(cell(knx::Format))) {
            return row_error(r, kFormat);
        }
        if (mul_factor_shown && !trim(cell(knx::MulFactor)).empty()) {
            float factor = 0;
            if (!Text_To_Float(cell(knx::MulFactor), separator, factor)) {
                return row_error(r, kMulFactor);
            }
        }
        if (upper_is(cell(knx::OnTimer), "Y") && !cell_in_range(cell(knx::PollTime), 1, kMaxTime)) {
            return fail_at(knx::PollTime, kPollTime);
        }
        if (!cell_in_range(cell(knx::Position), 0, memory - 1)) {
            return fail_at(knx::Position, kPosition, memory - 1);
        }
        const int position = *parse_int(cell(knx::Position));
        if (direction_limits) {
            if (apci_read && position >= sizes.Num_Byte_Read_InPROFI) {
                return row_error(r, kPosition, sizes.Num_Byte_Read_InPROFI - 1);
            }
            if (apci_write && position >= sizes.Num_Byte_Write_OutPROFI) {
                return row_error(r, kPosition, sizes.Num_Byte_Write_OutPROFI - 1);
            }
        }
        const std::string& bit_mode = cell(knx::BitMode);
        const bool byte_value = upper_is(bit_mode, "NO");
        if (!byte_value && !cell_in_range(bit_mode, 0, 7)) return fail_at(knx::BitMode, kBitMode);
        const int first_bit = byte_value ? -1 : *parse_int(bit_mode);
        const bool extended = upper_is(cell(knx::Extended), "Y");
        const int max_length = byte_value ? (extended ? 255 : 14) : (extended ? 2040 : 112);
        if (!cell_in_range(cell(knx::Length), 1, max_length)) {
            return fail_at(knx::Length, kLength, max_length);
        }
        const int length = *parse_int(cell(knx::Length));
        if (position + knx_bytes_occupied(length, first_bit) > memory) {
            return row_error(r, kPositionPlusLength, memory);
        }
        if (!cell_in_range(cell(knx::TimeOut), 0, kMaxTime)) return fail_at(knx::TimeOut, kTimeOut);
    }
    return std::nullopt;
}

KnxAccessTable::KnxAccessTable(int v, const KnxSizes& s)
    : variant(v), sizes(s), schema(knx_write_schema(v, s)), grid(make_grid(schema)) {}

void KnxAccessTable::reset() {
    reset_rows(schema, grid);
    rows_in_file = 0;
    CompileRowNumber(grid);
}

TableLoad KnxAccessTable::load(const std::filesystem::path& path) {
    reset_rows(schema, grid);
    const TableTarget targets[] = {{std::string(knx::WriteSection), &schema, &grid}};
    TableLoad result = load_table_file(path, targets);
    rows_in_file = result.rows_loaded;
    CompileRowNumber(grid);
    return result;
}

std::optional<Message> KnxAccessTable::check(char separator, CheckScope scope) const {
    if (scope == CheckScope::Saved) return Controllo_dati(grid, variant, sizes, separator);
    return Controllo_dati(grid, variant, sizes, separator,
                          last_checked_row(schema, grid, scope, rows_in_file));
}

pugi::xml_document KnxAccessTable::document(std::string_view version_text) const {
    const TableSection sections[] = {
        {std::string(knx::ReadSection), nullptr, nullptr},
        {std::string(knx::WriteSection), &schema, &grid},
    };
    return table_document(knx::Root, version_text, sections);
}

WriteResult KnxAccessTable::save(const std::filesystem::path& path,
                                 std::string_view version_text) const {
    return save_xml_file(document(version_text), path);
}

}  // namespace vireon
