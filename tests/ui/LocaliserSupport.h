// A localiser for the window tests, as the program's: its translation folder is "Lang" below
// the test's own folder, where the test writes a French translation of in-code texts and of
// component paths; the start-up then selects it and walks the application's windows.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "U_Localiser.h"

namespace uitest {

struct FrenchTexts {
    std::vector<std::pair<std::string, std::string>> inCode; // English, French
    std::vector<std::pair<std::string, std::string>> components; // path, French
};

// Writes the translation file "Zarn_FR.ini" into the folder `lang` and remembers it as the
// user's choice in the settings store.
void WriteFrenchTranslation(const std::string& lang, const FrenchTexts& texts);

// The localiser's catalogue knows these component paths with their English texts (path,
// English), as the program's knows them from its original-strings file. Called before the
// localiser's start-up, which binds them to the components.
void AddComponentPaths(
    TLocaliser& localiser, const std::vector<std::pair<std::string, std::string>>& originals);

// Writes the translation file, makes a localiser owned by `application` with the English texts
// and component paths in its catalogue, and runs its start-up (which applies French and binds
// the components the application owns). The localiser answers Localise while it lives.
TLocaliser* StartFrenchLocaliser(components::Component& application, const FrenchTexts& texts);

} // namespace uitest
