#include "shell/SetupFileWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "protocol/CKV90T1_Comm.h"
#include "ui/WaitCursor.h"

namespace {

enum Column { kGroup, kPath, kField, kFile, kDevice, kColumns };

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::string Count(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

SetupFileWindow::SetupFileWindow(CKV90T1_Comm& comm, Setup setup, setups::ApplyHooks hooks,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_comm(comm),
      m_setup(std::move(setup)),
      m_hooks(std::move(hooks)) {
    setWindowTitle(
        QString::fromStdString((m_setup.applying ? "Apply Setup File: " : "Compare With File: ") +
                               FileName(m_setup.path) + " - KV90T"));
    if (m_setup.applying) {
        m_refusal = setups::RefusalOf(m_comm, m_setup.file);
    }
    Build();
    ShowDifferences(setups::Compare(m_setup.file, m_setup.device));
    resize(900, 600);
}

void SetupFileWindow::Build() {
    auto* layout = new QVBoxLayout(this);
    const setups::Provenance& from = m_setup.file.provenance;
    layout->addWidget(new QLabel(QString::fromStdString(
        m_setup.path + "\nSaved " + from.savedAt + " from " + from.serialNumber + " (" +
        from.deviceId + "), mode " + protocol::ModeLabel(int(m_setup.file.mode)) + ".")));
    std::vector<std::string> warnings = setups::Warnings(m_setup.file, m_setup.device);
    if (!m_refusal.empty()) {
        warnings.insert(warnings.begin(), m_refusal + " Nothing can be applied.");
    }
    m_warnings = new QLabel(QString::fromStdString(Joined(warnings)));
    m_warnings->setWordWrap(true);
    m_warnings->setStyleSheet("color: #b00000; font-weight: bold;");
    m_warnings->setVisible(!warnings.empty());
    layout->addWidget(m_warnings);
    m_state = new QLabel;
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    m_table = new QTableWidget(0, kColumns);
    m_table->setHorizontalHeaderLabels({"Group", "Path", "Field", "File", "Device"});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    m_failures = new QPlainTextEdit;
    m_failures->setReadOnly(true);
    m_failures->setMaximumHeight(110);
    m_failures->hide();
    layout->addWidget(m_failures);
    if (m_setup.applying) {
        layout->addWidget(BuildGroups());
    }
    auto* buttons = new QHBoxLayout;
    m_progress = new QProgressBar;
    m_progress->hide();
    buttons->addWidget(m_progress, 1);
    m_apply = new QPushButton("Apply");
    m_apply->setVisible(m_setup.applying);
    m_apply->setEnabled(m_refusal.empty());
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    auto* close = new QPushButton("Close");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

QWidget* SetupFileWindow::BuildGroups() {
    auto* box = new QGroupBox("Apply these groups");
    auto* grid = new QGridLayout(box);
    const setups::GroupSet differ =
        setups::GroupsThatDiffer(setups::Compare(m_setup.file, m_setup.device));
    int at = 0;
    for (setups::ApplyGroup group : setups::GroupsOf(m_setup.file)) {
        auto* check = new QCheckBox(setups::GroupTitle(group));
        check->setChecked(differ[size_t(group)]);
        check->setEnabled(m_refusal.empty());
        grid->addWidget(check, at / 5, at % 5);
        m_groups[group] = check;
        ++at;
    }
    return box;
}

QCheckBox* SetupFileWindow::GroupBox(setups::ApplyGroup group) const {
    const auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : it->second;
}

setups::GroupSet SetupFileWindow::Chosen() const {
    setups::GroupSet chosen{};
    for (const auto& [group, check] : m_groups) {
        chosen[size_t(group)] = check->isChecked();
    }
    return chosen;
}

void SetupFileWindow::ShowDifferences(const std::vector<setups::Difference>& differences) {
    m_table->setRowCount(int(differences.size()));
    for (int row = 0; row < int(differences.size()); ++row) {
        const setups::Difference& d = differences[size_t(row)];
        const std::string cells[kColumns] = {d.section, d.where, d.field, d.fileValue,
                                             d.deviceValue};
        for (int column = 0; column < kColumns; ++column) {
            m_table->setItem(row, column,
                             new QTableWidgetItem(QString::fromStdString(cells[column])));
        }
    }
    m_table->resizeColumnsToContents();
    m_state->setText(QString::fromStdString(
        differences.empty() ? "The device holds what the file holds."
                            : Count(differences.size(), "value differs", "values differ") +
                                  " between the file and the device:"));
}

void SetupFileWindow::ShowProgress(const std::string& step, int done, int total) {
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_state->setText(QString::fromStdString(step + "..."));
    ui::RepaintHoldingInput();
}

void SetupFileWindow::Apply() {
    const setups::GroupSet chosen = Chosen();
    if (const std::string problem = setups::RangeProblem(m_setup.file, chosen); !problem.empty()) {
        m_state->setText(QString::fromStdString("Cannot apply " + m_setup.path + ": " + problem +
                                                ". Nothing was sent."));
        return;
    }
    const ui::WaitCursor wait;
    // A long command (a tape converter's setup takes up to 10 s) keeps the windows painting.
    const CKV90T1_Comm::WaitReport repaint(m_comm, [](uint32_t) { ui::RepaintHoldingInput(); });
    setEnabled(false);
    m_progress->show();
    setups::ApplyHooks hooks = m_hooks;
    hooks.progress = [this](const std::string& step, int done, int total) {
        ShowProgress(step, done, total);
    };
    const setups::ApplyReport report =
        setups::Apply(m_comm, m_setup.file, m_setup.device, chosen, hooks);
    m_progress->hide();
    setEnabled(true);
    if (report.readBack) {
        m_setup.device = *report.readBack;  // a second Apply starts from what the device holds
    }
    ShowReport(report);
    if (onApplied) {
        onApplied();
    }
}

void SetupFileWindow::ShowReport(const setups::ApplyReport& report) {
    ShowDifferences(report.remaining);
    std::vector<std::string> failures = report.failures;
    if (!report.readBackError.empty()) {
        failures.push_back("The read-back failed: " + report.readBackError + ".");
    }
    m_failures->setPlainText(QString::fromStdString(Joined(failures)));
    m_failures->setVisible(!failures.empty());
    if (report.Clean()) {
        m_state->setText("Applied: the device now holds what the file holds in the groups chosen.");
    } else {
        m_state->setText(QString::fromStdString(
            "Not everything was applied: " + Count(failures.size(), "failure", "failures") +
            " and " + Count(report.remaining.size(), "value", "values") + " still different."));
    }
}
