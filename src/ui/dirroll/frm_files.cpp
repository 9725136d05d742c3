// The window's life: construction, start-up, the events it filters, closing.
// The other frm_files_*.cpp files hold its controls, menus, panel, layout,
// commands and the model-to-controls updates.
#include "ui/dirroll/frm_files.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "common/listrules.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/startup.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files_measures.h"
#include "ui/dirroll/dropped_items.h"
#include "ui/dirroll/text_list_model.h"

namespace dr::ui {

using namespace dr::roll;
using namespace files_window;

frmFiles::frmFiles(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmFiles");
    model.addListener(this);
    buildControls();
    buildMenus();
    connectControls();
    connectPanel();
    joinHost();
    buildViewers();
    createFileOpsMenus();
    setMinimumWidth(toPx(kMinWidth));
    setWindowTitle(qs(kProgramTitle));
    for (int p = 1; p <= 3; ++p) statusChanged(p);
    syncMenuTicks();
    setListBackground();
    applyWrap();
    applyStartWidths();
}

frmFiles::~frmFiles() {
    model.removeListener(this);
    // The views and their models read the engine's lists, which go with this
    // object's members, before QObject would delete its children.
    delete central_;
    delete filesModel;
    delete allPathsModel_;
    delete excludeModel_;
    if (auto* h = dynamic_cast<QtHost*>(rt().host)) h->clearWindow(this);
}

// The Qt host shows boxes over this window and redraws its status bar.
void frmFiles::joinHost() {
    auto* h = dynamic_cast<QtHost*>(rt().host);
    if (!h) return;
    QtHost::Window w;
    w.widget = this;
    // The engine asks for a redraw every few records; a tenth of a second is as
    // often as anyone can read the totals.
    w.repaint = [this] {
        if (statusPainted_.isValid() && statusPainted_.elapsed() < 100) return;
        flushStatus();
        StatusBar1->repaint();
        statusPainted_.start();
    };
    h->setWindow(std::move(w));
}

// ---- Start-up and exit -------------------------------------------------------

void frmFiles::startUp() {
    runOperation([this] {
        BeginInteractiveStart(model); // loading flag, deleted folder, pickers, window state
        restoreWindowState();
        applyRestoredState();
        show();
        SizeControls(model.splitterLeft);
        host().doEvents();
        cmbView->setCurrentIndex(0);
        chronal_ = FinishInteractiveStart(model); // panel lists, file types, profiles, "Recent Files"
    });
}

void frmFiles::restoreWindowState() {
    const std::string ini = ResolveOnDisk(SettingsPath());
    WindowPlacement present{toTwips(pos().x()), toTwips(pos().y()), toTwips(width()), toTwips(height())};
    WindowPlacement p = RestoreWindowPlacement("frmFiles", ini, present, screenWidthTwips(), screenHeightTwips(), true);
    move(toPx(p.left), toPx(p.top));
    resize(toPx(p.width), toPx(p.height));
}

void frmFiles::applyRestoredState() {
    frameSpecs->setVisible(model.menus.viewSpecs);
    listLeft_ = model.menus.viewSpecs ? kPanelWidth + kPanelGap : 0;
    applyStartWidths();
}

void frmFiles::saveWindowState() {
    const std::string ini = ResolveOnDisk(SettingsPath());
    dr::WindowState state = isMinimized() ? dr::WindowState::Minimized
                            : isMaximized() ? dr::WindowState::Maximized
                                            : dr::WindowState::Normal;
    WindowPlacement p{toTwips(pos().x()), toTwips(pos().y()), toTwips(width()), toTwips(height())};
    SaveWindowPlacement("frmFiles", ini, p, state);
    SaveWindowState(ini, WindowStateOf(model));
}

void frmFiles::closeEvent(QCloseEvent* e) {
    if (opDepth_ > 0) {
        // The running loop still uses the list: halt it and close once it has returned.
        model.setHalt(true);
        closePending_ = true;
        e->ignore();
        return;
    }
    closing_ = true;
    saveWindowState();
    e->accept();
}

// ---- Events ------------------------------------------------------------------

bool frmFiles::eventFilter(QObject* o, QEvent* e) {
    if (o == central_ && e->type() == QEvent::Resize) {
        resizeHandling();
    } else if (o == imgSplitter) {
        auto* me = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) splitterDown();
            return true;
        case QEvent::MouseMove:
            splitterMove(static_cast<int>(me->position().x()));
            return true;
        case QEvent::MouseButtonRelease:
            if (me->button() == Qt::LeftButton) splitterUp();
            return true;
        default:
            break;
        }
    } else if (lstPath && o == lstPath->viewport() && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDropEvent*>(e);
        if (canTakeDrop(d->mimeData())) d->acceptProposedAction();
        return true;
    } else if (lstPath && o == lstPath->viewport() && e->type() == QEvent::Drop) {
        // Taken after the drop returns: asking for a profile name inside it
        // would hold up the file manager that started the drag.
        auto* d = static_cast<QDropEvent*>(e);
        d->acceptProposedAction();
        QTimer::singleShot(0, this, [this, items = droppedItems(d->mimeData())] { dropOnPaths(items); });
        return true;
    } else if (e->type() == QEvent::MouseButtonPress && o == lvwFiles->viewport()) {
        // A new click: the row it makes current has not been shown by it yet.
        shownByPress_ = false;
    } else if (o == lvwFiles && e->type() == QEvent::KeyPress) {
        auto mods = static_cast<QKeyEvent*>(e)->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        shiftHeld_ = mods == Qt::ShiftModifier;
    }
    return QMainWindow::eventFilter(o, e);
}

void frmFiles::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && !isMinimized()) resizeHandling();
}

} // namespace dr::ui
