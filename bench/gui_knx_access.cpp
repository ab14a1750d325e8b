// Showing the KNX access window over a 1024-row KNX_SetAccess.xml: reset,
// ParGen sizes, load, numbering and the first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "core/session.h"
#include "editors/knx_access.h"
#include "gui/knx_access.h"
#include "gui/ui_common.h"

namespace {

using namespace vireon;

void BM_ShowKnxWindow1024Rows(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vireon-bench-knx-window";
    std::filesystem::create_directories(dir / "Conf");
    Session session;
    session.info = &variant(13);
    session.conf.open(dir, "Conf");

    KnxAccessTable full(13, knx_sizes(13, {}));
    for (int r = 1; r <= knx::Rows; ++r) {
        const char* cells[] = {"Y", "1.1.1", "1/1/1", "Write", "Low", "Swap16",
                               "",  "N",     "N",     "N",     "Y",   "N",
                               "",  "0",     "No",    "2",     "0",   "mnemonic"};
        for (int c = 1; c < knx::Count; ++c) full.grid.set(r, c, cells[c - 1]);
    }
    full.save(session.conf.files.FileName_KNX_SetAccess, "1.004");

    gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    gui::TFKNXAccess window(session);
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();  // the first paint
        state.PauseTiming();
        if (window.table().grid.cell(knx::Rows, knx::Source) != "1.1.1") {
            state.SkipWithError("table not loaded");
        }
        window.Btn_Cancel->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    gui::set_message_handler({});
}
BENCHMARK(BM_ShowKnxWindow1024Rows)->Unit(benchmark::kMillisecond);

}  // namespace
