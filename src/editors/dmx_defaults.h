#pragma once
// The default value of every DMX channel (variants 11, 1011): one row per
// channel of the configuration, stored in DMX_Default_Values.xml. The window,
// its check and the image compiler all read the file through `DmxDefaults`,
// so the value a channel shows is the value the image carries.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

namespace dmx {
constexpr int DefaultChannels = 512;
// The channels the configuration image holds a default value for.
constexpr int ImageChannels = 512;
constexpr const char* File = "DMX_Default_Values.xml";
}  // namespace dmx

// The channel count of the configuration: `DMX_Num_Channels` of ParGen.xml,
// 512 when the file or the key is missing or holds no usable count. The same
// count sizes the KNX window's exchange memory.
int dmx_channel_count(const std::filesystem::path& pargen_path);

// The table of `channels` rows: "Channel" (the row number), "Default Value",
// "Mnemonic".
TableSchema dmx_schema(int channels);

// The byte the image carries for a "Default Value" cell: the number's low
// eight bits, 0 when the cell holds no number.
std::uint8_t dmx_image_value(const std::string& cell);

// What the user is told after a load: a file that cannot be read, or one
// holding more channels than the configuration has (the next save leaves
// them out). None when the load is complete.
std::optional<Message> dmx_load_message(const TableLoad& loaded, int channels);

struct DmxDefaults {
    explicit DmxDefaults(int channels);

    TableSchema schema;
    Grid grid;

    int channels() const { return schema.data_rows; }
    // Every channel "0" with an empty mnemonic.
    void reset();
    // Reset, then the first `channels` rows of the file when it exists; a
    // missing value reads "0", a missing mnemonic an empty cell.
    TableLoad load(const std::filesystem::path& path);
    // The first channel whose value is not a number from 0 to 255.
    std::optional<Message> check() const;
    // Every channel, in channel order.
    pugi::xml_document document() const;
    WriteResult save(const std::filesystem::path& path) const;
};

}  // namespace vireon
