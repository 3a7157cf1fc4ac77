// The history of commands: groups of Auto commands undone and redone together, the redo tail
// discarded by a new command, rollback of a group whose command fails, the cap on undo steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "U_Kivo_CommandManager.h"

namespace {

// A command that writes what runs into a shared log and fails when told to.
struct Scripted : TKivo_Command {
    std::string name;
    std::vector<std::string>* log;
    bool failRedo = false;
    bool failUndo = false;
    bool* freed = nullptr;

    Scripted(std::string n, std::vector<std::string>* l, bool autoFlag)
        : name(std::move(n))
        , log(l)
    {
        FAuto = autoFlag;
    }
    ~Scripted() override
    {
        if (freed != nullptr)
            *freed = true;
    }
    bool redo() override
    {
        log->push_back("redo " + name);
        return !failRedo;
    }
    bool undo() override
    {
        log->push_back("undo " + name);
        return !failUndo;
    }
};

class History : public ::testing::Test {
protected:
    TKivo_CommandManager manager;
    std::vector<std::string> log;

    Scripted* Run(const std::string& name, bool autoFlag = false)
    {
        auto command = std::make_unique<Scripted>(name, &log, autoFlag);
        Scripted* raw = command.get();
        EXPECT_TRUE(manager.Execute(std::move(command)));
        return raw;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

using Log = std::vector<std::string>;

TEST_F(History, AutoCommandsUndoAndRedoAsOneGroup)
{
    Run("a", true);
    Run("b", true);
    Run("c");
    Take();
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(Take(), (Log { "undo c", "undo b", "undo a" }));
    EXPECT_FALSE(manager.Undoable());
    EXPECT_TRUE(manager.Redoable());
    EXPECT_FALSE(manager.undo());
    EXPECT_TRUE(manager.redo());
    EXPECT_EQ(Take(), (Log { "redo a", "redo b", "redo c" }));
    EXPECT_EQ(manager.Range(), 2);
    EXPECT_FALSE(manager.redo());
}

TEST_F(History, SingleCommandsStepOneByOne)
{
    Run("a");
    Run("b", true);
    Run("c");
    Take();
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo c", "undo b" }));
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo a" }));
    manager.redo();
    EXPECT_EQ(Take(), (Log { "redo a" }));
    manager.redo();
    EXPECT_EQ(Take(), (Log { "redo b", "redo c" }));
}

// A run stopped after its Auto commands: closing the group keeps the next command out of it.
TEST_F(History, ClosingAnOpenGroupKeepsTheNextCommandApart)
{
    manager.CloseGroup(); // an empty history: nothing to close
    Run("a", true);
    Run("b", true);
    manager.CloseGroup();
    Run("c");
    manager.CloseGroup(); // already closed: nothing changes
    Take();
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo c" }));
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo b", "undo a" }));
    EXPECT_FALSE(manager.Undoable());
}

TEST_F(History, NewCommandDiscardsTheUndoneOnes)
{
    Run("a");
    bool freed = false;
    Run("b")->freed = &freed;
    manager.undo();
    EXPECT_TRUE(manager.Redoable());
    Run("c");
    EXPECT_TRUE(freed);
    EXPECT_FALSE(manager.Redoable());
    EXPECT_EQ(manager.Size(), 2);
    Take();
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo c" }));
}

TEST_F(History, CommandFailingAtFirstIsNotKept)
{
    Run("a");
    auto failing = std::make_unique<Scripted>("f", &log, false);
    failing->failRedo = true;
    bool freed = false;
    failing->freed = &freed;
    EXPECT_FALSE(manager.Execute(std::move(failing)));
    EXPECT_TRUE(freed);
    EXPECT_EQ(manager.Size(), 1);
    EXPECT_EQ(manager.Range(), 0);
    EXPECT_FALSE(manager.Redoable());
}

TEST_F(History, FailedRedoRollsTheGroupBack)
{
    Run("a", true);
    Run("b", true);
    Scripted* c = Run("c");
    manager.undo();
    Take();
    c->failRedo = true;
    EXPECT_TRUE(manager.redo()); // a and b were redone before c failed
    EXPECT_EQ(Take(), (Log { "redo a", "redo b", "redo c", "undo c", "undo b", "undo a" }));
    EXPECT_EQ(manager.Range(), -1);
    EXPECT_TRUE(manager.Redoable());
}

TEST_F(History, FailedUndoRollsTheGroupForwardAndStops)
{
    // An open group (no closing command): a command failing to undo is redone, and the undo
    // ends there instead of trying the same command again.
    Run("a", true);
    Scripted* b = Run("b", true);
    Take();
    b->failUndo = true;
    manager.undo();
    EXPECT_EQ(Take(), (Log { "undo b", "redo b" }));
    EXPECT_EQ(manager.Range(), 1);
}

TEST_F(History, UndoStepsDropWholeOldestGroups)
{
    struct Case {
        int steps;
        std::vector<std::pair<std::string, bool>> commands; // name, Auto
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        { 2, { { "a", true }, { "b", false }, { "c", false }, { "d", false } }, { "c", "d" } },
        { 1, { { "a", true }, { "b", true }, { "c", false }, { "d", false } }, { "d" } },
        { 3, { { "a", false }, { "b", true }, { "c", false } }, { "a", "b", "c" } },
        // An open run at the end counts as a group of its own.
        { 1, { { "a", false }, { "b", true }, { "c", true } }, { "b", "c" } },
    };
    for (const Case& test : cases) {
        TKivo_CommandManager history;
        history.SetUndoSteps(test.steps);
        std::vector<std::string> ran;
        for (const auto& [name, autoFlag] : test.commands)
            history.Execute(std::make_unique<Scripted>(name, &ran, autoFlag));
        std::vector<std::string> kept;
        for (int i = 0; i < history.Size(); ++i)
            kept.push_back(static_cast<Scripted*>(history.Get(i))->name);
        EXPECT_EQ(kept, test.kept) << "steps " << test.steps;
        EXPECT_EQ(history.Range(), history.Size() - 1);
    }
}

TEST_F(History, MaxSizeCutsFromTheEnd)
{
    Run("a");
    Run("b");
    Run("c");
    manager.SetMaxSize(1);
    ASSERT_EQ(manager.Size(), 1);
    EXPECT_EQ(static_cast<Scripted*>(manager.Get(0))->name, "a");
    EXPECT_EQ(manager.Range(), 0);
}

} // namespace
