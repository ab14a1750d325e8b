#pragma once
// Shared by the libFuzzer programs: a private scratch folder per process, and
// fuzz bytes written to a file in it so that the file readers run as they do
// on a user's disk.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vireon::fuzz {

inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        // A memory-backed folder where there is one: the programs that
        // write a folder per input then spend no time on a disk.
        const char* base = std::getenv("TMPDIR");
        std::error_code ec;
        std::filesystem::path p = base && *base                                   ? base
                                  : std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                                                  : "/tmp";
        p /= "vireon-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An empty folder of the scratch area, cleared on every call.
inline std::filesystem::path fresh_folder(const char* name) {
    const std::filesystem::path dir = scratch_dir() / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

// The largest input of the programs that read whole files and folders: every
// structure they read (rows past a table's capacity, nested ranges, every file
// of a product) fits in it, while inputs of megabytes would spend the run in
// a few slow executions. Reading files up to the size limits themselves is
// the work of bench_reader_limits.
constexpr std::size_t kMaxFolderInput = 64 * 1024;

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vireon::fuzz
