// The atomic writer under the faults a user's disk produces: a full disk, a
// folder without write permission, a folder in the file's place and the
// program killed in the middle of a write. The previous file always stays
// whole, the user reads what went wrong, and no temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/atomic_file.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// Names in `dir` that are temporaries of a write of `target_name`.
int temporaries_of(const std::filesystem::path& dir, const std::string& target_name) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (is_temporary_of(e.path().filename().string(), target_name)) ++n;
    }
    return n;
}

// Runs `work` in a child process and returns the text it produced.
std::string in_child(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = work();
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// A tmpfs of `bytes` mounted on a fresh folder while it lives; not mounted
// where the test may not mount file systems.
class SmallDisk {
  public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

TEST(WriterFaults, AFullDiskKeepsThePreviousFileAndLeavesNoTemporary) {
    const std::string previous = "<Par_Gen><KNX_ID_DEV>1.1.1</KNX_ID_DEV></Par_Gen>";
    const std::string larger(256 * 1024, 'x');
    SmallDisk disk(128 * 1024);
    if (disk.mounted()) {
        const auto target = disk / "ParGen.xml";
        ASSERT_TRUE(write_file_atomic(target, previous).ok);
        const WriteResult r = write_file_atomic(target, larger);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Cannot write \"" + target.string() +
                               "\": the data could not be written (No space left on device)");
        EXPECT_EQ(read_text(target), previous);
        EXPECT_EQ(temporaries_of(target.parent_path(), "ParGen.xml"), 0);
    }
    // Where no file system may be mounted, a file size limit makes the
    // writes stop short the same way.
    TempDir dir;
    const auto target = dir / "ParGen.xml";
    write_text(target, previous);
    const std::string error = in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return write_file_atomic(target, larger).error;
    });
    EXPECT_EQ(error, "Cannot write \"" + target.string() +
                         "\": the data could not be written (File too large)");
    EXPECT_EQ(read_text(target), previous);
    EXPECT_EQ(temporaries_of(dir.path(), "ParGen.xml"), 0);
}

TEST(WriterFaults, AFolderWithoutWritePermissionKeepsThePreviousFile) {
    TempDir dir;
    const auto folder = dir / "conf";
    std::filesystem::create_directory(folder);
    const auto target = folder / "KNX_SetAccess.xml";
    write_text(target, "<BACnet_to_KNX/>");
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Root writes wherever it likes: the write runs as an ordinary user.
    const std::string error = in_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string();
        return write_file_atomic(target, "<BACnet_to_KNX><KNX_in_Read/></BACnet_to_KNX>").error;
    });
    EXPECT_EQ(error, "Cannot write \"" + target.string() +
                         "\": cannot create a file in its folder (Permission denied)");
    EXPECT_EQ(read_text(target), "<BACnet_to_KNX/>");
    EXPECT_EQ(temporaries_of(folder, "KNX_SetAccess.xml"), 0);
}

TEST(WriterFaults, AFolderInTheFilesPlaceStaysAndNoTemporaryIsLeft) {
    TempDir dir;
    const auto target = dir / "bank.bin";
    std::filesystem::create_directory(target);
    write_text(target / "inside", "kept");
    const WriteResult r = write_file_atomic(target, "image");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Cannot write \"" + target.string() +
                           "\": the old file could not be replaced (Is a directory)");
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(read_text(target / "inside"), "kept");
    EXPECT_EQ(temporaries_of(dir.path(), "bank.bin"), 0);
}

// A writer killed while its temporary file is being filled: the target holds
// either the old or the new bytes, never a mix, and the next write of the
// target removes what the killed one left.
TEST(WriterFaults, AWriterKilledBeforeItsRenameLeavesTheTargetWhole) {
    TempDir dir;
    const auto target = dir / "M_Bus.xml";
    const std::string old_bytes = "<M-Bus_Network/>";
    const std::string new_bytes(32u << 20, 'n');
    bool left_temporary = false;
    for (int attempt = 0; attempt < 20 && !left_temporary; ++attempt) {
        write_text(target, old_bytes);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) write_file_atomic(target, new_bytes);
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (temporaries_of(dir.path(), "M_Bus.xml") == 0 &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = read_text(target);
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << now.size() << " bytes";
        left_temporary = temporaries_of(dir.path(), "M_Bus.xml") > 0;
    }
    ASSERT_TRUE(left_temporary) << "the writer was never caught before its rename";
    ASSERT_TRUE(write_file_atomic(target, old_bytes).ok);
    EXPECT_EQ(read_text(target), old_bytes);
    EXPECT_EQ(temporaries_of(dir.path(), "M_Bus.xml"), 0);
}

}  // namespace
}  // namespace vireon
