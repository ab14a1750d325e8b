// Importing 1,000 group addresses from a 3-level CSV export and from an XML
// export into an empty KNX access table of 1439 bytes, then checking the table.
#include "editors/ga_import.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/atomic_file.h"

namespace {

using namespace vireon;

constexpr int kAddresses = 1000;
// A type mix of a real building: switches, dimmers, values, temperatures,
// meters, counters: about 1250 bytes of exchange memory.
const char* const kTypes[] = {"DPST-1-1", "DPST-1-1", "DPST-3-7",   "DPST-5-1",
                              "DPST-9-1", "DPST-1-8", "DPST-13-10", "DPST-7-1"};

std::string csv_export() {
    std::string out =
        "\"Main\",\"Middle\",\"Sub\",\"Address\",\"Central\",\"Unfiltered\",\"Description\","
        "\"DatapointType\",\"Security\"\n";
    for (int i = 0; i < kAddresses; ++i) {
        // 0/0/0 is no group address: numbering starts at 0/0/1.
        const int n = i + 1, main = n / 256, middle = (n / 32) % 8, sub = n % 32;
        if (i == 0 || n % 256 == 0)
            out += "\"Floor " + std::to_string(main) + "\",,,\"" + std::to_string(main) +
                   "/-/-\",,,\"\",\"\",\"Auto\"\n";
        if (i == 0 || n % 32 == 0)
            out += ",\"Room " + std::to_string(middle) + "\",,\"" + std::to_string(main) + "/" +
                   std::to_string(middle) + "/-\",,,\"\",\"\",\"Auto\"\n";
        out += ",,\"Function number " + std::to_string(i) + "\",\"" + std::to_string(main) + "/" +
               std::to_string(middle) + "/" + std::to_string(sub) + "\",,,\"\",\"" + kTypes[i % 8] +
               "\",\"Auto\"\n";
    }
    return out;
}

std::string xml_export() {
    std::string out = "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\n";
    for (int i = 0; i < kAddresses; ++i) {
        if (i % 256 == 0) {
            if (i) out += "</GroupRange>\n";
            out += "<GroupRange Name=\"Floor\" RangeStart=\"0\" RangeEnd=\"2047\">\n";
        }
        out += "<GroupAddress Name=\"Function " + std::to_string(i) + "\" Address=\"" +
               std::to_string((i + 1) / 256) + "/" + std::to_string((i + 1) % 256) + "\" DPTs=\"" +
               kTypes[i % 8] + "\" />\n";
    }
    return out + "</GroupRange>\n</GroupAddress-Export>\n";
}

void import_and_check(benchmark::State& state, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / "vireon-bench-ga-export";
    write_file_atomic(path, text);
    for (auto _ : state) {
        const GroupAddressExport e = read_group_address_export(path);
        if (int(e.addresses.size()) != kAddresses)
            state.SkipWithError(
                ("addresses missing: " + std::to_string(e.addresses.size()) + " " + e.error)
                    .c_str());
        // A product with the whole 1439-byte memory for one direction.
        KnxAccessTable table(1, knx_sizes(1, {}));
        const ImportPlan plan = plan_import(table, e.addresses, {});
        apply_import(table, plan);
        if (int(plan.rows.size()) != kAddresses) state.SkipWithError("rows missing");
        if (table.check(',')) state.SkipWithError("table unexpectedly invalid");
    }
}

void BM_ImportAndCheck1000FromCsv(benchmark::State& state) {
    import_and_check(state, csv_export());
}
BENCHMARK(BM_ImportAndCheck1000FromCsv)->Unit(benchmark::kMillisecond);

void BM_ImportAndCheck1000FromXml(benchmark::State& state) {
    import_and_check(state, xml_export());
}
BENCHMARK(BM_ImportAndCheck1000FromXml)->Unit(benchmark::kMillisecond);

}  // namespace
