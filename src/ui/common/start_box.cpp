/*
 * Shows a critical error box with no parent, creating a temporary QApplication when none exists
 * and destroying it on return.
 */
#include "ui/common/start_box.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "ui/common/qt_host.h"

void showStartFailureBox(int argc, char** argv, const std::string& title, const std::string& text) {
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    QMessageBox::critical(nullptr, dr::ui::qs(title), dr::ui::qsText(text));
}
