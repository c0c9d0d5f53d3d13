#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <fstream>

#include "pages/setup/CKV90T1_SetupPSK_ChannelDlg.h"
#include "pages/setup/CKV90T1_SetupPSK_CombinerDlg.h"
#include "protocol/CKV90T1_Comm.h"
#include "resources/resource_ids.h"
#include "setups/setup_file.h"
#include "shell/CKV90TDlg.h"
#include "tests/support/DeviceSession.h"
#include "tests/support/TempDir.h"
#include "ui/MessageBoxes.h"

using setups::ApplyGroup;

namespace {

class SetupFileCommands : public ::testing::Test {
protected:
    SetupFileCommands() {
        // A device in use: its combiner holds what the combiner page sent.
        m_session.Comm().ReadOperationalMode();
        m_session.Comm().SetCombinerSetup(4'000'000, protocol::CombinerSetup{});
        m_window.SetProgramFolder(m_folder.Path());
        m_window.show();
    }
    SetupFiles& Commands() { return m_window.SetupFileCommands(); }
    std::string File(const std::string& name) { return m_folder.Path() + "/" + name; }
    // The row of the table that shows a field of a path, or -1.
    static int Row(QTableWidget& table, const std::string& where, const std::string& field) {
        for (int row = 0; row < table.rowCount(); ++row) {
            if (table.item(row, 1)->text().toStdString() == where &&
                table.item(row, 2)->text().toStdString() == field) {
                return row;
            }
        }
        return -1;
    }
    static std::string Cell(QTableWidget& table, int row, int column) {
        return table.item(row, column)->text().toStdString();
    }

    testsupport::DeviceSession m_session;
    testsupport::TempDir m_folder;
    ui::DialogInterceptor m_boxes;
    CKV90TDlg m_window{&m_session.Comm(), 0};
};

}  // namespace

// The three buttons beside the saved setups: save, compare with the device's changed pages,
// apply the groups that differ, and the window shows what the device then holds.
TEST_F(SetupFileCommands, SaveCompareAndApplyFromTheMainWindow) {
    EXPECT_EQ(m_window.Text(res::IDC_SAVE_SETUP_FILE), "Save Setup File...");
    EXPECT_EQ(m_window.Text(res::IDC_COMPARE_SETUP_FILE), "Compare With File...");
    EXPECT_EQ(m_window.Text(res::IDC_APPLY_SETUP_FILE), "Apply Setup File...");
    const std::string path = File("mission.json");
    m_boxes.SetOpenFileName(path);
    m_window.Click(res::IDC_SAVE_SETUP_FILE);
    ASSERT_FALSE(m_boxes.Messages().empty());
    EXPECT_EQ(m_boxes.Messages().back().text,
              "Saved the configuration of 1A2B-007 (PSK) to " + path + ".");

    CKV90T1_Comm& comm = m_session.Comm();
    protocol::ChannelSetup record = comm.m_ChannelSetup[0];
    record.bitRate = 5'000'000;
    ASSERT_NE(comm.SetChannelSetup(0, record), 0);
    ASSERT_NE(comm.SetCombinerType(2), 0);
    m_window.Click(res::IDC_COMPARE_SETUP_FILE);
    SetupFileWindow* compare = Commands().Window();
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->Warnings().isHidden());
    EXPECT_TRUE(compare->ApplyButton().isHidden());
    EXPECT_EQ(compare->State().text().toStdString(),
              "2 values differ between the file and the device:");
    const int rate = Row(compare->Table(), "Channel 1", "bitRateBps");
    ASSERT_GE(rate, 0);
    EXPECT_EQ(Cell(compare->Table(), rate, 0), "Channel setup");
    EXPECT_EQ(Cell(compare->Table(), rate, 3), "2,000,000 bps");
    EXPECT_EQ(Cell(compare->Table(), rate, 4), "5,000,000 bps");
    const int type = Row(compare->Table(), "", "type");
    ASSERT_GE(type, 0);
    EXPECT_EQ(Cell(compare->Table(), type, 4), "BSC");

    m_window.Click(res::IDC_APPLY_SETUP_FILE);
    SetupFileWindow* apply = Commands().Window();
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->ApplyButton().isHidden());
    ASSERT_NE(apply->GroupBox(ApplyGroup::Path1), nullptr);
    EXPECT_TRUE(apply->GroupBox(ApplyGroup::Path1)->isChecked());
    EXPECT_TRUE(apply->GroupBox(ApplyGroup::Combiner)->isChecked());
    EXPECT_FALSE(apply->GroupBox(ApplyGroup::Testers)->isChecked());
    EXPECT_EQ(apply->GroupBox(ApplyGroup::Dau), nullptr);
    apply->GroupBox(ApplyGroup::Combiner)->setChecked(false);
    apply->ApplyButton().click();
    EXPECT_EQ(apply->State().text().toStdString(),
              "Applied: the device now holds what the file holds in the groups chosen.");
    EXPECT_EQ(apply->Table().rowCount(), 0);
    EXPECT_TRUE(apply->Failures().isHidden());
    EXPECT_EQ(comm.m_ChannelSetup[0].bitRate, 2'000'000u);
    EXPECT_EQ(comm.m_Combiner.type, 2u);  // left out

    // Applied again, from what the device now holds.
    apply->GroupBox(ApplyGroup::Combiner)->setChecked(true);
    apply->ApplyButton().click();
    EXPECT_EQ(comm.m_Combiner.type, 0u);
    EXPECT_EQ(apply->Table().rowCount(), 0);
}

// A bad file is refused by its pointer before the window opens; a value the pages would not
// take is refused when Apply is pressed, and nothing is sent.
TEST_F(SetupFileCommands, BadFilesAreRefusedAndNothingIsSent) {
    const std::string broken = File("broken.json");
    std::ofstream(broken) << "{\"format\": ";
    m_boxes.SetOpenFileName(broken);
    EXPECT_EQ(Commands().Open(false), nullptr);
    ASSERT_FALSE(m_boxes.Messages().empty());
    EXPECT_EQ(m_boxes.Messages().back().text.rfind(
                  "Cannot use the setup file: " + broken + ": not JSON: ", 0),
              0u)
        << m_boxes.Messages().back().text;

    setups::Snapshot device;
    std::string error;
    ASSERT_TRUE(setups::ReadSnapshot(m_session.Comm(), &device, &error)) << error;
    device.combinerSetup.snrFilterBandwidth = 200'000;
    device.combinerSetup.type = 4;
    const std::string wide = File("wide.json");
    ASSERT_TRUE(setups::WriteSetupFile(wide, device, &error)) << error;
    m_boxes.SetOpenFileName(wide);
    SetupFileWindow* window = Commands().Open(true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GroupBox(ApplyGroup::Combiner)->isChecked());
    const int before = m_session.CountReceived(0x1105);
    window->Apply();
    EXPECT_EQ(window->State().text().toStdString(),
              "Cannot apply " + wide +
                  ": /combiner/snrFilterBandwidthHz: 200000 is outside the accepted range 10 to "
                  "100000. Nothing was sent.");
    EXPECT_EQ(m_session.CountReceived(0x1105), before);
    EXPECT_EQ(window->Table().rowCount(), 2);  // the comparison stays
}

// A file of another mode changes the mode through the main window, as its selector does, then
// applies the mode's setups; a command the device does not answer is listed.
TEST_F(SetupFileCommands, TheModeChangesThroughTheMainWindowAndARefusalIsListed) {
    CKV90T1_Comm& comm = m_session.Comm();
    ASSERT_NE(comm.SetOperationalMode(protocol::kModeBitSync, 0), 0);
    setups::Snapshot bitSync;
    std::string error;
    ASSERT_TRUE(setups::ReadSnapshot(comm, &bitSync, &error)) << error;
    bitSync.provenance.serialNumber = "1A2B-003";
    bitSync.timeCode.carrier = 2;
    const std::string path = File("bitsync.json");
    ASSERT_TRUE(setups::WriteSetupFile(path, bitSync, &error)) << error;
    ASSERT_NE(comm.SetOperationalMode(protocol::kModePsk, 0), 0);

    m_boxes.SetOpenFileName(path);
    SetupFileWindow* window = Commands().Open(true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Warnings().text().toStdString(),
              "The file was saved on another device: serial number 1A2B-003, this one is "
              "1A2B-007.\nThe file holds mode Bit Sync, the device is in mode PSK: applying the "
              "mode changes it first.");
    EXPECT_TRUE(window->GroupBox(ApplyGroup::Mode)->isChecked());
    window->GroupBox(ApplyGroup::Path1)->setChecked(true);
    sim::Fault refuse = sim::MakeFault(sim::FaultKind::NoReply);
    refuse.code = 0x1106;
    m_session.Sim().Device().InjectFault(refuse);
    m_session.Sim().Simulation().SetPersonalityLoadTime(400);
    std::string stepDuring, progressDuring;
    bool enabledDuring = true;
    QTimer::singleShot(200, [&] {
        stepDuring = window->State().text().toStdString();
        progressDuring = m_window.Text(res::IDC_MODE_PROGRESS);
        enabledDuring = window->isEnabled();
    });
    window->Apply();
    EXPECT_EQ(stepDuring, "Sending the operational mode Bit Sync (1)...");
    EXPECT_EQ(progressDuring, "Loading the personality... 0 s");
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(comm.m_nOperationalMode, uint32_t(protocol::kModeBitSync));
    EXPECT_EQ(
        m_window.RowText(res::IDC_MODE_SELECTOR, m_window.SelectedRow(res::IDC_MODE_SELECTOR)),
        "Bit Sync");
    EXPECT_FALSE(window->Failures().isHidden());
    EXPECT_EQ(window->Failures().toPlainText().toStdString(),
              "Time code: the device refused the time code setup (command 0x1106).");
    EXPECT_EQ(
        window->State().text().toStdString().rfind("Not everything was applied: 1 failure", 0), 0u)
        << window->State().text().toStdString();
}

// What the pages send for their values is what applying a file of the same values sends, byte
// for byte: a channel page's channel, output and output data setups, and the combiner page's
// (with the combiner path's).
TEST(SetupFilePayloads, ApplyingSendsWhatThePagesSend) {
    testsupport::DeviceSession session;
    ui::DialogInterceptor boxes;
    CKV90T1_Comm& comm = session.Comm();
    ASSERT_NE(comm.ReadDeviceConfiguration(), 0);
    const auto sent = [&session] {
        std::vector<sim::Frame> frames;
        for (const sim::Frame& frame : session.Sim().Device().ReceivedFrames()) {
            if (frame.code == 0x1100 || frame.code == 0x1101 || frame.code == 0x110E ||
                frame.code == 0x1105) {
                frames.push_back(frame);
            }
        }
        session.Sim().Device().ClearReceivedFrames();
        return frames;
    };
    CKV90T1_SetupPSK_ChannelDlg channel(&comm, 0, 0, nullptr);
    channel.RefreshFromDevice();
    channel.SetText(res::IDC_TUNING_FREQUENCY, "2250.5");
    channel.SetText(res::IDC_BIT_RATE, "5,000,000");
    channel.SetText(res::IDC_Q_BIT_RATE, "1,000,000");
    channel.SetText(res::IDC_CARRIER_LBW, "0.20");
    CKV90T1_SetupPSK_CombinerDlg combiner(&comm, 0, nullptr);
    combiner.RefreshFromDevice();
    combiner.SetText(res::IDC_SNR_FILTER_BANDWIDTH, "30,000");
    combiner.SetText(res::IDC_PHASE_FILTER_BANDWIDTH, "2,000");
    sent();
    channel.Click(res::IDC_Q_INPUT_DATA_SEND);
    combiner.Click(res::IDC_COMBINER_SEND);
    const std::vector<sim::Frame> pages = sent();
    ASSERT_EQ(pages.size(), 7u);
    setups::Snapshot file;
    std::string error;
    ASSERT_TRUE(setups::ReadSnapshot(comm, &file, &error)) << error;

    protocol::ChannelSetup record = comm.m_ChannelSetup[0];
    record.bitRate = 3'000'000;
    record.tuningFrequency = 2'300'000'000;
    ASSERT_NE(comm.SetChannelSetup(0, record), 0);
    ASSERT_NE(comm.SetOutputPcmCode(0, 3), 0);
    protocol::CombinerSetup other = comm.m_Combiner;
    other.snrFilterBandwidth = 100;
    ASSERT_NE(comm.SetCombinerSetup(comm.m_nCombinerSignalBandwidth, other), 0);
    setups::Snapshot device;
    ASSERT_TRUE(setups::ReadSnapshot(comm, &device, &error)) << error;
    setups::GroupSet chosen{};
    chosen[size_t(ApplyGroup::Path1)] = chosen[size_t(ApplyGroup::Path3)] =
        chosen[size_t(ApplyGroup::Combiner)] = true;
    setups::ApplyHooks hooks;
    hooks.progress = [](const std::string&, int, int) {};
    sent();
    const setups::ApplyReport report = setups::Apply(comm, file, device, chosen, hooks);
    EXPECT_TRUE(report.Clean());
    const std::vector<sim::Frame> applied = sent();
    ASSERT_EQ(applied.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(applied[i].code, pages[i].code) << i;
        EXPECT_EQ(applied[i].payload, pages[i].payload) << std::hex << pages[i].code;
    }
}
