#include "setups/snapshot.h"

#include "platform/clock.h"
#include "platform/version.h"
#include "protocol/CKV90T1_Comm.h"
#include "protocol/date_code.h"
#include "protocol/operational_modes.h"

namespace setups {
namespace {

Provenance ProvenanceOf(const CKV90T1_Comm& comm) {
    const protocol::DeviceIdentity& id = comm.m_Identity;
    Provenance p;
    p.serialNumber = id.serialNumberText;
    p.deviceId = id.deviceId;
    p.hardwareConfigurationId = comm.m_Config.hardwareConfigurationId;
    p.dsp1Version = protocol::DateCodeText(id.dsp1Version);
    p.dsp2Version = protocol::DateCodeText(id.dsp2Version);
    p.fioFpgaVersion = protocol::DateCodeText(id.fioFpgaVersion);
    p.bridgeFpgaVersion = protocol::DateCodeText(id.bridgeFpgaVersion);
    p.demodFpgaVersion = protocol::DateCodeText(id.demodFpgaVersion);
    p.savedAt = platform::IsoUtcText(platform::UtcNowMs());
    p.consoleVersion = platform::kVersion;
    return p;
}

// One read after another; the first that fails is named.
class Reads {
public:
    explicit Reads(std::string* error) : m_error(error) {}
    bool operator()(int32_t result, const std::string& what) {
        if (m_ok && result == 0) {
            m_ok = false;
            *m_error = "the device did not answer the read of " + what;
        }
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    std::string* m_error;
    bool m_ok = true;
};

std::string PathName(int path) {
    return path == 2 ? "the combiner path" : "channel " + std::to_string(path + 1);
}

void ReadPaths(CKV90T1_Comm& comm, Snapshot& s, Reads& read) {
    for (int path = 0; path < protocol::kPathCount; ++path) {
        if (s.paths[path] && read(comm.ReadChannelSetup(path), "the setup of " + PathName(path)) &&
            read(comm.ReadOutputSetup(path), "the output setup of " + PathName(path))) {
            s.channel[path] = comm.m_ChannelSetup[path];
            s.output[path] = comm.m_OutputSetup[path];
            s.outputData[path] = comm.m_OutputData[path];
        }
    }
    if (s.combiner && read(comm.ReadCombinerSetup(), "the combiner setup")) {
        s.combinerSignalBandwidth = comm.m_nCombinerSignalBandwidth;
        s.combinerSetup = comm.m_Combiner;
    }
}

void ReadModeGroups(CKV90T1_Comm& comm, Snapshot& s, Reads& read) {
    for (uint32_t c = 0; s.dau && c < kDauChannels; ++c) {
        const std::string name = "DAU channel " + std::to_string(c + 1);
        if (read(comm.ReadDauChannelSetup(c), "the setup of " + name) &&
            read(comm.ReadDauDacSetup(c), "the DAC setup of " + name)) {
            s.dauChannels[c] = comm.m_Dau[c];
        }
    }
    for (uint32_t c = 0; s.tape && c < protocol::kPathCount; ++c) {
        const std::string name = "tape converter " + std::to_string(c + 1);
        if (read(comm.ReadTapeChannelSetup(c), "the setup of " + name) &&
            read(comm.ReadTapeOutputSetup(c), "the output setup of " + name)) {
            s.tapeConverters[c] = comm.m_Tape[c];
        }
    }
    if (s.tape && read(comm.ReadTapeIfOutputSetup(), "the tape IF output setup")) {
        s.tapeIfOutput = comm.m_TapeIfOutput;
    }
}

}  // namespace

void ArrangeForMode(Snapshot& s, uint32_t mode, const std::array<bool, 3>& fitted) {
    s.mode = mode;
    s.fitted = fitted;
    const bool readsBack =
        protocol::ReadBackFamily(static_cast<int>(mode)) != protocol::SetupFamily::None;
    for (int path = 0; path < protocol::kPathCount; ++path) {
        s.paths[path] = readsBack && fitted[path];
    }
    s.combiner = readsBack && fitted[2];
    s.dau = mode == protocol::kModeDau;
    s.tape = mode == protocol::kModeTape;
}

std::array<bool, protocol::kPathCount> FittedPaths(const CKV90T1_Comm& comm) {
    const protocol::InstalledOptions& o = comm.m_Options;
    return {o.channel1Installed != 0, o.channel2Installed != 0, o.combinerInstalled != 0};
}

bool ReadSnapshot(CKV90T1_Comm& comm, Snapshot* snapshot, std::string* error) {
    Snapshot& s = *snapshot;
    Reads read(error);
    if (!read(comm.ReadDeviceIdentity(), "the identity") ||
        !read(comm.ReadOperationalMode(), "the operational mode") ||
        !read(comm.ReadInstalledOptions(), "the installed options") ||
        !read(comm.ReadSystemPages(), "the saved-setups flags")) {
        return false;
    }
    s.provenance = ProvenanceOf(comm);
    ArrangeForMode(s, comm.m_nOperationalMode, FittedPaths(comm));
    ReadPaths(comm, s, read);
    read(comm.ReadTimeCodeSetup(), "the time code setup");
    s.timeCode = comm.m_TimeCode;
    ReadModeGroups(comm, s, read);
    std::copy(std::begin(comm.m_Bert), std::end(comm.m_Bert), s.testers);
    const protocol::SystemPages& pages = comm.m_SystemPages;
    s.savedSetups = {pages.setupsUseAtBoot, {pages.setupsCh1, pages.setupsCh2, pages.setupsCh3}};
    return read.Ok();
}

}  // namespace setups
