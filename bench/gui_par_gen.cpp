// Showing the "Set Communication" window: loading ParGen.xml into the
// controls and laying out the boxes (target: under 20 ms for variant 10).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <random>

#include "core/configuration.h"
#include "core/session.h"
#include "editors/pargen.h"
#include "gui/par_gen.h"

namespace {

void BM_ShowParGenVariant10(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vireon-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    vireon::Session session;
    session.info = &vireon::variant(10);
    session.conf.Conf_Name = "bench";
    session.conf.Conf_Path = dir;
    session.conf.files = vireon::Set_Files(dir);
    vireon::ParSet values(10);
    values.set("MBus_Options_Wireless_Present", "0");
    if (!vireon::save_pargen(values, session.conf.files.FileName_ParGen)) {
        state.SkipWithError("cannot write ParGen.xml");
        return;
    }
    vireon::gui::TFParGen window(session);
    for (auto _ : state) {
        window.show();
        window.hide();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ShowParGenVariant10)->Unit(benchmark::kMillisecond);

}  // namespace
