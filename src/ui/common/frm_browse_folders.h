#pragma once
// The folder picker: the mounted volumes (the home folder first) and a tree
// of the chosen volume's folders, filled lazily by Qt's file-system model in
// its own thread, so a slow or dead mount never blocks the window. The user
// may also type or paste a path; OK takes only a folder that exists.
#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace dr::ui {

class frmBrowseFolders : public QDialog {
    Q_OBJECT
public:
    frmBrowseFolders(QWidget* parent, const QString& caption, const QString& startFolder);

    // The chosen folder ending in '/', "" when cancelled.
    QString selectedFolder() const { return selected_; }
    // Shows the picker modally; nothing when cancelled.
    static std::optional<std::string> pick(QWidget* parent, const std::string& caption, const std::string& startFolder);

    QListWidget* lstVolumes = nullptr;
    QTreeView* tvwFolders = nullptr;
    QFileSystemModel* folders = nullptr;
    QLabel* lblPath = nullptr;
    QLineEdit* txtPath = nullptr;
    QCheckBox* chkHidden = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void accept() override;

private:
    void showVolume(int row);
    void pathEdited();
    void goTo(const QString& folder);
    QString selected_;
};

} // namespace dr::ui
