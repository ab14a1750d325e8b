// Compiling variant 6 with every table full: 1024 KNX rows, 500 + 500 SDO
// server rows, 256 + 256 SDO client rows, 30 + 30 PDOs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/compile.h"
#include "editors/config_check.h"

namespace {

std::string rows(int n, const std::string& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row;
    return out;
}

std::filesystem::path full_configuration() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vireon-bench-canopen";
        std::filesystem::create_directories(d);
        std::ofstream(d / "ParGen.xml") << "<Par_Gen><CANopen_IDDev>5</CANopen_IDDev></Par_Gen>";
        std::string knx = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
        for (int i = 0; i < 1024; ++i) {
            knx += "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/1/" +
                   std::to_string(i % 256) + "\" APCI=\"Write\" Priority=\"Normal\" Position=\"" +
                   std::to_string(i) +
                   "\" Bit_Mode=\"NO\" Length=\"1\" On_Change=\"Y\" On_Timer=\"N\" "
                   "Poll_Time=\"\" On_Command=\"N\" ReTest=\"N\" Extended=\"N\" "
                   "Format=\"None\" MultiplicationFactor=\"\" TimeOut=\"0\" Mnemonic=\"\"/>";
        }
        std::ofstream(d / "KNX_SetAccess.xml") << knx << "</KNX_in_Write></BACnet_to_KNX>";
        // Every object entry once (one entry on two rows is refused by the check),
        // sub-indexes 0..254 (255 is reserved).
        const auto server = [](int first_index) {
            std::string out;
            for (int i = 0; i < 500; ++i) {
                out += "<row Index=\"" + std::to_string(first_index + i / 255) + "\" SubIndex=\"" +
                       std::to_string(i % 255) +
                       "\" NByte=\"4\" Address_B1=\"1\" Address_B2=\"2\" "
                       "Address_B3=\"3\" Address_B4=\"4\" Mnemonic=\"v\"/>";
            }
            return out;
        };
        std::ofstream(d / "SDO_Server_CANopen.xml")
            << "<SDO_Server_CANopen><SDO_Read>" << server(0x2000) << "</SDO_Read><SDO_Write>"
            << server(0x3000) << "</SDO_Write></SDO_Server_CANopen>";
        const std::string client_read =
            "<row Device_ID=\"5\" Index=\"0x1000\" SubIndex=\"1\" NByte=\"4\" Poll_Time=\"100\" "
            "Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\" Mnemonic=\"c\"/>";
        const std::string client_write =
            "<row Device_ID=\"5\" Index=\"0x1000\" SubIndex=\"1\" NByte=\"4\" Poll_Time=\"100\" "
            "On_Change=\"Y\" Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\" "
            "Mnemonic=\"c\"/>";
        std::ofstream(d / "SDO_Client_CANopen.xml")
            << "<SDO_Client_CANopen><SDO_Read>" << rows(256, client_read)
            << "</SDO_Read><SDO_Write>" << rows(256, client_write)
            << "</SDO_Write></SDO_Client_CANopen>";
        const std::string addresses =
            "Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\" Address_B5=\"5\" "
            "Address_B6=\"6\" Address_B7=\"7\" Address_B8=\"5999\"";
        std::ofstream(d / "PDO_CANopen.xml")
            << "<PDO_CANopen><Receive_PDO>"
            << rows(30, "<row COB-ID=\"0x201\" Dimension=\"8\" " + addresses +
                            " TimeOut=\"100\" Mnemonic=\"\"/>")
            << "</Receive_PDO><Transmit_PDO>"
            << rows(30, "<row COB-ID=\"0x181\" Dimension=\"8\" " + addresses +
                            " Send_Time=\"100\" On_Change=\"Y\" Mnemonic=\"\"/>")
            << "</Transmit_PDO></PDO_CANopen>";
        return d;
    }();
    return dir;
}

void BM_CompileVariant6Full(benchmark::State& state) {
    const auto conf = full_configuration();
    for (auto _ : state) {
        const vireon::CompileResult r = vireon::Compile_Configuration(6, conf);
        if (!r.ok() || r.banks.at(0).bytes.size() != 83968) state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(r.banks.data());
    }
}
BENCHMARK(BM_CompileVariant6Full)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The checks the compile runs first on the same folder.
void BM_CheckVariant6Full(benchmark::State& state) {
    const auto conf = full_configuration();
    for (auto _ : state) {
        const auto findings = vireon::check_configuration(6, conf);
        if (!findings.empty()) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(findings.data());
    }
}
BENCHMARK(BM_CheckVariant6Full)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
