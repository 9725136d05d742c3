/*
 * Builds the modal "Edit Profile" dialog over a ProfileEditor held by reference, plus the helpers
 * that run the three dialogs. The controls and the editor are kept in step by two copies:
 * fromEditor pushes the editor's fields into the controls with their signals blocked, and toEditor
 * reads every control back into the editor. Handlers that ask the editor to change something (the
 * any-date box, the folder and pattern choosers) call toEditor first so that unsaved typing
 * survives, then refresh from the editor. Save copies the controls in and closes with Accepted
 * only when the editor's save succeeds.
 */
#include "ui/dirroll/dialogs/frm_edit_profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/common/qt_host.h"
#include "ui/dirroll/dialogs/frm_chose_directory.h"
#include "ui/dirroll/dialogs/frm_chose_extension.h"

namespace dr::ui {

using dr::roll::ProfileEditor;

namespace {
// Only the date part is carried. Callers check valid() first, as fromEditor does; fromQDate sets
// the time to midnight.
QDate toQDate(const DateTime& t) { return QDate(t.year, t.month, t.day); }
DateTime fromQDate(const QDate& d) { return DateTime{d.year(), d.month(), d.day(), 0, 0, 0}; }

// Clears before adding, so each call replaces the list rather than appending to it.
void fillList(QListWidget* w, const std::vector<std::string>& items) {
    w->clear();
    for (const std::string& s : items) w->addItem(qs(s));
}
} // namespace

frmEditProfile::frmEditProfile(ProfileEditor& editor, QWidget* parent) : QDialog(parent), e_(editor) {
    setObjectName("frmEditProfile");
    setWindowTitle("Edit Profile");
    setModal(true);

    auto* lblName = new QLabel("Profile Name", this);
    txtProfileName = new QLineEdit(this);
    txtProfileName->setObjectName("txtProfileName");
    cmdSave = new QPushButton("Save", this);
    cmdSave->setObjectName("cmdSave");
    // Save is the default button, so Enter in the name box saves. Cancel and the two chooser
    // buttons turn auto-default off so they never take Enter.
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    chkAnyDate = new QCheckBox("Files can be any dates", this);
    chkAnyDate->setObjectName("chkAnyDate");
    frameDates = new QGroupBox("Show Files Modified", this);
    frameDates->setObjectName("frameDates");
    const char* modes[2] = {"Fixed Date range", "Relative Date range"};
    // Index i pairs one radio with one picker only by construction: radio 0 is the fixed range and
    // radio 1 the relative one, picker 0 is the start date and picker 1 the end date. Both radios
    // share frameDates as parent, so checking one clears the other.
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(modes[i], frameDates);
        o->setObjectName(QStringLiteral("optDate_%1").arg(i));
        optDate[static_cast<size_t>(i)] = o;
        auto* d = new QDateEdit(frameDates);
        d->setObjectName(QStringLiteral("DTPicker1_%1").arg(i));
        d->setDisplayFormat("dd-MMM-yyyy");
        d->setCalendarPopup(true);
        // The pickers accept any date from year 100 to 9999.
        d->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        DTPicker1[static_cast<size_t>(i)] = d;
    }
    lblTo = new QLabel("to", frameDates);
    lblTo->setObjectName("lblTo");
    lblBack = new QLabel("Current Date back to ", frameDates);
    lblBack->setObjectName("lblBack");
    cmbGoBack = new QComboBox(frameDates);
    cmbGoBack->setObjectName("cmbGoBack");
    // Editable, so any day count can be typed. The text goes to the editor unchecked as goBack in
    // toEditor.
    cmbGoBack->setEditable(true);
    cmbGoBack->addItems({"1", "3", "7", "14", "31", "90", "365"});
    cmbGoBack->setToolTip("Number of days back from Today");
    lblDaysAgo = new QLabel("days ago", frameDates);
    lblDaysAgo->setObjectName("lblDaysAgo");

    auto* dates = new QGridLayout(frameDates);
    dates->addWidget(optDate[0], 0, 0, 1, 2);
    dates->addWidget(optDate[1], 0, 2, 1, 2);
    dates->addWidget(DTPicker1[0], 1, 0);
    dates->addWidget(lblTo, 1, 1);
    dates->addWidget(DTPicker1[1], 1, 2);
    dates->addWidget(lblBack, 2, 0);
    dates->addWidget(cmbGoBack, 2, 1, 1, 1);
    dates->addWidget(lblDaysAgo, 2, 2);
    dates->setColumnStretch(3, 1);

    cmdExtension = new QPushButton("of Type", this);
    cmdExtension->setObjectName("cmdExtension");
    cmdExtension->setAutoDefault(false);
    lstXtn = new QListWidget(this);
    lstXtn->setObjectName("lstXtn");
    cmdPath = new QPushButton("from the following Directories", this);
    cmdPath->setObjectName("cmdPath");
    cmdPath->setAutoDefault(false);
    lstPath = new QListWidget(this);
    lstPath->setObjectName("lstPath");

    auto* top = new QHBoxLayout;
    top->addWidget(lblName);
    top->addWidget(txtProfileName, 1);
    top->addWidget(cmdSave);
    top->addWidget(cmdCancel);
    auto* lists = new QGridLayout;
    lists->addWidget(cmdExtension, 0, 0);
    lists->addWidget(cmdPath, 0, 1);
    lists->addWidget(lstXtn, 1, 0);
    lists->addWidget(lstPath, 1, 1);
    // The folder column takes three parts of the spare width for every one part the pattern column
    // takes.
    lists->setColumnStretch(1, 3);
    lists->setColumnStretch(0, 1);
    lists->setRowStretch(1, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(chkAnyDate);
    all->addWidget(frameDates);
    all->addLayout(lists, 1);
    resize(640, 460);

    // By default the real chooser dialogs run; the header says tests replace these.
    runFolderChooser = runFolderChooserDialog;
    runPatternChooser = runPatternChooserDialog;

    // toEditor runs first so that fromEditor, after setAnyDate, does not overwrite unsaved edits
    // with the editor's older values.
    connect(chkAnyDate, &QCheckBox::toggled, this, [this](bool on) {
        toEditor();
        e_.setAnyDate(on);
        fromEditor();
    });
    // A switch toggles both radios, so this runs twice. Each run reads optDate[1], so both runs
    // set the same mode.
    for (QRadioButton* o : optDate)
        connect(o, &QRadioButton::toggled, this, [this] {
            e_.mode = optDate[1]->isChecked() ? ProfileEditor::Relative : ProfileEditor::Fixed;
            showDateMode();
        });
    connect(cmdPath, &QPushButton::clicked, this, [this] {
        toEditor();
        // The paths are reloaded only after OK, but the list is refilled either way.
        if (runFolderChooser(this)) e_.reloadPaths();
        fillList(lstPath, e_.paths.items());
    });
    connect(cmdExtension, &QPushButton::clicked, this, [this] {
        toEditor();
        if (runPatternChooser(this)) e_.reloadPatterns();
        fillList(lstXtn, e_.patterns.items());
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmEditProfile::saveClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The handlers are already connected; fromEditor blocks the signals it would fire.
    fromEditor();
    fillList(lstPath, e_.paths.items());
    fillList(lstXtn, e_.patterns.items());
    txtProfileName->setText(qs(e_.name));
    // Selecting the name lets the first keystroke replace it.
    txtProfileName->selectAll();
}

void frmEditProfile::fromEditor() {
    // Without the blockers, setChecked would fire the toggled handlers. Those call toEditor and
    // would copy the pickers' old values into the editor halfway through the load.
    QSignalBlocker b(chkAnyDate);
    chkAnyDate->setChecked(e_.anyDate);
    {
        QSignalBlocker b0(optDate[0]), b1(optDate[1]);
        // Indexes the radios by the mode's value, which must be 0 for Fixed and 1 for Relative,
        // matching the optDate[1] tests elsewhere.
        optDate[static_cast<size_t>(e_.mode)]->setChecked(true);
    }
    // An invalid date leaves the picker's current date shown, and toEditor later writes that date
    // back.
    if (e_.from.valid()) DTPicker1[0]->setDate(toQDate(e_.from));
    if (e_.to.valid()) DTPicker1[1]->setDate(toQDate(e_.to));
    cmbGoBack->setEditText(qs(e_.goBack));
    // The toggle handlers were blocked, so the visibility is set here instead.
    showDateMode();
}

void frmEditProfile::toEditor() {
    e_.name = ss(txtProfileName->text());
    e_.anyDate = chkAnyDate->isChecked();
    e_.mode = optDate[1]->isChecked() ? ProfileEditor::Relative : ProfileEditor::Fixed;
    e_.from = fromQDate(DTPicker1[0]->date());
    e_.to = fromQDate(DTPicker1[1]->date());
    e_.goBack = ss(cmbGoBack->currentText());
}

// Any-date hides the whole frame. Inside it, fixed mode shows the two pickers and "to", and
// relative mode shows the day-count combo and its labels.
void frmEditProfile::showDateMode() {
    frameDates->setVisible(!chkAnyDate->isChecked());
    const bool relative = optDate[1]->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(DTPicker1[0]), static_cast<QWidget*>(DTPicker1[1]),
                       static_cast<QWidget*>(lblTo)})
        w->setVisible(!relative);
    for (QWidget* w : {static_cast<QWidget*>(cmbGoBack), static_cast<QWidget*>(lblBack),
                       static_cast<QWidget*>(lblDaysAgo)})
        w->setVisible(relative);
}

// If save fails the dialog stays open with its entries intact.
void frmEditProfile::saveClicked() {
    toEditor();
    if (e_.save()) accept();
}

// Each helper runs a dialog on the stack with exec, which blocks until it closes. It returns true
// only for Accepted.
bool runFolderChooserDialog(QWidget* parent) {
    frmChoseDirectory d(parent);
    return d.exec() == QDialog::Accepted;
}

bool runPatternChooserDialog(QWidget* parent) {
    frmChoseExtension d(parent);
    return d.exec() == QDialog::Accepted;
}

bool runProfileEditorDialog(ProfileEditor& editor, QWidget* parent) {
    frmEditProfile d(editor, parent);
    return d.exec() == QDialog::Accepted;
}

} // namespace dr::ui
