#pragma once
// The main window's setup-file commands: Save Setup File... reads the whole configuration fresh
// and writes it; Compare With File... and Apply Setup File... read a file, refusing a bad one
// by its pointer, read the device fresh and show them side by side in a SetupFileWindow.

#include <functional>
#include <memory>
#include <string>

#include "shell/SetupFileWindow.h"

class CKV90T1_Comm;
class QWidget;

class SetupFiles {
public:
    // `changeMode` changes the device's mode as the mode selector does.
    SetupFiles(CKV90T1_Comm& comm, QWidget& owner, std::function<bool(uint32_t)> changeMode);
    ~SetupFiles();

    // The folder the file dialogs start in.
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // Asks for a file and saves the device's configuration into it; false when nothing was
    // saved (cancelled, or said why).
    bool Save();
    // Asks for a file and opens the comparison (or the application) of it with the device;
    // nullptr when cancelled or said why.
    SetupFileWindow* Open(bool applying);
    SetupFileWindow* Window() { return m_window.get(); }

    std::function<void()> onApplied;

private:
    // The device read fresh; false when a read failed, which is said.
    bool ReadDevice(setups::Snapshot* device, const std::string& title);

    CKV90T1_Comm& m_comm;
    QWidget& m_owner;
    std::function<bool(uint32_t)> m_changeMode;
    std::string m_folder;
    std::unique_ptr<SetupFileWindow> m_window;
};
