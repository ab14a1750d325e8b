// libFuzzer target: any bytes as the updater's parameter file
// Ethernet_Update.xml. A plan that is accepted holds only what the device
// protocol can carry.
#include "update/update_plan.h"

#include <cstdlib>

#include "fuzz_support.h"
#include "update/boot_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon;
    const PlanResult result = parse_update_plan(fuzz::as_text(data, size));
    if (result.ok != result.error.empty()) std::abort();
    if (result.ok) {
        for (const PlannedOperation& op : result.plan.operations) {
            if (op.write_internal_data && op.wid_data.size() > boot::kMaxInternalData) std::abort();
        }
    }
    return 0;
}
