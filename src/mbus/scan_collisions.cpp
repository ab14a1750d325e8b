#include "mbus/scan_collisions.h"

#include <set>

namespace vireon {

std::vector<std::size_t> primary_collisions(const MBusNetwork& network,
                                            const std::vector<TSlave_MBus>& scanned) {
    std::set<std::int32_t> used;
    // A node reached by its secondary address is polled by that one: the
    // primary address it keeps in the file is not in use.
    for (const TNodo& n : network)
        if (n.Enable && n.wired() && !n.by_secondary()) used.insert(n.Node_ID_Primary);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < scanned.size(); ++i)
        if (used.count(scanned[i].Primary_Addresss)) out.push_back(i);
    return out;
}

}  // namespace vireon
