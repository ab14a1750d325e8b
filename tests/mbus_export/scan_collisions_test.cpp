// Which scanned meters would share a primary address with the network: only
// enabled wired meters polled by their primary address use one.

#include "mbus/scan_collisions.h"

#include <gtest/gtest.h>

namespace vireon {
namespace {

TNodo node(std::int32_t primary, bool enabled, bool wired, bool by_secondary) {
    TNodo n;
    n.Enable = enabled;
    n.MBus_Type = wired ? 1 : 0;
    n.Node_ID_Type = by_secondary ? 1 : 0;
    n.Node_ID_Primary = primary;
    n.Node_ID_Secondary = 12345678;
    return n;
}

TEST(PrimaryCollisions, OnlyEnabledWiredMetersPolledByPrimaryAddressCount) {
    const struct {
        const char* name;
        TNodo existing;
        bool collides;
    } cases[] = {
        {"enabled wired by primary", node(5, true, true, false), true},
        {"disabled", node(5, false, true, false), false},
        {"wireless", node(5, true, false, false), false},
        {"by secondary address, default primary kept", node(5, true, true, true), false},
        {"another address", node(6, true, true, false), false},
    };
    TSlave_MBus scanned_at_5, scanned_at_7;
    scanned_at_5.Primary_Addresss = 5;
    scanned_at_7.Primary_Addresss = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MBusNetwork network{c.existing, node(7, true, true, true)};
        const std::vector<std::size_t> expected =
            c.collides ? std::vector<std::size_t>{0} : std::vector<std::size_t>{};
        EXPECT_EQ(primary_collisions(network, {scanned_at_5, scanned_at_7}), expected);
    }
    // Several meters: each position once, in scan order.
    const MBusNetwork network{node(7, true, true, false), node(5, true, true, false)};
    EXPECT_EQ(primary_collisions(network, {scanned_at_5, scanned_at_7, scanned_at_5}),
              (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace vireon
