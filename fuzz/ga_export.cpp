// libFuzzer target: any bytes as a group-address export (XML or CSV), and
// the rows it would make in an empty KNX access table. AddressSanitizer
// reports any read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editors/ga_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Nested ranges, every address kind and the table's capacity all fit.
    if (size > vireon::fuzz::kMaxFolderInput) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const vireon::GroupAddressExport exported = vireon::parse_group_address_export(input);
    if (!exported.ok() && !exported.addresses.empty()) std::abort();
    for (const auto& e : exported.addresses) {
        if (e.value < 1 || e.value > 0xFFFF) std::abort();
    }
    // An empty table is built once; each input imports into a copy of it.
    static const vireon::KnxAccessTable empty(13, vireon::knx_sizes(13, {}));
    vireon::KnxAccessTable table = empty;
    const vireon::ImportPlan plan = vireon::plan_import(table, exported.addresses, {});
    vireon::apply_import(table, plan);
    // Rows of known types are complete: with no row to complete, the table
    // passes the window's check.
    bool incomplete = false;
    for (const auto& row : plan.rows) incomplete = incomplete || row.needs_completion;
    if (!incomplete && table.check(',')) std::abort();
    return 0;
}
