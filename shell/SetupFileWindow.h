#pragma once
// A setup file against the device: the warnings (another device, another hardware
// configuration, another mode), the table of what differs (group, path, field, file value,
// device value, as the pages show them) and, to apply it, a check box per group (those that
// differ checked), Apply with its progress, and afterwards what failed and what still differs.

#include <functional>
#include <map>
#include <string>

#include <QWidget>

#include "setups/apply.h"

class CKV90T1_Comm;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class SetupFileWindow : public QWidget {
public:
    struct Setup {
        std::string path;         // the file's
        setups::Snapshot file;    // as read from it
        setups::Snapshot device;  // read fresh
        bool applying = false;    // offers the groups and Apply
    };
    // Called after each Apply, so that the windows show what the device now holds.
    std::function<void()> onApplied;

    SetupFileWindow(CKV90T1_Comm& comm, Setup setup, setups::ApplyHooks hooks, QWidget* parent);

    // Applies the checked groups and shows the outcome.
    void Apply();

    QTableWidget& Table() { return *m_table; }
    QLabel& Warnings() { return *m_warnings; }
    QLabel& State() { return *m_state; }
    QPlainTextEdit& Failures() { return *m_failures; }
    QPushButton& ApplyButton() { return *m_apply; }
    // The check box of a group, or nullptr when the file does not hold it.
    QCheckBox* GroupBox(setups::ApplyGroup group) const;

private:
    void Build();
    QWidget* BuildGroups();
    void ShowDifferences(const std::vector<setups::Difference>& differences);
    void ShowReport(const setups::ApplyReport& report);
    void ShowProgress(const std::string& step, int done, int total);
    setups::GroupSet Chosen() const;

    CKV90T1_Comm& m_comm;
    Setup m_setup;
    setups::ApplyHooks m_hooks;
    std::string m_refusal;  // why the device cannot take the file, or ""
    QLabel* m_warnings = nullptr;
    QLabel* m_state = nullptr;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_failures = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_apply = nullptr;
    std::map<setups::ApplyGroup, QCheckBox*> m_groups;
};
