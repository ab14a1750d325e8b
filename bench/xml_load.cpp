// Reading XML documents: a table file just under the size limit (checked,
// parsed once), one far above it (refused before any byte is read), and a
// settings file nested a million elements deep.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/xml_io.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_dir() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / "vireon-bench-xml-load";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// KNX rows until the file is about `megabytes` large.
fs::path table_file(int megabytes) {
    const fs::path file = bench_dir() / ("table-" + std::to_string(megabytes) + ".xml");
    if (fs::exists(file)) return file;
    const std::string row =
        "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" APCI=\"Write\" "
        "Priority=\"Normal\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" "
        "ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" "
        "Position=\"4\" Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" Mnemonic=\"m &amp; n\"/>\n";
    std::ofstream out(file, std::ios::binary);
    out << "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>\n";
    const std::size_t rows = (std::size_t(megabytes) << 20) / row.size();
    for (std::size_t i = 0; i < rows; ++i) out << row;
    out << "</KNX_in_Write></BACnet_to_KNX>\n";
    return file;
}

void BM_LoadTableFile(benchmark::State& state) {
    const fs::path file = table_file(int(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (vireon::load_xml_file(file, doc) != vireon::XmlLoad::Ok)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
}
BENCHMARK(BM_LoadTableFile)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_RefuseOversizedFile(benchmark::State& state) {
    const fs::path file = bench_dir() / "oversized.xml";
    if (!fs::exists(file)) {
        std::ofstream(file) << "<BACnet_to_KNX>";
        fs::resize_file(file, std::uintmax_t(290) << 20);  // sparse
    }
    for (auto _ : state) {
        pugi::xml_document doc;
        if (vireon::load_xml_file(file, doc) != vireon::XmlLoad::Malformed)
            state.SkipWithError("not refused");
    }
}
BENCHMARK(BM_RefuseOversizedFile)->Unit(benchmark::kMicrosecond);

void BM_LoadMillionDeepSettings(benchmark::State& state) {
    const fs::path file = bench_dir() / "deep.xml";
    if (!fs::exists(file)) {
        std::ofstream out(file, std::ios::binary);
        out << "<Conf_Settings><lastproj><projectname>";
        for (int i = 0; i < 1000000; ++i) out << "<a>";
        out << "P";
        for (int i = 0; i < 1000000; ++i) out << "</a>";
        out << "</projectname></lastproj></Conf_Settings>";
    }
    for (auto _ : state) {
        pugi::xml_document doc;
        if (vireon::load_xml_file(file, doc) != vireon::XmlLoad::Ok)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(vireon::element_text(doc.first_child()));
    }
}
BENCHMARK(BM_LoadMillionDeepSettings)->Unit(benchmark::kMillisecond);

}  // namespace
