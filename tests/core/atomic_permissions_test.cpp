// The atomic writer on real files: a replaced file keeps its permission bits
// and owner, a file this user may not write is refused and left whole, and a
// new file holding keys is readable by its owner only.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "mbus/mbus_network.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

constexpr uid_t kNobody = 65534;

struct stat status_of(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
}

int temporaries_in(const std::filesystem::path& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        n += e.path().filename().string().ends_with(".tmp") ? 1 : 0;
    return n;
}

// Fixes the umask for one test so that the expected bits are known.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

TEST(AtomicPermissions, ReplacedFilesKeepTheirBitsNewFilesGetTheirAccess) {
    const Umask mask(022);
    struct Case {
        int existing;  // -1: no file yet
        NewFileAccess access;
        mode_t expected;
    };
    const Case cases[] = {
        {-1, NewFileAccess::Shared, 0644},      {-1, NewFileAccess::OwnerOnly, 0600},
        {0600, NewFileAccess::Shared, 0600},    {0640, NewFileAccess::Shared, 0640},
        {0664, NewFileAccess::OwnerOnly, 0664}, {0755, NewFileAccess::Shared, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.existing));
        TempDir dir;
        const auto target = dir / "M_Bus.xml";
        if (c.existing >= 0) {
            write_text(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), mode_t(c.existing)), 0);
        }
        ASSERT_TRUE(write_file_atomic(target, "new", c.access));
        EXPECT_EQ(read_text(target), "new");
        EXPECT_EQ(status_of(target).st_mode & 07777, c.expected);
    }
}

TEST(AtomicPermissions, AReadOnlyTargetIsRefusedAndLeftWhole) {
    // The bits count for the superuser too, so this holds whoever runs it.
    TempDir dir;
    const auto target = dir / "ParGen.xml";
    write_text(target, "keep me");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const WriteResult w = write_file_atomic(target, "replaced");
    EXPECT_FALSE(w);
    EXPECT_EQ(w.error, "Cannot write \"" + target.string() +
                           "\": the file is read-only or belongs to another user; it is left "
                           "as it is");
    EXPECT_EQ(read_text(target), "keep me");
    EXPECT_EQ(status_of(target).st_mode & 07777, 0444u);
    EXPECT_EQ(temporaries_in(dir.path()), 0);
}

TEST(AtomicPermissions, AnotherUsersFileIsRefusedUnlessItsBitsLetUsWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the superuser";
    struct Case {
        mode_t mode;
        bool replaced;
    };
    for (const Case c : {Case{0644, false}, Case{0600, false}, Case{0666, true}}) {
        SCOPED_TRACE(std::to_string(c.mode));
        TempDir dir;
        const auto target = dir / "M_Bus.xml";
        write_text(target, "theirs");
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        EXPECT_EQ(bool(write_file_atomic(target, "ours")), c.replaced);
        EXPECT_EQ(read_text(target), c.replaced ? "ours" : "theirs");
        // Replaced or not, the file is still theirs with the same bits.
        const struct stat st = status_of(target);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNobody);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST(AtomicPermissions, AnOrdinaryUserCannotReplaceTheSuperusersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run the write as another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the folder lets anyone create files
    const auto target = dir / "M_Bus.xml";
    write_text(target, "root's");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(write_file_atomic(target, "nobody's") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was not refused";
    EXPECT_EQ(read_text(target), "root's");
    EXPECT_EQ(status_of(target).st_uid, 0u);
    EXPECT_EQ(temporaries_in(dir.path()), 0);
}

TEST(AtomicPermissions, ANetworkWithMeterKeysIsCreatedForItsOwnerOnly) {
    const Umask mask(022);
    TempDir dir;
    TNodo wired;
    TNodo radio;
    radio.MBus_Type = 0;
    radio.wMBus_En_Key = 1;
    radio.wMBus_Key.fill("17");
    ASSERT_TRUE(save_network({wired}, "1.207", dir / "plain.xml"));
    ASSERT_TRUE(save_network({wired, radio}, "1.207", dir / "keys.xml"));
    EXPECT_EQ(status_of(dir / "plain.xml").st_mode & 07777, 0644u);
    EXPECT_EQ(status_of(dir / "keys.xml").st_mode & 07777, 0600u);
    // A network file the user opened to the group stays open to it.
    ASSERT_EQ(::chmod((dir / "keys.xml").c_str(), 0640), 0);
    ASSERT_TRUE(save_network({wired, radio}, "1.207", dir / "keys.xml"));
    EXPECT_EQ(status_of(dir / "keys.xml").st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace vireon
