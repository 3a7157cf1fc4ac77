/*
 * Routes message boxes to the installed prompter, or to a built-in one that prints and replies at
 * once. The installed pointer and the reading direction are atomics, so other threads may read
 * them while the main thread sets them.
 */
#include "Prompter.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

std::vector<int> Buttons(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { IDOK, IDCANCEL };
    case MB_ABORTRETRYIGNORE:
        return { IDABORT, IDRETRY, IDIGNORE };
    case MB_YESNOCANCEL:
        return { IDYES, IDNO, IDCANCEL };
    case MB_YESNO:
        return { IDYES, IDNO };
    case MB_RETRYCANCEL:
        return { IDRETRY, IDCANCEL };
    default:
        return { IDOK };
    }
}

class HeadlessPrompter : public IPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        // Written with fputs: the texts are never a format.
        std::fputs(caption.c_str(), stderr);
        std::fputs(": ", stderr);
        std::fputs(text.c_str(), stderr);
        std::fputs("\n", stderr);
        return DefaultButton(flags);
    }
};

HeadlessPrompter& Headless()
{
    static HeadlessPrompter headless;
    return headless;
}

std::atomic<IPrompter*> installed { nullptr }; // set by the main thread, read by any
std::atomic<bool> rightToLeft { false };

} // namespace

int DefaultButton(unsigned flags)
{
    const std::vector<int> buttons = Buttons(flags);
    // The default-button bits count from zero: MB_YESNO | MB_DEFBUTTON2 is 0x104, giving index 1
    // and IDNO. With MB_OK, index 1 is past the only button, so IDOK is returned.
    const size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

void SetRightToLeftReading(bool value)
{
    rightToLeft = value;
}

bool RightToLeftReading()
{
    return rightToLeft;
}

void SetPrompter(IPrompter* prompter)
{
    installed = prompter;
}

IPrompter& CurrentPrompter()
{
    // Loaded once, so the null test and the dereference see the same pointer.
    IPrompter* p = installed.load();
    return p != nullptr ? *p : Headless();
}

} // namespace platform
