// Showing a Modbus master window over a full file (512 read and 512 write
// rows): reset, load and the first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "core/session.h"
#include "editors/modbus_access.h"
#include "gui/modbus_access.h"
#include "gui/ui_common.h"

namespace {

using namespace vireon;

void fill(const TableSchema& schema, Grid& grid, bool write) {
    for (int r = 1; r <= modbus::Rows; ++r) {
        auto set = [&](const char* attribute, std::string text) {
            const int c = schema.column_of(attribute);
            if (c >= 0) grid.set(r, c, std::move(text));
        };
        set("Enable", "Y");
        set("IP_Address", "192.168.0.10");
        set("Port", "502");
        set("Slave_ID", std::to_string(1 + r % 247));
        set("Type", write ? "Coil Status" : "Holding Register");
        set("Address", std::to_string(r));
        set("NPoint", write ? "8" : "1");
        set("UseFC1516", "N");
        set("PollTime", "1000");
        set("OnChange", "Y");
        set("OnCMD", "N");
        set("MaxError", "3");
        set("Position", std::to_string(write ? r : 2 * r));
        set("Bit", write ? "0" : "");
        set("Swap", "N");
        set("Mnemonic", "mnemonic");
    }
}

template <class Window>
void BM_ShowModbusWindow(benchmark::State& state) {
    const bool tcp = std::is_same_v<Window, gui::TFModbus_TCP_Master_Set_Access>;
    const auto dir = std::filesystem::temp_directory_path() / "vireon-bench-modbus-window";
    std::filesystem::create_directories(dir / "Conf");
    Session session;
    session.info = &variant(tcp ? 3 : 1);
    session.conf.open(dir, "Conf");

    ModbusAccessTable full(tcp ? ModbusLink::Tcp : ModbusLink::Rtu);
    fill(full.read_schema, full.read, false);
    fill(full.write_schema, full.write, true);
    const ConfigurationFiles& files = session.conf.files;
    full.save(tcp ? files.FileName_ModbusTCPM_SetAccess : files.FileName_ModbusM_SetAccess);

    gui::set_message_handler([](const gui::ShownMessage&) { return true; });
    Window window(session);
    for (auto _ : state) {
        window.show();
        QApplication::processEvents();  // the first paint
        state.PauseTiming();
        const int key = window.table().write_schema.key_column;
        if (window.table().write.cell(modbus::Rows, key).empty()) {
            state.SkipWithError("table not loaded");
        }
        window.Btn_Cancel->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    gui::set_message_handler({});
}
BENCHMARK(BM_ShowModbusWindow<gui::TFSetAccess>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowModbusWindow<gui::TFModbus_TCP_Master_Set_Access>)->Unit(benchmark::kMillisecond);

}  // namespace
