#pragma once
// Applying a setup file to a device: the mode first when it differs, then each chosen group
// through the protocol object's own setters, then a fresh read and what still differs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setups/compare.h"
#include "setups/snapshot.h"

class CKV90T1_Comm;

namespace setups {

struct ApplyHooks {
    // Changes the device's operational mode, with its wait and progress; true when the device
    // then reports that mode.
    std::function<bool(uint32_t mode)> changeMode;
    // Called before each step with what it sends, the steps done and the steps in all.
    std::function<void(const std::string& step, int done, int total)> progress;
};

struct ApplyReport {
    std::vector<std::string> failures;  // commands the device refused, groups left out
    std::vector<Difference> remaining;  // what the read-back still finds different
    std::string readBackError;          // the read-back's failure, when it failed
    std::optional<Snapshot> readBack;   // what the read-back found, when it ran
    bool Clean() const { return failures.empty() && remaining.empty() && readBackError.empty(); }
};

// Why the device cannot take the file at all, or "" when it can: a mode it does not offer.
std::string RefusalOf(const CKV90T1_Comm& comm, const Snapshot& file);

// The first value of the chosen groups that the pages would not accept, or that the mode's
// range rules would send otherwise: "POINTER: VALUE is outside ...", or "" when there is none.
// Applying sends nothing while there is one, so that no value is clamped on the way.
std::string RangeProblem(const Snapshot& file, const GroupSet& chosen);

// What applying the chosen groups sends, one line a command, in order.
std::vector<std::string> PlanSteps(const Snapshot& file, const Snapshot& device,
                                   const GroupSet& chosen);

// Applies the chosen groups of the file to the device, whose fresh snapshot is `device`.
ApplyReport Apply(CKV90T1_Comm& comm, const Snapshot& file, const Snapshot& device,
                  const GroupSet& chosen, const ApplyHooks& hooks);

}  // namespace setups
