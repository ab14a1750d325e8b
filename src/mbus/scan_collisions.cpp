#include "mbus/scan_collisions.h"

#include <set>

namespace vireon {

std::vector<std::size_t> primary_collisions(const MBusNetwork& network,
                                            const std::vector<TSlave_MBus>& scanned) {
    std::set<std::int32_t> used;
    for (const TNodo& n : network)
        if (n.Enable && n.wired()) used.insert(n.Node_ID_Primary);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < scanned.size(); ++i)
        if (used.count(scanned[i].Primary_Addresss)) out.push_back(i);
    return out;
}

}  // namespace vireon
