#pragma once
// The profile editor "Edit Profile": name, date range (any dates, fixed or
// days back), the patterns and the folders, each list with its chooser.
// Bound to ProfileEditor; Save leaves the saved name in the editor.
#include <QDialog>
#include <array>
#include <functional>

#include "dirroll/core/profile_editor.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace dr::ui {

class frmEditProfile : public QDialog {
    Q_OBJECT
public:
    explicit frmEditProfile(dr::roll::ProfileEditor& editor, QWidget* parent = nullptr);

    QLineEdit* txtProfileName = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* chkAnyDate = nullptr;
    QGroupBox* frameDates = nullptr;
    std::array<QRadioButton*, 2> optDate{};
    std::array<QDateEdit*, 2> DTPicker1{};
    QLabel* lblTo = nullptr;
    QComboBox* cmbGoBack = nullptr;
    QLabel* lblBack = nullptr;
    QLabel* lblDaysAgo = nullptr;
    QPushButton* cmdExtension = nullptr;
    QListWidget* lstXtn = nullptr;
    QPushButton* cmdPath = nullptr;
    QListWidget* lstPath = nullptr;

    // The choosers, modal; true after OK. The window sets them (tests script them).
    std::function<bool(QWidget*)> runFolderChooser;
    std::function<bool(QWidget*)> runPatternChooser;

    void saveClicked();

private:
    void fromEditor();
    void toEditor();
    void showDateMode();
    dr::roll::ProfileEditor& e_;
};

// Runs the three dialogs modally over a parent.
bool runFolderChooserDialog(QWidget* parent);
bool runPatternChooserDialog(QWidget* parent);
bool runProfileEditorDialog(dr::roll::ProfileEditor& editor, QWidget* parent);

} // namespace dr::ui
