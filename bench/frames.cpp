// Compiling variant 25 (NMEA 2000) with both frame tables full, alone and
// with writing bank1.bin and bank2.bin; variant 9 (J1939) likewise.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/bank_files.h"
#include "compiler/compile.h"

namespace {

namespace fs = std::filesystem;

// 62 receive and 62 transmit rows of 8 bytes each, every box ticked that
// the compiler reads.
fs::path full_configuration(int variant) {
    const fs::path d =
        fs::temp_directory_path() / ("vireon-bench-frames-" + std::to_string(variant));
    fs::create_directories(d / "bin");
    const bool nmea = variant == 25;
    std::ofstream(d / "ParGen.xml")
        << (nmea ? "<Par_Gen><NMEA2000_TIMEOUT>5</NMEA2000_TIMEOUT>"
                   "<NMEA2000_PEER_TO_PEER>0</NMEA2000_PEER_TO_PEER>"
                   "</Par_Gen>"
                 : "<Par_Gen><J1939_TIMEOUT>5</J1939_TIMEOUT></Par_Gen>");
    const std::string root = nmea ? "Receive_NMEA_2000" : "Receive_J1939";
    std::string rx = "<" + root + ">", tx = rx;
    for (int i = 0; i < 62; ++i) {
        const std::string pgn = std::to_string(126000 / (nmea ? 1 : 2) + i);
        rx += "<row " + std::string(nmea ? "" : "DP=\"0\" ") + "PGN=\"" + pgn + "\" SA=\"" +
              std::to_string(i) +
              "\" TP=\"Y\" FP=\"Y\" TP_Start=\"0\" TP_NByte=\"8\" Delete=\"Y\" OnRequest=\"Y\" "
              "OnReq_Time=\"1000\" Mnemonic=\"Frame " +
              pgn + "\"/>";
        tx += "<row Priority=\"3\" " + std::string(nmea ? "FP=\"Y\" " : "DP=\"1\" ") + "PGN=\"" +
              pgn + "\" SA=\"" + std::to_string(i) +
              "\" TP_NByte=\"8\" On_Request=\"Y\" On_Data_Change=\"Y\" On_Timer=\"Y\" "
              "SendTimer=\"100\" Mnemonic=\"Frame\"/>";
    }
    rx += "</" + root + ">";
    tx += "</" + root + ">";
    std::ofstream(d / (nmea ? "NMEA_Rec_Frames.xml" : "J1939_Rec_Frames.xml")) << rx;
    std::ofstream(d / (nmea ? "NMEA_Send_Frames.xml" : "J1939_Send_Frames.xml")) << tx;
    return d;
}

void BM_CompileFrames(benchmark::State& state) {
    const int variant = int(state.range(0));
    const bool write = state.range(1) != 0;
    const fs::path conf = full_configuration(variant);
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Configuration(variant, conf);
        if (!r.ok()) state.SkipWithError(r.error.c_str());
        if (write && !vireon::Write_Bank_Files(r.banks, conf / "bin").ok())
            state.SkipWithError("bank files not written");
        benchmark::DoNotOptimize(r.banks.size());
    }
}
BENCHMARK(BM_CompileFrames)
    ->ArgNames({"variant", "write"})
    ->Args({25, 0})
    ->Args({25, 1})
    ->Args({9, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
