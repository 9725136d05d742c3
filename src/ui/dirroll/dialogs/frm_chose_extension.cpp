/*
 * Builds the file-extension dialog over an extension chooser. Patterns typed in Text1 go to the
 * chooser on Add, lstXTN is rebuilt from the chooser after each change, and OK accepts only when
 * the chooser's ok() succeeds. Delete in the list removes the current pattern, as Remove does.
 */
#include "ui/dirroll/dialogs/frm_chose_extension.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/qt_host.h"

namespace dr::ui {

frmChoseExtension::frmChoseExtension(QWidget* parent) : QDialog(parent) {
    setObjectName("frmChoseExtension");
    setWindowTitle("Chose File Extensions");
    setModal(true);

    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setPlaceholderText("jpg, *.mp3, report*.doc");
    lstXTN = new QListWidget(this);
    lstXTN->setObjectName("lstXTN");
    // Two columns of patterns, as the list shows them.
    lstXTN->setFlow(QListView::TopToBottom);
    // Items run top to bottom and wrap into a new column, as many 110-pixel columns as the width
    // allows.
    lstXTN->setWrapping(true);
    lstXTN->setResizeMode(QListView::Adjust);
    lstXTN->setGridSize(QSize(110, lstXTN->fontMetrics().height() + 4));
    lstXTN->installEventFilter(this);

    const char* names[2] = {"cmdToolbar_0", "cmdToolbar_1"};
    const char* texts[2] = {"Add", "Remove"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(texts[i], this);
        b->setObjectName(names[i]);
        b->setToolTip(i == 0 ? "Add a file to the list" : "This does NOT delete the file from the Hard disk");
        cmdToolbar[static_cast<size_t>(i)] = b;
    }
    // Add is the default button, so Enter in Text1 adds the typed pattern; OK and Cancel never
    // become default when focused.
    cmdToolbar[0]->setDefault(true);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setAutoDefault(false);
    cmbCancel = new QPushButton("Cancel", this);
    cmbCancel->setObjectName("cmbCancel");
    cmbCancel->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(Text1, 1);
    top->addWidget(cmdToolbar[0]);
    auto* side = new QVBoxLayout;
    side->addWidget(cmdToolbar[1]);
    side->addStretch(1);
    side->addWidget(cmdOK);
    side->addWidget(cmbCancel);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0);
    grid->addWidget(lstXTN, 1, 0);
    grid->addLayout(side, 0, 1, 2, 1);
    resize(360, 300);

    connect(cmdToolbar[0], &QPushButton::clicked, this, &frmChoseExtension::addClicked);
    connect(cmdToolbar[1], &QPushButton::clicked, this, &frmChoseExtension::removeClicked);
    connect(cmdOK, &QPushButton::clicked, this, &frmChoseExtension::okClicked);
    connect(cmbCancel, &QPushButton::clicked, this, &QDialog::reject);

    chooser_.load();
    fill();
}

void frmChoseExtension::fill() {
    lstXTN->clear();
    for (const std::string& s : chooser_.items()) lstXTN->addItem(qs(s));
}

void frmChoseExtension::addClicked() {
    // A pattern the chooser refuses leaves both the list and the typed text as they were.
    if (!chooser_.add(ss(Text1->text()))) return;
    fill();
    // Selects the new last row, then clears the box and gives it focus for the next pattern.
    lstXTN->setCurrentRow(lstXTN->count() - 1);
    Text1->clear();
    Text1->setFocus();
}

void frmChoseExtension::removeClicked() {
    const int row = lstXTN->currentRow();
    if (row < 0) return;
    chooser_.remove(static_cast<size_t>(row));
    fill();
    // Keeps the same row or the new last one. Removing the only item gives -1, which clears the
    // selection.
    lstXTN->setCurrentRow(std::min(row, lstXTN->count() - 1));
}

void frmChoseExtension::okClicked() {
    if (chooser_.ok()) accept();
}

bool frmChoseExtension::eventFilter(QObject* o, QEvent* e) {
    if (o == lstXTN && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        removeClicked();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace dr::ui
