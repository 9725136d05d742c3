#include "ui/dirroll/help_page.h"

#include <QByteArray>
#include <QFile>

#include "common/atomic_file.h"

namespace dr::ui {

const char* helpPageHtml() {
    // The same page is installed with the program (resources/dirroll).
    static const QByteArray page = [] {
        QFile f(":/dirroll/help-dirroll.html");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return page.constData();
}

bool writeHelpPage(const std::string& path) { return writeFileAtomic(path, helpPageHtml()); }

} // namespace dr::ui
