// Compiling variant 13 with a full KNX access table (checks included) and
// writing bank.bin. The rows carry their attributes in the order the KNX
// window saves them.
#include "compiler/compile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/bank_files.h"
#include "core/configuration.h"

namespace {

std::filesystem::path full_configuration() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vireon-bench-compile";
        std::filesystem::create_directories(d / "bin");
        std::ofstream(d / "ParGen.xml") << "<Par_Gen><KNX_ID_DEV>1.1.200</KNX_ID_DEV>"
                                           "<EtherNetIP_IP4>20</EtherNetIP_IP4></Par_Gen>";
        std::string xml = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
        for (int i = 0; i < 1024; ++i) {
            xml += "<row Enable=\"Y\" Source_Address=\"1.1." + std::to_string(i % 256) +
                   "\" Destination_Address=\"" + std::to_string(i / 256) + "/1/" +
                   std::to_string(i % 256) +
                   "\" APCI=\"Write\" Priority=\"Normal\" Format=\"None\" "
                   "MultiplicationFactor=\"0,5\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" "
                   "On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"1000\" Position=\"" +
                   std::to_string(i % 496) +
                   "\" Bit_Mode=\"NO\" Length=\"1\" TimeOut=\"0\" Mnemonic=\"\"/>";
        }
        std::ofstream(d / "KNX_SetAccess.xml") << xml << "</KNX_in_Write></BACnet_to_KNX>";
        return d;
    }();
    return dir;
}

void BM_CompileVariant13(benchmark::State& state) {
    const auto conf = full_configuration();
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Configuration(13, conf);
        const vireon::BankWriteResult w = vireon::Write_Bank_Files(r.banks, conf / "bin");
        if (!r.ok() || !w.ok()) state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(w.written.size());
    }
}
BENCHMARK(BM_CompileVariant13)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
