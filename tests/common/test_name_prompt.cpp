/*
 * Checks AskSaveName and AskOpenName against scripted dialog answers. A cancel, an empty answer,
 * or the pattern given back bare or inside its start folder all return an empty name, and any
 * other path comes back as given. Each dialog request is recorded, so the title, the start folder,
 * the pattern as file name, the default extension and the filter can be checked.
 */
#include "common/name_prompt.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/test_env.h"

namespace {

TEST(NamePrompt, OffersThePatternInTheProgramFolderAndTakesThePatternBackAsCancel) {
    // Both prompts run over the same cases, each with its own TestEnv, so the recorded dialogs
    // start empty.
    for (bool save : {true, false}) {
        drtest::TestEnv env;
        struct Case {
            std::optional<std::string> answer;
            std::string result;
        } cases[] = {
            {std::nullopt, ""},
            {"", ""},
            {"*.DR", ""},
            {env.path("*.DR"), ""}, // a dialog that gives the pattern back with its folder
            {env.path("kept.DR"), env.path("kept.DR")},
        };
        for (const Case& c : cases) {
            save ? env.host.expectSaveFile(c.answer) : env.host.expectOpenFile(c.answer);
            const std::string got = save ? dr::AskSaveName("Choose a name", "DR", "Saved lists (*.DR)|*.DR")
                                         : dr::AskOpenName("Choose a name", "DR", "Saved lists (*.DR)|*.DR");
            EXPECT_EQ(got, c.result) << c.answer.value_or("(cancelled)") << (save ? " save" : " open");
        }
        EXPECT_TRUE(env.host.scriptUsedUp());
        ASSERT_EQ(env.host.dialogs.size(), std::size(cases));
        const dr::FileDialogRequest& d = env.host.dialogs.back();
        EXPECT_EQ(d.title, "Choose a name");
        EXPECT_EQ(d.startFolder, env.folder());
        EXPECT_EQ(d.fileName, "*.DR");
        EXPECT_EQ(d.defaultExt, "DR");
        EXPECT_EQ(d.filter, "Saved lists (*.DR)|*.DR");
    }
}

// With AddExt::No the dialog gets no default extension, yet the pattern given back inside the
// folder still counts as a cancel.
TEST(NamePrompt, SaveWithoutAddedExtensionStillTakesThePatternBackAsCancel) {
    drtest::TestEnv env;
    env.host.expectSaveFile(env.path("*.txt"));
    EXPECT_EQ(dr::AskSaveName("Saving", "txt", "*.txt", dr::AddExt::No), "");
    env.host.expectSaveFile(env.path("list"));
    EXPECT_EQ(dr::AskSaveName("Saving", "txt", "*.txt", dr::AddExt::No), env.path("list"));
    for (const dr::FileDialogRequest& d : env.host.dialogs) {
        EXPECT_EQ(d.fileName, "*.txt");
        EXPECT_EQ(d.defaultExt, "");
    }
}

} // namespace
