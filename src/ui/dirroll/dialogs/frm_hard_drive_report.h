#pragma once
// "Create a Drive Report": pick a mounted volume, scan it into the main
// list and write the spreadsheet report.
#include <QDialog>
#include <vector>

#include "platform/platform.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace dr::roll {
class MainModel;
}

namespace dr::ui {

class frmHardDriveReport : public QDialog {
    Q_OBJECT
public:
    frmHardDriveReport(dr::roll::MainModel& m, QWidget* parent);

    QComboBox* Drive1 = nullptr;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdCancel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    void createReport();
    void cancel();
    bool scanning() const { return scanning_; }

protected:
    void reject() override { cancel(); }

private:
    dr::roll::MainModel& model_;
    std::vector<dr::Volume> drives_;
    bool scanning_ = false;
};

} // namespace dr::ui
