// The Search menu's searches in files: each runs as one long operation, so
// no sort, refresh or other command changes the rows while files are read;
// Halt stays live.
#include <QAction>
#include <QMenu>

#include "dirroll/fileops/content_search.h"
#include "ui/dirroll/frm_files.h"

namespace dr::ui {

using dr::roll::SearchCommand;

void frmFiles::buildSearchInFiles() {
    const std::pair<QAction*, SearchCommand> commands[] = {
        {mnuSearchAll, SearchCommand::AllFiles},
        {mnuSearchText, SearchCommand::TextFiles},
        {mnuSearchTagged, SearchCommand::Tagged},
        {mnuSearchUntagged, SearchCommand::Untagged},
    };
    // The separator between the client entry and the searches.
    const QList<QAction*> entries = mnuSearch->actions();
    const qsizetype client = entries.indexOf(mnuSearchClient);
    if (client >= 0 && client + 1 < entries.size() && entries[client + 1]->isSeparator())
        entries[client + 1]->setVisible(true);
    for (auto [a, which] : commands) {
        a->setVisible(true);
        connect(a, &QAction::triggered, this,
                [this, which] { runOperation([this, which] { dr::roll::SearchFilesCommand(model, which); }); });
    }
}

} // namespace dr::ui
