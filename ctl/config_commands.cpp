// config save, diff and apply: a receiver's whole configuration in a setup file, compared with
// the device and applied to it through the same code as the console's.

#include <sstream>

#include "ctl/commands.h"
#include "protocol/CKV90T1_Comm.h"
#include "setups/apply.h"
#include "setups/setup_file.h"

namespace ctl {
namespace {

constexpr int kDiffer = 3;

struct ConfigWords {
    std::string verb;
    std::string file;
    setups::GroupSet only{};  // all false: every group that differs
    bool dryRun = false;
};

setups::GroupSet ParseGroups(const std::string& list) {
    setups::GroupSet groups{};
    std::istringstream words(list);
    for (std::string key; std::getline(words, key, ',');) {
        setups::ApplyGroup group;
        if (!setups::GroupOfKey(key, &group)) {
            std::string known;
            for (int g = 0; g < setups::kApplyGroups; ++g) {
                known += std::string(known.empty() ? "" : ", ") + GroupKey(setups::ApplyGroup(g));
            }
            throw UsageError("--only: unknown group '" + key + "' (groups: " + known + ")");
        }
        groups[size_t(group)] = true;
    }
    return groups;
}

ConfigWords ParseWords(const std::vector<std::string>& words) {
    if (words.size() < 3 || (words[1] != "save" && words[1] != "diff" && words[1] != "apply")) {
        throw UsageError(
            "config needs save FILE, diff FILE or apply FILE [--only GROUP,...] "
            "[--dry-run]");
    }
    ConfigWords parsed{words[1], words[2]};
    for (size_t i = 3; i < words.size(); ++i) {
        if (parsed.verb == "apply" && words[i] == "--dry-run") {
            parsed.dryRun = true;
        } else if (parsed.verb == "apply" && words[i] == "--only" && i + 1 < words.size()) {
            parsed.only = ParseGroups(words[++i]);
        } else {
            throw UsageError("config " + parsed.verb + ": unexpected '" + words[i] + "'");
        }
    }
    return parsed;
}

setups::Snapshot ReadFile(const std::string& path) {
    setups::Snapshot file;
    std::string error;
    if (!setups::ReadSetupFile(path, &file, &error)) {
        throw UsageError(error);
    }
    return file;
}

std::vector<Record> TextList(const std::vector<std::string>& texts, const char* name) {
    std::vector<Record> records;
    for (const std::string& text : texts) {
        records.push_back(Record().Add(name, text));
    }
    return records;
}

std::vector<Record> DifferenceList(const std::vector<setups::Difference>& differences) {
    std::vector<Record> records;
    for (const setups::Difference& d : differences) {
        records.push_back(Record()
                              .Add("group", setups::GroupKey(d.group))
                              .Add("section", d.section)
                              .Add("path", d.where)
                              .Add("field", d.field)
                              .Add("file", d.fileValue)
                              .Add("device", d.deviceValue));
    }
    return records;
}

std::vector<Record> GroupList(const setups::GroupSet& groups) {
    std::vector<std::string> keys;
    for (int g = 0; g < setups::kApplyGroups; ++g) {
        if (groups[size_t(g)]) {
            keys.push_back(setups::GroupKey(setups::ApplyGroup(g)));
        }
    }
    return TextList(keys, "group");
}

bool ReadDevice(Context& c, setups::Snapshot* device) {
    std::string error;
    if (!setups::ReadSnapshot(c.comm, device, &error)) {
        c.Fail("config: " + error);
        return false;
    }
    return true;
}

int Save(Context& c, const std::string& path) {
    setups::Snapshot device;
    if (!ReadDevice(c, &device)) {
        return kDeviceFailed;
    }
    std::string error;
    if (!setups::WriteSetupFile(path, device, &error)) {
        return c.Fail("config save: cannot write " + error);
    }
    std::vector<std::string> groups;
    for (setups::ApplyGroup group : setups::GroupsOf(device)) {
        groups.push_back(setups::GroupKey(group));
    }
    c.Print(Record()
                .Add("file", path)
                .Add("serialNumber", device.provenance.serialNumber)
                .Add("mode", device.mode)
                .Add("modeName", protocol::ModeLabel(int(device.mode)))
                .Add("groups", TextList(groups, "group")));
    return kSuccess;
}

int Diff(Context& c, const std::string& path, const setups::Snapshot& file) {
    setups::Snapshot device;
    if (!ReadDevice(c, &device)) {
        return kDeviceFailed;
    }
    const auto differences = setups::Compare(file, device);
    c.Print(Record()
                .Add("file", path)
                .Add("equal", differences.empty())
                .Add("warnings", TextList(setups::Warnings(file, device), "warning"))
                .Add("differences", DifferenceList(differences)));
    return differences.empty() ? kSuccess : kDiffer;
}

// The mode change as `mode set` makes it: the command, then the mode the device reports.
bool ChangeMode(Context& c, uint32_t mode) {
    return c.comm.SetOperationalMode(mode, 0) != 0 && c.comm.ReadOperationalMode() != 0 &&
           c.comm.m_nOperationalMode == mode;
}

int Apply(Context& c, const ConfigWords& words, const setups::Snapshot& file) {
    setups::Snapshot device;
    if (!ReadDevice(c, &device)) {
        return kDeviceFailed;
    }
    if (const std::string refusal = setups::RefusalOf(c.comm, file); !refusal.empty()) {
        c.Fail("config apply: " + words.file + ": " + refusal);
        return kUsageError;
    }
    const auto differences = setups::Compare(file, device);
    const bool chosen = std::find(words.only.begin(), words.only.end(), true) != words.only.end();
    const setups::GroupSet groups = chosen ? words.only : setups::GroupsThatDiffer(differences);
    if (const std::string problem = setups::RangeProblem(file, groups); !problem.empty()) {
        c.Fail("config apply: " + words.file + ": " + problem + "; nothing was sent");
        return kUsageError;
    }
    Record record;
    record.Add("file", words.file)
        .Add("warnings", TextList(setups::Warnings(file, device), "warning"))
        .Add("groups", GroupList(groups));
    if (words.dryRun) {
        c.Print(record.Add("dryRun", true)
                    .Add("steps", TextList(setups::PlanSteps(file, device, groups), "step"))
                    .Add("differences", DifferenceList(differences)));
        return kSuccess;
    }
    setups::ApplyHooks hooks;
    hooks.changeMode = [&c](uint32_t mode) { return ChangeMode(c, mode); };
    hooks.progress = [](const std::string&, int, int) {};
    const setups::ApplyReport report = setups::Apply(c.comm, file, device, groups, hooks);
    record.Add("dryRun", false)
        .Add("failures", TextList(report.failures, "failure"))
        .Add("remaining", DifferenceList(report.remaining));
    if (!report.readBackError.empty()) {
        record.Add("readBackError", report.readBackError);
    }
    c.Print(record);
    return report.Clean() ? kSuccess : kDeviceFailed;
}

}  // namespace

Action ParseConfig(const std::vector<std::string>& words) {
    const ConfigWords parsed = ParseWords(words);
    if (parsed.verb == "save") {
        return [path = parsed.file](Context& c) { return Save(c, path); };
    }
    const setups::Snapshot file = ReadFile(parsed.file);
    if (parsed.verb == "diff") {
        return [parsed, file](Context& c) { return Diff(c, parsed.file, file); };
    }
    return [parsed, file](Context& c) { return Apply(c, parsed, file); };
}

}  // namespace ctl
