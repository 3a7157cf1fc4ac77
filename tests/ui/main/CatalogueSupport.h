// The program's catalogue of translatable texts made from the program itself: the component
// entries from a walk of every window and editor frame that ApplicationForms makes, the in-code
// entries from the texts the libraries register at start-up. The catalogue is kept in the
// source tree as the program's original-strings file (data/Zarn_original.ini, UTF-8) and
// written by scripts/update-catalogue.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace forms {
class ApplicationForms;
}

namespace uitest {

// The catalogue's file in the source tree, and the command that brings it in step.
std::string CatalogueSourceFile();
inline constexpr const char* kUpdateCatalogueCommand = "scripts/update-catalogue";

// The program's windows as a new user gets them, started with an empty component catalogue so
// that nothing of a committed catalogue was ever written into them: what they show is what the
// code gives them.
std::unique_ptr<forms::ApplicationForms> StartUncataloguedWindows();

struct CatalogueUpdate {
    std::vector<std::string> added; // component paths new to the catalogue
    std::vector<std::string> removed; // paths the windows no longer have
    std::vector<std::string> changed; // path: "old" -> "new"
    std::vector<std::string> inCodeChanges; // texts added to or gone from the in-code table
    std::string text; // the whole file, brought in step (its old text when nothing changed)
    bool Changed() const
    {
        return !added.empty() || !removed.empty() || !changed.empty() || !inCodeChanges.empty();
    }
    // A few lines a person reads to see what changed.
    std::string Summary(std::size_t lines = 40) const;
};

// The catalogue of `committed` (its text; empty for none) brought in step with the windows of
// `forms` and the registered in-code texts: kept entries keep their place and revision, new and
// changed ones take the next revision of the catalogue, gone ones leave it.
CatalogueUpdate UpdateCatalogue(forms::ApplicationForms& forms, const std::string& committed);

// The translations shipped with the program (data/Lang/Zarn_*.ini in the source tree, UTF-8).
std::string TranslationSourceFolder();
// Every shipped translation rewritten by the program's own generation for the catalogue of
// `catalogue` (its text): its header and translations kept, the entries the catalogue gained
// added untranslated, those it lost left out; a file whose entries did not change stays as it
// is. A line for each file rewritten.
std::string UpdateTranslations(const std::string& catalogue);
// A new, untranslated file for the user's own language (the program's "generate" of a
// translation file), unless one of that name is shipped already; its name, or a message.
std::string AddTranslation(const std::string& catalogue);

} // namespace uitest

class QObject;

namespace uitest {

// One text a user can read on a window: a title, a caption, a hint, a tab, a menu item, a
// column title, or an entry of a list the code fills.
struct ShownText {
    const QObject* object;
    std::string where; // the object's names up to its window, and what the text is
    std::string text;
    bool listEntry; // an entry of a combo box (its lines may be data)
};

// Every text of the program's windows (and of the dialogs and editor frames in them), in a
// fixed order; the toolkit's own controls (file dialogs, "qt_" parts) are left out.
std::vector<ShownText> ShownTexts(forms::ApplicationForms& windows);

} // namespace uitest

class TLocaliser;
namespace components {
class Component;
}

namespace uitest {

// Every value the localiser's property list collects from `root` and the components it owns
// (the localiser itself left out), with its catalogue key, as a walk reads them.
std::vector<std::pair<std::string, std::string>> CollectedValues(
    TLocaliser& localiser, components::Component& root);
// The application component that owns the program's windows and frames.
components::Component& ApplicationComponent(forms::ApplicationForms& windows);

// A translation file "Zarn_QPS.ini" in `folder` that marks every text of the localiser's
// catalogue: in-code texts as "[[text]]", component texts as "{{text}}".
void WriteMarkingTranslation(TLocaliser& localiser, const std::string& folder);

} // namespace uitest
