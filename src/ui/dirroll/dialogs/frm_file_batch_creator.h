#pragma once
// "Batch File Creator": a shell script that runs a command on every listed
// file. Not modal; the contents list is a model over the rows, so a list of a
// million files makes no million items.
#include <QAbstractListModel>
#include <QDialog>
#include <array>
#include <string>

#include "dirroll/core/file_list.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace dr::ui {

// The script's lines, made when the view asks for them. Emptied when the list
// changes, since the lines then no longer describe the file written.
class BatchContentsModel : public QAbstractListModel, public dr::roll::FileListListener {
public:
    BatchContentsModel(dr::roll::FileList& files, QObject* parent);
    ~BatchContentsModel() override;
    void show(const std::string& before, const std::string& after);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void rowsReset() override { clear(); }
    void rowsAppended(size_t, size_t) override { clear(); }
    void rowsRemoved(size_t, size_t) override { clear(); }
    void rowsReordered() override { clear(); }

private:
    dr::roll::FileList& files_;
    std::string before_, after_;
    int rows_ = 0;
};

class frmFileBatchCreator : public QDialog {
    Q_OBJECT
public:
    frmFileBatchCreator(dr::roll::FileList& files, QWidget* parent);

    QLineEdit* txtFileName = nullptr;
    std::array<QLineEdit*, 2> txtCommand{};
    QLabel* lblPercent = nullptr;
    QListView* lstContents = nullptr;
    BatchContentsModel* contents = nullptr;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdClose = nullptr;

    void createBatchFile();
    void runBatchFile();

private:
    dr::roll::FileList& files_;
};

} // namespace dr::ui
