// Compiling a Modbus master configuration with both Modbus tables full (512
// read and 512 write rows) and 1024 KNX rows, and writing bank.bin.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/bank_files.h"
#include "compiler/compile.h"
#include "core/configuration.h"
#include "support/knx_table.h"

namespace {

std::string modbus_rows(bool tcp) {
    const std::string root = tcp ? "PROFINET_Master_to_Modbus_TCP_Master" : "EtherNetIP_to_Modbus";
    const std::string ip = tcp ? " IP_Address=\"192.168.0.10\" Port=\"502\"" : "";
    std::string xml = "<" + root + "><Modbus_Read>";
    for (int i = 0; i < 512; ++i) {
        xml += "<row Enable=\"Y\"" + ip + " Slave_ID=\"" + std::to_string(1 + i % 247) +
               "\" Type=\"Holding Register\" Address=\"" + std::to_string(i) +
               "\" NPoint=\"1\" PollTime=\"1000\" MaxError=\"3\" Position=\"" +
               std::to_string(i * 2) + "\" Bit=\"\" Swap=\"N\" Mnemonic=\"read\"/>";
    }
    xml += "</Modbus_Read><Modbus_Write>";
    for (int i = 0; i < 512; ++i) {
        xml += "<row Enable=\"Y\"" + ip + " Slave_ID=\"" + std::to_string(1 + i % 247) +
               "\" Type=\"Coil Status\" Address=\"" + std::to_string(i) +
               "\" NPoint=\"8\" UseFC1516=\"N\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" "
               "MaxError=\"3\" Position=\"" +
               std::to_string(i) + "\" Bit=\"0\" Swap=\"N\" Mnemonic=\"write\"/>";
    }
    return xml + "</Modbus_Write></" + root + ">";
}

std::filesystem::path full_configuration(bool tcp) {
    const auto d = std::filesystem::temp_directory_path() /
                   (tcp ? "vireon-bench-modbus-tcp" : "vireon-bench-modbus-rtu");
    std::filesystem::create_directories(d / "bin");
    std::ofstream(d / "KNX_SetAccess.xml") << vireon::bench::full_knx_table(1024);
    std::ofstream(d / (tcp ? "ModbusTCPM_SetAccess.xml" : "ModbusM_SetAccess.xml"))
        << modbus_rows(tcp);
    return d;
}

void BM_CompileModbusMaster(benchmark::State& state) {
    const int variant = int(state.range(0));
    const auto conf = full_configuration(variant == 3);
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Configuration(variant, conf);
        const vireon::BankWriteResult w = vireon::Write_Bank_Files(r.banks, conf / "bin");
        if (!r.ok() || !w.ok()) state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(w.written.size());
    }
}
BENCHMARK(BM_CompileModbusMaster)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
