#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "protocol/CKV90T1_Comm.h"
#include "setups/apply.h"
#include "setups/setup_file.h"
#include "sim/Profile.h"
#include "sim/SimDevice.h"
#include "tests/support/DeviceSession.h"
#include "tests/support/TempDir.h"

using namespace setups;
using Json = nlohmann::ordered_json;

namespace {

// The simulated device starts with its combiner filters at 0, which no page sends; a device in
// use holds what its combiner page sent.
void SetUpTheCombiner(CKV90T1_Comm& comm) {
    protocol::CombinerSetup combiner;
    ASSERT_NE(comm.ReadOperationalMode(), 0);
    ASSERT_NE(comm.SetCombinerSetup(4'000'000, combiner), 0);
}

Snapshot Read(CKV90T1_Comm& comm) {
    Snapshot snapshot;
    std::string error;
    EXPECT_TRUE(ReadSnapshot(comm, &snapshot, &error)) << error;
    return snapshot;
}

GroupSet Groups(std::initializer_list<ApplyGroup> groups) {
    GroupSet set{};
    for (ApplyGroup group : groups) {
        set[size_t(group)] = true;
    }
    return set;
}

bool ModeChange(CKV90T1_Comm& comm, uint32_t mode) {
    return comm.SetOperationalMode(mode, 0) != 0 && comm.ReadOperationalMode() != 0 &&
           comm.m_nOperationalMode == mode;
}

ApplyHooks Hooks(CKV90T1_Comm& comm, std::vector<std::string>* steps) {
    ApplyHooks hooks;
    hooks.changeMode = [&comm](uint32_t mode) { return ModeChange(comm, mode); };
    hooks.progress = [steps](const std::string& step, int, int) { steps->push_back(step); };
    return hooks;
}

std::string Joined(const ApplyReport& report) {
    std::string text = report.readBackError;
    for (const std::string& line : report.failures) {
        text += line + "\n";
    }
    for (const Difference& d : report.remaining) {
        text += d.where + " " + d.field + ": " + d.fileValue + " / " + d.deviceValue + "\n";
    }
    return text;
}

// The payload of the last request with that code whose first byte is `first`.
std::vector<uint8_t> LastPayload(testsupport::DeviceSession& session, uint16_t code,
                                 uint8_t first) {
    const auto frames = session.Sim().Device().ReceivedFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->code == code && !it->payload.empty() && it->payload[0] == first) {
            return it->payload;
        }
    }
    return {};
}

// Changes values on several pages of the device, as an operator would between missions.
void ChangeThePages(CKV90T1_Comm& comm) {
    protocol::ChannelSetup record = comm.m_ChannelSetup[0];
    record.bitRate = 5'000'000;
    record.pcmCode = 1;
    record.tuningFrequency = 2'250'500'000;
    ASSERT_NE(comm.SetChannelSetup(0, record), 0);
    ASSERT_NE(comm.SetOutputPcmCode(1, 2), 0);
    ASSERT_NE(comm.SetCombinerType(1), 0);
    protocol::TimeCodeSetup time = comm.m_TimeCode;
    time.carrier = 3;
    ASSERT_NE(comm.SendTimeCodeSetup(time), 0);
    protocol::BertStream tester;
    tester.enabled = 1;
    tester.pattern = 5;
    ASSERT_NE(comm.SetBertSetup(1, 0, tester), 0);
}

const Difference* Find(const std::vector<Difference>& differences, const std::string& field,
                       const std::string& where) {
    for (const Difference& d : differences) {
        if (d.field == field && d.where == where) {
            return &d;
        }
    }
    return nullptr;
}

}  // namespace

TEST(SetupFiles, ARoundTripPutsEveryChangedPageBackWithThePagesBytes) {
    testsupport::DeviceSession session;
    CKV90T1_Comm& comm = session.Comm();
    SetUpTheCombiner(comm);
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/mission.json";
    std::string error;
    const Snapshot saved = Read(comm);
    ASSERT_TRUE(WriteSetupFile(path, saved, &error)) << error;
    Snapshot file;
    ASSERT_TRUE(ReadSetupFile(path, &file, &error)) << error;
    EXPECT_TRUE(Compare(file, saved).empty());

    ChangeThePages(comm);
    const Snapshot changed = Read(comm);
    const std::vector<Difference> differences = Compare(file, changed);
    const Difference* rate = Find(differences, "bitRateBps", "Channel 1");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->section, "Channel setup");
    EXPECT_EQ(rate->fileValue, "2,000,000 bps");
    EXPECT_EQ(rate->deviceValue, "5,000,000 bps");
    const Difference* tuning = Find(differences, "tuningFrequencyHz", "Channel 1");
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->deviceValue, "2,250.5 MHz");
    ASSERT_NE(Find(differences, "pcmCode", "Channel 1"), nullptr);
    EXPECT_EQ(Find(differences, "pcmCode", "Channel 1")->deviceValue, "NRZ-M");
    EXPECT_EQ(Find(differences, "type", "")->deviceValue, "EGC");
    EXPECT_EQ(Find(differences, "enabled", "Channel 2 I")->deviceValue, "On");
    const GroupSet differ = GroupsThatDiffer(differences);
    EXPECT_EQ(differ, Groups({ApplyGroup::Path1, ApplyGroup::Path2, ApplyGroup::Combiner,
                              ApplyGroup::Testers, ApplyGroup::TimeCode}));

    std::vector<std::string> steps;
    const ApplyReport report = Apply(comm, file, changed, differ, Hooks(comm, &steps));
    EXPECT_TRUE(report.Clean()) << Joined(report);
    EXPECT_EQ(steps.front(), "Sending the channel setup of Channel 1");
    EXPECT_EQ(steps.back(), "Reading the device back");
    EXPECT_TRUE(Compare(file, Read(comm)).empty());

    // What went out is what the pages' own operations send for the file's values.
    const std::vector<uint8_t> applied = LastPayload(session, 0x1100, 0);
    const std::vector<uint8_t> combiner = session.LastPayload(0x1105);
    const std::vector<uint8_t> tester = session.LastPayload(0x1103);
    ASSERT_NE(comm.SetChannelSetup(0, file.channel[0]), 0);
    EXPECT_EQ(LastPayload(session, 0x1100, 0), applied);
    ASSERT_NE(comm.SetCombinerSetup(file.combinerSignalBandwidth, file.combinerSetup), 0);
    EXPECT_EQ(session.LastPayload(0x1105), combiner);
    ASSERT_NE(comm.SendBertSetup(2, 1, 0, 0, 11, 1, 0, 0, 0), 0);
    EXPECT_EQ(session.LastPayload(0x1103), tester);
}

TEST(SetupFiles, TheFileIsJsonThatReadsWellInADiffAndIsReplacedWhole) {
    testsupport::DeviceSession session;
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/mission.json";
    std::ofstream(path) << "an older file";
    std::string error;
    const Snapshot saved = Read(session.Comm());
    ASSERT_TRUE(WriteSetupFile(path, saved, &error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("{\n  \"format\": \"kv90t-setup\",\n  \"version\": 1,\n", 0), 0u);
    EXPECT_NE(text.find("\"pcmCode\": 0,\n        \"pcmCodeName\": \"NRZ-L\""), std::string::npos);
    EXPECT_NE(text.find("\"pskSubmodeName\": \"SOQPSK-TG\""), std::string::npos);
    EXPECT_LT(text.find("\"tuningFrequencyHz\""), text.find("\"bitRateBps\""));
    EXPECT_LT(text.find("\"operationalMode\""), text.find("\"paths\""));
    EXPECT_EQ(text.back(), '\n');
    const Json json = Json::parse(text);
    EXPECT_EQ(json["provenance"]["serialNumber"], "1A2B-007");
    EXPECT_EQ(json["provenance"]["hardwareConfigurationId"], 1234);
    EXPECT_EQ(json["testers"].size(), 6u);
    EXPECT_FALSE(json.contains("dauChannels"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
    EXPECT_FALSE(WriteSetupFile(dir.Path() + "/missing/mission.json", saved, &error));
    EXPECT_NE(error.find("/missing/mission.json: "), std::string::npos) << error;
}

TEST(SetupFiles, EveryKindOfBadFileIsRefusedWithItsPointer) {
    testsupport::DeviceSession session;
    const Json good = Json::parse(SetupFileText(Read(session.Comm())));
    const struct {
        std::function<void(Json&)> spoil;
        std::string error;
    } kCases[] = {
        {[](Json& j) { j["format"] = "kv90t-limits"; }, "f: /format: \"kv90t-limits\" is not"},
        {[](Json& j) { j["version"] = 2; }, "f: /version: 2 is not a version this console reads"},
        {[](Json& j) { j.erase("timeCode"); }, "f: /timeCode: the file lacks it"},
        {[](Json& j) { j["paths"][0]["channelSetup"].erase("bitRateBps"); },
         "f: /paths/0/channelSetup/bitRateBps: the file lacks it"},
        {[](Json& j) { j["paths"][0]["channelSetup"]["colour"] = 1; },
         "f: /paths/0/channelSetup/colour: unknown field in mode PSK"},
        {[](Json& j) { j["paths"][1]["channelSetup"]["maxModIndexX100Minus1"] = 40; },
         "f: /paths/1/channelSetup/maxModIndexX100Minus1: unknown field in mode PSK"},
        {[](Json& j) { j["dauChannels"] = Json::array(); },
         "f: /dauChannels: unknown field for mode PSK"},
        {[](Json& j) { j["paths"][0]["channelSetup"]["bitRateBps"] = "fast"; },
         "f: /paths/0/channelSetup/bitRateBps: \"fast\" is not a whole number"},
        {[](Json& j) { j["combiner"]["type"] = 2.5; },
         "f: /combiner/type: 2.5 is not a whole number"},
        {[](Json& j) { j["testers"][3]["pattern"] = 300; },
         "f: /testers/3/pattern: 300 is outside what the field holds, 0 to 255"},
        {[](Json& j) { j["paths"][2]["outputDataSetup"]["pcmCodeName"] = "NRZ-M"; },
         "f: /paths/2/outputDataSetup/pcmCodeName: \"NRZ-M\" does not name pcmCode 0 (\"NRZ-L\")"},
        {[](Json& j) {
             j["operationalMode"]["mode"] = 99;
             j["operationalMode"].erase("modeName");
         },
         "f: /operationalMode/mode: 99 is no operational mode (1 to 14)"},
        {[](Json& j) { j["paths"] = Json::array({nullptr}); },
         "f: /paths: [null] is not a list of 3"},
        {[](Json& j) { j["testers"][0] = 1; }, "f: /testers/0: 1 is not an object"},
        {[](Json& j) { j = Json::array(); }, "f: /: [] is not an object"},
    };
    for (const auto& c : kCases) {
        Json spoilt = good;
        c.spoil(spoilt);
        Snapshot file;
        std::string error;
        EXPECT_FALSE(ParseSetupText(spoilt.dump(), "f", &file, &error)) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    Snapshot file;
    std::string error;
    EXPECT_FALSE(ParseSetupText("{\"format\": ", "f", &file, &error));
    EXPECT_EQ(error.rfind("f: not JSON: ", 0), 0u) << error;
    EXPECT_FALSE(ReadSetupFile("/nonexistent/f.json", &file, &error));
    EXPECT_EQ(error, "/nonexistent/f.json: No such file or directory");
}

TEST(SetupFiles, ValuesThePagesWouldNotTakeAreFoundBeforeAnythingIsSent) {
    testsupport::DeviceSession session;
    SetUpTheCombiner(session.Comm());
    const Json good = Json::parse(SetupFileText(Read(session.Comm())));
    const GroupSet all = Groups({ApplyGroup::Mode, ApplyGroup::Path1, ApplyGroup::Path2,
                                 ApplyGroup::Path3, ApplyGroup::Combiner, ApplyGroup::Testers,
                                 ApplyGroup::TimeCode, ApplyGroup::Saved});
    const struct {
        std::function<void(Json&)> spoil;
        std::string problem;
    } kCases[] = {
        {[](Json& j) { j["paths"][0]["channelSetup"]["bitRateBps"] = 70'000'000; },
         "/paths/0/channelSetup/bitRateBps: 70000000 is outside the accepted range 0 to 60000000"},
        {[](Json& j) {
             j["paths"][1]["outputDataSetup"]["pcmCode"] = 20;
             j["paths"][1]["outputDataSetup"].erase("pcmCodeName");
         },
         "/paths/1/outputDataSetup/pcmCode: 20 is no PCM code: accepted are 0 to 14 and 64 to 73"},
        {[](Json& j) { j["paths"][0]["channelSetup"]["carrierLoopBandwidth"] = 300; },
         "/paths/0/channelSetup/carrierLoopBandwidth: 300 is outside what mode PSK accepts with "
         "the path's other values (it would be sent as 255)"},
        {[](Json& j) {
             j["paths"][2]["channelSetup"]["agcFreeze"] = 1;
             j["paths"][2]["channelSetup"]["agcZero"] = 1;
         },
         "/paths/2/channelSetup/agcZero: 1 with agcFreeze 1: AGC freeze and AGC zero exclude"},
        {[](Json& j) { j["combiner"]["snrFilterBandwidthHz"] = 5; },
         "/combiner/snrFilterBandwidthHz: 5 is outside the accepted range 10 to 100000"},
        {[](Json& j) { j["testers"][5]["pattern"] = 18; },
         "/testers/5/pattern: 18 is outside the accepted range 0 to 17"},
    };
    for (const auto& c : kCases) {
        Json spoilt = good;
        c.spoil(spoilt);
        Snapshot file;
        std::string error;
        ASSERT_TRUE(ParseSetupText(spoilt.dump(), "f", &file, &error)) << error;
        EXPECT_EQ(RangeProblem(file, all).rfind(c.problem, 0), 0u) << RangeProblem(file, all);
        // A group left out is not checked.
        GroupSet others = all;
        others[size_t(ApplyGroup::Path1)] = others[size_t(ApplyGroup::Path2)] =
            others[size_t(ApplyGroup::Path3)] = others[size_t(ApplyGroup::Combiner)] =
                others[size_t(ApplyGroup::Testers)] = false;
        EXPECT_EQ(RangeProblem(file, others), "");
    }
}

TEST(SetupFiles, ARefusedCommandIsListedAndTheRestIsApplied) {
    testsupport::DeviceSession session;
    CKV90T1_Comm& comm = session.Comm();
    SetUpTheCombiner(comm);
    const Snapshot file = Read(comm);
    ChangeThePages(comm);
    const Snapshot changed = Read(comm);
    sim::Fault refuse = sim::MakeFault(sim::FaultKind::NoReply);
    refuse.code = 0x1106;
    session.Sim().Device().InjectFault(refuse);
    std::vector<std::string> steps;
    const GroupSet differ = GroupsThatDiffer(Compare(file, changed));
    const ApplyReport report = Apply(comm, file, changed, differ, Hooks(comm, &steps));
    ASSERT_EQ(report.failures.size(), 1u) << Joined(report);
    EXPECT_EQ(report.failures[0],
              "Time code: the device refused the time code setup (command 0x1106).");
    EXPECT_FALSE(report.Clean());
    EXPECT_EQ(Find(Compare(file, Read(comm)), "bitRateBps", "Channel 1"), nullptr);

    // A device that answers but keeps its old value: the read-back lists it.
    ChangeThePages(comm);
    session.Sim().Device().SetCommand(0x1106,
                                      [](const sim::Frame&) { return std::vector<uint8_t>(5, 0); });
    const ApplyReport kept =
        Apply(comm, file, Read(comm), Groups({ApplyGroup::TimeCode}), Hooks(comm, &steps));
    EXPECT_TRUE(kept.failures.empty()) << Joined(kept);
    ASSERT_EQ(kept.remaining.size(), 1u) << Joined(kept);
    EXPECT_EQ(kept.remaining[0].section, "Time code");
    EXPECT_EQ(kept.remaining[0].field, "carrier");
    EXPECT_EQ(kept.remaining[0].fileValue, "No Carrier");
    EXPECT_EQ(kept.remaining[0].deviceValue, "10 kHz");
}

TEST(SetupFiles, AFileFromAnotherDeviceWarnsAndAppliesOnlyTheChosenGroups) {
    testsupport::DeviceSession full;
    ASSERT_TRUE(ModeChange(full.Comm(), protocol::kModeMsPcmFmGmsk));
    Snapshot file = Read(full.Comm());
    file.channel[0].bitRate = 1'500'000;
    file.channel[1].bitRate = 1'250'000;
    Snapshot reread;
    std::string error;
    ASSERT_TRUE(ParseSetupText(SetupFileText(file), "f", &reread, &error)) << error;

    testsupport::DeviceSession other(*sim::FindProfile("pcmfm"));
    CKV90T1_Comm& comm = other.Comm();
    const Snapshot device = Read(comm);
    const std::vector<std::string> warnings = Warnings(reread, device);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "The file was saved on hardware configuration 1234, this device has 124.");
    EXPECT_EQ(RefusalOf(comm, reread), "");
    std::vector<std::string> steps;
    const ApplyReport report =
        Apply(comm, reread, device, Groups({ApplyGroup::Path1}), Hooks(comm, &steps));
    EXPECT_TRUE(report.Clean()) << Joined(report);
    const std::vector<Difference> after = Compare(reread, Read(comm));
    EXPECT_EQ(Find(after, "bitRateBps", "Channel 1"), nullptr);
    ASSERT_NE(Find(after, "bitRateBps", "Channel 2"), nullptr);
    EXPECT_EQ(Find(after, "bitRateBps", "Channel 2")->fileValue, "1,250,000 bps");
    EXPECT_EQ(steps.size(), 4u);  // three setups of the path, then the read-back

    reread.mode = protocol::kModePsk;
    EXPECT_EQ(RefusalOf(comm, reread),
              "The device does not offer mode PSK (3), which the file holds.");
}

TEST(SetupFiles, TheModeChangesFirstAndThenItsSetupsFollow) {
    testsupport::DeviceSession session;
    CKV90T1_Comm& comm = session.Comm();
    ASSERT_TRUE(ModeChange(comm, protocol::kModeBitSync));
    Snapshot file = Read(comm);
    file.channel[0].bitRate = 3'000'000;
    ASSERT_TRUE(ModeChange(comm, protocol::kModePsk));
    const Snapshot device = Read(comm);
    const std::vector<std::string> warnings = Warnings(file, device);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "The file holds mode Bit Sync, the device is in mode PSK: applying the "
              "mode changes it first.");
    const GroupSet differ = GroupsThatDiffer(Compare(file, device));
    EXPECT_TRUE(differ[size_t(ApplyGroup::Mode)]);
    const std::vector<std::string> plan = PlanSteps(file, device, differ);
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.front(), "send the operational mode Bit Sync (1) and wait for the device");

    // Without the mode, the mode's setups cannot go.
    GroupSet noMode = differ;
    noMode[size_t(ApplyGroup::Mode)] = false;
    noMode[size_t(ApplyGroup::Path1)] = true;
    EXPECT_EQ(PlanSteps(file, device, noMode).front(),
              "skip Channel 1: not applied: the device is in mode PSK, the file's setups are for "
              "Bit Sync.");

    GroupSet all = differ;
    all[size_t(ApplyGroup::Path1)] = true;
    std::vector<std::string> steps;
    const ApplyReport report = Apply(comm, file, device, all, Hooks(comm, &steps));
    EXPECT_TRUE(report.Clean()) << Joined(report);
    EXPECT_EQ(comm.m_nOperationalMode, uint32_t(protocol::kModeBitSync));
    EXPECT_EQ(steps.front(), "Sending the operational mode Bit Sync (1)");
    EXPECT_TRUE(Compare(file, Read(comm)).empty());
}

// The DAU and tape modes hold their own groups: changed on the device, a file puts them back.
TEST(SetupFiles, TheDauAndTapeGroupsGoBackToTheFilesValues) {
    testsupport::DeviceSession session;
    CKV90T1_Comm& comm = session.Comm();
    ASSERT_TRUE(ModeChange(comm, protocol::kModeDau));
    const Snapshot dau = Read(comm);
    ASSERT_TRUE(dau.dau);
    EXPECT_FALSE(dau.paths[0] || dau.combiner || dau.tape);
    ASSERT_NE(comm.SendDauChannelSetup(1, 40'000, 100, 2, 1, 2), 0);
    ASSERT_NE(comm.SendDauDacSetup(0, 1000, 500), 0);
    std::vector<std::string> steps;
    const Snapshot changed = Read(comm);
    const std::vector<Difference> differences = Compare(dau, changed);
    EXPECT_EQ(differences.size(), 7u);
    EXPECT_EQ(Find(differences, "signalBandwidthHz", "Channel 2")->deviceValue, "40 kHz");
    ApplyReport report =
        Apply(comm, dau, changed, GroupsThatDiffer(differences), Hooks(comm, &steps));
    EXPECT_TRUE(report.Clean()) << Joined(report);

    ASSERT_TRUE(ModeChange(comm, protocol::kModeTape));
    const Snapshot tape = Read(comm);
    ASSERT_TRUE(tape.tape);
    EXPECT_FALSE(tape.dau || tape.paths[0]);
    ASSERT_NE(comm.SendTapeSetup(2, 1, 80, 70'000'000, 1'450'000'000, 3), 0);
    ASSERT_NE(comm.SendTapeOutputSetup(0, 2, 12'000), 0);
    ASSERT_NE(comm.SendTapeIfOutputSetup(2, 65'000), 0);
    const Snapshot tapeChanged = Read(comm);
    EXPECT_EQ(Find(Compare(tape, tapeChanged), "outputFrequencyHz", "Converter 3")->deviceValue,
              "1,450 MHz");
    report = Apply(comm, tape, tapeChanged, Groups({ApplyGroup::Tape}), Hooks(comm, &steps));
    EXPECT_TRUE(report.Clean()) << Joined(report);
    EXPECT_TRUE(Compare(tape, Read(comm)).empty());
}
