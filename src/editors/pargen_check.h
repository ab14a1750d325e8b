#pragma once
// The check of the communication parameters before they are saved: an
// ordered list of rule blocks, one per key group, each an ordered list of
// rules; the first rule that fails gives the message to show.

#include <functional>
#include <optional>
#include <vector>

#include "core/message.h"
#include "editors/pargen.h"

namespace vireon {

using ParRule = std::function<std::optional<Message>(const ParSet&)>;

struct ParRuleBlock {
    ParGroupId group;  // the block runs for variants that have this group
    std::vector<ParRule> rules;
};

// The blocks in the order they are tested.
const std::vector<ParRuleBlock>& pargen_rule_blocks();

// Runs the blocks of the variant in order; nothing when every value is valid.
// Numbers are the texts exactly as typed, read by the integer rule.
std::optional<Message> Controllo_Dati(const ParSet& values);

}  // namespace vireon
