// libFuzzer target: any bytes as a group-address export (XML or CSV), and
// the rows it would make in an empty KNX access table. AddressSanitizer
// reports any read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editors/ga_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const vireon::GroupAddressExport exported = vireon::parse_group_address_export(input);
    if (!exported.ok() && !exported.addresses.empty()) std::abort();
    for (const auto& e : exported.addresses) {
        if (e.value < 1 || e.value > 0xFFFF) std::abort();
    }
    vireon::KnxAccessTable table(13, vireon::knx_sizes(13, {}));
    const vireon::ImportPlan plan = vireon::plan_import(table, exported.addresses, {});
    vireon::apply_import(table, plan);
    // Rows of known types are complete: with no row to complete, the table
    // passes the window's check.
    bool incomplete = false;
    for (const auto& row : plan.rows) incomplete = incomplete || row.needs_completion;
    if (!incomplete && table.check(',')) std::abort();
    return 0;
}
