#pragma once
// A setup file against a device, field by field, with the values as the pages show them.

#include <array>
#include <string>
#include <vector>

#include "setups/fields.h"
#include "setups/snapshot.h"

namespace setups {

struct Difference {
    ApplyGroup group;
    std::string section;  // "Channel setup"
    std::string where;    // "Channel 1", "Combiner I", or "" for a single instance
    std::string field;    // the file's key
    std::string fileValue;
    std::string deviceValue;
};

using GroupSet = std::array<bool, kApplyGroups>;

// Every field both hold whose values differ, in file order; the mode first when it differs.
std::vector<Difference> Compare(const Snapshot& file, const Snapshot& device);
// The groups with at least one difference.
GroupSet GroupsThatDiffer(const std::vector<Difference>& differences);
// The groups the file holds, in order.
std::vector<ApplyGroup> GroupsOf(const Snapshot& file);

// Plain warnings: the file came from another device, another hardware configuration or
// another operational mode.
std::vector<std::string> Warnings(const Snapshot& file, const Snapshot& device);

}  // namespace setups
