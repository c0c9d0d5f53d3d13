// The checks a file's values pass before any of them is applied.

#include <string>

#include "protocol/channel_setup_layout.h"
#include "setups/apply.h"

namespace setups {
namespace {

std::string FieldProblem(const Field& field, int64_t value) {
    const std::string range = std::to_string(field.low) + " to " + std::to_string(field.high);
    if (value < field.low || value > field.high) {
        return std::to_string(value) + " is outside the accepted range " + range;
    }
    if (field.check == Check::PcmCode && *field.name(value) == '\0') {
        return std::to_string(value) + " is no PCM code: accepted are 0 to 14 and 64 to 73";
    }
    if (field.check == Check::Even && value % 2 != 0) {
        return std::to_string(value) + " is odd: accepted are even numbers " + range;
    }
    return "";
}

// What the mode's range rules would send instead of a channel setup's values.
std::string ChannelProblem(const Section& section, const Snapshot& file, int path) {
    const protocol::ChannelSetup& record = file.channel[path];
    if (record.agcFreeze != 0 && record.agcZero != 0) {
        return section.Pointer(path) +
               "/agcZero: 1 with agcFreeze 1: AGC freeze and AGC zero "
               "exclude each other";
    }
    Snapshot sent = file;
    protocol::ChannelSetup stored;
    const protocol::SetupFamily family = protocol::WriteFamily(int(file.mode));
    sent.channel[path] = protocol::RangeCorrected(record, family, &stored);
    for (const Field& field : section.fields) {
        if (Carried(section, field, file.mode) && field.get(sent, path) != field.get(file, path)) {
            return section.Pointer(path) + "/" + field.key + ": " +
                   std::to_string(field.get(file, path)) + " is outside what mode " +
                   protocol::ModeLabel(int(file.mode)) +
                   " accepts with the path's other values (it would be sent as " +
                   std::to_string(field.get(sent, path)) + ")";
        }
    }
    return "";
}

}  // namespace

std::string RangeProblem(const Snapshot& file, const GroupSet& chosen) {
    for (const Section& section : Sections()) {
        for (int i = 0; i < section.count; ++i) {
            if (!chosen[size_t(section.GroupOf(i))] || !section.Held(file, i)) {
                continue;
            }
            for (const Field& field : section.fields) {
                if (!Carried(section, field, file.mode)) {
                    continue;
                }
                if (const std::string problem = FieldProblem(field, field.get(file, i));
                    !problem.empty()) {
                    return section.Pointer(i) + "/" + field.key + ": " + problem;
                }
            }
            if (std::string(section.key) == "channelSetup") {
                if (const std::string problem = ChannelProblem(section, file, i);
                    !problem.empty()) {
                    return problem;
                }
            }
        }
    }
    return "";
}

}  // namespace setups
