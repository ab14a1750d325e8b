// Opening the Memory Map window over a full map: 1024 KNX rows of variant 13
// on every byte of the read and write areas, built, drawn and shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "core/session.h"
#include "gui/memory_map.h"
#include "support/knx_table.h"

namespace {

using namespace vireon;

void BM_OpenMemoryMapWindowFullMap(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vireon-bench-memmap-window";
    std::filesystem::create_directories(dir / "Conf");
    Session session;
    session.info = &variant(13);
    session.conf.open(dir, "Conf");
    std::ofstream(session.conf.files.FileName_KNX_SetAccess) << bench::full_knx_table(496);

    gui::TFMemoryMap window(session, {});
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();  // the first paint
        state.PauseTiming();
        if (window.map().ranges.size() != 1024) state.SkipWithError("map not built");
        window.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMemoryMapWindowFullMap)->Unit(benchmark::kMillisecond);

}  // namespace
