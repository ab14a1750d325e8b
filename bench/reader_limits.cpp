// Every reader of outside files fed a hostile file near its size limit:
// each configuration file of a folder (checked and compiled as "Update
// Device" does), the updater's parameter file and the group-address export.
// Each case runs in a child process, so that its time and its peak memory
// (maximum resident set) are its own; both are reported per case
// (peak_MB), with the child's processor time (cpu_s) beside the time on the
// clock, which a busy machine stretches. The files are as large as the readers accept: 64 MB for
// the XML files, 16 MB for the export. With VIREON_BENCH_QUICK set (as the brief run of `make test`
// does) they are 64 times smaller.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "compiler/compile.h"
#include "core/variants.h"
#include "core/xml_check.h"
#include "core/xml_io.h"
#include "editors/config_check.h"
#include "editors/ga_import.h"
#include "update/update_plan.h"

namespace {

namespace fs = std::filesystem;
using namespace vireon;

std::size_t scaled(std::size_t bytes) {
    return std::getenv("VIREON_BENCH_QUICK") ? bytes / 64 : bytes;
}

// Just below the XML readers' limit, leaving room for the closing tags.
std::size_t xml_bytes() {
    return scaled(std::size_t(kMaxXmlFileBytes) - 4096);
}
std::size_t export_bytes() {
    return scaled(std::size_t(kMaxGroupAddressFileBytes) - 4096);
}

fs::path bench_dir() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() /
                 ("vireon-bench-reader-limits-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes `head`, then `piece` until the file is about `bytes` long, then
// `tail`; straight to the file, so that the benchmark process stays small.
void write_repeated(const fs::path& file, const std::string& head, const std::string& piece,
                    std::size_t bytes, const std::string& tail) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << head;
    std::string block;
    while (block.size() < (std::size_t(1) << 16)) block += piece;
    std::size_t written = head.size();
    while (written + block.size() + tail.size() <= bytes) {
        out << block;
        written += block.size();
    }
    while (written + piece.size() + tail.size() <= bytes) {
        out << piece;
        written += piece.size();
    }
    out << tail;
}

// The hostile shapes of an XML file, each near the size limit.
enum class Shape {
    Elements,    // as many empty elements as the tag limit lets through
    Attributes,  // elements of 1024 attributes each, to the size limit
    References,  // one value of nothing but references, to the size limit
    Deep,        // elements nested as deep as the size limit allows
};

void write_xml(const fs::path& file, const std::string& root, Shape shape) {
    switch (shape) {
        case Shape::Elements: {
            const std::size_t tags = std::min(kMaxXmlMarkup - 2, xml_bytes() / 7);
            write_repeated(file, "<" + root + ">", "<row/>", tags * 6, "</" + root + ">");
            break;
        }
        case Shape::Attributes: {
            std::string row = "<row";
            for (int i = 0; i < int(kMaxXmlAttributes); ++i)
                row += " a" + std::to_string(i) + "=\"\"";
            row += "/>";
            write_repeated(file, "<" + root + ">", row, xml_bytes(), "</" + root + ">");
            break;
        }
        case Shape::References:
            write_repeated(file, "<" + root + "><row v=\"", "&amp;", xml_bytes(),
                           "\"/></" + root + ">");
            break;
        case Shape::Deep: {
            const std::size_t depth = std::min(kMaxXmlMarkup / 2 - 2, xml_bytes() / 7);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << "<" << root << ">";
            for (std::size_t i = 0; i < depth; ++i) out << "<a>";
            for (std::size_t i = 0; i < depth; ++i) out << "</a>";
            out << "</" << root << ">";
            break;
        }
    }
}

struct ChildRun {
    double seconds = 0;
    double peak_mb = 0;
    double cpu_seconds = 0;  // user and system: what the machine's load does not change
    bool ok = false;
};

// Runs `work` in a child process; its exit status is 0 when `work` is true.
ChildRun in_child(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_mb = double(usage.ru_maxrss) / 1024.0;
    run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void report(benchmark::State& state, const std::function<bool()>& work) {
    for (auto _ : state) {
        const ChildRun run = in_child(work);
        if (!run.ok) state.SkipWithError("the reader crashed or gave no clear outcome");
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = run.peak_mb;
        state.counters["cpu_s"] = run.cpu_seconds;
    }
}

const char* shape_name(Shape s) {
    switch (s) {
        case Shape::Elements:
            return "elements";
        case Shape::Attributes:
            return "attributes";
        case Shape::References:
            return "references";
        case Shape::Deep:
            return "deep";
    }
    return "";
}

// One configuration file of the first product that has it, in an otherwise
// empty folder, checked and compiled: the outcome must be a compile or a
// clear refusal.
void configuration_file(benchmark::State& state, const CheckedFile& checked, Shape shape) {
    int code = -1;
    for (int c : valid_variant_codes()) {
        for (const CheckedFile* f : checked_files_of(c)) {
            if (f == &checked && code < 0) code = c;
        }
    }
    if (code < 0) {
        state.SkipWithError("no product has this file");
        return;
    }
    state.SetLabel("product " + std::to_string(code));
    const fs::path dir = bench_dir() / (std::string(checked.file) + "-" + shape_name(shape));
    fs::create_directories(dir);
    write_xml(dir / std::string(checked.file), "R", shape);
    // Either outcome will do; a crash or running out of memory will not.
    report(state, [&] {
        benchmark::DoNotOptimize(Compile_Configuration(code, dir));
        return true;
    });
    fs::remove_all(dir);
}

void update_plan_file(benchmark::State& state, Shape shape) {
    const fs::path file =
        bench_dir() / (std::string("Ethernet_Update-") + shape_name(shape) + ".xml");
    write_xml(file, "Ethernet_Update", shape);
    report(state, [&] {
        const PlanResult r = read_update_plan(file);
        return r.ok != !r.error.empty();
    });
    fs::remove(file);
}

// The group-address export: ranges nested as deep as the size allows around
// the most addresses a project has, lines that are all wrong, range lines
// of long names, and the UTF-16 form.
enum class ExportShape { NestedRanges, BadLines, RangeLines, Utf16 };

void write_export(const fs::path& file, ExportShape shape) {
    const std::size_t bytes = export_bytes();
    switch (shape) {
        case ExportShape::NestedRanges: {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << "<GroupAddress-Export>";
            const std::size_t addresses = std::min<std::size_t>(65535, bytes / 160);
            const std::string address_xml = "<GroupAddress Name=\"n\" Address=\"";
            const std::string name(200, 'r');
            const std::size_t range_bytes = 2 * 16 + name.size() + 16;
            const std::size_t depth = (bytes - addresses * (address_xml.size() + 10)) / range_bytes;
            for (std::size_t i = 0; i < depth; ++i) out << "<GroupRange Name=\"" << name << "\">";
            for (std::size_t i = 1; i <= addresses; ++i) out << address_xml << i << "\"/>";
            for (std::size_t i = 0; i < depth; ++i) out << "</GroupRange>";
            out << "</GroupAddress-Export>";
            break;
        }
        case ExportShape::BadLines:
            write_repeated(file, "Name,Address\n", "n,32/0/1\n", bytes, "");
            break;
        case ExportShape::RangeLines:
            write_repeated(file, "Group name,Address\n", std::string(200, 'g') + ",1/-/-\n", bytes,
                           "");
            break;
        case ExportShape::Utf16: {
            std::string line;
            for (char c : std::string("n,1/2/3\n")) line += '\0', line += c;
            write_repeated(file, "", line, bytes, "");
            break;
        }
    }
}

void group_address_export(benchmark::State& state, ExportShape shape) {
    const fs::path file = bench_dir() / ("export-" + std::to_string(int(shape)));
    write_export(file, shape);
    report(state, [&] {
        const GroupAddressExport e = read_group_address_export(file);
        return e.ok() || e.addresses.empty();
    });
    fs::remove(file);
}

int register_all() {
    const Shape shapes[] = {Shape::Elements, Shape::Attributes, Shape::References, Shape::Deep};
    for (const CheckedFile& f : checked_files()) {
        for (Shape s : shapes) {
            benchmark::RegisterBenchmark(
                ("BM_ConfigurationFile/" + std::string(f.file) + "/" + shape_name(s)).c_str(),
                [&f, s](benchmark::State& st) { configuration_file(st, f, s); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (Shape s : shapes) {
        benchmark::RegisterBenchmark(
            (std::string("BM_UpdaterParameterFile/") + shape_name(s)).c_str(),
            [s](benchmark::State& st) { update_plan_file(st, s); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const std::pair<ExportShape, const char*> exports[] = {
        {ExportShape::NestedRanges, "nested_ranges"},
        {ExportShape::BadLines, "bad_lines"},
        {ExportShape::RangeLines, "range_lines"},
        {ExportShape::Utf16, "utf16_without_mark"}};
    for (const auto& [shape, name] : exports) {
        benchmark::RegisterBenchmark(
            (std::string("BM_GroupAddressExport/") + name).c_str(),
            [shape](benchmark::State& st) { group_address_export(st, shape); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int registered = register_all();

}  // namespace
