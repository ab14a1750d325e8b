#pragma once
// Scanned meters that would share a primary address with a meter already in
// the network: the gateway polls by that address, so two enabled wired
// meters at one address read each other's values.

#include <cstddef>
#include <vector>

#include "mbus/mbus_network.h"
#include "mbus/mbus_types.h"

namespace vireon {

// Positions in `scanned` of the meters whose primary address an enabled
// wired meter of `network`, addressed by primary address, already uses.
std::vector<std::size_t> primary_collisions(const MBusNetwork& network,
                                            const std::vector<TSlave_MBus>& scanned);

}  // namespace vireon
