/*
 * Creates the application object first and then the main window, which takes a reference to it,
 * and finds the windows it owns by class name, with nullptr for an unknown name.
 */
#include "AlbarixForms.h"

#include <QWidget>

#include "Component.h"
#include "F_Main.h"

namespace forms {

ApplicationForms::ApplicationForms(std::vector<std::string> parameters)
    : application_(std::make_unique<components::Application>())
{
    for (std::string_view name : kFormOrder) {
        if (name == "TFrmMain") {
            main_ = std::make_unique<TFrmMain>(*application_, parameters);
            created_.emplace_back(name);
        }
    }
    main_->SetPublishWindow(Form("TfrmPublish"), nullptr);
}

ApplicationForms::~ApplicationForms()
{
    // The main window goes first: its destructor stores the publish window's place, so that window
    // must still exist.
    main_.reset();
    for (auto& [name, window] : others_)
        delete window;
}

QWidget* ApplicationForms::Form(std::string_view className) const
{
    if (className == "TFrmMain")
        return main_.get();
    for (const auto& [name, window] : others_)
        if (name == className)
            return window;
    return nullptr;
}

} // namespace forms
