/*
 * Walks a component tree depth first and ties each translatable text to its table entry.
 * ParseComponents checks the context and starts a Walker; Walk takes the texts a component offers
 * itself, then those the property rows find through CollectRow, then goes on to the owned
 * components. Each text goes the same way: a key is built, Lookup finds or adds the entry, and
 * Bind attaches the component to it. The context's counters are added to and not reset here, so a
 * caller wanting the figures of one walk resets them first.
 */
#include "U_ComponentWalk.h"

#include "U_Localise.h"
#include "U_StoredStrings.h"
#include "U_TranslatableProps.h"

namespace localisation {

namespace {

// A string-list line whose tag holds this value keeps an obsolete entry obsolete.
constexpr std::intptr_t kKeepObsoleteMarker = 11;

struct Walker {
    const WalkContext& context;
    bool autoCreate;
    bool updateOriginal;

    // The entry under `key`, added when auto-creating; none (counted) when missing.
    Tin_comp_string* Lookup(const std::string& key)
    {
        // One counter serves both modes: new entries when creating, failed searches when not. Only
        // the second mode can return null, which callers take as "nothing to bind".
        Tin_comps_strings& table = *context.table;
        if (autoCreate) {
            bool found = false;
            auto& entry = static_cast<Tin_comp_string&>(table.Find_or_add(key, found));
            if (!found) {
                ++context.counters->nb_AddedOrMissing;
                // Only a new entry is stamped with the catalogue's revision; one that was found
                // keeps its own.
                if (table.Owner() != nullptr)
                    entry.revision = table.Owner()->CatalogueRevision();
            }
            return &entry;
        }
        auto* entry = static_cast<Tin_comp_string*>(table.Find(key));
        if (entry == nullptr)
            ++context.counters->nb_AddedOrMissing;
        return entry;
    }

    void Bind(Tin_comp_string& entry, components::Component* component, const std::string& value,
        bool obsolete, int& bound)
    {
        // The obsolete flag is overwritten at each bind, so an entry marked obsolete comes back
        // into use once its text is met again.
        ++bound;
        entry.set_source(component);
        entry.obsolete = obsolete;
        if (updateOriginal && entry.update_original(value))
            ++context.counters->nb_updated;
    }

    int Walk(components::Component* component, std::vector<std::string>* sources)
    {
        // Passing over the localiser passes over everything it owns as well.
        if (component == nullptr || component == context.localiserComponent)
            return 0;
        ++context.counters->nb_Parsed;
        int bound = 0;
        if (auto* client = dynamic_cast<ILocaliserClient*>(component))
            client->SetLocaliser(context.localiser);
        if (sources != nullptr)
            if (auto* parsing = dynamic_cast<IDesignTimeAdditionalSourceFileParsing*>(component))
                parsing->AddSourceFiles(*sources);
        bool collectProps = true;
        bool walkChildren = true;
        if (auto* texts = dynamic_cast<ITranslatableTexts*>(component)) {
            const std::string path = ComponentPath(component);
            const int count = texts->TranslatableTextCount();
            // The key is the path, ".@." and the index, so the third text ends in ".@.2"; a
            // component must keep its texts in a stable order for the keys to fit.
            for (int i = 0; i < count; ++i)
                if (Tin_comp_string* entry = Lookup(path + ".@." + std::to_string(i)))
                    Bind(*entry, component, texts->GetTranslatableText(i), false, bound);
            // A component with texts of its own also decides whether its properties and children
            // are looked at; for others both are.
            collectProps = texts->CollectTranslatableProperties();
            walkChildren = texts->WalkTranslatableChildren();
        }
        if (collectProps && context.props != nullptr)
            for (std::size_t r = 0; r < context.props->Count(); ++r)
                CollectRow(context.props->Items(r), component, bound);
        if (walkChildren)
            // A component may own more while it is walked (a list built on first need).
            for (std::size_t i = 0; i < component->ComponentCount(); ++i)
                bound += Walk(component->Components(i), sources);
        return bound;
    }

    void CollectRow(Tsaved_prop& row, components::Component* component, int& bound)
    {
        if (!row.Accept(component))
            return;
        if (row.kind == PROP_COLLECTION) {
            const components::Collection* items = row.get_collection(component);
            if (items == nullptr)
                return;
            for (std::size_t i = 0; i < items->Count(); ++i) {
                const std::string value = row.Get_collection_Item_value(items, int(i));
                // A skipped item still uses up its index, so the keys of later items do not shift.
                if (value.empty() || value == "###")
                    continue;
                if (Tin_comp_string* entry = Lookup(row.Get_original_SearchName(component, int(i))))
                    Bind(*entry, component, value, false, bound);
            }
        } else if (row.kind == PROP_STRINGS) {
            components::StringList* lines = row.Get_original_list(component);
            if (lines == nullptr)
                return;
            // Empty lines are looked up too, unlike empty values in the other branches. An entry
            // stays obsolete only if it already was and the line's tag is 11; with another tag it
            // is revived.
            for (std::size_t i = 0; i < lines->Count(); ++i)
                if (Tin_comp_string* entry = Lookup(row.Get_original_SearchName(component, int(i))))
                    Bind(*entry, component, (*lines)[i],
                        entry->obsolete && lines->Tag(i) == kKeepObsoleteMarker, bound);
        } else {
            const std::string value = row.Get_original_value(component);
            if (value.empty() || value == "###")
                return;
            if (Tin_comp_string* entry = Lookup(row.Get_original_SearchName(component, -1)))
                Bind(*entry, component, value, false, bound);
        }
    }
};

} // namespace

int ParseComponents(const WalkContext& context, components::Component* component, bool Auto_create,
    bool Update_original, std::vector<std::string>* additionnal_source_list)
{
    // Walker uses both without checking. A null property list is allowed: only the texts that
    // components offer themselves are then bound.
    if (context.table == nullptr || context.counters == nullptr)
        return 0;
    Walker walker { context, Auto_create, Update_original };
    return walker.Walk(component, additionnal_source_list);
}

} // namespace localisation
