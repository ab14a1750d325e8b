// After a failed update the user gets advice that fits the failure: a
// read-back mismatch is about the device's memory, not about power or ports.
// The advice follows the failure's code that the updater gives with its text,
// never the wording of the text.

#include <gtest/gtest.h>

#include <string>

#include "core/text_table.h"
#include "temp_dir.h"
#include "update/update_outcome.h"

namespace vireon {
namespace {

TEST(UpdaterOutcome, EachReasonGetsItsOwnAdvice) {
    using F = UpdateFailure;
    struct Case {
        int exit_code;
        F failure;
        std::string reason;
        std::string advice;  // what the advice must say
    } cases[] = {
        {kUpdaterFailed, F::MemoryDiffers,
         "Update failed. Operation 2 (configuration): read-back differs from Bank1.bin at device "
         "address 0x00060010: written 0x12, read 0x00.",
         "stored other bytes than were sent"},
        {kUpdaterFailed, F::MemoryDiffers,
         "Update failed. Operation 1 (firmware): the device memory does not hold Gwx113.sim after "
         "writing: its checksum differs.",
         "stored other bytes than were sent"},
        {kUpdaterFailed, F::NotInBootLoader,
         "Update failed. Operation 1 (firmware): the device 10.0.0.7 port 2008 is not in its boot "
         "loader.",
         "not its boot loader"},
        {kUpdaterFailed, F::OtherProduct,
         "Update failed. Operation 1 (firmware): the device refused the protection word 0x1234: it "
         "is not the product this update is made for.",
         "another product"},
        {kUpdaterFailed, F::ImageTooLarge,
         "Update failed. Operation 1 (firmware): Gwx113.sim at 0x00000000 does not fit in the "
         "device memory (4096 bytes).",
         "larger than the device's memory"},
        {kUpdaterFailed, F::NoAnswer,
         "Update failed. Operation 1 (firmware): the device 10.0.0.7 does not answer on boot port "
         "2008 or 2007.",
         "UDP ports 2007 and 2008"},
        {kUpdaterFailed, F::CannotSend,
         "Update failed. Operation 1 (firmware): cannot send to 10.0.0.7 port 2008: Network is "
         "unreachable.",
         "network adapter"},
        // No socket at all: this computer cannot send, the device is not at fault.
        {kUpdaterFailed, F::CannotSend,
         "Update failed: no UDP socket can be opened (Permission denied).", "network adapter"},
        {kUpdaterFailed, F::Refused,
         "Update failed. Operation 1 (firmware): the device refused writing at 0x00000200: busy.",
         "refused a request"},
        // A reply of the wrong size is a protocol fault, not a memory fault.
        {kUpdaterFailed, F::Protocol,
         "Update failed. Operation 1 (firmware): the device answered the read at 0x00008000 with "
         "12 bytes instead of 512.",
         "restart the device and the configurator"},
        // The words of the text do not choose the advice.
        {kUpdaterFailed, F::NoAnswer, "read-back differs", "UDP ports 2007 and 2008"},
        {kUpdaterFailed, F::Unknown, "", "UDP ports 2007 and 2008"},
        {kUpdaterBadParameters, F::BadParameters, "The image file /m/Gwx113.sim cannot be read.",
         "MASTER folder"},
        {kUpdaterStopped, F::Stopped, "Update failed: the update was stopped.", "run it again"},
        {-1, F::Unknown, "", "restart the device and the configurator"},
    };
    const TextTable texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        UpdaterRun run;
        run.finished = true;
        run.exit_code = c.exit_code;
        run.reason = c.reason;
        run.failure = c.failure;
        const std::string text = updater_outcome(run).render(texts);
        EXPECT_NE(text.find("What to try: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        // Only a failure to reach the device is answered with power and ports.
        const bool network = c.advice == "UDP ports 2007 and 2008";
        EXPECT_EQ(text.find("UDP ports") != std::string::npos, network) << text;
    }
}

// The code travels in the result file on a line of its own before the text;
// a file without it (or with a word no failure has) is all reason.
TEST(UpdaterOutcome, TheResultFileCarriesTheFailuresCode) {
    test::TempDir dir;
    const auto file = dir / kUpdaterResultFile;
    ASSERT_TRUE(
        write_updater_report(file, {UpdateFailure::Protocol, "Update failed.\nSecond line"}));
    UpdaterReport back = read_updater_report(file);
    EXPECT_EQ(back.failure, UpdateFailure::Protocol);
    EXPECT_EQ(back.reason, "Update failed.\nSecond line");
    EXPECT_EQ(read_updater_reason(file), "Update failed.\nSecond line");

    ASSERT_TRUE(write_updater_reason(file, "failure: nonsense\nUpdate failed."));
    back = read_updater_report(file);
    EXPECT_EQ(back.failure, UpdateFailure::Unknown);
    EXPECT_EQ(back.reason, "failure: nonsense\nUpdate failed.");

    ASSERT_TRUE(write_updater_report(file, {UpdateFailure::Unknown, "Update completed."}));
    EXPECT_EQ(read_updater_reason(file), "Update completed.");
}

TEST(UpdaterOutcome, TheOutcomeLinesFollowTheLanguage) {
    TextTable it;
    ASSERT_TRUE(
        it.Load_Lng_File(std::filesystem::path(VIREON_SOURCE_DIR) / "data" / "Italiano.lng"));
    UpdaterRun run;
    run.finished = true;
    run.exit_code = kUpdaterFailed;
    run.failure = UpdateFailure::NoAnswer;
    std::string text = updater_outcome(run).render(it);
    EXPECT_EQ(text.rfind(it[1828] + "\n\n" + it[1830] + "1" + it[1831], 0), 0u) << text;
    EXPECT_EQ(text.find("The update"), std::string::npos) << text;
    EXPECT_EQ(text.find("The updater"), std::string::npos) << text;
    run.finished = false;
    text = updater_outcome(run).render(it);
    EXPECT_EQ(text, it[1832] + "150" + it[1833] + "\n" + it[1834]);
    EXPECT_NE(text.find("ancora in esecuzione"), std::string::npos) << text;
}

}  // namespace
}  // namespace vireon
