/*
 * Provides the list model and the non-modal dialog for the batch file creator. Create writes the
 * file through CreateBatchFile using the name box and the before and after command boxes. Only
 * when the write succeeds does the model take a row count and the two commands. Each line is built
 * by BatchLine only when the view asks for that row. The model also listens to the FileList and
 * empties itself on any reset, append, removal or reorder.
 */
#include "ui/dirroll/dialogs/frm_file_batch_creator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "dirroll/fileops/exports.h"
#include "ui/common/qt_host.h"

namespace dr::ui {

BatchContentsModel::BatchContentsModel(dr::roll::FileList& files, QObject* parent)
    : QAbstractListModel(parent), files_(files) {
    // Registered here and removed in the destructor, so the list never notifies a destroyed model.
    files_.addListener(this);
}

BatchContentsModel::~BatchContentsModel() { files_.removeListener(this); }

void BatchContentsModel::show(const std::string& before, const std::string& after) {
    beginResetModel();
    before_ = before;
    after_ = after;
    // Qt row counts are int, so the count is capped: a list of 3,000,000,000 files shows
    // 2,147,483,647 rows.
    rows_ = static_cast<int>(std::min<size_t>(files_.size(), size_t(INT32_MAX)));
    endResetModel();
}

void BatchContentsModel::clear() {
    // Skips a reset, and the full repaint it causes, when the list is already empty.
    if (rows_ == 0) return;
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

// A flat list: no valid index has children.
int BatchContentsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant BatchContentsModel::data(const QModelIndex& index, int role) const {
    // rows_ is fixed when show() runs, so the row is also checked against the list's present size
    // before BatchLine reads it.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ ||
        static_cast<size_t>(index.row()) >= files_.size())
        return {};
    return qs(dr::roll::BatchLine(files_, static_cast<size_t>(index.row()), before_, after_));
}

frmFileBatchCreator::frmFileBatchCreator(dr::roll::FileList& files, QWidget* parent)
    : QDialog(parent), files_(files) {
    setObjectName("frmFileBatchCreator");
    setWindowTitle("Batch File Creator");
    setModal(false);

    txtFileName = new QLineEdit(qs(dr::roll::DefaultBatchFileName()), this);
    txtFileName->setObjectName("txtFileName");
    for (int i = 0; i < 2; ++i) {
        txtCommand[size_t(i)] = new QLineEdit(this);
        txtCommand[size_t(i)]->setObjectName(QStringLiteral("txtCommand_%1").arg(i));
    }
    txtCommand[0]->setPlaceholderText("e.g. - Copy, Del");
    txtCommand[1]->setPlaceholderText("e.g. - <dest dir>");
    lblPercent = new QLabel("%1", this);
    lblPercent->setObjectName("lblPercent");

    // Parented to the dialog, so it is destroyed with it and leaves the list's listeners then.
    contents = new BatchContentsModel(files_, this);
    lstContents = new QListView(this);
    lstContents->setObjectName("lstContents");
    lstContents->setModel(contents);
    lstContents->setUniformItemSizes(true);

    cmdCreate = new QPushButton("Create Batch File", this);
    cmdCreate->setObjectName("cmdCreate");
    cmdRun = new QPushButton("Run the Batch File", this);
    cmdRun->setObjectName("cmdRun");
    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Batch File Name", this), 0, 0, 1, 3);
    grid->addWidget(txtFileName, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Command Before each File", this), 2, 0);
    grid->addWidget(new QLabel("Command After each File", this), 2, 2);
    grid->addWidget(txtCommand[0], 3, 0);
    grid->addWidget(lblPercent, 3, 1);
    grid->addWidget(txtCommand[1], 3, 2);
    grid->addWidget(new QLabel("Contents of the Batch File", this), 4, 0, 1, 3);
    grid->addWidget(lstContents, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCreate);
    buttons->addWidget(cmdRun);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    resize(640, 420);

    connect(cmdCreate, &QPushButton::clicked, this, [this] { createBatchFile(); });
    connect(cmdRun, &QPushButton::clicked, this, [this] { runBatchFile(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
}

void frmFileBatchCreator::createBatchFile() {
    const std::string before = ss(txtCommand[0]->text()), after = ss(txtCommand[1]->text());
    // Cleared before writing, so a failed write leaves no lines from an earlier file on show.
    contents->clear();
    if (dr::roll::CreateBatchFile(files_, ss(txtFileName->text()), before, after)) contents->show(before, after);
}

// Runs whatever file the name box names now, which may not be the file last created.
void frmFileBatchCreator::runBatchFile() { dr::roll::RunBatchFile(ss(txtFileName->text())); }

} // namespace dr::ui
