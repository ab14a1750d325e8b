#pragma once
// The KNX access table: which KNX telegrams the gateway reads or writes and
// where each value lives in the exchange memory. Stored in
// KNX_SetAccess.xml; edited by TFKNXAccess; read by the image compiler.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

// Grid columns of `ACG_KNX_in_Write`, in the order of the file's attributes.
namespace knx {
enum Column : int {
    N,
    Enable,
    Source,
    Dest,
    APCI,
    Priority,
    Format,
    MulFactor,
    Extended,
    ReTest,
    OnCMD,
    OnChange,
    OnTimer,
    PollTime,
    Position,
    BitMode,
    Length,
    TimeOut,
    Mnemonic,
    Count,
};
constexpr int Rows = 1024;
constexpr std::string_view Root = "BACnet_to_KNX";
constexpr std::string_view ReadSection = "KNX_in_Read";
constexpr std::string_view WriteSection = "KNX_in_Write";
}  // namespace knx

// The sizes the KNX window works with: the exchange memory and, for the
// fieldbus products with separate in and out areas, the read and write
// limits of Position.
struct KnxSizes {
    int Max_Num_Byte = 1439;
    int DMX_Type = 1;  // variants 11, 1011: DMX direction, 1 = OUT
    int Num_Byte_Read_InPROFI = 0;
    int Num_Byte_Write_OutPROFI = 0;
};

// A communication parameter's text by key, none when the key (or the file)
// is missing.
using ParameterLookup = std::function<std::optional<std::string>(std::string_view key)>;

// The sizes of `variant`, with the keys of ParGen.xml where the variant has
// them; a missing key or a value that is not a number gives the default.
KnxSizes knx_sizes(int variant, const ParameterLookup& lookup);

// The same from the configuration's ParGen.xml: a missing file, or one that
// cannot be read, gives the defaults.
KnxSizes knx_sizes_from_pargen(int variant, const std::filesystem::path& pargen_path);

bool knx_has_direction_limits(int variant);            // 12, 1012, 13
bool knx_dmx_out(int variant, const KnxSizes& sizes);  // 11, 1011 with direction OUT
bool knx_hides_mul_factor(int variant);                // 10, 1010

// The columns of the table for `variant`: drop-down lists (Position holds
// 0 .. memory size - 1), hidden and forced columns, widths.
TableSchema knx_write_schema(int variant, const KnxSizes& sizes);

// Client width of the KNX window for `variant`.
int knx_window_width(int variant, const KnxSizes& sizes);

// "N" of every row: the running number of the enabled rows (`row_enabled`),
// which is also the index of their record in the image; empty for the others.
void CompileRowNumber(Grid& grid);

// Bytes of the exchange memory a value occupies (`first_bit` < 0: a byte
// value of `length` bytes).
int knx_bytes_occupied(int length, int first_bit);

// The check run by OK: the first fault of the first enabled row that has
// one, as "Error row " + row + the rule's text (+ a number); none when the
// table is valid. `separator` is the user's decimal separator. The walk ends
// at the first row whose Source Add is blank, or, when `last_row` is given,
// after that row whatever the rows hold (the rows of a file, see
// CheckScope).
std::optional<Message> Controllo_dati(const Grid& grid, int variant, const KnxSizes& sizes,
                                      char separator, std::optional<int> last_row = std::nullopt);

// The table of one showing of the window: its variant, sizes, schema and
// cells.
struct KnxAccessTable {
    int variant;
    KnxSizes sizes;
    TableSchema schema;
    Grid grid;
    int rows_in_file = 0;  // rows the last load filled

    KnxAccessTable(int variant, const KnxSizes& sizes);

    // Back to the state of a window just shown, without a file.
    void reset();
    // Reset, then the rows of the file (when it exists), then the numbers.
    TableLoad load(const std::filesystem::path& path);
    std::optional<Message> check(char separator, CheckScope scope = CheckScope::Saved) const;
    pugi::xml_document document(std::string_view version_text) const;
    WriteResult save(const std::filesystem::path& path, std::string_view version_text) const;
};

}  // namespace vireon
