// Compiling an M-Bus product into bank1.bin and bank2.bin: the image building
// of 250 wired meters of 20 values each (far more records than the folder
// check lets through, so without it; the values are of variable length 0, so
// that their positions stay inside the exchange memory, which a compile
// refuses to pass), and the whole compile of a full network that passes it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/bank_files.h"
#include "compiler/compile.h"

namespace {

// `meters` meters of 20 values; with `one_byte` every value takes one byte
// of the exchange memory, otherwise none (variable length 0).
std::string network(int meters, bool one_byte) {
    std::string xml = "<M-Bus_Network>";
    for (int n = 0; n < meters; ++n) {
        xml += "<Nodo Enable_Node=\"1\" ID_Primary=\"" + std::to_string(n) +
               "\" Node_State=\"1\" MBus_Type=\"1\" Descrizione=\"meter\">";
        for (int v = 0; v < 20; ++v) {
            xml += "<Variabile Enable=\"1\" Desc=\"value\" Type=\"" + std::to_string(v) +
                   "\" Fun_Field=\"0\" Dim=\"" + (one_byte ? "0" : "7\" Length=\"0") +
                   "\" StoNumber=\"0\" VIF_ASCII=\"kWh\" Position=\"1\"/>";
        }
        xml += "</Nodo>";
    }
    return xml + "</M-Bus_Network>";
}

std::filesystem::path configuration(int meters, bool one_byte) {
    const auto d =
        std::filesystem::temp_directory_path() / ("vireon-bench-mbus-" + std::to_string(meters));
    std::filesystem::create_directories(d / "bin");
    std::ofstream(d / "ParGen.xml")
        << "<Par_Gen><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present>"
           "<MBus_Options_Wireless_Present>1</MBus_Options_Wireless_Present>"
           "<Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>168"
           "</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
           "<Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4><Modbus_TCP_Slave_SM1>255"
           "</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>255</Modbus_TCP_Slave_SM2>"
           "<Modbus_TCP_Slave_SM3>255</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>0"
           "</Modbus_TCP_Slave_SM4><Modbus_TCP_Slave_GAT1>192</Modbus_TCP_Slave_GAT1>"
           "<Modbus_TCP_Slave_GAT2>168</Modbus_TCP_Slave_GAT2><Modbus_TCP_Slave_GAT3>0"
           "</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
           "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT><Meter_Baud>3</Meter_Baud>"
           "<Meter_Par>2</Meter_Par><Meter_Req_Delay>100</Meter_Req_Delay></Par_Gen>";
    std::ofstream(d / "M_Bus.xml") << network(meters, one_byte);
    return d;
}

// The image building alone: both files read, both images built.
void BM_CompileMBus250Meters(benchmark::State& state) {
    const auto d = configuration(250, false);
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Images(10, d);
        if (!r.ok() || r.banks.at(1).bytes.size() < 13 + 250 * 23 + 5000 * 25)
            state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(r.banks.size());
    }
}
BENCHMARK(BM_CompileMBus250Meters)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// With the bank files written as "Update Device" does.
void BM_CompileAndWriteMBus250Meters(benchmark::State& state) {
    const auto d = configuration(250, false);
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Images(10, d);
        const vireon::BankWriteResult w = vireon::Write_Bank_Files(r.banks, d / "bin");
        if (!r.ok() || !w.ok() || r.banks.at(1).bytes.size() < 13 + 250 * 23 + 5000 * 25)
            state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(w.written.size());
    }
}
BENCHMARK(BM_CompileAndWriteMBus250Meters)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole compile, folder checks included, of a network that fills the
// exchange memory (60 meters: 1260 of 1439 bytes) with the banks written.
void BM_CompileFullMBusNetwork(benchmark::State& state) {
    const auto d = configuration(60, true);
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Configuration(10, d);
        const vireon::BankWriteResult w = vireon::Write_Bank_Files(r.banks, d / "bin");
        if (!r.ok() || !w.ok()) state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(w.written.size());
    }
}
BENCHMARK(BM_CompileFullMBusNetwork)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
