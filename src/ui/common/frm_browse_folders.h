#pragma once
// The folder picker: the mounted volumes (the home folder first) and a tree
// of the chosen volume's folders, filled lazily by Qt's file-system model in
// its own thread, so a slow or dead mount never blocks the window. The user
// may also type or paste a full path; OK takes only a folder that exists,
// and that is checked on a thread of its own for the same reason.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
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
    QLabel* lblCheck = nullptr; // why OK is not available

    // Whether a full path names a folder. It may block for as long as a dead
    // mount does, so it runs on a thread of its own and must be safe there.
    using FolderCheck = std::function<bool(const QString& path)>;
    // Replaces the check and how long an answer is awaited, and checks the
    // typed path again.
    void setFolderCheck(FolderCheck check, int timeoutMs);
    // An answer about the typed path is awaited.
    bool checking() const;

    // Takes the typed folder once a fresh check finds it still there.
    void accept() override;

private:
    struct Probe;
    void showVolume(int row);
    void goTo(const QString& folder);
    void startCheck(bool thenAccept);
    void pollCheck();
    QString selected_;
    FolderCheck check_;
    int timeoutMs_;
    std::shared_ptr<Probe> probe_;
    bool acceptWhenDone_ = false;
    QTimer* poll_ = nullptr;
};

} // namespace dr::ui
