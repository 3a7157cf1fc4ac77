// options dump: the option tree as the settings store gives it, one node per line (its path of
// names and its type) followed by its values, "  field = value"; passwords only as "set" or
// "empty".
// options save-defaults: writes the options of a fresh start into the settings store.
#include <cstdio>
#include <cstring>
#include <string>

#include "U_AlbarixData.h"
#include "U_KivoZarn_Options.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_Project.h"
#include "harness.h"

namespace {

bool IsPasswordField(const std::string& name)
{
    return name == "Passwd" || name == "Passwords";
}

std::string ColorText(const TColor4b& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ","
        + std::to_string(c.a);
}

// The value as this listing shows it; nothing for a kind the option tree does not use.
std::string ValueText(const std::string& name, TField* field)
{
    if (auto* s = dynamic_cast<TFields*>(field)) {
        const std::string v = s->getMethod();
        return IsPasswordField(name) ? (v.empty() ? "empty" : "set") : "\"" + v + "\"";
    }
    if (auto* sv = dynamic_cast<TFieldsv*>(field)) {
        std::string out;
        for (const std::string& v : sv->getMethod())
            out += (out.empty() ? "" : " ")
                + (IsPasswordField(name) ? (v.empty() ? "empty" : "set") : "\"" + v + "\"");
        return "[" + out + "]";
    }
    if (auto* b = dynamic_cast<TFieldb*>(field))
        return b->getMethod() ? "TRUE" : "FALSE";
    if (auto* d = dynamic_cast<TFieldd*>(field))
        return KivoFloatToText(d->getMethod());
    if (auto* i = dynamic_cast<TFieldi*>(field))
        return std::to_string(i->getMethod());
    if (auto* c = dynamic_cast<TFieldc4b*>(field))
        return ColorText(c->getMethod());
    return "?";
}

void Dump(const TKivo_Node& node, const std::string& parentPath)
{
    const std::string path
        = parentPath.empty() ? node.GetName() : parentPath + "\\" + node.GetName();
    std::printf("%s [%s]\n", path.c_str(), node.GetNodeType().c_str());
    for (int i = 0; i < node.GetFieldCount(); ++i) {
        const std::string& name = node.GetFieldName(i);
        if (name != "Name")
            std::printf("  %s = %s\n", name.c_str(), ValueText(name, node.GetField(name)).c_str());
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        Dump(*node.GetChild(i), path);
}

} // namespace

int HarnessOptions(int argc, char** argv)
{
    if (argc == 1 && std::strcmp(argv[0], "dump") == 0) {
        TAlbarixData data;
        data.LoadReg();
        std::printf(
            "%s [%s]\n", data.Data()->GetName().c_str(), data.Data()->GetNodeType().c_str());
        std::printf("  Interpolation = %s\n", scalerlib::ScalerMemberName(data.Interpolation()));
        Dump(*data.Options(), data.Data()->GetName());
        return 0;
    }
    if (argc == 1 && std::strcmp(argv[0], "save-defaults") == 0) {
        TAlbarixData data;
        if (!data.SaveReg()) {
            std::fprintf(stderr, "albarix-harness options: the settings store cannot be written\n");
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: albarix-harness options dump | save-defaults\n");
    return 2;
}
