/*
 * Turns a tagged text into a tree of blocks and walks that tree for trimming, line counting and
 * colour slots. ParseAt asks FindTag for the next tag; the matching prototype in SrtTagFactory is
 * cloned into a child, which parses the rest and hands back what follows its closing tag. The
 * prototypes are shared and hold only their last read, so that result must be used before the next
 * search. SrtTagParserInit and the registration of the tag kinds have to come before parsing.
 */
#include "U_SrtTagParser.h"

#include "U_SrtTags.h"
#include "U_TypeSetting.h"

#include <typeinfo>

std::unique_ptr<TSrtTagFactory> SrtTagFactory;

// ---- TStrBlocList ---------------------------------------------------------------------------

void TStrBlocList::Add(std::unique_ptr<TSrtBloc> Bloc)
{
    FList.push_back(std::move(Bloc));
}

std::unique_ptr<TSrtBloc> TStrBlocList::Extract(const TSrtBloc* Bloc)
{
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if (it->get() == Bloc) {
            // Ownership moves out before the erase, which would otherwise free the block; the loop
            // ends here because erase invalidates the iterator.
            std::unique_ptr<TSrtBloc> out = std::move(*it);
            FList.erase(it);
            return out;
        }
    return nullptr;
}

void TStrBlocList::Clear()
{
    FList.clear();
}

void TStrBlocList::Parse()
{
    for (auto& bloc : FList)
        bloc->parse();
}

void TStrBlocList::Parse(const std::vector<std::string>& Text)
{
    (void)Text;
}

int TStrBlocList::MapColors()
{
    return 1;
}

// ---- TSrtTagFactory -------------------------------------------------------------------------

void TSrtTagFactory::Check(std::unique_ptr<TSrtTag> Tag)
{
    list.push_back(std::move(Tag));
}

TSrtTag* TSrtTagFactory::parse(const std::string& Text, int i, int m) const
{
    for (const auto& tag : list)
        if (tag->parse(Text, i, m))
            return tag.get();
    return nullptr;
}

void SrtTagParserInit()
{
    SrtTagFactory = std::make_unique<TSrtTagFactory>();
}

void SrtTagParserDone()
{
    SrtTagFactory.reset();
}

// ---- TSrtTag --------------------------------------------------------------------------------

bool TSrtTag::MatchTag(const std::string& Text, int b, int m)
{
    return false;
}

std::unique_ptr<TSrtTag> TSrtTag::Clone() const
{
    return std::make_unique<TSrtTag>();
}

bool TSrtTag::parse(const std::string& Text, int i, int m)
{
    // The opening character itself is not looked at: "{i>" reads as "<i>".
    FEndTag = i + 1 < m && Text[i + 1] == '/';
    return MatchTag(Text, FEndTag ? i + 2 : i + 1, m);
}

// ---- TSrtBloc: parsing ----------------------------------------------------------------------

TSrtBloc::TSrtBloc() = default;

TSrtBloc::TSrtBloc(std::string text)
    : FText(std::move(text))
{
}

TSrtBloc::~TSrtBloc() = default;

bool TSrtBloc::FindTag(const std::string& S, std::size_t& pos, TSrtTag*& tag) const
{
    // Without a factory no tag is found and a text stays whole. A bracket that no prototype
    // accepts is passed over as ordinary text.
    if (!SrtTagFactory)
        return false;
    const int n = int(S.size());
    // A "<" or "{" as the very last character opens nothing.
    for (int i = 0; i + 1 < n; ++i) {
        if (S[i] != '<' && S[i] != '{')
            continue;
        if (TSrtTag* t = SrtTagFactory->parse(S, i, n)) {
            pos = std::size_t(i);
            tag = t;
            return true;
        }
    }
    return false;
}

std::string TSrtBloc::parse()
{
    return ParseAt(0);
}

// Trace "a<i>b</i>c": the leaf "a" is added, the i child receives "b</i>c", adds its leaf "b" and
// returns "c", which becomes the last leaf here. FText is emptied once a tag is met, because the
// text then lives in the children.
std::string TSrtBloc::ParseAt(int depth)
{
    FBlocList.Clear();
    // Past the depth limit nothing more is opened: the text stays this block's own.
    if (depth >= kMaxSrtTagDepth)
        return {};
    std::string S = FText;
    std::string result;
    bool done = S.empty();
    while (!done) {
        std::size_t p = 0;
        TSrtTag* t = nullptr;
        if (!FindTag(S, p, t)) {
            // Text after the last tag; a block that met no tag keeps its text as a leaf.
            if (FText.empty())
                FBlocList.Add(std::make_unique<TSrtBloc>(S));
            break;
        }
        if (p > 0) {
            FBlocList.Add(std::make_unique<TSrtBloc>(S.substr(0, p)));
            FText.clear();
        }
        // Clamped because substr throws when it starts past the end of S.
        const std::size_t after = std::min(S.size(), p + std::size_t(std::max(t->Size(), 0)));
        if (dynamic_cast<TSrtBRTag*>(t)) {
            // A line break holds no content, so it is added unparsed and the loop continues behind
            // it.
            FBlocList.Add(t->Clone());
            FText.clear();
            S.erase(0, after);
            done = S.empty();
        } else if (t->EndTag() && typeid(*t) == typeid(*this)) {
            // Only a closing tag of this block's own kind ends it; one of another kind goes to the
            // last branch and opens a child. A plain TSrtBloc equals no tag kind, so it reads to
            // the end and returns an empty string.
            result = S.substr(after);
            FText.clear();
            done = true;
        } else {
            // Cloning comes before the recursion because the child's own search overwrites the
            // prototype's fields.
            std::unique_ptr<TSrtTag> c = t->Clone();
            c->SetText(S.substr(after));
            TSrtTag* child = c.get();
            FBlocList.Add(std::move(c));
            FText.clear();
            S = child->ParseAt(depth + 1);
            done = S.empty();
        }
    }
    return result;
}

// ---- TSrtBloc: walking the tree -------------------------------------------------------------

TSrtBloc* TSrtBloc::Last()
{
    TSrtBloc* b = this;
    while (b->FBlocList.Count() > 0)
        b = b->FBlocList.GetItem(b->FBlocList.Count() - 1);
    return b;
}

bool TSrtBloc::FindParent(const TSrtBloc* bloc, TSrtBloc*& parent, int& index)
{
    for (int i = 0; i < FBlocList.Count(); ++i) {
        TSrtBloc* child = FBlocList.GetItem(i);
        if (child == bloc) {
            parent = this;
            index = i;
            return true;
        }
        if (child->FindParent(bloc, parent, index))
            return true;
    }
    return false;
}

TSrtBloc* TSrtBloc::Prev(const TSrtBloc* bloc)
{
    TSrtBloc* parent = nullptr;
    int index = 0;
    if (!FindParent(bloc, parent, index))
        return nullptr;
    // In preorder a first child follows its parent, and a later child follows the last descendant
    // of the sibling before it. FindParent looks only at children, so Prev of this block itself is
    // null.
    return index == 0 ? parent : parent->FBlocList.GetItem(index - 1)->Last();
}

// The whole recursion shares found: the visit that meets bloc sets it, and the next block visited
// returns itself, be it bloc's first child or a later block.
TSrtBloc* TSrtBloc::FindNext(const TSrtBloc* bloc, bool& found)
{
    if (found)
        return this;
    if (this == bloc)
        found = true;
    for (int i = 0; i < FBlocList.Count(); ++i)
        if (TSrtBloc* next = FBlocList.GetItem(i)->FindNext(bloc, found))
            return next;
    return nullptr;
}

TSrtBloc* TSrtBloc::Next(const TSrtBloc* bloc)
{
    bool found = false;
    return FindNext(bloc, found);
}

// ---- TSrtBloc: blanks, lines, colours -------------------------------------------------------

bool TSrtBloc::TrimTrailingBlanks()
{
    // Only the space character counts: "ab  " gives end = 1 and is cut from 2, while a text of
    // spaces gives npos and is emptied.
    const std::size_t end = FText.find_last_not_of(' ');
    FText.erase(end == std::string::npos ? 0 : end + 1);
    return !FText.empty();
}

bool TSrtBloc::TrimLeadingBlanks()
{
    FText.erase(0, std::min(FText.find_first_not_of(' '), FText.size()));
    return !FText.empty();
}

void TSrtBloc::CleanBlankCharacters(TSrtBloc& root)
{
    Last()->TrimTrailingBlanks();
    for (int i = 0; i < FBlocList.Count(); ++i)
        FBlocList.GetItem(i)->TrimAroundLineBreaks(root);
}

void TSrtBloc::TrimAroundLineBreaks(TSrtBloc& root)
{
    for (int i = 0; i < FBlocList.Count(); ++i)
        FBlocList.GetItem(i)->TrimAroundLineBreaks(root);
}

int TSrtBloc::CountLines() const
{
    int n = 0;
    for (int i = 0; i < FBlocList.Count(); ++i)
        n += FBlocList.GetItem(i)->CountLines();
    return n;
}

bool TSrtBloc::HasColoredText() const
{
    if (!FText.empty())
        return true;
    for (int i = 0; i < FBlocList.Count(); ++i)
        if (FBlocList.GetItem(i)->HasColoredText())
            return true;
    return false;
}

// The walk passes one index along in text order, so slots go to whoever comes first; once index
// has left 0, plain text claims nothing.
int TSrtBloc::ParseColors(TTypeSettingEntry& TS, int& index)
{
    int r = 0;
    // Plain text keeps the style's text colour: it takes the first slot.
    if (!FText.empty() && index == 0) {
        index = 1;
        r = 1;
    }
    for (int i = 0; i < FBlocList.Count(); ++i)
        r += FBlocList.GetItem(i)->ParseColors(TS, index);
    return r;
}

void TSrtBloc::Transform(TDrawContext& context)
{
    (void)context;
}

void TSrtBloc::CombineTextPixel(TColor32 F, TColor32& B, TColor32 M) const
{
    (void)M;
    const TColor32 coverage = (F >> 16) & 0xFFu;
    if (coverage == 0)
        return;
    // Taking the larger alpha keeps overlapping glyphs from thinning each other: F 0x00808080 over
    // B 0x40112233 with FCombineColor 0x00FF0000 gives 0x80FF0000.
    const TColor32 alpha = std::max(B >> 24, coverage);
    B = (alpha << 24) | (FCombineColor & 0x00FFFFFFu);
}
