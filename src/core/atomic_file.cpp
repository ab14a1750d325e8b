#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace vireon {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 8;

std::string describe(const std::filesystem::path& target, const char* what, int err) {
    return "Cannot write \"" + target.string() + "\": " + what + " (" + std::strerror(err) + ")";
}

// "." + target name + "." + 8 hexadecimal digits + ".tmp": hidden, in the
// target's folder, and recognisable as belonging to that target only.
std::string temp_name(const std::filesystem::path& target) {
    static std::mt19937 rng{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rng()));
    return "." + target.filename().string() + suffix;
}

// Removes what killed writes of `target` left in `folder`. A file that
// cannot be removed stays; the write goes on regardless.
void sweep_stale_temporaries(const std::filesystem::path& folder,
                             const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::filesystem::path& p = it->path();
        if (!is_temporary_of(p.filename().string(), name)) continue;
        std::error_code type_ec;
        if (it->symlink_status(type_ec).type() == std::filesystem::file_type::directory) continue;
        ::unlink(p.c_str());
    }
}

bool in_group(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[std::size_t(i)] == gid) return true;
    }
    return false;
}

// Whether the target's permission bits let this process's user write it. The
// superuser could write anything; a file marked read-only or belonging to
// someone else is still not replaced behind its owner's back.
bool bits_allow_writing(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (in_group(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool is_temporary_of(std::string_view name, std::string_view target_name) {
    // "." + target + "." + digits + ".tmp"
    const std::size_t size = 1 + target_name.size() + 1 + kTempDigits + kTempSuffix.size();
    if (target_name.empty() || name.size() != size || name[0] != '.' ||
        name.substr(1, target_name.size()) != target_name || name[1 + target_name.size()] != '.' ||
        !name.ends_with(kTempSuffix)) {
        return false;
    }
    for (char c : name.substr(2 + target_name.size(), kTempDigits)) {
        if (!is_hex(c)) return false;
    }
    return true;
}

WriteResult write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                              NewFileAccess access) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    sweep_stale_temporaries(folder, target);
    const std::filesystem::path temp = folder / temp_name(target);
    const mode_t create_mode = access == NewFileAccess::OwnerOnly ? 0600 : 0644;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd < 0) return {false, describe(target, "cannot create a file in its folder", errno)};
    if (replacing && !bits_allow_writing(old)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return {false, "Cannot write \"" + target.string() +
                           "\": the file is read-only or belongs to another user; it is left "
                           "as it is"};
    }
    if (replacing) {
        // Owner first: a change of owner may clear the set-id bits. Only the
        // superuser (or the owner, for a group it belongs to) may do this;
        // otherwise the new file is the writer's own, with the same bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return {false, describe(target, "its permissions could not be kept", err)};
        }
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temp.c_str());
            return {false, describe(target, "the data could not be written", err)};
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // No fsync: ext4 and the usual file systems order a replace-by-rename
    // after the data, and the writes above already caught a full disk.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return {false, describe(target, "the data could not be stored", err)};
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return {false, describe(target, "the old file could not be replaced", err)};
    }
    return {};
}

ReadResult read_regular_file(const std::filesystem::path& path, std::string& bytes,
                             std::uintmax_t max_bytes) {
    bytes.clear();
    // Non-blocking, so that a FIFO in the file's place cannot stall the
    // program; it is refused below like every other non-file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat link {};
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0) {
            return {ReadStatus::Unreadable, "it is a link to something that does not exist"};
        }
        if (err == ENOENT || err == ENOTDIR) return {ReadStatus::Missing, "it does not exist"};
        return {ReadStatus::Unreadable, std::strerror(err)};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {ReadStatus::Unreadable, std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) return {ReadStatus::Unreadable, "it is a folder, not a file"};
    if (!S_ISREG(st.st_mode)) return {ReadStatus::Unreadable, "it is not a regular file"};
    if (std::uintmax_t(st.st_size) > max_bytes) {
        return {ReadStatus::TooLarge, "it is larger than " + std::to_string(max_bytes) + " bytes"};
    }
    bytes.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            bytes.clear();
            return {ReadStatus::Unreadable, std::strerror(err)};
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + std::size_t(n) > max_bytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            return {ReadStatus::TooLarge,
                    "it is larger than " + std::to_string(max_bytes) + " bytes"};
        }
        bytes.append(buffer, std::size_t(n));
    }
    return {};
}

bool read_file(const std::filesystem::path& path, std::string& bytes) {
    return read_regular_file(path, bytes).ok();
}

}  // namespace vireon
