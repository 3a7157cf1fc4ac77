// The one entry point through which every English text the program shows or logs is
// translated, and the process-wide reference to the application's localiser behind it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Implemented by the localiser: the translation of an English in-code text, or the text itself.
class ILocaliser {
public:
    virtual ~ILocaliser() = default;
    virtual std::string localise(const std::string& original) = 0;
};

// Implemented by a component that wants the localiser; called by the component walk.
class ILocaliserClient {
public:
    virtual ~ILocaliserClient() = default;
    virtual void SetLocaliser(ILocaliser* localiser) = 0;
};

// Implemented by a component whose own source files hold texts for the catalogue: appends
// their paths. Serves only the building of the catalogue; no translation depends on it.
class IDesignTimeAdditionalSourceFileParsing {
public:
    virtual ~IDesignTimeAdditionalSourceFileParsing() = default;
    virtual bool AddSourceFiles(std::vector<std::string>& list) = 0;
};

// The text in the user's language from the application's localiser; the text unchanged while
// there is none. Any thread; the localiser is not freed while the call is inside it (a shared
// lock, taken only while a localiser exists; a localiser may call Localise again).
std::string Localise(std::string_view text);

// Called by a localiser when it is created: it becomes the application's localiser when there
// is none yet (the first one created wins). True when it did.
bool RegisterApplicationLocaliser(ILocaliser* localiser);
// Called first thing in a localiser's destructor: when the reference names this one it is
// cleared, and the call returns once no other thread is inside the localiser (on the main
// thread, serving calls queued for it meanwhile).
void UnregisterApplicationLocaliser(ILocaliser* localiser);
