/*
 * Builds the modal drive-report dialog. It lists the report volumes, scans the chosen one with
 * CreateDriveReport and then accepts. The scan runs synchronously inside createReport. Its first
 * callback moves the progress bar, and its second hides the bar and shows "Saving" text. Cancel
 * and reject both go through the host's halt flag, which the scan shares. During a scan they only
 * raise the flag, and the dialog closes when createReport returns.
 */
#include "ui/dirroll/dialogs/frm_hard_drive_report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/runtime.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/drive_report.h"
#include "ui/common/qt_host.h"

namespace dr::ui {

frmHardDriveReport::frmHardDriveReport(dr::roll::MainModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setObjectName("frmHardDriveReport");
    setWindowTitle("Create a Drive Report");
    setModal(true);
    // Lowers a halt flag that an earlier Cancel may have left raised, so that a new scan does not
    // stop at once.
    rt().host->setHalt(false);

    Label1 = new QLabel(
        "This screen allows you to easily create a spreadsheet of all files on a hard drive or mapped network drive",
        this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label2 = new QLabel("Note - this can take between 1 - 30 minutes to run depending on the speed of your PC and "
                        "the number of files on the hard drive",
                        this);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    // Kept alongside the combo, so combo index i names drives_[i].
    drives_ = dr::roll::ReportDrives();
    for (const dr::Volume& v : drives_) Drive1->addItem(qs(dr::roll::DriveLabel(v)));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();

    cmdCreate = new QPushButton("Create Report", this);
    cmdCreate->setObjectName("cmdCreate");
    cmdCreate->setDefault(true);
    // With no volumes the Create button stays disabled.
    cmdCreate->setEnabled(!drives_.empty());
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(Drive1);
    top->addWidget(Label2);
    top->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCreate);
    buttons->addWidget(cmdCancel);
    top->addLayout(buttons);
    resize(520, 220);

    connect(cmdCreate, &QPushButton::clicked, this, [this] { createReport(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
}

void frmHardDriveReport::createReport() {
    const int i = Drive1->currentIndex();
    // scanning_ refuses a second scan started while one runs. An index outside drives_, such as −1
    // for an empty combo, is ignored.
    if (scanning_ || i < 0 || i >= static_cast<int>(drives_.size())) return;
    scanning_ = true;
    cmdCreate->setEnabled(false);
    Drive1->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Label1->setText("Please Wait, scanning hard drive....");
    Label2->hide();
    // Returns only when the scan has finished or has stopped at a halt.
    dr::roll::CreateDriveReport(
        model_, drives_[static_cast<size_t>(i)], [this](int pct) { ProgressBar1->setValue(pct); },
        [this] {
            ProgressBar1->hide();
            Label1->setText("Saving the List of Files");
        });
    scanning_ = false;
    // Accepts whether the scan finished or was halted.
    accept();
}

void frmHardDriveReport::cancel() {
    // During the scan Cancel is a halt: the scan asks, then the dialog closes.
    rt().host->setHalt(true);
    // Lets pending events run so the raised flag can take effect. Mid-scan, the dialog is then
    // closed by createReport's accept, not by this call.
    rt().host->doEvents();
    if (!scanning_) QDialog::reject();
}

} // namespace dr::ui
