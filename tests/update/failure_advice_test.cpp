// After a failed update the user gets advice that fits the failure: a
// read-back mismatch is about the device's memory, not about power or ports.

#include <gtest/gtest.h>

#include <string>

#include "core/text_table.h"
#include "update/update_outcome.h"

namespace vireon {
namespace {

TEST(UpdaterOutcome, EachReasonGetsItsOwnAdvice) {
    struct Case {
        int exit_code;
        std::string reason;
        std::string advice;  // what the advice must say
    } cases[] = {
        {kUpdaterFailed,
         "Update failed. Operation 2 (configuration): read-back differs from Bank1.bin at device "
         "address 0x00060010: written 0x12, read 0x00.",
         "stored other bytes than were sent"},
        {kUpdaterFailed,
         "Update failed. Operation 1 (firmware): the device memory does not hold Gwx113.sim after "
         "writing: its checksum differs.",
         "stored other bytes than were sent"},
        {kUpdaterFailed, "Update failed. Operation 1 (firmware): the device 10.0.0.7 port 2008 is not in its boot loader.",
         "not its boot loader"},
        {kUpdaterFailed,
         "Update failed. Operation 1 (firmware): the device refused the protection word 0x1234: it "
         "is not the product this update is made for.",
         "another product"},
        {kUpdaterFailed, "Update failed. Operation 1 (firmware): Gwx113.sim at 0x00000000 does not fit in the device memory (4096 bytes).",
         "larger than the device's memory"},
        {kUpdaterFailed, "Update failed. Operation 1 (firmware): the device 10.0.0.7 does not answer on boot port 2008 or 2007.",
         "UDP ports 2007 and 2008"},
        {kUpdaterFailed, "Update failed. Operation 1 (firmware): cannot send to 10.0.0.7 port 2008: Network is unreachable.",
         "network adapter"},
        {kUpdaterFailed, "Update failed. Operation 1 (firmware): the device refused writing at 0x00000200: busy.",
         "refused a request"},
        {kUpdaterFailed, "", "UDP ports 2007 and 2008"},
        {kUpdaterBadParameters, "The image file /m/Gwx113.sim cannot be read.", "MASTER folder"},
        {kUpdaterStopped, "Update failed: the update was stopped.", "run it again"},
        {-1, "", "restart the device and the configurator"},
    };
    const TextTable texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        UpdaterRun run;
        run.finished = true;
        run.exit_code = c.exit_code;
        run.reason = c.reason;
        const std::string text = updater_outcome(run).render(texts);
        EXPECT_NE(text.find("What to try: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        // Only a failure to reach the device is answered with power and ports.
        const bool network = c.advice == "UDP ports 2007 and 2008";
        EXPECT_EQ(text.find("UDP ports") != std::string::npos, network) << text;
    }
}

}  // namespace
}  // namespace vireon
