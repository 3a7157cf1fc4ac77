#include "CatalogueSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "AlbarixForms.h"
#include "CatalogueExclusions.h"
#include "F_Main.h"
#include "File.h"
#include "IniFile.h"
#include "U_LocaleFile.h"
#include "U_LocaleFileFormat.h"
#include "U_Localiser.h"
#include "U_SysUtils.h"
#include "UiTestSupport.h"

namespace uitest {
namespace {

struct InCodeRow {
    std::string original;
    std::string tag;
    std::int32_t revision;
    bool operator==(const InCodeRow&) const = default;
};

std::vector<InCodeRow> InCodeRows(const Tin_code_strings& table)
{
    std::vector<InCodeRow> rows;
    for (std::size_t i = 0; i < table.Count(); ++i)
        rows.push_back(
            { table.Items(i).original(), table.Items(i).tag(), table.Items(i).revision });
    return rows;
}

void ReplaceInCode(Tin_code_strings& table, const std::vector<InCodeRow>& rows)
{
    table.Clear();
    for (const InCodeRow& row : rows) {
        auto& entry = static_cast<Tin_code_string&>(table.direct_add(row.original));
        entry.revision = row.revision;
        entry.set_tag(row.tag);
    }
}

// What changed between the file's in-code table and the registered texts.
std::vector<std::string> InCodeChanges(
    const std::vector<InCodeRow>& before, const std::vector<InCodeRow>& now)
{
    std::vector<std::string> changes;
    const auto has = [](const std::vector<InCodeRow>& rows, const InCodeRow& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    for (const InCodeRow& row : now)
        if (!has(before, row))
            changes.push_back("+ \"" + row.original + "\" (" + row.tag + ")");
    for (const InCodeRow& row : before)
        if (!has(now, row))
            changes.push_back("- \"" + row.original + "\" (" + row.tag + ")");
    if (changes.empty() && before != now)
        changes.push_back("the in-code texts are listed in another order");
    return changes;
}

std::string FileText(TLocaliser& catalogue)
{
    platform::IniFile ini;
    catalogue.save_original(ini);
    std::string version;
    GetFileVersionString({}, version);
    ini.WriteString(localisation::kOriginalSection, "exe_rev", "albarix (" + version + ")");
    std::string text
        = "; The program's catalogue of translatable texts: the texts of its windows by component\n"
          "; path and the texts its code passes to Localise, each with the catalogue revision at\n"
          "; which it last changed. Made from the program's own windows by "
          "scripts/update-catalogue:\n"
          "; do not edit it by hand. On a merge conflict take either side and run that again.\n";
    const std::string body = ini.ToText();
    for (char c : body)
        if (c != '\r')
            text += c;
    return text;
}

} // namespace

std::string CatalogueSourceFile()
{
    return std::string(ALBARIX_SOURCE_ROOT) + "/data/Zarn_original.ini";
}

std::unique_ptr<forms::ApplicationForms> StartUncataloguedWindows()
{
    auto windows = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
    TFrmMain& main = windows->Main();
    main.Localizer().set_program_folder(TestFolder() + "/no-catalogue");
    main.Localizer().shipped_folder.clear();
    main.show();
    QElapsedTimer timer;
    timer.start();
    while (!main.Initialized() && timer.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return windows;
}

CatalogueUpdate UpdateCatalogue(forms::ApplicationForms& windows, const std::string& committed)
{
    CatalogueUpdate update;
    TLocaliser catalogue("Catalogue");
    localisation::SetProgramLocaliserSettings(catalogue);
    uikit::ExcludeCodeSetTexts(catalogue.prop_list());
    const std::vector<InCodeRow> registered = InCodeRows(catalogue.in_code());

    std::int32_t fileRevision = 0;
    if (!committed.empty()) {
        platform::IniFile ini;
        ini.LoadFromBytes(committed);
        catalogue.load_original(ini);
        fileRevision = catalogue.revision;
    }
    update.inCodeChanges = InCodeChanges(InCodeRows(catalogue.in_code()), registered);
    ReplaceInCode(catalogue.in_code(), registered);

    Tin_comps_strings& table = catalogue.in_comps();
    std::map<std::string, std::string> before;
    for (std::size_t i = 0; i < table.Count(); ++i)
        before[table.Items(i).StringForSorting()] = table.Items(i).original();
    table.Set_obsolete(true);
    catalogue.revision = fileRevision + 1;
    catalogue.reset_parse_component_counters();
    const components::Component* holder = windows.Main().Localizer().Owner();
    components::Component* application = holder != nullptr ? holder->Owner() : nullptr;
    for (std::size_t i = 0; application != nullptr && i < application->ComponentCount(); ++i)
        catalogue.parse_components(application->Components(i), true, true, nullptr);
    for (std::size_t i = 0; i < table.Count(); ++i) {
        const Tin_comp_string& entry = table.Items(i);
        const std::string key = entry.StringForSorting();
        const auto old = before.find(key);
        if (old == before.end())
            update.added.push_back(key + " \"" + entry.original() + "\"");
        else if (entry.obsolete)
            update.removed.push_back(key + " \"" + entry.original() + "\"");
        else if (old->second != entry.original())
            update.changed.push_back(
                key + ": \"" + old->second + "\" -> \"" + entry.original() + "\"");
    }
    table.remove_obsolete();
    if (!update.Changed()) {
        update.text = committed;
        return update;
    }
    update.text = FileText(catalogue);
    return update;
}

namespace {

// A localiser holding the catalogue of `catalogue` (its text), as the program reads it.
std::unique_ptr<TLocaliser> CatalogueLocaliser(const std::string& catalogue)
{
    auto localiser = std::make_unique<TLocaliser>("Translation");
    localisation::SetProgramLocaliserSettings(*localiser);
    platform::IniFile ini;
    ini.LoadFromBytes(catalogue);
    localiser->load_original(ini);
    return localiser;
}

// `file` saved by the program with the localiser's tables, as the source tree keeps it: UTF-8
// lines under a word for translators.
std::optional<std::string> GeneratedText(TLocale_file& file)
{
    const std::string generated = TestFolder() + "/generated/" + file.file_name();
    file.set_FQfile_name(generated);
    platform::IniFile ini;
    if (!file.Save() || !ini.LoadFromFile(generated))
        return std::nullopt;
    std::string text = "; A translation of the program's texts, made from its catalogue "
                       "(data/Zarn_original.ini)\n"
                       "; by scripts/update-catalogue, which keeps every translation when the "
                       "catalogue changes.\n"
                       "; Translate an entry by writing its locale= and setting its locale_rev= to "
                       "its revision=.\n";
    for (char c : ini.ToText())
        if (c != '\r')
            text += c;
    return text;
}

// The text without the lines a new generation always changes (the date of saving).
std::string WithoutDates(const std::string& text)
{
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("translation_date", 0) != 0)
            kept += line + "\n";
    return kept;
}

} // namespace

std::string TranslationSourceFolder()
{
    return std::string(ALBARIX_SOURCE_ROOT) + "/data/Lang";
}

std::string UpdateTranslations(const std::string& catalogue)
{
    namespace fs = std::filesystem;
    std::ostringstream out;
    std::error_code error;
    for (const fs::directory_entry& entry :
        fs::directory_iterator(TranslationSourceFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Zarn_", 0) != 0 || entry.path().extension() != ".ini"
            || name == "Zarn_original.ini")
            continue;
        const std::string path = entry.path().string();
        const std::unique_ptr<TLocaliser> localiser = CatalogueLocaliser(catalogue);
        TLocale_file file(localiser.get());
        if (!file.Load(path) || !localiser->load_translation_file(path)) {
            out << path << " is not a translation file; left as it is\n";
            continue;
        }
        const std::optional<std::string> text = GeneratedText(file);
        std::ifstream in(path, std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(in)), {});
        if (!text)
            out << path << " could not be generated\n";
        else if (WithoutDates(*text) != WithoutDates(old)) {
            const platform::FileResult written = platform::ReplaceFile(path, *text);
            out << (written ? "Updated " : "Could not write ") << path << "\n";
        }
    }
    return out.str();
}

std::string AddTranslation(const std::string& catalogue)
{
    const std::unique_ptr<TLocaliser> localiser = CatalogueLocaliser(catalogue);
    const std::unique_ptr<TLocale_file> file = localiser->build_translation_file(0);
    const std::string path = TranslationSourceFolder() + "/" + file->file_name();
    if (std::filesystem::exists(path))
        return path + " is shipped already\n";
    const std::optional<std::string> text = GeneratedText(*file);
    if (!text || !platform::ReplaceFile(path, *text))
        return "Could not write " + path + "\n";
    return "Made " + path + ": translate it, and draw its flag " + file->flag_file()
        + " beside it\n";
}

std::string CatalogueUpdate::Summary(std::size_t lines) const
{
    std::ostringstream out;
    std::size_t shown = 0;
    const auto list = [&](const char* what, const std::vector<std::string>& items) {
        for (const std::string& item : items)
            if (shown++ < lines)
                out << "  " << what << item << "\n";
    };
    list("new: ", added);
    list("gone: ", removed);
    list("changed: ", changed);
    list("in-code: ", inCodeChanges);
    if (shown > lines)
        out << "  ... and " << shown - lines << " more\n";
    return out.str();
}

} // namespace uitest

// ---------------------------------------------------------------------------------------------
// The texts of the windows

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

#include <set>

namespace uitest {
namespace {

std::string Std(const QString& text)
{
    return text.toStdString();
}

std::string Where(const QObject* object)
{
    std::string path;
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        const std::string name = o->objectName().isEmpty()
            ? std::string("(") + o->metaObject()->className() + ")"
            : Std(o->objectName());
        path = path.empty() ? name : name + "/" + path;
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            break;
    }
    return path;
}

// The toolkit's own parts: their texts are the toolkit's, translated by it.
bool ToolkitOwned(const QObject* object)
{
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (o->objectName().startsWith(QLatin1String("qt_"))
            || qobject_cast<const QFileDialog*>(o) != nullptr)
            return true;
        if (o != object
            && (qobject_cast<const QComboBox*>(o) != nullptr
                || qobject_cast<const QAbstractItemView*>(o) != nullptr))
            return true;
    }
    return false;
}

class Collector {
public:
    std::vector<ShownText> texts;

    void Object(const QObject* object)
    {
        if (!seen_.insert(object).second || ToolkitOwned(object))
            return;
        if (const auto* action = qobject_cast<const QAction*>(object)) {
            if (action->isSeparator())
                return;
            Add(object, "text", action->text());
            QString plain = action->text();
            plain.remove(QLatin1String("...")).remove(QLatin1Char('&'));
            if (action->toolTip() != plain)
                Add(object, "hint", action->toolTip());
            return;
        }
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget == nullptr)
            return;
        if (widget->isWindow() || qobject_cast<const QDockWidget*>(widget) != nullptr
            || qobject_cast<const QToolBar*>(widget) != nullptr)
            Add(object, "title", widget->windowTitle());
        Add(object, "hint", widget->toolTip());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            Add(object, "text", button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            Add(object, "text", label->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            Add(object, "title", group->title());
        else if (const auto* menu = qobject_cast<const QMenu*>(widget))
            Add(object, "title", menu->title());
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                Add(object, "tab " + std::to_string(i), tabs->tabText(i));
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                Add(object, "entry " + std::to_string(i), combo->itemText(i), true);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            Columns(view);
        for (const QAction* action : widget->actions())
            Object(action);
    }

private:
    void Add(const QObject* object, const std::string& what, const QString& text, bool list = false)
    {
        if (!text.isEmpty())
            texts.push_back({ object, Where(object) + ":" + what, Std(text), list });
    }

    void Columns(const QAbstractItemView* view)
    {
        const QAbstractItemModel* model = view->model();
        const auto* header = view->findChild<QHeaderView*>();
        if (model == nullptr || header == nullptr || header->orientation() != Qt::Horizontal)
            return;
        for (int i = 0; i < model->columnCount(); ++i)
            Add(view, "column " + std::to_string(i),
                model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    }

    std::set<const QObject*> seen_;
};

} // namespace

std::vector<ShownText> ShownTexts(forms::ApplicationForms& windows)
{
    Collector collector;
    std::vector<const QWidget*> roots = { &windows.Main() };
    for (const std::string& name : windows.Created())
        if (const QWidget* form = windows.Form(name))
            roots.push_back(form);
    for (const char* own :
        { "TfrmNewProject", "TFrmNewAlbum", "TFrmSelectAlbum", "TfrmPublished", "TFrmLoading" })
        if (const QWidget* form = windows.Form(own))
            roots.push_back(form);
    for (const QWidget* root : roots) {
        collector.Object(root);
        for (const QObject* child : root->findChildren<QObject*>())
            collector.Object(child);
    }
    return collector.texts;
}

} // namespace uitest

// ---------------------------------------------------------------------------------------------
// Values by catalogue key, and a marking translation

#include <filesystem>

#include "U_StoredStrings.h"
#include "U_TranslatableProps.h"

namespace uitest {
namespace {

void Collect(TLocaliser& localiser, components::Component& component,
    std::vector<std::pair<std::string, std::string>>& out)
{
    if (&component == &localiser)
        return;
    Tsaved_props& props = localiser.prop_list();
    for (std::size_t r = 0; r < props.Count(); ++r) {
        Tsaved_prop& row = props.Items(r);
        if (!row.Accept(&component))
            continue;
        if (row.kind == PROP_STRINGS) {
            if (const components::StringList* lines = row.Get_original_list(&component))
                for (std::size_t i = 0; i < lines->Count(); ++i)
                    out.emplace_back(row.Get_original_SearchName(&component, int(i)), (*lines)[i]);
            continue;
        }
        const std::string value = row.Get_original_value(&component);
        if (!value.empty() && value != "###")
            out.emplace_back(row.Get_original_SearchName(&component, -1), value);
    }
    for (std::size_t i = 0; i < component.ComponentCount(); ++i)
        Collect(localiser, *component.Components(i), out);
}

} // namespace

std::vector<std::pair<std::string, std::string>> CollectedValues(
    TLocaliser& localiser, components::Component& root)
{
    std::vector<std::pair<std::string, std::string>> values;
    Collect(localiser, root, values);
    return values;
}

components::Component& ApplicationComponent(forms::ApplicationForms& windows)
{
    return *windows.Main().Localizer().Owner()->Owner();
}

void WriteMarkingTranslation(TLocaliser& localiser, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    platform::IniFile ini;
    ini.WriteString("Locale", "Ident", localisation::kLocaleIdent);
    ini.WriteInteger("Locale", "version", 1);
    ini.WriteString("Locale", "loc_name", "Marked");
    ini.WriteInteger("Locale", "lang_code", 0x0501); // qps-ploc, the pseudo-locale
    const auto write = [&](TStored_Strings& table, const char* suffix, const char* open,
                           const char* close, bool component) {
        ini.WriteInteger("Global", table.CountKey(), std::int64_t(table.Count()));
        for (std::size_t i = 0; i < table.Count(); ++i) {
            const TStored_string& entry = table.Items(i);
            const std::string section = localisation::EntrySectionName(std::uint32_t(i), suffix);
            if (component)
                ini.WriteString(section, "control", entry.StringForSorting());
            ini.WriteString(section, "original", TextToLiteral(entry.original()));
            ini.WriteString(section, "locale", TextToLiteral(open + entry.original() + close));
            ini.WriteInteger(section, "locale_rev", entry.revision);
        }
    };
    write(localiser.in_code(), "_INCODE", "[[", "]]", false);
    write(localiser.in_comps(), "_INCOMP", "{{", "}}", true);
    ini.SaveToFile(folder + "/Zarn_QPS.ini");
}

} // namespace uitest
