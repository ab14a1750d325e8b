// Showing the DMX window with 1439 channels and the offset window with 64
// slaves of 455 input and 455 output bytes: load, first slave and first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "core/session.h"
#include "editors/devicenet.h"
#include "editors/dmx_defaults.h"
#include "gui/devicenet.h"
#include "gui/dmx_defaults.h"
#include "gui/ui_common.h"

namespace {

using namespace vireon;

std::filesystem::path bench_folder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir / "Conf");
    return dir;
}

void BM_ShowDmxWindow1439Channels(benchmark::State& state) {
    const auto dir = bench_folder("vireon-bench-dmx-window");
    Session session;
    session.info = &variant(11);
    session.conf.open(dir, "Conf");
    const ConfigurationFiles& files = session.conf.files;
    write_file_atomic(files.FileName_ParGen,
                      "<Par_Gen><DMX_Num_Channels>1439</DMX_Num_Channels></Par_Gen>");
    DmxDefaults full(1439);
    for (int r = 1; r <= 1439; ++r) {
        full.grid.set(r, 1, std::to_string(r % 256));
        full.grid.set(r, 2, "channel " + std::to_string(r));
    }
    full.save(files.FileName_DMX_Default_Values);

    gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    gui::TFDMXDefVal window(session);
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();
        state.PauseTiming();
        if (window.defaults().grid.cell(1439, 2) != "channel 1439") {
            state.SkipWithError("table not loaded");
        }
        window.Btn_Cancel->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    gui::set_message_handler({});
}
BENCHMARK(BM_ShowDmxWindow1439Channels)->Unit(benchmark::kMillisecond);

void BM_ShowOffsetWindow64Slaves(benchmark::State& state) {
    const auto dir = bench_folder("vireon-bench-offset-window");
    Session session;
    session.info = &variant(7);
    session.conf.open(dir, "Conf");
    const ConfigurationFiles& files = session.conf.files;
    std::string net = "<DNET_Net>";
    for (int s = 0; s < dnet::Slaves; ++s) {
        net += "<row ID=\"" + std::to_string(s) + "\" NB_IN=\"455\" NB_OUT=\"455\" Mnemonic=\"\"/>";
    }
    write_file_atomic(files.FileName_DNETM_Net, net + "</DNET_Net>");
    DNetOffsets offsets;
    offsets.load(files.FileName_DNETM_Net, files.FileName_DNETM_DefOff);
    for (TSlave_DN& s : offsets.List_Slaves_DN) {
        for (int b = 0; b < 455; ++b) {
            s.SL_ByteIN[std::size_t(b)] = std::to_string(b);
            s.SL_ByteIN_M[std::size_t(b)] = "in";
        }
    }
    offsets.save(files.FileName_DNETM_DefOff);

    gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    gui::TFDefOffset window(session);
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();
        state.PauseTiming();
        if (window.offsets().List_Slaves_DN.size() != 64 ||
            window.offsets().List_Slaves_DN[63].SL_ByteIN[454] != "454") {
            state.SkipWithError("offsets not loaded");
        }
        window.Btn_Cancel->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    gui::set_message_handler({});
}
BENCHMARK(BM_ShowOffsetWindow64Slaves)->Unit(benchmark::kMillisecond);

// Changing the selected slave stores one slave's bytes and shows another's.
void BM_OffsetWindowSelectionChange(benchmark::State& state) {
    const auto dir = bench_folder("vireon-bench-offset-window");
    Session session;
    session.info = &variant(7);
    session.conf.open(dir, "Conf");
    gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    gui::TFDefOffset window(session);
    window.show();
    QApplication::processEvents();
    int slave = 0;
    for (auto _ : state) {
        slave = (slave + 1) % dnet::Slaves;
        window.select_slave(slave);
        QApplication::processEvents();
    }
    window.Btn_Cancel->click();
    gui::set_message_handler({});
}
BENCHMARK(BM_OffsetWindowSelectionChange)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The offset window's reading alone (both files, 64 slaves of 455 + 455 bytes).
void BM_LoadOffsets64Slaves(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vireon-bench-offset-window" / "Conf";
    for (auto _ : state) {
        vireon::DNetOffsets offsets;
        offsets.load(dir / vireon::dnet::NetFile, dir / vireon::dnet::OffsetFile);
        benchmark::DoNotOptimize(offsets.List_Slaves_DN.data());
    }
}
BENCHMARK(BM_LoadOffsets64Slaves)->Unit(benchmark::kMillisecond);
}  // namespace
