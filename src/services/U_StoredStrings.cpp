/*
 * Keeps the entries that pair an English text with its translation and decides whether that
 * translation may be used. A table's Add creates and numbers each entry, and the setters of the
 * fields that form a key move the entry in the hash index through Reindex. A table's update_locale
 * asks its entries in turn; unless forced, an entry weighs revisions, protection key and format
 * specifiers in status(). In-code entries then publish a flag that other threads read, while
 * component entries write text into the property they are bound to. The table owns its entries and
 * the index only points at them, so an entry must be unlinked before it is freed.
 */
#include "U_StoredStrings.h"

#include <algorithm>
#include <cstdio>

#include "StrUtils.h"
#include "U_TranslatableProps.h"

using components::Component;
using components::Persistent;
using components::PropInfo;
using components::StringList;
using components::TypeKind;
using localisation::TableAction;

namespace {

// Calls `fn` with each UTF-16 code unit of UTF-8 text; a malformed byte counts as U+FFFD.
template <class Fn> void ForEachUtf16Unit(std::string_view text, Fn fn)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xF5) {
            // The lead byte gives the sequence length; bytes 0x80 to 0xC1 and those from 0xF5 up
            // cannot start one and stay U+FFFD with length 1.
            len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (i + len <= text.size()) {
                // Strips the length marker from the lead byte. For C3 A9 the mask is 0x1F, which
                // leaves 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
                cp = b & (0x3F >> (len - 1));
                for (std::size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(text[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Skips only the bytes accepted so far, so the byte that broke the
                        // sequence is read again as a possible start: E2 41 gives U+FFFD and then
                        // "A".
                        len = k;
                        break;
                    }
                    cp = cp << 6 | (c & 0x3F);
                }
            } else {
                len = 1;
            }
        }
        // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, which gives D83D and DE00.
        if (cp >= 0x10000) {
            fn(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            fn(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            fn(static_cast<char16_t>(cp));
        }
        i += len;
    }
}

// The hash that protects a translation: FNV-1a over the translation's UTF-16LE bytes, its
// start mixed with the translation's revision and a constant of our own.
constexpr std::uint32_t kEntryKeySeed = 0x5A17C0DEu;

std::uint32_t EntryKeyHash(std::string_view locale, std::int32_t localeRev)
{
    // Because the revision is part of the start value, a key made for one revision does not carry
    // over to the same text at another. The cast makes the multiplication wrap as unsigned, where
    // a signed one could overflow.
    std::uint32_t h
        = 2166136261u ^ kEntryKeySeed ^ (static_cast<std::uint32_t>(localeRev) * 0x9E3779B1u);
    ForEachUtf16Unit(locale, [&h](char16_t u) {
        // The low byte goes in before the high one, whatever the machine's byte order; both steps
        // run even when the high byte is 0. Changing this would invalidate every key already
        // stored.
        h = (h ^ (u & 0xFF)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    });
    return h;
}

bool IsDecimal(std::string_view text, std::int32_t& out)
{
    // Ten digits are enough for INT32_MAX and keep the sum far inside 64 bits, so the range can be
    // tested once at the end. A sign is refused, and out is left untouched on failure.
    if (text.empty() || text.size() > 10)
        return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// Splits at every "|": a text without one is one piece; a trailing one adds an empty piece.
std::vector<std::string_view> SplitPipes(std::string_view text)
{
    // The pieces are views into the text, so they may be used only while that text lives.
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t bar = text.find('|', pos);
        if (bar == std::string_view::npos) {
            pieces.push_back(text.substr(pos));
            return pieces;
        }
        pieces.push_back(text.substr(pos, bar - pos));
        pos = bar + 1;
    }
}

// Sets a "Name=Value" piece on an object; a piece without "=" names a property set to "".
bool SetPiece(Persistent& object, std::string_view piece)
{
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos)
        return SetPropPathText(&object, piece, {});
    return SetPropPathText(&object, piece.substr(0, eq), piece.substr(eq + 1));
}

// Null both for a property without an object getter and for one whose getter yields no object, so
// callers need one test.
Persistent* ObjectOf(const PropInfo& prop)
{
    return prop.getObj ? prop.getObj() : nullptr;
}

} // namespace

// Two texts with equal signatures take the same kinds of arguments in the same order, which is
// what status() compares. Digits and dots between "%" and the letter are passed over, so "%5.2f"
// gives "F". Another character ends the specifier: "50% off" gives nothing, because the blank
// comes before the "o".
std::string localisation::FormatSignature(std::string_view text)
{
    std::string signature;
    bool inside = false;
    for (char c : text) {
        if (signature.size() >= 255)
            break;
        if (c == '%') {
            // Toggling makes "%%" cancel itself, so the letter after an escaped percent sign is
            // not taken for a specifier.
            inside = !inside;
        } else if ((c >= '0' && c <= '9') || c == '.') {
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (inside) {
                signature += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
                inside = false;
            }
        } else {
            inside = false;
        }
    }
    return signature;
}

// ---------------------------------------------------------------------------------------------
// Entries

TStored_string::TStored_string(TStored_Strings* collection)
    : collection_(collection)
{
    // A new entry takes the catalogue's revision while its translation revision is 0, so it starts
    // as STS_NEW_STRING.
    if (collection != nullptr && collection->Owner() != nullptr)
        revision = collection->Owner()->CatalogueRevision();
}

void TStored_string::MarkModified()
{
    if (collection_ != nullptr && collection_->Owner() != nullptr)
        collection_->Owner()->SetModified();
}

// Must be called after the field has changed, with the key taken before the change. An entry not
// yet placed in its table has index -1 and is skipped, since Add links it later. Empty keys are
// not linked, so an entry enters the index when its key first becomes non-empty and leaves it when
// the key becomes empty.
void TStored_string::Reindex(const std::string& oldKey)
{
    if (collection_ == nullptr || index_ < 0)
        return;
    const std::string newKey = StringForSorting();
    if (newKey == oldKey)
        return;
    if (!oldKey.empty())
        collection_->hash_.Remove(oldKey, this);
    if (!newKey.empty())
        collection_->hash_.Add(newKey, this);
}

void TStored_string::set_original(std::string value)
{
    if (value == original_)
        return;
    // The old key has to be built before the text is replaced; afterwards the old link could no
    // longer be found and would stay behind.
    const std::string oldKey = StringForSorting();
    original_ = std::move(value);
    Reindex(oldKey);
}

void TStored_string::set_locale(std::string value)
{
    // Assigning an equal value returns early, so it does not mark the translations as modified.
    if (value == locale_)
        return;
    locale_ = std::move(value);
    MarkModified();
}

void TStored_string::set_locale_rev(std::int32_t value)
{
    if (value == localeRev_)
        return;
    localeRev_ = value;
    MarkModified();
}

void TStored_string::set_key(std::string value)
{
    if (value == key_)
        return;
    key_ = std::move(value);
    MarkModified();
}

void TStored_string::set_ValidationRequired(bool value)
{
    if (value == validationRequired_)
        return;
    validationRequired_ = value;
    MarkModified();
}

// The first test that applies decides, so the order is part of the meaning. With revision 5, a
// translation made at 4 needs an update and one at 6 is to be checked; only one at exactly 5 goes
// on to the key and the signature. There, "%d files" against "%s files" gives "D" and "S", hence
// STS_INVALID.
TStored_string_status TStored_string::status() const
{
    if (obsolete)
        return STS_OBSOLETE;
    if (localeRev_ == 0)
        return STS_NEW_STRING;
    if (localeRev_ < revision)
        return STS_NEED_UPDATE;
    if (revision < localeRev_)
        return STS_CHECK_UPDATE;
    if (!KeyValid())
        return STS_NEED_KEY;
    return localisation::FormatSignature(original_) == localisation::FormatSignature(locale_)
        ? STS_UP_TO_DATE
        : STS_INVALID;
}

bool TStored_string::KeyValid() const
{
    if (!validationRequired_)
        return true;
    if (key_.empty())
        return false;
    std::uint32_t value = 0;
    // At most 8 digits, so that no digit is shifted out of the 32-bit value. Numbers are compared,
    // not text, so "2a" and "0000002A" count as the same key.
    bool number = key_.size() <= 8;
    for (char c : key_) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else {
            number = false;
            break;
        }
        value = value << 4 | digit;
    }
    return (number ? value : 0) == EntryKeyHash(locale_, localeRev_);
}

// Computed from the present translation and its revision, so both must be set first. The result is
// only returned; the caller stores it with set_key.
std::string TStored_string::BuildKey() const
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", EntryKeyHash(locale_, localeRev_));
    return text;
}

// Taking the catalogue's revision is what turns an existing translation with a lower revision into
// STS_NEED_UPDATE. The modified mark is not raised, since only the English text changed.
bool TStored_string::update_original(std::string S)
{
    if (S == original_)
        return false;
    original_ = std::move(S);
    if (collection_ != nullptr && collection_->Owner() != nullptr)
        revision = collection_->Owner()->CatalogueRevision();
    return true;
}

bool TStored_string::update_locale(bool force)
{
    return force || status() == STS_UP_TO_DATE;
}

void TStored_string::AssignTo(TStored_string& dest) const
{
    // The cast serves only as a test of the destination's type.
    if (dynamic_cast<Tin_code_string*>(&dest) == nullptr)
        return;
    dest.comment = comment;
    dest.revision = revision;
    // The setters are used so that the destination is re-indexed under its new text and its own
    // owner hears of changed translations.
    dest.set_original(original_);
    dest.set_locale(locale_);
    dest.set_locale_rev(localeRev_);
    dest.obsolete = obsolete;
    dest.set_ValidationRequired(validationRequired_);
    dest.set_key(key_);
}

// Position 10 of the in-code table gives "000A_INCODE". The name follows the position, so deleting
// an entry renames the sections of those after it.
std::string TStored_string::SectionName() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(index_));
    return text + std::string(collection_ != nullptr ? collection_->SectionSuffix() : "");
}

Tin_code_string::Tin_code_string(TStored_Strings* collection)
    : TStored_string(collection)
{
}

// Stores the verdict in the atomic flag, so other threads need not evaluate status(). Changing the
// translation or its revision does not renew the flag; this has to run again.
bool Tin_code_string::update_locale(bool force)
{
    const bool ok = TStored_string::update_locale(force);
    SetOkToApply(ok);
    return ok;
}

// Adds the tag, which only in-code entries have. The OkToApply flag is not copied, so the
// destination needs its own update_locale.
void Tin_code_string::AssignTo(TStored_string& dest) const
{
    TStored_string::AssignTo(dest);
    if (auto* code = dynamic_cast<Tin_code_string*>(&dest))
        code->set_tag(tag_);
}

Tin_comp_string::Tin_comp_string(TStored_Strings* collection)
    : TStored_string(collection)
{
}

// The key stays empty until a name is set, so a property name and index given earlier cause no
// index work; the link appears together with the name.
void Tin_comp_string::set_name(std::string value)
{
    if (value == name_)
        return;
    const std::string oldKey = StringForSorting();
    name_ = std::move(value);
    Reindex(oldKey);
}

void Tin_comp_string::set_prop_name(std::string value)
{
    if (value == propName_)
        return;
    const std::string oldKey = StringForSorting();
    propName_ = std::move(value);
    Reindex(oldKey);
}

void Tin_comp_string::set_prop_index(std::int32_t value)
{
    if (value == propIndex_)
        return;
    const std::string oldKey = StringForSorting();
    propIndex_ = value;
    Reindex(oldKey);
}

// The pointer is not owned, so the owner is asked to watch the component and can have the binding
// removed before it dangles. Unbinding with null asks for no watch.
void Tin_comp_string::set_source(Component* component)
{
    source_ = component;
    if (component != nullptr && Collection() != nullptr && Collection()->Owner() != nullptr)
        Collection()->Owner()->WatchComponent(component);
}

std::string Tin_comp_string::StringForSorting() const
{
    if (name_.empty())
        return {};
    std::string key = name_ + "." + propName_;
    if (propIndex_ >= 0)
        key += "." + std::to_string(propIndex_);
    return key;
}

// Takes apart what StringForSorting builds. "Main.List.Items.3" ends in a number, so the index is
// 3, the property "Items" and the name "Main.List"; "Main.Caption" gives property "Caption", name
// "Main" and index -1.
void Tin_comp_string::SetStringForSorting(std::string_view key)
{
    const std::string oldKey = StringForSorting();
    if (key == oldKey)
        return;
    std::string name(key);
    std::string propName;
    std::int32_t propIndex = -1;
    const std::size_t last = name.rfind('.');
    if (last != std::string::npos) {
        std::int32_t index;
        if (IsDecimal(std::string_view(name).substr(last + 1), index)) {
            propIndex = index;
            name.resize(last);
            const std::size_t before = name.rfind('.');
            const std::size_t from = before == std::string::npos ? 0 : before + 1;
            propName = name.substr(from);
            name.resize(before == std::string::npos ? 0 : before);
        } else {
            propName = name.substr(last + 1);
            name.resize(last);
        }
    }
    // The fields are assigned directly and indexed once at the end; the setters would move the
    // link through half-changed keys.
    name_ = std::move(name);
    propName_ = std::move(propName);
    propIndex_ = propIndex;
    Reindex(oldKey);
}

// An unbound entry returns false even when its translation is good, so a table's count covers
// bound entries only.
bool Tin_comp_string::update_locale(bool force)
{
    if (source_ == nullptr)
        return false;
    if (force || status() == STS_UP_TO_DATE)
        return apply_text(locale());
    // Writes the English text so that a translation applied earlier does not stay visible once it
    // may no longer be used; the entry still does not count as usable.
    apply_text(original_);
    return false;
}

bool Tin_comp_string::restore_original()
{
    return source_ != nullptr && apply_text(original_);
}

bool Tin_comp_string::apply_text(std::string_view value)
{
    if (source_ == nullptr)
        return false;
    // "@" marks a text the component supplies itself, by position. The count is asked anew on each
    // call because the component's list may have become shorter than when the entry was made.
    if (propName_ == "@" && propIndex_ >= 0) {
        if (auto* texts = dynamic_cast<ITranslatableTexts*>(source_)) {
            if (propIndex_ >= texts->TranslatableTextCount())
                return false;
            texts->SetTranslatableText(propIndex_, std::string(value));
            return true;
        }
    }
    const PropInfo* prop = source_->FindProperty(propName_);
    if (prop == nullptr)
        return false;
    if (prop->kind != TypeKind::Class)
        return PropValueFromText(*source_, *prop, value);
    // A null object fails both casts below and ends in the last line, which returns false.
    Persistent* object = ObjectOf(*prop);
    if (auto* list = dynamic_cast<StringList*>(object))
        return ApplyToStrings(*list, value);
    if (auto* collection = dynamic_cast<components::Collection*>(object)) {
        if (propIndex_ < 0 || std::size_t(propIndex_) >= collection->Count())
            return false;
        bool result = false;
        // An item's text is a list of assignments: "Caption=Size|Hint=Bytes" addresses two
        // properties of the same item.
        for (std::string_view piece : SplitPipes(value))
            result = SetPiece(collection->Item(std::size_t(propIndex_)), piece);
        return result;
    }
    return object != nullptr && ApplyToObject(*object, value);
}

bool Tin_comp_string::ApplyToStrings(StringList& list, std::string_view value)
{
    // Without an index the text stands for the whole list and replaces all its lines.
    if (propIndex_ < 0) {
        list.SetText(value);
        return true;
    }
    const auto line = std::size_t(propIndex_);
    if (line >= list.Count())
        return false;
    auto* combo = dynamic_cast<components::ComboBox*>(source_);
    // Special care is needed only when the list is the combo box's own items; another string list
    // of the component is simply written.
    if (combo == nullptr || &combo->items != &list) {
        list.Set(line, std::string(value));
        return true;
    }
    // Must be decided before the line is replaced, since it compares with the old line. A
    // drop-down list goes by the selected index; other styles go by the text, so something the
    // user typed that differs from the line is left alone.
    const bool follow = combo->style == components::ComboBox::csDropDownList
        ? combo->itemIndex == propIndex_
        : combo->text == list[line];
    list.Set(line, std::string(value));
    if (follow) {
        combo->text = std::string(value);
        combo->itemIndex = propIndex_;
    }
    return true;
}

bool Tin_comp_string::ApplyToObject(Persistent& object, std::string_view value)
{
    // Reverses the joined form BuildClassProp makes without an index. Pieces that cannot be set
    // are passed over, and the result is true regardless.
    if (propIndex_ < 0) {
        for (std::string_view piece : SplitPipes(value))
            SetPiece(object, piece);
        return true;
    }
    // The property is found in three steps: a name in the value itself, then the name in the
    // English text, then the position. With the original "Hint=Open", the value "Ouvrir" sets
    // Hint. Only the first "=" separates, so later ones belong to the value.
    if (const std::size_t eq = value.find('='); eq != std::string_view::npos)
        return SetPropPathText(&object, value.substr(0, eq), value.substr(eq + 1));
    if (const std::size_t eq = original_.find('='); eq != std::string::npos)
        return SetPropPathText(&object, std::string_view(original_).substr(0, eq), value);
    const auto& props = object.Properties();
    if (std::size_t(propIndex_) >= props.size())
        return false;
    return PropValueFromText(object, props[std::size_t(propIndex_)], value);
}

// Without an index all published "Name=Value" pieces are joined with "|"; with one, only the value
// at that position is returned, without its name. A missing object or a position out of range
// gives an empty text.
std::string Tin_comp_string::BuildClassProp(const Persistent* object) const
{
    if (object == nullptr)
        return {};
    if (propIndex_ < 0) {
        std::string out;
        for (const std::string& piece : PublishedNameValues(*object)) {
            if (!out.empty())
                out += '|';
            out += piece;
        }
        return out;
    }
    const auto& props = object->Properties();
    return std::size_t(propIndex_) < props.size()
        ? PropValueToText(*object, props[std::size_t(propIndex_)])
        : std::string();
}

// ---------------------------------------------------------------------------------------------
// Index

TStored_StringHash::TStored_StringHash(std::size_t size)
    : buckets_(size == 0 ? 1 : size)
{
}

// The rotation brings the top two bits back in at the bottom, so early characters of long keys
// still count. For "ab" the value goes from 0x61 to 0x184 ^ 0x62 = 0x1E6, bucket 486 of 512.
std::uint32_t TStored_StringHash::KeyHash(std::string_view key) const
{
    std::uint32_t h = 0;
    ForEachUtf16Unit(key, [&h](char16_t u) { h = ((h << 2) | (h >> 30)) ^ u; });
    return h;
}

void TStored_StringHash::Add(std::string key, TStored_string* value)
{
    // The bucket is chosen in a statement of its own, before the key is moved from.
    auto& chain = buckets_[KeyHash(key) % buckets_.size()];
    chain.push_back({ std::move(key), value });
}

void TStored_StringHash::Remove(std::string_view key, const TStored_string* value)
{
    auto& chain = buckets_[KeyHash(key) % buckets_.size()];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Both parts must match, because several entries may share one key. The entry is compared
        // by address only and not read.
        if (it->Value == value && it->Key == key) {
            // The base of a reverse iterator lies one element further on, so it is advanced first
            // to erase the link just found.
            chain.erase(std::next(it).base());
            return;
        }
    }
}

// Searches from the back so that the newest link wins, and compares whole keys because different
// keys can share a bucket.
TStored_string* TStored_StringHash::ValueOf(std::string_view key) const
{
    const auto& chain = buckets_[KeyHash(key) % buckets_.size()];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->Key == key)
            return it->Value;
    }
    return nullptr;
}

void TStored_StringHash::Clear()
{
    // Empties the chains but keeps the buckets, whose number the modulo in Add, Remove and ValueOf
    // depends on.
    for (auto& chain : buckets_)
        chain.clear();
}

// ---------------------------------------------------------------------------------------------
// Tables

TStored_Strings::TStored_Strings(localisation::TableOwner* owner)
    : owner_(owner)
{
}

TStored_Strings::~TStored_Strings()
{
    // The index goes first, so that no entry unlinks itself from it while going.
    hash_.Clear();
    // Unlike Clear, this sends no Deleting notices to the owner.
    items_.clear();
}

void TStored_Strings::Notify(TStored_string& item, TableAction action)
{
    if (owner_ != nullptr)
        owner_->DoStoredStringNotify(item, action);
}

// Restores the rule that each entry's index equals its position, which lookups by index and
// section names rely on.
void TStored_Strings::Renumber(std::size_t from)
{
    for (std::size_t i = from; i < items_.size(); ++i)
        items_[i]->index_ = static_cast<int>(i);
}

TStored_string& TStored_Strings::Add()
{
    std::unique_ptr<TStored_string> item = MyItemClass();
    // The position is set before the entry becomes reachable; Reindex ignores entries without one.
    item->index_ = static_cast<int>(items_.size());
    items_.push_back(std::move(item));
    TStored_string& added = *items_.back();
    if (const std::string key = added.StringForSorting(); !key.empty())
        hash_.Add(key, &added);
    // The owner is told before direct_add sets the key, so a handler must expect an entry whose
    // key is still empty.
    Notify(added, TableAction::Added);
    return added;
}

// The notice goes out while the entry is whole and still in the table. It is unlinked before it is
// freed, because its key is built from its own fields and the index would otherwise keep a
// dangling pointer.
void TStored_Strings::Delete(std::size_t index)
{
    if (index >= items_.size())
        return;
    TStored_string& item = *items_[index];
    Notify(item, TableAction::Deleting);
    if (const std::string key = item.StringForSorting(); !key.empty())
        hash_.Remove(key, &item);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    Renumber(index);
}

void TStored_Strings::Clear()
{
    // With the index emptied first, lookups made during the notices find nothing, though the
    // entries still exist until all notices are sent.
    hash_.Clear();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        Notify(**it, TableAction::Deleting);
    items_.clear();
}

// Setting the key is what links the entry. If the key already exists, the new entry hides the
// older one from Find.
TStored_string& TStored_Strings::direct_add(std::string_view S)
{
    TStored_string& item = Add();
    item.SetStringForSorting(S);
    return item;
}

TStored_string* TStored_Strings::Find(std::string_view S) const
{
    return hash_.ValueOf(S);
}

bool TStored_Strings::Find(std::string_view S, int& index) const
{
    const TStored_string* item = Find(S);
    index = item != nullptr ? item->Index() : -1;
    return item != nullptr;
}

TStored_string& TStored_Strings::Find_or_add(std::string_view S)
{
    bool found;
    return Find_or_add(S, found);
}

// Reports whether the entry existed, so a caller can tell a fresh entry from one that may already
// hold a translation.
TStored_string& TStored_Strings::Find_or_add(std::string_view S, bool& found)
{
    TStored_string* item = Find(S);
    found = item != nullptr;
    return found ? *item : direct_add(S);
}

// Needed where the key is not the text, as in the component table. With duplicates it returns the
// first in table order, while the index returns the newest.
TStored_string* TStored_Strings::Find_original(std::string_view S) const
{
    for (const auto& item : items_) {
        if (item->original() == S)
            return item.get();
    }
    return nullptr;
}

int TStored_Strings::remove_obsolete()
{
    int removed = 0;
    for (auto& item : items_) {
        if (!item->obsolete)
            continue;
        Notify(*item, TableAction::Deleting);
        if (const std::string key = item->StringForSorting(); !key.empty())
            hash_.Remove(key, item.get());
        // Freed entries leave a null slot until the erase below, which closes all gaps in one
        // pass. Positions therefore stay unchanged during the loop, and a notice handler must not
        // walk the table meanwhile.
        item.reset();
        ++removed;
    }
    std::erase(items_, nullptr);
    // Of five entries with 1 and 3 obsolete, the former 0, 2 and 4 become 0, 1 and 2.
    Renumber(0);
    return removed;
}

// status() tests this flag first, so entries marked here are no longer applied unless forced. The
// owner is not told of a modification.
void TStored_Strings::Set_obsolete(bool value)
{
    for (auto& item : items_)
        item->obsolete = value;
}

int TStored_Strings::update_locale(bool force)
{
    int usable = 0;
    for (auto& item : items_) {
        if (item->update_locale(force))
            ++usable;
    }
    nbValidLocales_ = usable;
    return usable;
}

// A translation revision of 0 makes the entries STS_NEW_STRING again. The protection keys are
// kept, unlike in clear_localisation.
void TStored_Strings::restore_original()
{
    for (auto& item : items_) {
        item->set_locale({});
        item->set_locale_rev(0);
    }
}

void TStored_Strings::clear_localisation()
{
    for (auto& item : items_) {
        item->set_locale({});
        item->set_locale_rev(0);
        item->set_key({});
        // Withdraws the flag too, so that it does not go on announcing a translation that has just
        // been removed. Component properties are not written back here.
        if (auto* code = dynamic_cast<Tin_code_string*>(item.get()))
            code->SetOkToApply(false);
    }
}

// Leaves the OkToApply flags as they are; they change only with the next update_locale or
// SetOkToApply.
void TStored_Strings::ResetTranslations()
{
    for (auto& item : items_) {
        item->set_locale({});
        item->set_locale_rev(0);
        item->set_key({});
    }
}

// Every entry comes from here by way of Add, which is what makes the unchecked cast in Items
// valid.
std::unique_ptr<TStored_string> Tin_code_strings::MyItemClass()
{
    return std::make_unique<Tin_code_string>(this);
}

// The base method knows nothing of the flags, so they are withdrawn here.
void Tin_code_strings::restore_original()
{
    TStored_Strings::restore_original();
    for (std::size_t i = 0; i < Count(); ++i)
        Items(i).SetOkToApply(false);
}

std::unique_ptr<TStored_string> Tin_comps_strings::MyItemClass()
{
    return std::make_unique<Tin_comp_string>(this);
}

// Does not call the base method: the bound properties get their English text back, while the
// translations and revisions stay in the table, and update_locale can apply them again.
void Tin_comps_strings::restore_original()
{
    for (std::size_t i = 0; i < Count(); ++i)
        Items(i).restore_original();
}

// Scans because the index matches case exactly and holds whole keys, not component paths alone.
bool Tin_comps_strings::find_component(std::string_view name) const
{
    for (std::size_t i = 0; i < Count(); ++i) {
        if (platform::SameText(Items(i).name(), name))
            return true;
    }
    return false;
}

// The entries stay in the table with their texts; only the binding goes.
int Tin_comps_strings::Remove_component_ref(const Component* component)
{
    int unbound = 0;
    for (std::size_t i = 0; i < Count(); ++i) {
        Tin_comp_string& item = Items(i);
        // Without the null test, a null argument would match every unbound entry and count it.
        if (component != nullptr && item.source() == component) {
            item.set_source(nullptr);
            ++unbound;
        }
    }
    return unbound;
}
