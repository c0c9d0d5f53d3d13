#include "setups/compare.h"

namespace setups {

std::vector<Difference> Compare(const Snapshot& file, const Snapshot& device) {
    std::vector<Difference> differences;
    for (const Section& section : Sections()) {
        for (int instance = 0; instance < section.count; ++instance) {
            if (!section.Held(file, instance) || !section.Held(device, instance)) {
                continue;
            }
            for (const Field& field : section.fields) {
                if (!Carried(section, field, file.mode) || !Carried(section, field, device.mode)) {
                    continue;
                }
                const int64_t fileValue = field.get(file, instance);
                const int64_t deviceValue = field.get(device, instance);
                if (fileValue != deviceValue) {
                    differences.push_back(
                        {section.GroupOf(instance), section.title, section.InstanceName(instance),
                         field.key, ValueText(field, fileValue), ValueText(field, deviceValue)});
                }
            }
        }
    }
    return differences;
}

GroupSet GroupsThatDiffer(const std::vector<Difference>& differences) {
    GroupSet groups{};
    for (const Difference& d : differences) {
        groups[size_t(d.group)] = true;
    }
    return groups;
}

std::vector<ApplyGroup> GroupsOf(const Snapshot& file) {
    GroupSet held{};
    for (const Section& section : Sections()) {
        for (int instance = 0; instance < section.count; ++instance) {
            if (section.Held(file, instance)) {
                held[size_t(section.GroupOf(instance))] = true;
            }
        }
    }
    std::vector<ApplyGroup> groups;
    for (int g = 0; g < kApplyGroups; ++g) {
        if (held[size_t(g)]) {
            groups.push_back(ApplyGroup(g));
        }
    }
    return groups;
}

std::vector<std::string> Warnings(const Snapshot& file, const Snapshot& device) {
    const Provenance& from = file.provenance;
    const Provenance& to = device.provenance;
    std::vector<std::string> warnings;
    if (from.serialNumber != to.serialNumber) {
        warnings.push_back("The file was saved on another device: serial number " +
                           from.serialNumber + ", this one is " + to.serialNumber + ".");
    }
    if (from.hardwareConfigurationId != to.hardwareConfigurationId) {
        warnings.push_back("The file was saved on hardware configuration " +
                           std::to_string(from.hardwareConfigurationId) + ", this device has " +
                           std::to_string(to.hardwareConfigurationId) + ".");
    }
    if (file.mode != device.mode) {
        warnings.push_back("The file holds mode " + protocol::ModeLabel(int(file.mode)) +
                           ", the device is in mode " + protocol::ModeLabel(int(device.mode)) +
                           ": applying the mode changes it first.");
    }
    return warnings;
}

}  // namespace setups
