// The localiser: the non-visual component of the main window that carries the program's
// catalogue of translatable texts (the in-code and component tables), binds it to the windows on
// the application's first activation, finds the translation files of the installed languages,
// selects one (the one remembered in the settings, else the user's own) and applies it. It
// remembers the user's choice, serves the language list boxes, writes the original-strings file
// for translators and tells the main window through events when the language changed.
//
// Everything but `localise` runs on the main thread. `localise` (and so the global Localise)
// may be called from any thread: it reads a finished table of the usable translations that the
// main thread replaces as a whole after every change, never the tables themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Component.h"
#include "DateTime.h"
#include "U_ComponentWalk.h"
#include "U_InCodeTexts.h"
#include "U_LocaleFile.h"
#include "U_Localise.h"
#include "U_StoredStrings.h"
#include "U_SysUtils.h"
#include "U_TranslatableProps.h"

namespace platform {
class IniFile;
}

class TLocaliser;

// What a language list box is told.
enum Tlocalenotification { lnAddLocale, lnRemoveLocale, lnLocaleChange };

namespace localisation {

// A language list box as the localiser serves it (main thread only).
class LanguageChoice {
public:
    virtual ~LanguageChoice() = default;
    // A file was added or removed, or became the selected one (none: no language selected).
    virtual void locale_notif(
        TLocaliser& sender, Tlocalenotification notification, TLocale_file* file)
        = 0;
    // While it is being destroyed a list box is told nothing and is not emptied.
    virtual bool Destroying() const = 0;
    // The localiser it is registered with is going: it forgets it without unregistering.
    virtual void LocaliserDestroyed(TLocaliser& localiser) = 0;
};

} // namespace localisation

using TLocaliserInitEvent = std::function<void(TLocaliser& sender, bool& EditMode)>;
using TLocaliserNotifyEvent = std::function<void(TLocaliser& sender)>;
using TLocaleFileFoundEvent
    = std::function<void(TLocaliser& sender, const TLocale_file& aFile, bool& Allowed)>;
using TLocaleFileChangingEvent = std::function<void(
    TLocaliser& sender, const TLocale_file* Oldfile, const TLocale_file* NewFile, bool& Allowed)>;
using TLocaleFileChangedEvent
    = std::function<void(TLocaliser& sender, const TLocale_file* NewFile)>;
using TLocaleFileUsedEvent = std::function<void(TLocaliser& sender, const std::string& Filename)>;
using TStoredStringNotifyEvent = std::function<void(
    TLocaliser& sender, const TStored_string& Item, localisation::TableAction Action)>;

// The translation files a localiser found, in the order found; owns them.
class TLocale_files {
public:
    explicit TLocale_files(TLocaliser& owner);
    ~TLocale_files();
    TLocale_files(const TLocale_files&) = delete;
    TLocale_files& operator=(const TLocale_files&) = delete;

    TLocaliser& Owner() const { return owner_; }
    std::size_t Count() const { return files_.size(); }
    TLocale_file& Items(std::size_t i) const { return *files_[i]; }
    // The position of a listed file, or -1.
    int IndexOf(const TLocale_file* file) const;

    // Appends a file (the list boxes are told) and returns it.
    TLocale_file& Add(std::unique_ptr<TLocale_file> file);
    // Removes a file (the list boxes are told; a selected file is no longer selected).
    std::unique_ptr<TLocale_file> Extract(TLocale_file* file);
    void Delete(std::size_t index) { Extract(files_.at(index).get()); }
    void Clear();

    TLocale_file* selected() const { return selected_; }
    // Asks OnLocaleFileChanging, applies the file (none: the English texts) and remembers it
    // in the settings; nothing when it is the selected one or the change is refused.
    void set_selected(TLocale_file* file);
    // The first listed valid file of that name (without regard to case); an empty name acts as
    // Select(0). False when there is none.
    bool Select(std::string_view fileName);
    // The first listed valid file of that locale (0: the user's). False when there is none.
    bool Select(std::uint32_t lcid);

private:
    TLocaliser& owner_;
    std::vector<std::unique_ptr<TLocale_file>> files_;
    TLocale_file* selected_ = nullptr;
};

class TLocaliser : public components::Component,
                   public ILocaliser,
                   public localisation::TableOwner,
                   public localisation::LocaleFileOwner {
public:
    // Creates the tables, the default property list and the file list; becomes the
    // application's localiser when there is none yet.
    explicit TLocaliser(std::string name = "Localiser1");
    ~TLocaliser() override;

    // ---- stored with the window ----
    Tin_code_strings& in_code() { return *in_code_; }
    Tin_comps_strings& in_comps() { return *in_comps_; }
    Tsaved_props& prop_list() { return *prop_list_; }
    std::int32_t revision = 0;
    std::string folder_name;
    Tspecial_Path folder_origin = SP_NONE;
    std::string file_prefix;
    std::string reg_key;
    // A second folder searched for translation files after the first (not in edit mode): the
    // translations installed with the program. A file of the same name in the first folder
    // wins, so a translator's working copy replaces the installed one. Empty: none.
    std::string shipped_folder;
    // Stored flag; reads true only with a settings key.
    bool auto_load() const { return autoLoad_ && !reg_key.empty(); }
    void set_auto_load(bool value) { autoLoad_ = value; }
    // The maker's translation contact address and team, written into new translation files.
    std::string translation_contact;
    std::string translator_team;

    TLocaliserInitEvent OnInit;
    TLocaliserNotifyEvent OnInitDone;
    TLocaleFileFoundEvent OnLocaleFileFound;
    TLocaliserNotifyEvent OnLocaleFilesParsed;
    TLocaleFileChangingEvent OnLocaleFileChanging;
    TLocaleFileChangedEvent OnLocaleFileChanged;
    TLocaleFileUsedEvent OnFileSaved;
    TLocaleFileUsedEvent OnAutoLoadFailed;
    TStoredStringNotifyEvent OnStoredStringNotify;

    // ---- public ----
    TLocale_files& locale_files() { return *files_; }
    TLocale_file* selected() const { return files_->selected(); }
    void set_selected(TLocale_file* file) { files_->set_selected(file); }
    std::int32_t selected_code_page() const;
    std::uint32_t selected_LCID() const;
    bool EditMode = false;
    bool Modified() const { return modified_; }
    std::int32_t nb_Parsed() const { return counters_.nb_Parsed; }
    std::int32_t nb_updated() const { return counters_.nb_updated; }
    std::int32_t nb_AddedOrMissing() const { return counters_.nb_AddedOrMissing; }
    const std::string& original_file_name() const { return originalFileName_; }
    platform::TDateTime original_date() const { return originalDate_; }
    const std::string& original_date_locale() const { return originalDateLocale_; }
    const std::string& exe_rev() const { return exeRev_; }

    // The parameters the "co" switch is looked for in; the process's own unless set.
    void set_parameters(std::vector<std::string> parameters)
    {
        parameters_ = std::move(parameters);
    }
    // The folder searched for original-strings files (and, in edit mode, translation files);
    // the executable's unless set. Ends with "/".
    std::string program_folder() const;
    void set_program_folder(std::string folder) { programFolder_ = std::move(folder); }

    // ---- operations ----
    // After the window's settings are read: the first activation of the application
    // (NotifyApplicationActivated) will run the start-up.
    void Loaded();
    // Runs the start-up once, outside edit mode.
    void app_activate();
    // Runs the start-up again; the language in force stays (English when its file is gone).
    void HotLanguageSwitch() { init_localisation(); }
    int parse_components(components::Component* component, bool Auto_create, bool Update_original,
        std::vector<std::string>* additionnal_source_list);
    void reset_parse_component_counters() { counters_.reset(); }
    // Walks a component made after the start-up (an editor frame hosted at run time) and gives
    // the properties bound to it the texts of the language in force; the entries bound.
    int translate_component(components::Component* component);
    // Lists the valid, allowed translation files; true when one was added.
    bool parse_translation();
    // The start-up selection: the remembered file, else the user's language.
    bool do_load();
    bool apply_translation_file(TLocale_file& file) override;
    bool load_translation_file(const std::string& fileName);
    // With a name: reads that file and runs the start-up again; returns the name. Without:
    // tries the program folder's original-strings files in turn; returns empty.
    std::string load_original(const std::string& fileName);
    bool load_original(const platform::IniFile& ini);
    // Writes the original-strings file (default name without one); its full name, or empty
    // when it could not be written. The old file stays until the new one is complete.
    std::string save_original(const std::string& fileName = {});
    bool save_original(platform::IniFile& ini);
    bool parse_original();
    void GetAllOriginalFiles(std::vector<std::string>& list) const;
    std::string Generate_translation_file(std::uint32_t lcid);
    std::unique_ptr<TLocale_file> build_translation_file(std::uint32_t lcid);
    void enum_locales(const std::function<void(TLocale_file&, bool)>& fn);
    int remove_obsolete();
    void restore_original();
    void clear_localisation();
    std::int32_t next_rev() const { return revision + 1; }
    void RegisterLanguageChoice(localisation::LanguageChoice* choice);
    void UnregisterLanguageChoice(localisation::LanguageChoice* choice);
    // Tells every registered list box that is not being destroyed; without a file: every file
    // (lnAddLocale), empty it (lnRemoveLocale), the selected file (lnLocaleChange).
    void notify_language_choices(Tlocalenotification notification, TLocale_file* file);
    void notify_language_choices(Tlocalenotification notification);

    // ILocaliser: the usable translation of an English in-code text, or the text. Any thread.
    std::string localise(const std::string& original) override;

    // TableOwner and LocaleFileOwner.
    std::int32_t CatalogueRevision() const override { return revision; }
    void SetModified() override { modified_ = true; }
    void ClearModified() override { modified_ = false; }
    void DoStoredStringNotify(TStored_string& item, localisation::TableAction action) override;
    void WatchComponent(components::Component* component) override;
    Tin_code_strings* InCodeTable() override { return in_code_.get(); }
    std::string locale_file_path(std::string_view fileName) const override;
    void SaveTables(platform::IniFile& ini) const override;
    std::string TranslationContact() const override { return translation_contact; }
    std::string TranslatorTeam() const override { return translator_team; }
    std::string FilePrefix() const override { return file_prefix; }

    // Replaces the table `localise` reads with the usable translations of the in-code table as
    // they stand. The localiser does it after each of its own changes; call it after changing
    // the in-code table directly.
    void PublishTranslations();

protected:
    void Notification(components::Component* component, components::Operation operation) override;

private:
    friend class TLocale_files;
    using Translations = std::unordered_map<std::string, std::string>;

    void init_localisation();
    // The selected file is no longer listed: English again, and the change told.
    void SelectionLost();
    std::optional<std::string> RememberedFileName() const;
    void RememberFileName(const std::string& fileName) const;
    bool ApplyIni(const platform::IniFile& ini);
    components::Component* Application() const;
    const std::vector<std::string>& Parameters();

    std::unique_ptr<Tin_code_strings> in_code_;
    std::unique_ptr<Tin_comps_strings> in_comps_;
    std::unique_ptr<Tsaved_props> prop_list_;
    std::unique_ptr<TLocale_files> files_;
    std::vector<localisation::LanguageChoice*> choices_; // registered list boxes, not owned
    bool autoLoad_ = false;
    bool modified_ = false;
    bool activationPending_ = false; // between Loaded and the first activation
    localisation::WalkCounters counters_;
    std::string originalFileName_;
    platform::TDateTime originalDate_ = 0;
    std::string originalDateLocale_;
    std::string exeRev_;
    std::optional<std::vector<std::string>> parameters_;
    std::string programFolder_;
    bool isApplicationLocaliser_ = false;
    // The finished table localise reads: replaced as a whole by the main thread, copied by any
    // thread. translationsLock_ guards the pointer only, for as long as a copy takes; the table
    // it points to never changes.
    mutable std::mutex translationsLock_;
    std::shared_ptr<const Translations> translations_;
};

namespace localisation {

// The application was activated: every localiser whose start-up waits for the first
// activation runs it (main thread).
void NotifyApplicationActivated();

// The in-code texts of the libraries, registered at start-up in a fixed order; the program's
// localiser carries them as its catalogue.
void RegisterInCodeTexts(InCodeTexts texts);
// The texts the localiser itself passes to Localise.
InCodeTexts OwnInCodeTexts();
void ClearInCodeTexts();

// The catalogue revision of the program's texts, and the settings of the main window's
// localiser: "Lang" in the current folder, then the translations installed in the program's
// data folder ("data/Lang" beside the executable, where the program's original-strings file
// lies too), "Zarn_" files, the choice remembered under "Software\Corvantis\Albarix", the
// collected properties and the registered in-code texts.
inline constexpr std::int32_t kProgramCatalogueRevision = 1;
void SetProgramLocaliserSettings(TLocaliser& localiser);

} // namespace localisation
