// The Search menu's searches in files from the window: the entries, the tags
// and status bar they leave, Halt, and commands ignored while one runs.
#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "window_fixture.h"

using namespace drtest;
using dr::Answer;

namespace {

// Six files d0.txt to d5.txt in docs: even ones hold "Paid INVOICE 2026" and odd ones "nothing
// here"; the saved list gives each row 100 bytes, so the list totals 600.
class SearchWindowTest : public WindowTest {
protected:
    void SetUp() override {
        env.mkdir("docs");
        std::vector<std::tuple<std::string, std::string, int>> rows;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "d" + std::to_string(i) + ".txt";
            env.write("docs/" + name, i % 2 ? "nothing here" : "Paid INVOICE 2026");
            rows.emplace_back(name, env.path("docs") + "/", 100);
        }
        writeProfile("Docs", "docs");
        writeSavedList("Docs", rows);
        start();
        chooseProfile("Docs");
    }
    // One character per row in list order: 'T' tagged, '-' not.
    std::string tags() const {
        std::string t;
        for (size_t i = 0; i < w->model.files.size(); ++i) t += w->model.files.tagged(i) ? 'T' : '-';
        return t;
    }
};

} // namespace

// Each search entry is shown with its exact text and shortcut, and the menu's visible entries
// appear in this order.
TEST_F(SearchWindowTest, EntriesAreShownWithTheirShortcuts) {
    struct Case {
        QAction* a;
        const char* text;
        QKeySequence keys;
    } cases[] = {
        {w->mnuSearchAll, "Search in all files in list...", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {w->mnuSearchText, "Search non binary files in list...", {}},
        {w->mnuSearchTagged, "Search Tagged Files only for text...", QKeySequence(Qt::CTRL | Qt::Key_F3)},
        {w->mnuSearchUntagged, "Search UnTagged Files for text...", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w->entryShown(c.a)) << c.text;
        EXPECT_EQ(c.a->text().toStdString(), c.text);
        EXPECT_EQ(c.a->shortcut(), c.keys) << c.text;
    }
    QStringList shown;
    // Separators count as "-", so their places in the menu are checked too.
    for (QAction* a : w->mnuSearch->actions())
        if (a->isVisible()) shown << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(shown, (QStringList{"Launch Dirroller Client", "-", "Search in all files in list...",
                                  "Search non binary files in list...", "Search Tagged Files only for text...",
                                  "Search UnTagged Files for text...", "-", "Find Text in Current Text file...",
                                  "Find Next"}));
}

// The lower-case query matches "INVOICE 2026", so rows 0, 2 and 4 are tagged: three files of 100
// bytes, 300 tagged bytes.
TEST_F(SearchWindowTest, SearchTagsTheFilesAndRecountsTheStatusBar) {
    env.host.expectInput("invoice 2026");
    w->mnuSearchAll->trigger();
    settle();
    EXPECT_EQ(tags(), "T-T-T-");
    EXPECT_EQ(panel(1), "6 files (3 tagged files) ");
    EXPECT_EQ(panel(2), "600 bytes  (300 tagged bytes) ");
    EXPECT_FALSE(w->operationRunning());
}

// The hook waits until the status reads "Searching 3 of", then tries a second operation, Refresh,
// Clear and a column click, and clicks Halt; none of these must change the list or its sort.
TEST_F(SearchWindowTest, HaltAndOtherCommandsDuringASearch) {
    bool tried = false, nestedRefused = false;
    int visited = 0;
    const int sortColumn = w->model.files.sortColumn();
    const bool descending = w->model.files.sortDescending();
    env.host.onDoEvents = [&] {
        // rfind with position 0 is a starts-with test; tried limits the probes to one pass.
        if (w->model.status(3).rfind("Searching 3 of", 0) != 0 || tried) return;
        tried = true;
        nestedRefused = !w->runOperation([] { ADD_FAILURE() << "a second operation ran"; });
        w->refreshCommand();
        w->clearListCommand();
        w->columnClick(1);
        // Six rows here shows that Clear List left the list alone.
        visited = static_cast<int>(w->model.files.size());
        w->cmdHalt->click();
    };
    env.host.expectInput("invoice 2026");
    w->mnuSearchText->trigger();
    settle();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(nestedRefused);
    EXPECT_EQ(visited, 6);
    EXPECT_EQ(w->model.files.sortColumn(), sortColumn);
    EXPECT_EQ(w->model.files.sortDescending(), descending);
    // Rows 1 and 2 were searched; Halt came before row 3 was read.
    EXPECT_EQ(tags(), "T-----");
    EXPECT_EQ(panel(1), "6 files (1 tagged files) ");
    EXPECT_NE(panel(3).find(" - Operation Halted by user"), std::string::npos);
    EXPECT_FALSE(w->operationRunning());
    // Once the search has ended, the host's halt flag is no longer set.
    EXPECT_FALSE(env.host.halted());
}
