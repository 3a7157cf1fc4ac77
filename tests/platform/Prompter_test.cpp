/*
 * Checks which button counts as the default for a set of message box flags, and that
 * CurrentPrompter uses it when no prompter is installed, writing the message to stderr.
 * SetPrompter replaces that behaviour for the whole process, so the test that installs its own
 * must undo it.
 */
#include "Prompter.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Prompter, DefaultButtonFollowsTheFlags)
{
    struct Case {
        unsigned flags;
        int expected;
    };
    // A default position beyond the last button falls back to the first: MB_RETRYCANCEL has two
    // buttons, so MB_DEFBUTTON3 gives IDRETRY. The unknown box type 0xE answers IDOK.
    const Case cases[] = {
        { MB_OK, IDOK },
        { MB_OK | MB_DEFBUTTON2, IDOK }, // a box with one button
        { MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL },
        { MB_YESNO | MB_ICONQUESTION, IDYES },
        { MB_YESNO | MB_DEFBUTTON2, IDNO },
        { MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL },
        { MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY },
        { MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY },
        { 0xE, IDOK },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultButton(c.flags), c.expected) << std::hex << c.flags;
}

TEST(Prompter, HeadlessWritesTheMessageAndAnswersTheDefault)
{
    testing::internal::CaptureStderr();
    const int answer
        = CurrentPrompter().MessageBox("Delete 100% of %s?", "Albarix", MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Albarix: Delete 100% of %s?\n");
    EXPECT_EQ(answer, IDNO);
}

TEST(Prompter, AnInstalledPrompterAnswers)
{
    struct Recorder : IPrompter {
        std::string seen;
        int MessageBox(const std::string& text, const std::string&, unsigned) override
        {
            seen = text;
            return IDRETRY;
        }
    } recorder;
    SetPrompter(&recorder);
    EXPECT_EQ(CurrentPrompter().MessageBox("hi", "c", MB_OK), IDRETRY);
    EXPECT_EQ(recorder.seen, "hi");
    // recorder is a local object, so it must be uninstalled before it goes out of scope. Null
    // brings the headless answer back.
    SetPrompter(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CurrentPrompter().MessageBox("x", "c", MB_OK), IDOK);
    testing::internal::GetCapturedStderr();
}

} // namespace
