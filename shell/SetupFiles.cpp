#include "shell/SetupFiles.h"

#include "protocol/CKV90T1_Comm.h"
#include "setups/setup_file.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"

namespace {

constexpr const char* kFilter = "Setup Files (*.json)|*.json|All Files (*)|*|";

// "setup-1A2B-007-2026-12-11.json" in the folder.
std::string SuggestedPath(const std::string& folder, const setups::Snapshot& device) {
    const std::string name = "setup-" + device.provenance.serialNumber + "-" +
                             device.provenance.savedAt.substr(0, 10) + ".json";
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

SetupFiles::SetupFiles(CKV90T1_Comm& comm, QWidget& owner, std::function<bool(uint32_t)> changeMode)
    : m_comm(comm), m_owner(owner), m_changeMode(std::move(changeMode)) {}

SetupFiles::~SetupFiles() = default;

bool SetupFiles::ReadDevice(setups::Snapshot* device, const std::string& title) {
    const ui::WaitCursor wait;
    const CKV90T1_Comm::WaitReport repaint(m_comm, [](uint32_t) { ui::RepaintHoldingInput(); });
    std::string error;
    if (setups::ReadSnapshot(m_comm, device, &error)) {
        return true;
    }
    ui::MessageBox(&m_owner, "Cannot read the device's configuration: " + error + ".", title);
    return false;
}

bool SetupFiles::Save() {
    const char* title = "Save Setup File";
    setups::Snapshot device;
    if (!ReadDevice(&device, title)) {
        return false;
    }
    const std::string path =
        ui::GetSaveFileName(&m_owner, title, SuggestedPath(m_folder, device), kFilter);
    if (path.empty()) {
        return false;
    }
    std::string error;
    if (!setups::WriteSetupFile(path, device, &error)) {
        ui::MessageBox(&m_owner, "Cannot write the setup file: " + error, title);
        return false;
    }
    ui::MessageBox(&m_owner,
                   "Saved the configuration of " + device.provenance.serialNumber + " (" +
                       protocol::ModeLabel(int(device.mode)) + ") to " + path + ".",
                   title, ui::MessageIcon::Information);
    return true;
}

SetupFileWindow* SetupFiles::Open(bool applying) {
    const std::string title = applying ? "Apply Setup File" : "Compare With File";
    const std::string path = ui::GetOpenFileName(&m_owner, title, m_folder, kFilter);
    if (path.empty()) {
        return nullptr;
    }
    SetupFileWindow::Setup setup{path, {}, {}, applying};
    std::string error;
    if (!setups::ReadSetupFile(path, &setup.file, &error)) {
        ui::MessageBox(&m_owner, "Cannot use the setup file: " + error + ".", title);
        return nullptr;
    }
    if (!ReadDevice(&setup.device, title)) {
        return nullptr;
    }
    setups::ApplyHooks hooks;
    hooks.changeMode = m_changeMode;
    m_window = std::make_unique<SetupFileWindow>(m_comm, std::move(setup), hooks, &m_owner);
    m_window->onApplied = [this] {
        if (onApplied) {
            onApplied();
        }
    };
    m_window->show();
    m_window->raise();
    return m_window.get();
}
