// The engine's model to the controls: status panels, caption, progress,
// enabled states, the profile list and the profile's folders, patterns and dates.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include "dirroll/core/profiles.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/text_list_model.h"

namespace dr::ui {

using namespace dr::roll;

// Long loops rewrite the panels every few records; laying out a label's text
// that often would cost more than the loop. Texts reach the labels at most
// every 50 ms during a run, and always when it ends.
void frmFiles::statusChanged(int panel) {
    if (panel < 1 || panel > 3) return;
    statusPending_ |= 1u << panel;
    if (opDepth_ == 0 || !statusShown_.isValid() || statusShown_.elapsed() >= 50) {
        flushStatus();
    } else if (!statusQueued_) {
        statusQueued_ = true;
        QTimer::singleShot(50, this, [this] { flushStatus(); });
    }
}

void frmFiles::flushStatus() {
    statusQueued_ = false;
    for (int p = 1; p <= 3; ++p)
        if (statusPending_ & (1u << p)) panels[static_cast<size_t>(p)]->setText(qs(model.status(p)));
    statusPending_ = 0;
    statusShown_.start();
}

void frmFiles::captionChanged() { setWindowTitle(qs(model.caption())); }

void frmFiles::specChanged(SpecPart part) {
    switch (part) {
    case SpecPart::Paths: fillList(lstPath, model.lstPath.items()); break;
    case SpecPart::Patterns: fillList(lstXtn, model.lstXtn.items()); break;
    case SpecPart::Exclusions: excludeModel_->refresh(); syncEnabled(); break;
    case SpecPart::AllPaths: allPathsModel_->refresh(); break;
    case SpecPart::Dates: syncDates(); break;
    case SpecPart::DateRange: syncDateRange(); break;
    case SpecPart::Profiles: syncProfiles(); break;
    }
}

void frmFiles::progressChanged() {
    ProgressBar1->setValue(model.progressValue());
    if (ProgressBar1->isVisibleTo(this) != model.progressVisible()) {
        ProgressBar1->setVisible(model.progressVisible());
        if (model.progressVisible()) placeProgressBar();
    }
}

void frmFiles::flagsChanged() {
    syncEnabled();
    syncMenuTicks();
}

void frmFiles::syncEnabled() {
    cmdProfile->setEnabled(model.profileEnabled);
    mnuListRefreshClearExcluded->setEnabled(model.clearExcludedEnabled || !model.lvExclude.empty());
}

void frmFiles::syncProfiles() {
    QSignalBlocker b(cmdProfile);
    bool same = cmdProfile->count() == static_cast<int>(model.profiles.size());
    for (int i = 0; same && i < cmdProfile->count(); ++i)
        same = ss(cmdProfile->itemText(i)) == model.profiles[static_cast<size_t>(i)];
    if (!same) {
        cmdProfile->clear();
        for (const std::string& p : model.profiles) cmdProfile->addItem(qs(p));
    }
    cmdProfile->setCurrentIndex(model.profileIndex);
}

void frmFiles::profileActivated(int index) {
    if (!runOperation([this, index] { SelectProfileIndex(model, index); })) syncProfiles();
}

} // namespace dr::ui
