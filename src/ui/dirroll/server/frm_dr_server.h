#pragma once
// frmDrServer: dr-server with a display. Lists the profiles of dr-server.cfg,
// counts down 20 seconds and then updates every list and ends, unless someone
// stops the countdown to change the copy settings or to press Update later.
#include <QDialog>
#include <string>
#include <vector>

#include "dirroll/core/main_model.h"
#include "dirroll/core/server_countdown.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace dr::ui {

class frmDrServer : public QDialog {
    Q_OBJECT
public:
    explicit frmDrServer(QWidget* parent = nullptr);
    ~frmDrServer() override;

    QLabel* lbl = nullptr;
    QPushButton* cmdUpdate = nullptr;       // "&Update Dirrolls Now"
    QPushButton* cmdCancel = nullptr;       // "E&xit"
    QListWidget* List1 = nullptr;           // the profile paths
    QCheckBox* chkCopy = nullptr;
    QLineEdit* txtCopy = nullptr;           // the copy folder
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCreateConfig = nullptr; // shown only while dr-server.cfg is missing
    // Polls the countdown a few times a second; the countdown itself runs on
    // the runtime clock (Timer1's 20 seconds).
    QTimer* Timer1 = nullptr;

    // The label and the copy settings from dirroll.INI, then the countdown.
    void startServerMode();

    // Event handlers, public so that tests drive them as clicks would.
    void timerTick();
    void updateClicked();
    void cancelClicked();
    void applyClicked();
    void createConfigClicked();
    void listClicked();

    const roll::ServerCountdown& countdown() const { return countdown_; }
    bool updating() const { return updating_; }
    // The exit status of dr-server once the window has closed.
    int exitStatus() const { return status_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadList();
    void stopCountdown();
    void showSecondsLeft();
    void updateAllLists();

    roll::MainModel owner_; // holds each profile's list while it is refreshed; never shown
    roll::ServerCountdown countdown_;
    std::vector<std::string> entries_;
    bool configExists_ = false;
    bool updating_ = false;
    bool exitAfterProfile_ = false;
    int status_ = 0;
};

} // namespace dr::ui
