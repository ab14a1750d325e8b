#pragma once
// Every table grid of a product by a short name ("knx", "modbus-read"), and
// the configuration file that holds it, loaded with all its grids so that
// replacing one keeps the others. `vireon-cli table` works through this.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/configuration.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

// The names of the tables the product's windows show, in main-window order.
std::vector<std::string> product_table_names(int variant);

class TableFile {
  public:
    virtual ~TableFile() = default;
    // Reset, then the rows of the file (a missing file leaves the reset
    // table).
    virtual TableLoad load() = 0;
    // The named grid.
    virtual const TableSchema& schema() const = 0;
    virtual Grid& grid() = 0;
    // The check OK runs in the window, over every grid of the file.
    virtual std::optional<Message> check() const = 0;
    // The whole file through the atomic writer.
    virtual WriteResult save() const = 0;
    // The configuration file that holds the table.
    virtual const std::filesystem::path& path() const = 0;
};

// The table `name` of `variant` in the folder of `files`; none for a name
// the product does not have.
std::unique_ptr<TableFile> open_table_file(int variant, const ConfigurationFiles& files,
                                           std::string_view name);

}  // namespace vireon
