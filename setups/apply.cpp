#include "setups/apply.h"

#include <algorithm>
#include <cstdio>

#include "protocol/CKV90T1_Comm.h"

namespace setups {
namespace {

using G = ApplyGroup;
using Send = std::function<int32_t(CKV90T1_Comm&, const Snapshot&)>;

struct Step {
    ApplyGroup group;
    std::string what;  // "the channel setup of Channel 1"
    Send send;
};

// The groups whose setups belong to the operational mode.
bool ModeBound(ApplyGroup group) {
    return group != G::Mode && group != G::Testers && group != G::TimeCode && group != G::Saved;
}

bool Chosen(const GroupSet& chosen, ApplyGroup group) {
    return chosen[size_t(group)];
}

void AddPathSteps(const Snapshot& file, const Snapshot& target, const GroupSet& chosen,
                  std::vector<Step>& steps) {
    for (uint32_t p = 0; p < protocol::kPathCount; ++p) {
        const ApplyGroup group = ApplyGroup(int(G::Path1) + int(p));
        if (!Chosen(chosen, group) || !file.paths[p] || !target.paths[p]) {
            continue;
        }
        const std::string name = GroupTitle(group);
        steps.push_back(
            {group, "the channel setup of " + name, [p](CKV90T1_Comm& c, const Snapshot& m) {
                 return c.SetChannelSetup(p, m.channel[p]);
             }});
        steps.push_back(
            {group, "the output setup of " + name,
             [p](CKV90T1_Comm& c, const Snapshot& m) { return c.SetOutputSetup(p, m.output[p]); }});
        steps.push_back(
            {group, "the output data setup of " + name, [p](CKV90T1_Comm& c, const Snapshot& m) {
                 return c.SetWholeOutputDataSetup(p, m.outputData[p]);
             }});
    }
    if (Chosen(chosen, G::Combiner) && file.combiner && target.combiner) {
        steps.push_back({G::Combiner, "the combiner setup", [](CKV90T1_Comm& c, const Snapshot& m) {
                             return c.SetCombinerSetup(m.combinerSignalBandwidth, m.combinerSetup);
                         }});
    }
}

void AddModeGroupSteps(const Snapshot& file, const Snapshot& target, const GroupSet& chosen,
                       std::vector<Step>& steps) {
    for (uint32_t ch = 0; Chosen(chosen, G::Dau) && file.dau && target.dau && ch < kDauChannels;
         ++ch) {
        const std::string name = "DAU channel " + std::to_string(ch + 1);
        steps.push_back({G::Dau, "the setup of " + name, [ch](CKV90T1_Comm& c, const Snapshot& m) {
                             const protocol::DauChannel& d = m.dauChannels[ch];
                             return c.SendDauChannelSetup(ch, d.signalBandwidth,
                                                          d.samplesPerDatagram, d.basebandInput,
                                                          d.singleEndedInput, d.impedance);
                         }});
        steps.push_back(
            {G::Dau, "the DAC setup of " + name, [ch](CKV90T1_Comm& c, const Snapshot& m) {
                 const protocol::DauChannel& d = m.dauChannels[ch];
                 return c.SendDauDacSetup(ch, d.dacGain, d.dacBaseline);
             }});
    }
    const bool tape = Chosen(chosen, G::Tape) && file.tape && target.tape;
    for (uint32_t i = 0; tape && i < protocol::kPathCount; ++i) {
        const std::string name = "tape converter " + std::to_string(i + 1);
        steps.push_back({G::Tape, "the setup of " + name, [i](CKV90T1_Comm& c, const Snapshot& m) {
                             const protocol::TapeChannel& t = m.tapeConverters[i];
                             return c.SendTapeSetup(i, i == 2 ? 1 : 0, t.bandwidthPercent,
                                                    t.inputFrequency, t.outputFrequency,
                                                    t.inputSelect);
                         }});
        steps.push_back(
            {G::Tape, "the output setup of " + name, [i](CKV90T1_Comm& c, const Snapshot& m) {
                 const protocol::TapeChannel& t = m.tapeConverters[i];
                 return c.SendTapeOutputSetup(i, t.basebandOutputCode, t.basebandDacValue);
             }});
    }
    if (tape) {
        steps.push_back(
            {G::Tape, "the tape IF output setup", [](CKV90T1_Comm& c, const Snapshot& m) {
                 return c.SendTapeIfOutputSetup(m.tapeIfOutput.selector, m.tapeIfOutput.value);
             }});
    }
}

void AddDeviceSteps(const GroupSet& chosen, std::vector<Step>& steps) {
    static const char* const kStreams[kTesterStreams] = {
        "Channel 1 I", "Channel 1 Q", "Channel 2 I", "Channel 2 Q", "Combiner I", "Combiner Q"};
    for (uint32_t i = 0; Chosen(chosen, G::Testers) && i < kTesterStreams; ++i) {
        steps.push_back({G::Testers, std::string("the receive tester setup of ") + kStreams[i],
                         [i](CKV90T1_Comm& c, const Snapshot& m) {
                             return c.SetBertSetup(i / 2, i % 2, m.testers[i]);
                         }});
    }
    if (Chosen(chosen, G::TimeCode)) {
        steps.push_back(
            {G::TimeCode, "the time code setup",
             [](CKV90T1_Comm& c, const Snapshot& m) { return c.SendTimeCodeSetup(m.timeCode); }});
    }
    if (Chosen(chosen, G::Saved)) {
        steps.push_back(
            {G::Saved, "the saved-setups flags", [](CKV90T1_Comm& c, const Snapshot& m) {
                 const SavedSetupsFlags& f = m.savedSetups;
                 return c.SetSetupsFlags(f.useAtBoot != 0, f.path[0] != 0, f.path[1] != 0,
                                         f.path[2] != 0);
             }});
    }
}

std::vector<Step> StepsOf(const Snapshot& file, const Snapshot& target, const GroupSet& chosen) {
    std::vector<Step> steps;
    if (file.mode == target.mode) {
        AddPathSteps(file, target, chosen, steps);
        AddModeGroupSteps(file, target, chosen, steps);
    }
    AddDeviceSteps(chosen, steps);
    return steps;
}

// Whether a snapshot holds any part of the group.
bool Holds(const Snapshot& snapshot, ApplyGroup group) {
    for (const Section& section : Sections()) {
        for (int i = 0; i < section.count; ++i) {
            if (section.GroupOf(i) == group && section.Held(snapshot, i)) {
                return true;
            }
        }
    }
    return false;
}

// The chosen groups of the file that cannot go to the device as it stands.
std::vector<std::string> LeftOut(const Snapshot& file, const Snapshot& target,
                                 const GroupSet& chosen) {
    std::vector<std::string> failures;
    for (ApplyGroup group : GroupsOf(file)) {
        if (!Chosen(chosen, group) || !ModeBound(group)) {
            continue;
        }
        const std::string title = GroupTitle(group);
        if (file.mode != target.mode) {
            failures.push_back(title + ": not applied: the device is in mode " +
                               protocol::ModeLabel(int(target.mode)) +
                               ", the file's setups are for " +
                               protocol::ModeLabel(int(file.mode)) + ".");
        } else if (!Holds(target, group)) {
            failures.push_back(title + ": not applied: the device has none.");
        }
    }
    return failures;
}

// The device's snapshot with the chosen groups' values of the file in place.
Snapshot Merged(const Snapshot& file, const Snapshot& device, const GroupSet& chosen) {
    Snapshot merged = device;
    for (const Section& section : Sections()) {
        for (int i = 0; i < section.count; ++i) {
            if (!Chosen(chosen, section.GroupOf(i)) || !section.Held(file, i) ||
                !section.Held(device, i)) {
                continue;
            }
            for (const Field& field : section.fields) {
                if (Carried(section, field, file.mode) && Carried(section, field, device.mode)) {
                    field.set(merged, i, field.get(file, i));
                }
            }
        }
    }
    return merged;
}

std::string CodeText(uint16_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

bool ChangesMode(const Snapshot& file, const Snapshot& device, const GroupSet& chosen) {
    return Chosen(chosen, G::Mode) && file.mode != device.mode;
}

std::string ModeStep(const Snapshot& file) {
    return "the operational mode " + protocol::ModeLabel(int(file.mode)) + " (" +
           std::to_string(file.mode) + ")";
}

}  // namespace

std::string RefusalOf(const CKV90T1_Comm& comm, const Snapshot& file) {
    const auto* end = comm.m_ModeList + protocol::kModeListLength;
    if (std::find(comm.m_ModeList, end, file.mode) == end) {
        return "The device does not offer mode " + protocol::ModeLabel(int(file.mode)) + " (" +
               std::to_string(file.mode) + "), which the file holds.";
    }
    return "";
}

std::vector<std::string> PlanSteps(const Snapshot& file, const Snapshot& device,
                                   const GroupSet& chosen) {
    std::vector<std::string> plan;
    Snapshot target = device;
    if (ChangesMode(file, device, chosen)) {
        plan.push_back("send " + ModeStep(file) + " and wait for the device");
        ArrangeForMode(target, file.mode, device.fitted);
    }
    for (const std::string& left : LeftOut(file, target, chosen)) {
        plan.push_back("skip " + left);
    }
    for (const Step& step : StepsOf(file, target, chosen)) {
        plan.push_back("send " + step.what);
    }
    return plan;
}

ApplyReport Apply(CKV90T1_Comm& comm, const Snapshot& file, const Snapshot& device,
                  const GroupSet& chosen, const ApplyHooks& hooks) {
    ApplyReport report;
    if (const std::string problem = RangeProblem(file, chosen); !problem.empty()) {
        report.failures.push_back(problem + "; nothing was sent.");
        return report;
    }
    Snapshot target = device;
    if (ChangesMode(file, device, chosen)) {
        hooks.progress("Sending " + ModeStep(file), 0, 1);
        std::string error;
        if (!hooks.changeMode(file.mode)) {
            report.failures.push_back(std::string(GroupTitle(G::Mode)) +
                                      ": the device did not change to " + ModeStep(file) + ".");
        } else if (!ReadSnapshot(comm, &target, &error)) {
            report.failures.push_back("After the mode change " + error + ".");
        }
    }
    for (const std::string& left : LeftOut(file, target, chosen)) {
        report.failures.push_back(left);
    }
    const std::vector<Step> steps = StepsOf(file, target, chosen);
    const Snapshot merged = Merged(file, target, chosen);
    const int total = int(steps.size()) + 1;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        hooks.progress("Sending " + step.what, int(i), total);
        if (step.send(comm, merged) == 0) {
            report.failures.push_back(std::string(GroupTitle(step.group)) +
                                      ": the device refused " + step.what + " (command " +
                                      CodeText(comm.LastFailedCode()) + ").");
        }
    }
    hooks.progress("Reading the device back", total - 1, total);
    Snapshot after;
    if (!ReadSnapshot(comm, &after, &report.readBackError)) {
        return report;
    }
    report.readBack = after;
    for (const Difference& d : Compare(file, after)) {
        if (Chosen(chosen, d.group)) {
            report.remaining.push_back(d);
        }
    }
    return report;
}

}  // namespace setups
