#pragma once
// The pattern chooser "Chose File Extensions": a text box, the list of
// patterns, Add and Remove; OK writes ff_specs.lis. Bound to PatternChooser.
#include <QDialog>
#include <array>

#include "dirroll/core/choosers.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace dr::ui {

class frmChoseExtension : public QDialog {
    Q_OBJECT
public:
    explicit frmChoseExtension(QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    QListWidget* lstXTN = nullptr;
    std::array<QPushButton*, 2> cmdToolbar{}; // Add, Remove
    QPushButton* cmdOK = nullptr;
    QPushButton* cmbCancel = nullptr;

    const dr::roll::PatternChooser& chooser() const { return chooser_; }
    void addClicked();
    void removeClicked();
    void okClicked();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fill();
    dr::roll::PatternChooser chooser_;
};

} // namespace dr::ui
