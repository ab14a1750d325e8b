#include "editors/dmx_defaults.h"

#include "core/numbers.h"
#include "core/variants.h"
#include "editors/knx_access.h"

namespace vireon {
namespace {

constexpr int kChannelHeader = 883;
constexpr int kValueHeader = 884;
constexpr int kMnemonicHeader = 885;
constexpr int kErrorRow = 886;
constexpr int kValueRange = 887;

}  // namespace

int dmx_channel_count(const std::filesystem::path& pargen_path) {
    return knx_sizes_from_pargen(11, pargen_path).Max_Num_Byte;
}

TableSchema dmx_schema(int channels) {
    TableSchema s;
    ColumnSchema channel;
    channel.header_text = kChannelHeader;
    channel.width = 64;
    ColumnSchema value;
    value.header_text = kValueHeader;
    value.attribute = "Default_Value";
    value.missing_value = "0";
    value.reset_value = "0";
    value.width = 96;
    ColumnSchema mnemonic;
    mnemonic.header_text = kMnemonicHeader;
    mnemonic.attribute = "Mnemonic";
    mnemonic.missing_value = "";
    mnemonic.width = 240;
    s.columns = {channel, value, mnemonic};
    s.data_rows = channels;
    // Every channel is a row of the file: the channel number is never blank.
    s.key_column = 0;
    s.row_element = "Row";
    return s;
}

std::uint8_t dmx_image_value(const std::string& cell) {
    return static_cast<std::uint8_t>(int_or(cell, 0) & 0xFF);
}

std::optional<Message> dmx_load_message(const TableLoad& loaded, int channels) {
    if (loaded.file == XmlLoad::Malformed) return loaded.message(dmx::File);
    if (loaded.rows_not_loaded == 0) return std::nullopt;
    const int held = channels + loaded.rows_not_loaded;
    Message m;
    m.kind = MessageKind::Warning;
    m.literal(std::string("\"") + dmx::File + "\" holds " + std::to_string(held) +
              " channels and the configuration has " + std::to_string(channels) + ": channels " +
              std::to_string(channels + 1) + " to " + std::to_string(held) +
              " are not shown, and OK keeps only the first " + std::to_string(channels) + ".");
    return m;
}

DmxDefaults::DmxDefaults(int channels) : schema(dmx_schema(channels)), grid(make_grid(schema)) {}

void DmxDefaults::reset() {
    reset_rows(schema, grid);
}

TableLoad DmxDefaults::load(const std::filesystem::path& path) {
    reset();
    const TableTarget targets[] = {{"", &schema, &grid}};
    return load_table_file(path, targets);
}

std::optional<Message> DmxDefaults::check() const {
    for (int r = 1; r <= channels(); ++r) {
        if (!cell_in_range(grid.cell(r, 1), 0, 255)) {
            // An empty cell is reported as required, not as out of range.
            return cell_failure(schema, 1, grid.cell(r, 1), kErrorRow, r, kValueRange);
        }
    }
    return std::nullopt;
}

pugi::xml_document DmxDefaults::document() const {
    const TableSection sections[] = {{"", &schema, &grid}};
    return table_document("DMX_Default_Values", variant(11).version_text, sections);
}

WriteResult DmxDefaults::save(const std::filesystem::path& path) const {
    return save_xml_file(document(), path);
}

}  // namespace vireon
