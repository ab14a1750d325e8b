// Start-up of the configurator: the text table, the settings and the main
// window with every window it creates, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "core/session.h"
#include "gui/main_window.h"

namespace {

std::filesystem::path bench_dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vireon-bench-startup";
        std::filesystem::create_directories(d / "PROJECTS" / "Plant");
        vireon::Settings s;
        s.Conf_Name = "Plant";
        vireon::Save_Setting(s, d / "Vireon.xml");
        return d;
    }();
    return dir;
}

void BM_TextTable(benchmark::State& state) {
    for (auto _ : state) {
        vireon::TextTable t;
        benchmark::DoNotOptimize(t[0]);
    }
}
BENCHMARK(BM_TextTable)->Unit(benchmark::kMillisecond);

void BM_SessionStart(benchmark::State& state) {
    for (auto _ : state) {
        vireon::Session s = vireon::Session::start(bench_dir(), 13);
        benchmark::DoNotOptimize(s.conf.is_open());
    }
}
BENCHMARK(BM_SessionStart)->Unit(benchmark::kMillisecond);

void BM_StartToMainWindow(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vireon::Session s = vireon::Session::start(bench_dir(), code);
        vireon::gui::TFVireoneFirmWare w(s);
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.height());
    }
}
BENCHMARK(BM_StartToMainWindow)->Arg(13)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
