#pragma once
// The "File Types" dialog `frmFileTypes`: which extensions each way of viewing
// takes. Reads the lists through the settings reader and writes back only the
// lists that were changed.
#include <QDialog>
#include <string>

#include "dirroll/viewers/file_type_lists.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dr::ui {

class frmFileTypes : public QDialog {
    Q_OBJECT
public:
    explicit frmFileTypes(const std::string& iniPath, QWidget* parent = nullptr);

    QListWidget* lstViewMethod = nullptr;
    QLabel* lblHeading = nullptr;
    QListWidget* lstXtn = nullptr;
    QLineEdit* txtXtn = nullptr;
    QPushButton *cmdAdd = nullptr, *cmdDel = nullptr, *cmdOk = nullptr, *cmdCancel = nullptr;

    // The list box's items joined ("GIF,JPG,"), and a list text into the list box.
    static std::string SaveListToArray(const QListWidget* list);
    static void LoadArrayToListbox(const std::string& text, QListWidget* list);

    void addClicked();
    void delClicked();
    void okClicked();
    const dr::roll::FileTypeLists& lists() const { return lists_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void methodSelected(int row);

    std::string ini_;
    dr::roll::FileTypeLists lists_;
    bool textChanged_ = false;
};

} // namespace dr::ui
