#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "sim/SimDevice.h"
#include "tests/ctl/ctl_run.h"
#include "tests/support/TempDir.h"

using Json = nlohmann::json;

namespace {

class CtlConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // A device in use: its combiner holds what the combiner page sent.
        ASSERT_EQ(Run({"combiner", "set", "snrFilterBandwidth=20000", "phaseFilterBandwidth=20000",
                       "signalBandwidth=4000000"})
                      .status,
                  0);
    }
    CtlRun Run(std::vector<std::string> command, bool json = false) {
        return RunCtl(At(m_sim, std::move(command), json));
    }
    // How many requests that change the device it received since the last call.
    int Writes() {
        int writes = 0;
        for (const sim::Frame& frame : m_sim.Device().ReceivedFrames()) {
            const bool read = (frame.code & 0xF000) == 0x2000 || (frame.code & 0xF000) == 0x4000 ||
                              frame.code == 0x1001 || frame.code == 0x1002 ||
                              frame.code == 0x1003 || frame.code == 0x1004 ||
                              frame.code == 0x1008 || frame.code == 0x0000;
            writes += read ? 0 : 1;
        }
        m_sim.Device().ClearReceivedFrames();
        return writes;
    }
    std::string File(const std::string& name) { return m_dir.Path() + "/" + name; }

    testsupport::SimulatedDevice m_sim;
    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(CtlConfig, SaveDiffAndApplyWithTheirExitStatuses) {
    const std::string file = File("mission.json");
    const CtlRun save = Run({"config", "save", file});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_NE(save.out.find("file: " + file + "\n"), std::string::npos) << save.out;
    EXPECT_NE(save.out.find("modeName: PSK\n"), std::string::npos);
    EXPECT_EQ(Run({"config", "diff", file}).status, 0);

    ASSERT_EQ(Run({"setup", "set", "0", "bitRate=5000000"}).status, 0);
    ASSERT_EQ(Run({"combiner", "set", "type=1"}).status, 0);
    const CtlRun diff = Run({"config", "diff", file});
    EXPECT_EQ(diff.status, 3);
    EXPECT_NE(diff.out.find("equal: no\n"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("    group: path1\n    section: Channel setup\n    path: Channel 1\n"
                            "    field: bitRateBps\n    file: 2,000,000 bps\n"
                            "    device: 5,000,000 bps\n"),
              std::string::npos)
        << diff.out;
    const CtlRun jsonDiff = Run({"config", "diff", file}, true);
    EXPECT_EQ(jsonDiff.status, 3);
    const Json parsed = Json::parse(jsonDiff.out);
    EXPECT_EQ(parsed["equal"], false);
    ASSERT_EQ(parsed["differences"].size(), 2u) << jsonDiff.out;
    EXPECT_EQ(parsed["differences"][1]["field"], "type");
    EXPECT_EQ(parsed["differences"][1]["file"], "MRC");
    EXPECT_EQ(parsed["differences"][1]["device"], "EGC");

    Writes();
    const CtlRun dry = Run({"config", "apply", file, "--dry-run"}, true);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(Writes(), 0);
    const Json plan = Json::parse(dry.out);
    EXPECT_EQ(plan["dryRun"], true);
    EXPECT_EQ(plan["groups"], Json::parse(R"([{"group":"path1"},{"group":"combiner"}])"));
    EXPECT_EQ(plan["steps"][0]["step"], "send the channel setup of Channel 1");
    EXPECT_EQ(plan["steps"][3]["step"], "send the combiner setup");

    const CtlRun apply = Run({"config", "apply", file}, true);
    EXPECT_EQ(apply.status, 0) << apply.err << apply.out;
    EXPECT_EQ(Writes(), 4);
    const Json applied = Json::parse(apply.out);
    EXPECT_EQ(applied["failures"], Json::array());
    EXPECT_EQ(applied["remaining"], Json::array());
    EXPECT_EQ(Run({"config", "diff", file}).status, 0);

    ASSERT_EQ(Run({"setup", "set", "1", "bitRate=6000000"}).status, 0);
    Writes();
    const CtlRun only = Run({"config", "apply", file, "--only", "testers,timeCode"}, true);
    EXPECT_EQ(only.status, 0) << only.err;
    EXPECT_EQ(Writes(), 7);  // six tester streams and the time code
    EXPECT_EQ(Run({"config", "diff", file}).status, 3);
}

TEST_F(CtlConfig, BadFilesAndWordsAreRefusedAndSendNothing) {
    const std::string file = File("mission.json");
    ASSERT_EQ(Run({"config", "save", file}).status, 0);
    std::ifstream in(file);
    Json good = Json::parse(in);

    const std::string notJson = File("not.json");
    std::ofstream(notJson) << "[1, 2";
    Writes();
    for (const std::string verb : {"diff", "apply"}) {
        const CtlRun run = Run({"config", verb, notJson});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("kv90t-ctl: " + notJson + ": not JSON: ", 0), 0u) << run.err;
    }
    EXPECT_TRUE(m_sim.Device().ReceivedFrames().empty());

    Json wide = good;
    wide["paths"][0]["channelSetup"]["bitRateBps"] = 70'000'000;
    wide["paths"][0]["channelSetup"]["pcmCode"] = 3;
    wide["paths"][0]["channelSetup"].erase("pcmCodeName");
    const std::string wideFile = File("wide.json");
    std::ofstream(wideFile) << wide.dump(2);
    Writes();
    const CtlRun refused = Run({"config", "apply", wideFile});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "kv90t-ctl: config apply: " + wideFile +
                               ": /paths/0/channelSetup/bitRateBps: 70000000 is outside the "
                               "accepted range 0 to 60000000; nothing was sent\n");
    EXPECT_EQ(Writes(), 0);

    const struct {
        std::vector<std::string> words;
        std::string error;
    } kUsage[] = {
        {{"config"}, "config needs save FILE, diff FILE or apply FILE"},
        {{"config", "load", file}, "config needs save FILE"},
        {{"config", "apply", file, "--only", "path1,colour"}, "--only: unknown group 'colour'"},
        {{"config", "diff", file, "--dry-run"}, "config diff: unexpected '--dry-run'"},
    };
    for (const auto& c : kUsage) {
        const CtlRun run = Run(c.words);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_TRUE(m_sim.Device().ReceivedFrames().empty());

    const CtlRun unwritable = Run({"config", "save", m_dir.Path() + "/missing/mission.json"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("config save: cannot write " + m_dir.Path() +
                                  "/missing/mission.json: "),
              std::string::npos)
        << unwritable.err;
}

TEST_F(CtlConfig, ACommandTheDeviceRefusesIsListedAndTheRestApplied) {
    const std::string file = File("mission.json");
    ASSERT_EQ(Run({"config", "save", file}).status, 0);
    ASSERT_EQ(Run({"setup", "set", "2", "bitRate=5000000"}).status, 0);
    ASSERT_EQ(Run({"combiner", "set", "type=2"}).status, 0);
    sim::Fault refuse = sim::MakeFault(sim::FaultKind::NoReply);
    refuse.code = 0x1105;
    m_sim.Device().InjectFault(refuse);
    const CtlRun apply = Run({"config", "apply", file});
    EXPECT_EQ(apply.status, 1);
    EXPECT_NE(apply.out.find("failures:\n  - 0\n    failure: Combiner: the device refused the "
                             "combiner setup (command 0x1105).\n"),
              std::string::npos)
        << apply.out;
    // The simulated device keeps what it does not answer: the read-back finds all in place.
    EXPECT_NE(apply.out.find("remaining:\n"), std::string::npos) << apply.out;
    EXPECT_EQ(Run({"config", "diff", file}).status, 0);
}
