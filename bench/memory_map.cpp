// The exchange-memory map and the warnings of a configuration with full
// tables: variant 13 with 1024 KNX rows, variant 6 with every CANopen table
// full (500 + 500 SDO server, 256 + 256 SDO client, 30 + 30 PDO rows).
#include "compiler/memory_map.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/config_warnings.h"
#include "support/knx_table.h"

namespace {

namespace fs = std::filesystem;

std::string positions(int first, int count) {
    std::string out;
    for (int k = 0; k < count; ++k)
        out += " Address_B" + std::to_string(k + 1) + "=\"" + std::to_string(first + k) + "\"";
    return out;
}

fs::path variant13() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "vireon-bench-memmap-13";
        fs::create_directories(d);
        // Reads and writes alternate; rows 496 apart share a byte, so the
        // reads overlap one another and the writes share bytes with them.
        std::ofstream(d / "KNX_SetAccess.xml") << vireon::bench::full_knx_table(496, 2);
        return d;
    }();
    return dir;
}

fs::path variant6() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "vireon-bench-memmap-6";
        fs::create_directories(d);
        std::ofstream(d / "KNX_SetAccess.xml") << vireon::bench::full_knx_table(1400);
        std::string server;
        for (int s = 0; s < 2; ++s) {
            server += s ? "<SDO_Write>" : "<SDO_Read>";
            // Sub-index 255 is reserved: 255 entries (0..254) to an index.
            for (int i = 0; i < 500; ++i) {
                server += "<row Index=\"" + std::to_string(0x2000 + s * 0x100 + i / 255) +
                          "\" SubIndex=\"" + std::to_string(i % 255) + "\" NByte=\"2\"" +
                          positions((2 * i) % 1400, 4) + " Mnemonic=\"\"/>";
            }
            server += s ? "</SDO_Write>" : "</SDO_Read>";
        }
        std::ofstream(d / "SDO_Server_CANopen.xml")
            << "<SDO_Server_CANopen>" << server << "</SDO_Server_CANopen>";
        std::string client;
        for (int s = 0; s < 2; ++s) {
            client += s ? "<SDO_Write>" : "<SDO_Read>";
            for (int i = 0; i < 256; ++i) {
                client += "<row Device_ID=\"7\" Index=\"" + std::to_string(0x2000 + i / 255) +
                          "\" SubIndex=\"" + std::to_string(i % 255) +
                          "\" NByte=\"4\" Poll_Time=\"100\"" +
                          std::string(s ? " On_Change=\"Y\"" : "") + positions(4 * i, 4) +
                          " Mnemonic=\"\"/>";
            }
            client += s ? "</SDO_Write>" : "</SDO_Read>";
        }
        std::ofstream(d / "SDO_Client_CANopen.xml")
            << "<SDO_Client_CANopen>" << client << "</SDO_Client_CANopen>";
        std::string pdo = "<Receive_PDO>";
        for (int i = 0; i < 30; ++i) {
            pdo += "<row COB-ID=\"" + std::to_string(0x200 + i) + "\" Dimension=\"8\"" +
                   positions(2000 + 8 * i, 8) + " TimeOut=\"100\" Mnemonic=\"\"/>";
        }
        pdo += "</Receive_PDO><Transmit_PDO>";
        for (int i = 0; i < 30; ++i) {
            pdo += "<row COB-ID=\"" + std::to_string(0x180 + i) + "\" Dimension=\"8\"" +
                   positions(3000 + 8 * i, 8) +
                   " Send_Time=\"100\" On_Change=\"Y\" Mnemonic=\"\"/>";
        }
        std::ofstream(d / "PDO_CANopen.xml")
            << "<PDO_CANopen>" << pdo << "</Transmit_PDO></PDO_CANopen>";
        return d;
    }();
    return dir;
}

void map_and_warnings(benchmark::State& state, int variant, const fs::path& dir,
                      std::size_t least_ranges) {
    // A folder the check refuses would never reach the map's users.
    if (!vireon::check_configuration(variant, dir).empty()) {
        state.SkipWithError("the configuration fails its check");
        return;
    }
    for (auto _ : state) {
        const vireon::MapAndWarnings found = vireon::memory_map_and_warnings(variant, dir);
        if (found.map.ranges.size() < least_ranges || !found.map.unreadable.empty())
            state.SkipWithError("the configuration was not read whole");
        benchmark::DoNotOptimize(found.warnings.data());
    }
}

void BM_MemoryMapAndWarningsVariant13(benchmark::State& state) {
    map_and_warnings(state, 13, variant13(), 1024);
}
BENCHMARK(BM_MemoryMapAndWarningsVariant13)->Unit(benchmark::kMillisecond);

void BM_MemoryMapAndWarningsVariant6(benchmark::State& state) {
    map_and_warnings(state, 6, variant6(), 1024 + 1000 + 512 + 60);
}
BENCHMARK(BM_MemoryMapAndWarningsVariant6)->Unit(benchmark::kMillisecond);

}  // namespace
