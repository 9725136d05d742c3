#pragma once
// The folder chooser "Chose List of Paths": the mounted volumes (Drive1), a
// folder tree (Dir1) with the grey list of its files (File1), and the list of
// folders to scan (lstDir), whose ticked items take their whole tree. OK
// writes ff_paths.lis. Bound to FolderChooser.
#include <QDialog>
#include <array>

#include "dirroll/core/choosers.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;
class QTreeWidget;

namespace dr::ui {

class frmChoseDirectory : public QDialog {
    Q_OBJECT
public:
    explicit frmChoseDirectory(QWidget* parent = nullptr);

    QComboBox* Drive1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QListView* File1 = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* cmdNetworkAdd = nullptr;
    std::array<QPushButton*, 2> cmdToolbar{}; // &Add, &Remove
    QTreeWidget* lstDir = nullptr;
    QLabel* lblList = nullptr;
    QLabel* lblSubDirs = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmbCancel = nullptr;

    const dr::roll::FolderChooser& chooser() const { return chooser_; }
    // The folder the tree shows as current ("" when none).
    QString currentFolder() const;
    void showFolder(const QString& folder); // moves the tree there
    void driveChanged(int index);
    void addClicked();    // every folder selected in the tree
    void browseClicked();
    void removeClicked();
    void okClicked();
    void addFolders(const std::vector<std::string>& folders);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fill();
    void folderChanged();
    void countFiles();
    dr::roll::FolderChooser chooser_;
    QFileSystemModel* dirs_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    bool loading_ = false;
};

} // namespace dr::ui
