/*
 * A modal dialog that lists the profiles from the server configuration and counts down on the
 * runtime's steady clock. When the countdown falls due, or Update is pressed, it refreshes every
 * profile's list through roll::UpdateAllLists and closes with Accepted. The constructor builds the
 * widgets and calls loadList, which records whether a configuration exists. startServerMode must
 * then be called to read the copy settings and start Timer1, which only polls the countdown.
 * Touching the list or the copy settings stops the countdown, and nothing shown here starts it
 * again. While an update runs, Exit, Escape and closing only set exitAfterProfile_, which the
 * update polls through its view.
 */
#include "ui/dirroll/server/frm_dr_server.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "common/paths.h"
#include "common/log.h"
#include "common/runtime.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/server_config.h"
#include "dirroll/core/startup.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"

namespace dr::ui {

namespace {
constexpr const char* kCaption = "Dirroller Server";
// Often enough for the seconds shown to change on time.
constexpr int kPollMs = 250;

// The countdown reads this clock rather than counting Timer1's ticks, so a late or skipped tick
// does not stretch the wait.
int64_t steadyNow() { return rt().clock->steadyMillis(); }
} // namespace

frmDrServer::frmDrServer(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDrServer");
    setWindowTitle(kCaption);
    setModal(true);

    lbl = new QLabel("INFO", this);
    lbl->setObjectName("lbl");
    lbl->setWordWrap(true);
    lbl->setGeometry(toPx(120), toPx(120), toPx(6840), toPx(495));

    cmdUpdate = new QPushButton("&Update Dirrolls Now", this);
    cmdUpdate->setObjectName("cmdUpdate");
    // Enter runs the update; the other buttons turn off auto-default so that focus on them never
    // takes over Enter.
    cmdUpdate->setDefault(true);
    cmdUpdate->setGeometry(toPx(120), toPx(720), toPx(3000), toPx(495));
    cmdCancel = new QPushButton("E&xit", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);
    cmdCancel->setGeometry(toPx(5560), toPx(720), toPx(1400), toPx(495));

    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setGeometry(toPx(120), toPx(1320), toPx(6840), toPx(1935));

    chkCopy = new QCheckBox("After Dirrolls are updated, copy them to the following Folder", this);
    chkCopy->setObjectName("chkCopy");
    chkCopy->setGeometry(toPx(120), toPx(3360), toPx(6840), toPx(315));
    txtCopy = new QLineEdit(this);
    txtCopy->setObjectName("txtCopy");
    txtCopy->setGeometry(toPx(120), toPx(3735), toPx(5520), toPx(345));
    cmdApply = new QPushButton("Apply", this);
    cmdApply->setObjectName("cmdApply");
    cmdApply->setAutoDefault(false);
    cmdApply->setGeometry(toPx(5760), toPx(3720), toPx(1200), toPx(375));

    cmdCreateConfig = new QPushButton("Create Config File from existing Profile List", this);
    cmdCreateConfig->setObjectName("cmdCreateConfig");
    cmdCreateConfig->setAutoDefault(false);
    cmdCreateConfig->setGeometry(toPx(120), toPx(4260), toPx(6840), toPx(435));
    // Shown again by loadList only while no configuration exists.
    cmdCreateConfig->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kPollMs);

    connect(Timer1, &QTimer::timeout, this, &frmDrServer::timerTick);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmDrServer::updateClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDrServer::cancelClicked);
    connect(cmdApply, &QPushButton::clicked, this, &frmDrServer::applyClicked);
    connect(cmdCreateConfig, &QPushButton::clicked, this, &frmDrServer::createConfigClicked);
    connect(List1, &QListWidget::itemClicked, this, &frmDrServer::listClicked);
    // Whoever touches the copy settings is at the screen: the update waits for them.
    connect(chkCopy, &QCheckBox::clicked, this, &frmDrServer::stopCountdown);
    connect(txtCopy, &QLineEdit::textEdited, this, &frmDrServer::stopCountdown);
    // Clicks and key presses that change no text, such as placing the cursor or arrow keys, never
    // reach textEdited; the filter catches them too.
    txtCopy->installEventFilter(this);

    // When the runtime host is a QtHost, it uses this dialog as its window and sends caption
    // changes to the title; the destructor unregisters it.
    if (auto* h = dynamic_cast<QtHost*>(rt().host)) {
        QtHost::Window w;
        w.widget = this;
        w.caption = [this](const std::string& t) { setWindowTitle(qs(t)); };
        h->setWindow(std::move(w));
    }

    loadList();
    // Started and then stopped at once when there is no configuration, so enabled() is false and
    // startServerMode hides the label.
    countdown_.start(steadyNow());
    // Without a configuration nothing runs by itself.
    if (!configExists_) countdown_.stop();
}

frmDrServer::~frmDrServer() {
    if (auto* h = dynamic_cast<QtHost*>(rt().host)) h->clearWindow(this);
}

void frmDrServer::loadList() {
    const std::string path = roll::ServerConfigPath();
    roll::ServerConfig cfg = roll::LoadServerConfig(path);
    configExists_ = cfg.exists;
    // Emptied when the configuration is missing, so no update can run on stale entries.
    entries_ = cfg.exists ? cfg.profiles : std::vector<std::string>{};
    List1->clear();
    for (const std::string& e : roll::ServerListEntries(cfg, path)) List1->addItem(qs(e));
    cmdUpdate->setEnabled(configExists_);
    cmdCreateConfig->setVisible(!configExists_);
    // The hidden button leaves no empty strip.
    setFixedSize(toPx(7080), toPx(configExists_ ? 4260 : 4860));
}

void frmDrServer::startServerMode() {
    showSecondsLeft();
    // With the countdown already off (no configuration), the label would only show a count that
    // never runs.
    if (!countdown_.enabled()) lbl->hide();
    roll::ServerSettings s = roll::ReadServerSettings(ResolveOnDisk(roll::SettingsPath()));
    chkCopy->setChecked(s.copy);
    txtCopy->setText(qs(s.folder));
    // Started even when the countdown is off; timerTick then returns at once.
    Timer1->start();
}

void frmDrServer::showSecondsLeft() {
    lbl->setText(qs(roll::ServerCountdownText(countdown_.secondsLeft(steadyNow()))));
}

void frmDrServer::stopCountdown() {
    // Safe to call repeatedly: after the first call the countdown is disabled and the rest is
    // skipped.
    if (!countdown_.enabled()) return;
    countdown_.stop();
    Timer1->stop();
    lbl->hide();
}

void frmDrServer::timerTick() {
    // Events such as Exit clicks are handled during an update, so a tick must not start a second
    // one.
    if (!countdown_.enabled() || updating_) return;
    if (!countdown_.due(steadyNow())) {
        showSecondsLeft();
        return;
    }
    // Stopped before the long update so that no tick arrives while it runs.
    countdown_.stop();
    Timer1->stop();
    updateAllLists();
}

void frmDrServer::updateClicked() {
    // Tests call this directly, so the disabled button (no configuration) is checked as a click
    // would be.
    if (updating_ || !cmdUpdate->isEnabled()) return;
    countdown_.stop();
    Timer1->stop();
    updateAllLists();
}

void frmDrServer::updateAllLists() {
    updating_ = true;
    cmdUpdate->setEnabled(false);
    cmdApply->setEnabled(false);
    chkCopy->setEnabled(false);
    txtCopy->setEnabled(false);
    lbl->show();
    // The folder is taken from the box as typed, even if Apply was never pressed; unchecked means
    // an empty folder.
    const std::string copyFolder = chkCopy->isChecked() ? ss(txtCopy->text()) : std::string();
    roll::ServerView view;
    view.setLabel = [this](const std::string& t) { lbl->setText(qs(t)); };
    view.setCaption = [this](const std::string& t) { setWindowTitle(qs(t)); };
    // Polled by the update between profiles; cancelClicked sets the flag.
    view.stopRequested = [this] { return exitAfterProfile_; };
    status_ = roll::UpdateAllLists(entries_, owner_, copyFolder, view);
    updating_ = false;
    // The dialog closes after every update, including one stopped early; the outcome lives in
    // status_.
    done(QDialog::Accepted);
}

void frmDrServer::cancelClicked() {
    // Outside an update, Exit closes at once and status_ keeps its initial 0.
    if (!updating_) {
        done(QDialog::Rejected);
        return;
    }
    // Ending now would cut a profile off in the middle of its run.
    exitAfterProfile_ = true;
    // A second press has nothing more to ask for.
    cmdCancel->setEnabled(false);
    lbl->setText("Exiting when this profile is done");
}

// Escape goes through the same path, so it cannot close the dialog in the middle of an update.
void frmDrServer::reject() { cancelClicked(); }

void frmDrServer::closeEvent(QCloseEvent* e) {
    if (updating_) {
        // Closing the window during an update is treated as Exit and the window stays open.
        e->ignore();
        cancelClicked();
        return;
    }
    QDialog::closeEvent(e);
}

void frmDrServer::applyClicked() {
    stopCountdown();
    const std::string stored =
        roll::ApplyServerSettings(ResolveOnDisk(roll::SettingsPath()), chkCopy->isChecked(), ss(txtCopy->text()));
    txtCopy->setText(qs(stored));
}

void frmDrServer::createConfigClicked() {
    const std::string path = roll::ServerConfigPath();
    std::string why;
    // On failure, why receives the reason shown in the message.
    if (!roll::CreateServerConfigFile(path, &why)) {
        host().message("The server config file could not be written:\r\n" + path + "\r\n\r\n" + why, kCaption,
                       Buttons::OK, Icon::Critical);
        return;
    }
    appLog().log("Created " + path);
    // The new list is used at once; the countdown stays off until someone presses Update.
    loadList();
}

void frmDrServer::listClicked() { stopCountdown(); }

bool frmDrServer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtCopy && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress))
        stopCountdown();
    return QDialog::eventFilter(watched, e);
}

} // namespace dr::ui
