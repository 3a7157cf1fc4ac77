/*
 * Binds the project file's path to a saved field and copies nodes: Clone builds a fresh node and
 * Assign carries over the path and the modified flag, which has no saved field here.
 */
#include "U_Kivo_AlbarixProjectProperties.h"

TKivo_AlbarixProjectProperties::TKivo_AlbarixProjectProperties()
{
    AddFields(
        "FileName", [this] { return FFileName; }, [this](const std::string& v) { FFileName = v; });
}

void TKivo_AlbarixProjectProperties::AfterConstruction()
{
    TKivo_ProjectProperties::AfterConstruction();
    SetName("Properties");
}

std::unique_ptr<TKivo_Node> TKivo_AlbarixProjectProperties::Clone() const
{
    auto node = New<TKivo_AlbarixProjectProperties>();
    node->Assign(*this);
    return node;
}

void TKivo_AlbarixProjectProperties::Assign(const TKivo_AlbarixProjectProperties& source)
{
    TKivo_Node::Assign(source);
    FFileName = source.FFileName;
    FModified = source.FModified;
}
