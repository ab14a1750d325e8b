// Checking and saving a full KNX access table (1024 enabled rows), and
// loading it back.
#include "editors/knx_access.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace vireon;

std::filesystem::path bench_dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vireon-bench-knx";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

KnxAccessTable full_table() {
    KnxAccessTable t(13, knx_sizes(13, {}));
    for (int r = 1; r <= knx::Rows; ++r) {
        const std::string n = std::to_string(r % 256);
        const char* cells[] = {"Y",    "1.1.1", "",  "Write", "Low", "Swap16",
                               "1,5",  "N",     "N", "N",     "Y",   "Y",
                               "1000", "",      "3", "4",     "500", "row mnemonic"};
        for (int c = 1; c < knx::Count; ++c) t.grid.set(r, c, cells[c - 1]);
        t.grid.set(r, knx::Dest,
                   std::to_string(r % 31 + 1) + "/" + std::to_string(r % 8) + "/" + n);
        t.grid.set(r, knx::Position, std::to_string(r % 490));
    }
    return t;
}

void BM_CheckAndSave1024Rows(benchmark::State& state) {
    const KnxAccessTable t = full_table();
    const auto path = bench_dir() / "KNX_SetAccess.xml";
    for (auto _ : state) {
        if (t.check(',')) state.SkipWithError("table unexpectedly invalid");
        if (!t.save(path, "1.004")) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_CheckAndSave1024Rows)->Unit(benchmark::kMillisecond);

void BM_Load1024Rows(benchmark::State& state) {
    const auto path = bench_dir() / "KNX_SetAccess_load.xml";
    full_table().save(path, "1.004");
    KnxAccessTable t(13, knx_sizes(13, {}));
    for (auto _ : state) {
        const TableLoad r = t.load(path);
        if (r.rows_loaded != knx::Rows) state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_Load1024Rows)->Unit(benchmark::kMillisecond);

}  // namespace
