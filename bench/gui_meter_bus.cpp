// Showing the M-Bus Network window over 250 meters of 20 values each: load,
// tree model, fields and the first paint; then adding a value to the last
// meter of the full network.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>

#include "core/session.h"
#include "gui/meter_bus.h"
#include "gui/ui_common.h"

namespace {

using namespace vireon;

struct Fixture {
    Fixture() {
        dir = std::filesystem::temp_directory_path() / "vireon-bench-meter-bus";
        std::filesystem::create_directories(dir / "Conf");
        session.info = &variant(10);
        session.conf.open(dir, "Conf");
        MBusNetwork net;
        for (int n = 0; n < 250; ++n) {
            TNodo node;
            node.Node_ID_Primary = n;
            node.Description = "meter";
            for (int v = 0; v < 20; ++v) {
                TVariabile var;
                var.Description = "value";
                var.Enable = false;
                node.Var_List.push_back(var);
            }
            net.push_back(node);
        }
        save_network(net, "1.207", session.conf.files.FileName_M_Bus);
        gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    }
    ~Fixture() { gui::set_message_handler({}); }
    std::filesystem::path dir;
    Session session;
};

void BM_ShowMeterBusWindow250x20(benchmark::State& state) {
    Fixture f;
    gui::TFMeter_Bus window(f.session);
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();  // the first paint
        state.PauseTiming();
        if (window.network().size() != 250) state.SkipWithError("network not loaded");
        window.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowMeterBusWindow250x20)->Unit(benchmark::kMillisecond);

void BM_AddVariableTo250x20(benchmark::State& state) {
    Fixture f;
    gui::TFMeter_Bus window(f.session);
    window.show();
    QApplication::processEvents();
    window.select_node(249);
    for (auto _ : state) {
        window.Btn_Add_Var->click();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddVariableTo250x20)->Unit(benchmark::kMillisecond);

}  // namespace
