#include <filesystem>
#include <ostream>

#include "cli/cli.h"
#include "compiler/memory_map.h"
#include "compiler/memory_picture.h"
#include "core/atomic_file.h"
#include "core/png.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli memmap: " << problem
        << "\nUsage: vireon-cli memmap [--variant N] DIR [--json | --png FILE]\n";
    return kExitUsage;
}

}  // namespace

int cmd_memmap(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const bool json = args.take_flag("json");
    const auto png = args.take_option("png", error);
    if (!error.empty()) return usage(err, error);
    if (json && png) return usage(err, "--json and --png cannot be given together");
    const int code = args.take_variant(error);
    if (!error.empty()) return usage(err, error);
    const fs::path dir = args.take_folder(error);
    if (!error.empty()) return usage(err, error);
    if (!has_exchange_memory(code)) {
        err << "vireon-cli memmap: variant " << code << " has no exchange memory\n";
        return kExitFailed;
    }

    const MemoryMap map = build_memory_map(code, dir);
    if (png) {
        const WriteResult written = write_file_atomic(*png, encode_png(memory_map_picture(map)));
        if (!written.ok) {
            err << "vireon-cli memmap: " << written.error << "\n";
            return kExitFailed;
        }
    } else if (json) {
        out << memory_map_json(map);
    } else {
        out << "exchange memory: " << map.size << " bytes";
        if (map.read_limit > 0) out << ", read area 0.." << map.read_limit - 1;
        if (map.write_limit > 0) out << ", write area 0.." << map.write_limit - 1;
        out << "\n";
        for (const MemoryRange& r : map.ranges) {
            out << r.start;
            if (r.length > 1) out << ".." << r.start + r.length - 1;
            if (r.bits()) out << " bits " << r.first_bit << "+" << r.bit_count;
            out << (r.use == MemoryUse::Fills ? " fills " : " sends ") << r.info().file << " "
                << range_row_name(r) << "\n";
        }
    }
    for (const std::string& file : map.unreadable)
        err << "vireon-cli memmap: " << file << " cannot be read; its rows are not shown\n";
    return map.unreadable.empty() ? kExitOk : kExitFailed;
}

}  // namespace vireon::cli
