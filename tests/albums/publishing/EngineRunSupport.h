// What the engine tests share: a local-folder target added to a project, and a recorder of
// everything a run raised.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"

namespace enginetest {

// Sets up and observes an engine run: a server node of type -1 publishes into a plain folder, and
// a recorder attached to the engine collects what the run raises. The project owns the added
// target; the returned pointer is only borrowed. Attach the recorder before starting a run, or its
// events are missed.
inline TKivo_Server* AddLocalTarget(
    TKivo_Project& project, const std::string& name, const std::string& folder)
{
    auto target = New<TKivo_Server>();
    target->SetName(name);
    target->SetServerType(-1);
    target->SetFolder(folder);
    TKivo_Server* raw = target.get();
    std::unique_ptr<TKivo_Clip> clip = std::move(target);
    EXPECT_TRUE(project.AddClip(clip));
    return raw;
}

// Everything a run raised, and on which thread.
struct RunEvents {
    // Guards the four lists, since handlers may be called from several threads.
    std::mutex mutex;
    std::vector<std::string> addresses;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<float> progress;
    int terminated = 0;
    bool terminatedOnMainThread = false;

    // The handlers capture this, so the recorder must stay in place and alive while the engine can
    // call them.
    void Attach(TKivo_AlbarixEngine& engine)
    {
        engine.OnSuccess = [this](const std::string& url) {
            std::lock_guard<std::mutex> lock(mutex);
            addresses.push_back(url);
        };
        engine.OnError = [this](const std::string& text, int) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back(text);
        };
        engine.OnWarning = [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            warnings.push_back(text);
        };
        engine.OnProgress = [this](float p) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(p);
        };
        // Copies the handler just set, so this line must follow it.
        engine.OnPreviewProgress = engine.OnProgress;
        auto ended = [this](TKivo_AlbarixEngine* sender) {
            ++terminated;
            // Also requires that the engine no longer reports itself as exporting; a later end
            // overwrites the result.
            terminatedOnMainThread
                = platform::dispatcher::IsMainThread() && sender != nullptr && !sender->Exporting();
        };
        engine.OnTerminate = ended;
        engine.OnPreviewTerminate = ended;
    }
};

} // namespace enginetest
