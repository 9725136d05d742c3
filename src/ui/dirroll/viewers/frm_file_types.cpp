/*
 * A modal editor for the extension lists of each viewing method, held in a FileTypeLists that is
 * loaded from and saved to the given INI path. Choosing a method reloads lstXtn from that method's
 * list. Add and Del change the FileTypeLists entry, and the list box is then refilled from it or
 * written back into it. Ok saves everything and Cancel discards it. textChanged_ marks typed text
 * that was never added, so that Ok can offer to add it.
 */
#include "ui/dirroll/viewers/frm_file_types.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/host.h"
#include "common/runtime.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"

namespace dr::ui {

using dr::roll::FileTypeLists;

namespace {
// Arguments are in twips and toPx turns them into pixels.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(toPx(x), toPx(y), toPx(width), toPx(height)); }
} // namespace

frmFileTypes::frmFileTypes(const std::string& iniPath, QWidget* parent) : QDialog(parent), ini_(iniPath) {
    setObjectName("frmFileTypes");
    setWindowTitle("File Types");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* methods = new QLabel("Methods of Viewing Files", this);
    lstViewMethod = new QListWidget(this);
    lstViewMethod->setObjectName("lstViewMethod");
    lblHeading = new QLabel(this);
    lblHeading->setObjectName("lblHeading");
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lstXtn = new QListWidget(this);
    lstXtn->setObjectName("lstXtn");
    lstXtn->setFlow(QListView::TopToBottom);
    lstXtn->setWrapping(true);
    lstXtn->setResizeMode(QListView::Adjust);
    txtXtn = new QLineEdit(this);
    txtXtn->setObjectName("txtXtn");
    cmdAdd = new QPushButton("Add", this);
    cmdAdd->setObjectName("cmdAdd");
    cmdAdd->setDefault(true);
    cmdDel = new QPushButton("Del", this);
    cmdDel->setObjectName("cmdDel");
    cmdOk = new QPushButton("Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setAutoDefault(false);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);

    resize(toPx(7200), toPx(4200));
    place(methods, 120, 120, 3000, 250);
    place(lstViewMethod, 120, 400, 3000, 2000);
    place(txtXtn, 120, 2550, 1900, 330);
    place(cmdAdd, 2100, 2550, 500, 330);
    place(cmdDel, 2650, 2550, 470, 330);
    place(cmdOk, 120, 3100, 1400, 400);
    place(cmdCancel, 1720, 3100, 1400, 400);
    place(lblHeading, 3300, 120, 3700, 250);

    // Loaded before the first row is selected, so methodSelected finds the lists filled.
    lists_.load(ini_);
    // Row i of the method list is list i of FileTypeLists; methodSelected checks it against
    // kCount.
    for (const char* c : FileTypeLists::kCaptions) lstViewMethod->addItem(c);
    connect(lstViewMethod, &QListWidget::currentRowChanged, this, [this](int r) { methodSelected(r); });
    connect(txtXtn, &QLineEdit::textEdited, this, [this] { textChanged_ = true; });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { addClicked(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { delClicked(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Fires currentRowChanged, which fills the heading and lstXtn for the first method.
    lstViewMethod->setCurrentRow(0);
    // Ok starts with no pending extension.
    textChanged_ = false;
}

void frmFileTypes::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The extension list stretches to 200 twips from the right and bottom edges.
    const int left = 3300, top = 400;
    // With the dialog at 7200×4200 twips the list becomes about 3700×3600 (7200−3300−200,
    // 4200−400−200), and never less than 500 either way.
    place(lstXtn, left, top, std::max(500, int(toTwips(width())) - left - 200),
          std::max(500, int(toTwips(height())) - top - 200));
    // Top-to-bottom flow with wrapping fills columns downwards; a cell a third of the width (at
    // least 20 pixels) gives three columns.
    lstXtn->setGridSize(QSize(std::max(20, lstXtn->width() / 3 - 4), lstXtn->fontMetrics().height() + 4));
}

// Joins the item texts in list order with JoinListItems.
std::string frmFileTypes::SaveListToArray(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(ss(list->item(i)->text()));
    return dr::roll::JoinListItems(items);
}

// Replaces the whole content with the items SplitListItems finds in text.
void frmFileTypes::LoadArrayToListbox(const std::string& text, QListWidget* list) {
    list->clear();
    for (const std::string& item : dr::roll::SplitListItems(text)) list->addItem(qs(item));
}

void frmFileTypes::methodSelected(int row) {
    // Row is −1 when the selection is cleared.
    if (row < 0 || row >= FileTypeLists::kCount) return;
    lblHeading->setText(lstViewMethod->item(row)->text());
    LoadArrayToListbox(lists_.list(row), lstXtn);
}

void frmFileTypes::addClicked() {
    const int row = lstViewMethod->currentRow();
    if (row < 0) return;
    // When add refuses the text, the list stays as it was and the user is told to type an
    // extension first.
    if (!lists_.add(row, ss(txtXtn->text()))) {
        host().message("Enter a File extension to add to this list in the text box and then press 'Add'");
        return;
    }
    // Refilled from lists_ rather than appended to, so the box shows exactly what the list now
    // holds.
    LoadArrayToListbox(lists_.list(row), lstXtn);
    lstXtn->scrollToBottom();
    txtXtn->clear();
    // The text is now in the list, so Ok will not offer it again.
    textChanged_ = false;
}

void frmFileTypes::delClicked() {
    const int row = lstViewMethod->currentRow(), item = lstXtn->currentRow();
    // A current row can remain after the selection is cleared; deletion needs the current item to
    // be selected as well.
    if (row < 0 || item < 0 || !lstXtn->currentItem()->isSelected()) return;
    delete lstXtn->takeItem(item);
    std::vector<std::string> items;
    for (int i = 0; i < lstXtn->count(); ++i) items.push_back(ss(lstXtn->item(i)->text()));
    // The whole remaining list is written back for this method.
    lists_.setItems(row, items);
}

void frmFileTypes::okClicked() {
    // Only text the user typed and never added prompts the question; blank text does not.
    if (textChanged_ && !txtXtn->text().trimmed().isEmpty()) {
        // Row −1 would have no caption to show, so row 0 is used.
        const int row = std::max(0, lstViewMethod->currentRow());
        Answer a = host().message("Do you want to include the extension '" + ss(txtXtn->text()) + "' in the \r\nlist for " +
                                      ss(lstViewMethod->item(row)->text()),
                                  "Include this Extension ?", Buttons::YesNoCancel, Icon::Question);
        // Cancel keeps the dialog open without saving; No saves without the text; Yes first adds
        // it to the current method.
        if (a == Answer::Cancel) return;
        if (a == Answer::Yes) addClicked();
    }
    // Only Ok writes the lists to the INI; Cancel and closing the window discard every change.
    lists_.save(ini_);
    accept();
}

} // namespace dr::ui
