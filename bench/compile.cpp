// Compiling variant 13 with a full KNX access table (checks included) and
// writing bank.bin.
#include "compiler/compile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/bank_files.h"
#include "core/configuration.h"
#include "support/knx_table.h"

namespace {

std::filesystem::path full_configuration() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vireon-bench-compile";
        std::filesystem::create_directories(d / "bin");
        std::ofstream(d / "ParGen.xml") << "<Par_Gen><KNX_ID_DEV>1.1.200</KNX_ID_DEV>"
                                           "<EtherNetIP_IP4>20</EtherNetIP_IP4></Par_Gen>";
        std::ofstream(d / "KNX_SetAccess.xml") << vireon::bench::full_knx_table(496);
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
