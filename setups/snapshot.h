#pragma once
// A receiver's whole configuration as the console knows it: what a setup file holds and what a
// fresh read of the device gives, so that the two compare field by field.

#include <array>
#include <cstdint>
#include <string>

#include "protocol/device_state.h"

class CKV90T1_Comm;

namespace setups {

constexpr int kTesterStreams = 6;
constexpr int kDauChannels = 2;

// Where a file came from; shown, never applied.
struct Provenance {
    std::string serialNumber;
    std::string deviceId;
    uint32_t hardwareConfigurationId = 0;
    std::string dsp1Version, dsp2Version, fioFpgaVersion, bridgeFpgaVersion, demodFpgaVersion;
    std::string savedAt;  // ISO-8601 UTC
    std::string consoleVersion;
};

struct SavedSetupsFlags {
    uint8_t useAtBoot = 0;
    uint8_t path[protocol::kPathCount] = {};
};

struct Snapshot {
    Provenance provenance;
    uint32_t mode = 0;
    // The paths the device has fitted (of a file: the paths it holds).
    std::array<bool, protocol::kPathCount> fitted{};
    // The paths whose channel, output and output-data setups are held: the fitted ones, in a
    // mode whose setups read back.
    std::array<bool, protocol::kPathCount> paths{};
    protocol::ChannelSetup channel[protocol::kPathCount];
    protocol::OutputSetup output[protocol::kPathCount];
    protocol::OutputDataSetup outputData[protocol::kPathCount];
    bool combiner = false;
    uint32_t combinerSignalBandwidth = 0;
    protocol::CombinerSetup combinerSetup;
    // The device does not report its testers' setups: these are what this console last sent.
    protocol::BertStream testers[kTesterStreams];
    protocol::TimeCodeSetup timeCode;
    bool dau = false;  // DAU mode
    protocol::DauChannel dauChannels[kDauChannels];
    bool tape = false;  // tape mode
    protocol::TapeChannel tapeConverters[protocol::kPathCount];
    protocol::TapeIfOutput tapeIfOutput;
    SavedSetupsFlags savedSetups;
};

// Which groups a mode holds on a device with these paths fitted.
void ArrangeForMode(Snapshot& snapshot, uint32_t mode, const std::array<bool, 3>& fitted);

// The paths the device has fitted: its channels and its combiner.
std::array<bool, protocol::kPathCount> FittedPaths(const CKV90T1_Comm& comm);

// Reads everything a snapshot holds from the device, fresh. False, with `error` naming the read
// that failed, when any read does; `snapshot` is then incomplete.
bool ReadSnapshot(CKV90T1_Comm& comm, Snapshot* snapshot, std::string* error);

}  // namespace setups
