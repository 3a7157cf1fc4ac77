/*
 * Offers the worker count and the notice flag as named fields for the settings store, and copies
 * both in Assign, which Clone uses.
 */
#include "U_KivoZarn_PublishOption.h"

#include "U_Kivo_Album.h"

TKivoZarn_PublishOption::TKivoZarn_PublishOption()
{
    // Stored under these names; a value absent from the store leaves the default, 4 connections or
    // the notice switched on.
    AddFieldi(
        "Connections", [this] { return GetConnections(); },
        [this](const std::int32_t& v) { SetConnections(v); });
    AddFieldb(
        "SendEmail", [this] { return GetSendEmail(); }, [this](const bool& v) { SetSendEmail(v); });
}

void TKivoZarn_PublishOption::InitInfo()
{
    MakeNodeInfo("PublishOption", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_PublishOption::Clone() const
{
    auto node = New<TKivoZarn_PublishOption>();
    node->Assign(*this);
    return node;
}

void TKivoZarn_PublishOption::Assign(const TKivoZarn_PublishOption& source)
{
    TKivo_Node::Assign(source);
    FConnections = source.FConnections;
    FSendEmail = source.FSendEmail;
}
