/*
 * Lets the user pick a folder from a list of the home folder and mounted volumes, a folder tree
 * and a typed path, and only lets OK through for a path that a background check confirms is a
 * folder. Any change of the typed text, whether typed, picked in the tree or set by choosing a
 * volume, starts a new Probe; a timer polls it every kPollMs and launches the check on a detached
 * thread once fewer than kMaxChecks checks are running across all dialogs. When the answer arrives
 * OK is enabled, and if OK had been pressed the dialog accepts with the checked path. OK always
 * rechecks first, so closing happens only from pollCheck.
 */
#include "ui/common/frm_browse_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "ui/common/qt_host.h"

namespace dr::ui {

namespace {
// Kinds not listed get the plain folder icon.
QStyle::StandardPixmap driveIcon(DriveType t) {
    switch (t) {
    case DriveType::Removable: return QStyle::SP_DriveFDIcon;
    case DriveType::Fixed:
    case DriveType::RamDisk: return QStyle::SP_DriveHDIcon;
    case DriveType::Remote: return QStyle::SP_DriveNetIcon;
    case DriveType::CdRom: return QStyle::SP_DriveCDIcon;
    default: return QStyle::SP_DirIcon;
    }
}

// Adds a trailing slash only when missing, so "/" stays "/".
QString withSlash(QString p) {
    if (!p.endsWith('/')) p += '/';
    return p;
}

// Empty text counts as no folder. This check runs on the caller's thread, unlike the checks made
// for typed paths.
bool isFolder(const QString& p) { return !p.isEmpty() && QFileInfo(p).isDir(); }

// A check that hangs on a dead mount holds its thread until the mount answers;
// beyond this many such threads new checks wait rather than pile up.
constexpr int kMaxChecks = 4;
// Counts running check threads across all dialogs; each thread decrements it after storing its
// answer.
std::atomic<int> g_checksRunning{0};
constexpr int kCheckTimeoutMs = 3000;
constexpr int kPollMs = 20;
} // namespace

// One check of one typed text, shared with the thread that answers it; an
// answer for a text since replaced is never read.
struct frmBrowseFolders::Probe {
    // The trimmed text being checked.
    QString path;
    // Set once a thread has been launched for this probe, so later polls launch no second one.
    bool started = false;
    // Set once the "does not answer" message has been shown, so it is shown and the pending accept
    // dropped only once.
    bool timedOut = false;
    // The timeout is measured from the probe's creation, so time spent waiting for a free check
    // thread counts too.
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    enum { Waiting, Yes, No };
    // Written by the check thread and read by the window's polls.
    std::atomic<int> answer{Waiting};
};

frmBrowseFolders::frmBrowseFolders(QWidget* parent, const QString& caption, const QString& startFolder)
    : QDialog(parent), check_(isFolder), timeoutMs_(kCheckTimeoutMs) {
    setObjectName("frmBrowseFolders");
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Select Folder") : caption);
    resize(560, 520);

    lstVolumes = new QListWidget(this);
    lstVolumes->setObjectName("lstVolumes");
    lstVolumes->setMaximumHeight(130);
    const QString home = QDir::homePath();
    // Each row keeps its root path in UserRole, as the display text of volumes carries the file
    // system type too.
    auto* h = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirHomeIcon), home, lstVolumes);
    h->setData(Qt::UserRole, home);
    for (const Volume& v : platform().volumes()) {
        const QString root = qs(v.root);
        auto* it = new QListWidgetItem(style()->standardIcon(driveIcon(v.type)),
                                       root + QStringLiteral("  (") + qs(v.fsType) + ')', lstVolumes);
        it->setData(Qt::UserRole, root);
    }

    folders = new QFileSystemModel(this);
    folders->setObjectName("folders");
    // Only folders are listed; the hidden check box adds hidden ones.
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    folders->setReadOnly(true);
    // The model covers the whole tree from "/", so switching volume only changes the tree's root
    // index.
    folders->setRootPath(QStringLiteral("/"));
    tvwFolders = new QTreeView(this);
    tvwFolders->setObjectName("tvwFolders");
    tvwFolders->setModel(folders);
    // Only the name column stays visible.
    for (int c = 1; c < folders->columnCount(); ++c) tvwFolders->hideColumn(c);
    tvwFolders->header()->hide();
    // The model's own sort ignores case.
    tvwFolders->setSortingEnabled(true);
    tvwFolders->sortByColumn(0, Qt::AscendingOrder);

    chkHidden = new QCheckBox(QStringLiteral("Show hidden folders"), this);
    chkHidden->setObjectName("chkHidden");
    lblPath = new QLabel(QStringLiteral("Full Path name"), this);
    lblPath->setObjectName("lblPath");
    txtPath = new QLineEdit(this);
    txtPath->setObjectName("txtPath");
    lblCheck = new QLabel(this);
    lblCheck->setObjectName("lblCheck");
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { pollCheck(); });

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QDialogButtonBox::Ok);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName("cmdCancel");
    // OK stays disabled until a check answers that the typed path is a folder.
    cmdOK->setEnabled(false);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lstVolumes);
    lay->addWidget(tvwFolders, 1);
    lay->addWidget(chkHidden);
    lay->addWidget(lblPath);
    lay->addWidget(txtPath);
    lay->addWidget(lblCheck);
    lay->addWidget(buttons);

    connect(lstVolumes, &QListWidget::currentRowChanged, this, [this](int r) { showVolume(r); });
    connect(tvwFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // A folder picked in the tree becomes the typed text, which starts a fresh check
                // through textChanged.
                if (i.isValid()) txtPath->setText(withSlash(folders->filePath(i)));
            });
    connect(txtPath, &QLineEdit::textChanged, this, [this] { startCheck(false); });
    connect(chkHidden, &QCheckBox::toggled, this, [this](bool on) {
        folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | (on ? QDir::Hidden : QDir::Filters()));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &frmBrowseFolders::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (isFolder(startFolder)) goTo(startFolder);
    else lstVolumes->setCurrentRow(0);
}

void frmBrowseFolders::showVolume(int row) {
    QListWidgetItem* it = lstVolumes->item(row);
    if (!it) return;
    const QString root = it->data(Qt::UserRole).toString();
    tvwFolders->setRootIndex(folders->index(root));
    txtPath->setText(withSlash(root));
}

void frmBrowseFolders::goTo(const QString& folder) {
    // The volume holding the folder: the longest root it starts with (home first on a tie).
    int best = -1;
    qsizetype bestLen = -1;
    // cleanPath drops a trailing slash, so withSlash adds it back for prefix matching: for
    // "/media/usb/docs" with roots "/" and "/media/usb/", the second wins with length 11 over 1.
    const QString f = withSlash(QDir::cleanPath(folder));
    for (int r = 0; r < lstVolumes->count(); ++r) {
        const QString root = withSlash(lstVolumes->item(r)->data(Qt::UserRole).toString());
        if (f.startsWith(root) && root.size() > bestLen) {
            best = r;
            bestLen = root.size();
        }
    }
    {
        // Blocked so showVolume does not run and overwrite the path with the volume's root; best
        // of -1 clears the selection.
        QSignalBlocker b(lstVolumes);
        lstVolumes->setCurrentRow(best);
    }
    if (best >= 0) tvwFolders->setRootIndex(folders->index(lstVolumes->item(best)->data(Qt::UserRole).toString()));
    const QModelIndex i = folders->index(QDir::cleanPath(folder));
    if (i.isValid()) {
        tvwFolders->setCurrentIndex(i);
        tvwFolders->scrollTo(i);
    }
    txtPath->setText(f);
}

void frmBrowseFolders::setFolderCheck(FolderCheck check, int timeoutMs) {
    check_ = std::move(check);
    timeoutMs_ = timeoutMs;
    // Rechecks the current text with the new check and timeout.
    startCheck(false);
}

bool frmBrowseFolders::checking() const { return probe_ != nullptr; }

void frmBrowseFolders::startCheck(bool thenAccept) {
    cmdOK->setEnabled(false);
    // Dropping the old probe is what makes a pending answer for an earlier text go unread: its
    // thread still holds its own copy.
    probe_.reset();
    acceptWhenDone_ = false;
    poll_->stop();
    const QString p = txtPath->text().trimmed();
    // A relative path would mean the working folder, which the user never sees.
    if (!p.startsWith('/')) {
        lblCheck->setText(p.isEmpty() ? QString() : QStringLiteral("Type a full path, starting with /"));
        return;
    }
    probe_ = std::make_shared<Probe>();
    probe_->path = p;
    acceptWhenDone_ = thenAccept;
    lblCheck->setText(QStringLiteral("Checking the folder..."));
    // Polls once at once so a free slot launches the check without waiting a tick; when an answer
    // already came, probe_ is gone and the timer is not started.
    pollCheck();
    if (probe_) poll_->start();
}

void frmBrowseFolders::pollCheck() {
    // A local copy keeps the probe alive through this call even after probe_ is reset below.
    std::shared_ptr<Probe> p = probe_;
    if (!p) return poll_->stop();
    // With kMaxChecks threads running, the launch waits for a later tick.
    if (!p->started && g_checksRunning.load() < kMaxChecks) {
        p->started = true;
        ++g_checksRunning;
        // Detached: a check stuck on a dead mount must not hold up closing the window.
        std::thread([p, check = check_] {
            p->answer.store(check(p->path) ? Probe::Yes : Probe::No);
            --g_checksRunning;
        }).detach();
    }
    const int answer = p->answer.load();
    if (answer == Probe::Waiting) {
        if (!p->timedOut && std::chrono::steady_clock::now() - p->since >= std::chrono::milliseconds(timeoutMs_)) {
            // Keep listening: a slow mount that answers later still enables OK.
            p->timedOut = true;
            // After a timeout a late "yes" only enables OK, without closing the dialog.
            acceptWhenDone_ = false;
            lblCheck->setText(QStringLiteral("The folder does not answer"));
        }
        return;
    }
    poll_->stop();
    probe_.reset();
    const bool thenAccept = acceptWhenDone_;
    acceptWhenDone_ = false;
    if (answer != Probe::Yes) {
        lblCheck->setText(QStringLiteral("No such folder"));
        return;
    }
    lblCheck->clear();
    cmdOK->setEnabled(true);
    if (thenAccept) {
        selected_ = withSlash(QDir::cleanPath(p->path));
        // Calls the base accept, because the override would start another check instead of
        // closing.
        QDialog::accept();
    }
}

void frmBrowseFolders::accept() {
    // The folder may have gone since it was chosen: check it afresh.
    startCheck(true);
}

std::optional<std::string> frmBrowseFolders::pick(QWidget* parent, const std::string& caption,
                                                  const std::string& startFolder) {
    frmBrowseFolders dlg(parent, qs(caption), qs(startFolder));
    // An empty selection counts as cancelled, as selected_ is set only when a check accepts the
    // dialog.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFolder().isEmpty()) return std::nullopt;
    return ss(dlg.selectedFolder());
}

} // namespace dr::ui
