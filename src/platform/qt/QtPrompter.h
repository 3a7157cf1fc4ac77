// Message boxes and file, save and folder choices as Qt dialogs, each run through RunModal.
// Called from another thread, the question is asked on the main thread and the caller waits.
#pragma once

#include "Prompter.h"

namespace qtplatform {

class QtPrompter : public platform::IPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::optional<std::string> ChooseOpenFile(const platform::FileChoice& choice) override;
    std::vector<std::string> ChooseOpenFiles(const platform::FileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const platform::FileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const platform::FileChoice& choice) override;
};

} // namespace qtplatform
