/*
 * Bridges the engine's Host calls to Qt. Message, input, file and folder boxes open modally over
 * the active window's widget. Status, caption, progress and repaint go through that window's
 * callbacks, and do nothing when it has not set one. Engine strings cross as UTF-8 through qs,
 * qsText and ss. Every modal box drops the busy cursor first and restores it afterwards, so busy_
 * must stay paired with Qt's override-cursor stack; the destructor pops the cursor if it is still
 * set.
 */
#include "ui/common/qt_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "common/runtime.h"
#include "ui/common/frm_browse_folders.h"

namespace dr::ui {

// Passes the byte count, so the conversion covers the whole string rather than stopping at a zero
// byte.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString qsText(const std::string& s) {
    QString q = qs(s);
    // CR LF must be replaced before lone CR; the other order would turn each CR LF into two line
    // breaks.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

std::string programTitle(const std::string& programName) {
    return programName == "dr-client" ? "Dirroller Client" : "Dirroller";
}

// "*.pro" -> "*.pro *.PRO"; patterns without letters stay as they are.
static QString bothCases(const QString& patterns) {
    // Splits on ';' and lists each pattern as written, in lower case and in upper case, skipping
    // repeats: "*.Txt;*.md" gives "*.Txt *.txt *.TXT *.md *.MD", while "*.*" stays a single entry.
    QStringList out;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (t.isEmpty()) continue;
        for (const QString& v : {t, t.toLower(), t.toUpper()})
            if (!out.contains(v)) out << v;
    }
    return out.join(QLatin1Char(' '));
}

QStringList nameFilters(const std::string& filter) {
    QStringList parts = qs(filter).split(QLatin1Char('|'));
    QStringList out;
    // A bare pattern text becomes one filter named after itself: "*.pro" gives "*.pro (*.pro
    // *.PRO)". An empty or blank text gives no filter at all.
    if (parts.size() == 1) {
        if (!parts[0].trimmed().isEmpty()) out << parts[0].trimmed() + QStringLiteral(" (") + bothCases(parts[0]) + ')';
        return out;
    }
    // Parts are read in description|patterns pairs, and a trailing odd part is ignored. "Text
    // (*.txt)|*.txt|All|*.*" gives "Text (*.txt *.TXT)" and "All (*.*)"; a pair whose patterns
    // come out empty is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString pats = bothCases(parts[i + 1]);
        if (pats.isEmpty()) continue;
        // A description that already names its patterns in brackets loses them:
        // Qt takes the patterns from the last bracket pair.
        qsizetype br = desc.lastIndexOf(QLatin1Char('('));
        // br > 0 leaves a description that starts with its bracket untouched; a description left
        // empty is named by its raw pattern text instead.
        if (br > 0 && desc.endsWith(QLatin1Char(')'))) desc = desc.left(br).trimmed();
        if (desc.isEmpty()) desc = parts[i + 1].trimmed();
        out << desc + QStringLiteral(" (") + pats + ')';
    }
    return out;
}

// A caller with no title takes the program's title from the runtime's program name.
QtHost::QtHost(std::string title) : title_(title.empty() ? programTitle(rt().programName) : std::move(title)) {}

QtHost::~QtHost() {
    // setBusy pushes one override cursor; popping it here keeps a wait cursor from outliving the
    // host.
    if (busy_) QApplication::restoreOverrideCursor();
}

void QtHost::clearWindow(QWidget* w) {
    if (win_.widget == w) win_ = Window{};
}

QString QtHost::boxTitle(const std::string& t) const { return qs(t.empty() ? title_ : t); }

dr::Answer QtHost::messageBox(const dr::MessageRequest& req) {
    using SB = QMessageBox::StandardButton;
    struct Map { SB qt; dr::Answer a; };
    // Each row lists, in order, the Qt buttons of one button set and the answer each one returns;
    // the row is picked by the numeric value of req.buttons.
    static const std::vector<Map> sets[] = {
        {{SB::Ok, dr::Answer::OK}},
        {{SB::Ok, dr::Answer::OK}, {SB::Cancel, dr::Answer::Cancel}},
        {{SB::Abort, dr::Answer::Abort}, {SB::Retry, dr::Answer::Retry}, {SB::Ignore, dr::Answer::Ignore}},
        {{SB::Yes, dr::Answer::Yes}, {SB::No, dr::Answer::No}, {SB::Cancel, dr::Answer::Cancel}},
        {{SB::Yes, dr::Answer::Yes}, {SB::No, dr::Answer::No}},
        {{SB::Retry, dr::Answer::Retry}, {SB::Cancel, dr::Answer::Cancel}},
    };
    const auto& set = sets[static_cast<int>(req.buttons)];
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (req.icon) {
    case dr::Icon::Critical: icon = QMessageBox::Critical; break;
    case dr::Icon::Question: icon = QMessageBox::Question; break;
    case dr::Icon::Exclamation: icon = QMessageBox::Warning; break;
    case dr::Icon::Information: icon = QMessageBox::Information; break;
    case dr::Icon::None: break;
    }
    QMessageBox box(icon, boxTitle(req.title), qsText(req.text), QMessageBox::NoButton, win_.widget);
    for (const Map& m : set) box.addButton(m.qt);
    // An out-of-range defaultButton falls back to the first button: defaultButton 2 on the Yes/No
    // set selects Yes.
    size_t d = req.defaultButton >= 0 && static_cast<size_t>(req.defaultButton) < set.size() ? req.defaultButton : 0;
    box.setDefaultButton(set[d].qt);
    // The hourglass would hide the arrow the user needs for the box.
    bool wasBusy = busy_;
    if (wasBusy) setBusy(false);
    box.exec();
    if (wasBusy) setBusy(true);
    // Maps the pressed button back through the same row, so only answers belonging to this set
    // come back.
    auto clicked = box.standardButton(box.clickedButton());
    for (const Map& m : set)
        if (m.qt == clicked) return m.a;
    // Closed with Escape or the close box: what Escape means for this set.
    for (const Map& m : set)
        if (m.a == dr::Answer::Cancel) return m.a;
    // With no Cancel in the set, a Yes/No box answers No and any other set answers its first
    // button, e.g. Abort for Abort/Retry/Ignore or OK for a lone OK.
    return set.size() == 2 && set[1].a == dr::Answer::No ? dr::Answer::No : set[0].a;
}

std::optional<std::string> QtHost::inputBox(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
    bool ok = false;
    QString r = QInputDialog::getText(win_.widget, boxTitle(title), qsText(prompt), QLineEdit::Normal,
                                      qs(defaultText), &ok);
    // A cancelled box gives nullopt, which callers can tell apart from an accepted empty text.
    if (!ok) return std::nullopt;
    return ss(r);
}

std::optional<std::string> QtHost::fileDialog(const dr::FileDialogRequest& req, bool save) {
    QFileDialog dlg(win_.widget, qs(req.title), qs(req.startFolder));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a name that does not exist yet; opening needs an existing file.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters = nameFilters(req.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1, so 2 selects the second filter. 0 or an index past the end
        // leaves Qt's own choice.
        int i = req.filterIndex - 1;
        if (i >= 0 && i < filters.size()) dlg.selectNameFilter(filters[i]);
    }
    if (!req.defaultExt.empty()) dlg.setDefaultSuffix(qs(req.defaultExt));
    // A wildcard "file name" only names the filter; it is not a name to offer.
    QString name = qs(req.fileName);
    if (!name.isEmpty() && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) dlg.selectFile(name);
    // Drops the wait cursor while the dialog runs, as messageBox does, and restores it afterwards.
    bool wasBusy = busy_;
    if (wasBusy) setBusy(false);
    int rc = dlg.exec();
    if (wasBusy) setBusy(true);
    // Rejection or an empty selection gives nullopt; otherwise only the first selected file is
    // returned.
    if (rc != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return ss(dlg.selectedFiles().front());
}

std::optional<std::string> QtHost::openFileDialog(const dr::FileDialogRequest& req) { return fileDialog(req, false); }
std::optional<std::string> QtHost::saveFileDialog(const dr::FileDialogRequest& req) { return fileDialog(req, true); }

std::optional<std::string> QtHost::pickFolder(const std::string& title, const std::string& startFolder) {
    bool wasBusy = busy_;
    if (wasBusy) setBusy(false);
    std::optional<std::string> r = frmBrowseFolders::pick(win_.widget, title.empty() ? "Select Folder" : title, startFolder);
    if (wasBusy) setBusy(true);
    return r;
}

void QtHost::setStatusPanel(int index, const std::string& text) {
    if (win_.status) win_.status(index, text);
}

void QtHost::setCaption(const std::string& text) {
    if (win_.caption) win_.caption(text);
}

void QtHost::setProgress(int value, int max) {
    if (win_.progress) win_.progress(value, max);
}

void QtHost::setBusy(bool busy) {
    // Repeated calls with the same state do nothing, so each setOverrideCursor is matched by
    // exactly one restore.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void QtHost::doEvents() {
    // The first call always processes events, since the timer starts invalid; later calls within
    // kDoEventsMs of the last round return at once.
    if (lastEvents_.isValid() && lastEvents_.elapsed() < kDoEventsMs) return;
    QCoreApplication::processEvents();
    lastEvents_.start();
}

void QtHost::repaint() {
    if (win_.repaint) win_.repaint();
}

} // namespace dr::ui
