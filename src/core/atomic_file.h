#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file in the target's folder, which then replaces the target, so
// a crash or a full disk never leaves a half-written file. A write also
// removes the temporary files that an earlier write of the same target left
// behind when it was killed before its rename.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace vireon {

struct WriteResult {
    bool ok = true;
    std::string error;  // what went wrong, for the user; empty on success
    explicit operator bool() const { return ok; }
};

// Who may read a file that the write creates where there was none: everyone
// (0644 less the umask) or, for files that hold keys, its owner only (0600).
// A file that is replaced keeps its permission bits and, where the process
// may set them, its owner and group. A target whose permission bits do not
// let this process's user write it (read-only, or another user's file) is
// refused and left as it is; the bits count even for the superuser.
enum class NewFileAccess { Shared, OwnerOnly };

WriteResult write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                              NewFileAccess access = NewFileAccess::Shared);

// Whether `name` is the name of a temporary file of a write of `target_name`.
bool is_temporary_of(std::string_view name, std::string_view target_name);

enum class ReadStatus {
    Ok,
    Missing,     // nothing is there
    Unreadable,  // something is there but cannot be read as a file
    TooLarge,    // a file larger than the reader's limit; nothing was read
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string reason;  // why it failed, without the file's name
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole regular file of at most `max_bytes`. A folder, a device, a
// FIFO, a link to nothing or a file without read permission is Unreadable,
// never Missing and never a wait.
ReadResult read_regular_file(const std::filesystem::path& path, std::string& bytes,
                             std::uintmax_t max_bytes = std::numeric_limits<std::uintmax_t>::max());

// Reads a whole file; false when it cannot be read.
bool read_file(const std::filesystem::path& path, std::string& bytes);

}  // namespace vireon
