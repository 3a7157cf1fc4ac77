/*
 * Builds a message in two forms from one format and its arguments, with English and Shown both
 * going through Filled.
 */
#include "RunText.h"

#include <utility>

#include "Format.h"
#include "U_Localise.h"
#include "U_SysUtils.h"

publishing::RunText::Arg publishing::RunText::InCode(std::string text)
{
    Arg arg(std::move(text));
    arg.inCode = true;
    return arg;
}

// The format is kept as a pointer, not copied, so it has to outlive the object, as a literal does.
publishing::RunText::RunText(const char* format, std::vector<Arg> args)
    : FFormat(format)
    , FArgs(std::move(args))
{
}

publishing::RunText::RunText(std::string text)
    : FText(std::move(text))
{
}

std::string publishing::RunText::Filled(bool translated) const
{
    // A text without a format never reaches the formatter, so a "%" in a server's reply stays as
    // it is.
    if (FFormat == nullptr)
        return FText;
    std::vector<platform::TVarRec> args;
    args.reserve(FArgs.size());
    for (const Arg& arg : FArgs)
        args.emplace_back(translated && arg.inCode ? Localise(arg.text) : arg.text);
    return FormatSafe(translated ? Localise(FFormat) : std::string(FFormat), args);
}

std::string publishing::RunText::English() const
{
    return Filled(false);
}

std::string publishing::RunText::Shown() const
{
    return Filled(true);
}

void publishing::RunText::Log(TLog_Kind kind) const
{
    // A text from outside is logged as it stands; the log looks for a translation of it.
    if (FFormat == nullptr)
        GlobalAddLog(kind, FText);
    else
        GlobalAddLogTranslated(kind, English(), Shown());
}
