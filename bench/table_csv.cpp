// CSV export and import of a full KNX table (every row filled).
#include "editors/table_csv.h"

#include <benchmark/benchmark.h>

#include "core/text_table.h"
#include "editors/knx_access.h"

namespace {

using namespace vireon;

KnxAccessTable full_table() {
    KnxAccessTable full(13, knx_sizes(13, {}));
    for (int r = 1; r < full.grid.rows(); ++r) {
        const char* cells[] = {"Y", "1.1.1", "1/1/1", "Write", "Low", "Swap16",
                               "",  "N",     "N",     "N",     "Y",   "N",
                               "",  "0",     "No",    "2",     "0",   "say \"hi\", then"};
        for (int c = 1; c < knx::Count; ++c) full.grid.set(r, c, cells[c - 1]);
    }
    return full;
}

void BM_ExportFullKnxCsv(benchmark::State& state) {
    const TextTable english;
    const KnxAccessTable table = full_table();
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_table_csv(table.schema, table.grid, english));
    }
}
BENCHMARK(BM_ExportFullKnxCsv)->Unit(benchmark::kMillisecond);

void BM_ImportFullKnxCsv(benchmark::State& state) {
    const TextTable english;
    const KnxAccessTable table = full_table();
    const std::string csv = write_table_csv(table.schema, table.grid, english);
    KnxAccessTable target(13, knx_sizes(13, {}));
    for (auto _ : state) {
        const CsvRows rows = read_table_csv(target.schema, csv, english);
        const CsvPlacement place =
            place_table_csv(target.schema, target.grid, rows, CsvMode::Replace);
        if (!rows.ok() || place.error) state.SkipWithError("import refused");
        apply_table_csv(target.schema, target.grid, rows, place, CsvMode::Replace);
    }
}
BENCHMARK(BM_ImportFullKnxCsv)->Unit(benchmark::kMillisecond);

}  // namespace
