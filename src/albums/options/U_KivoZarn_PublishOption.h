// The publish option: upload workers per target and the hosting service's notice.
#pragma once

#include <cstdint>

#include "U_Kivo_Node.h"

class TKivoZarn_PublishOption : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoZarn_PublishOption";
    const char* ClassName() const override { return kClassName; }

    TKivoZarn_PublishOption();
    void InitInfo() override;
    std::string GetNodeType() const override { return "PublishOption"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Any node, though Add refuses every one.
    bool Accept(const TKivo_Node* node) const override { return node != nullptr; }

    // The node part, then Connections and SendEmail.
    void Assign(const TKivoZarn_PublishOption& source);

    // Upload workers per publish target of a publication.
    std::int32_t GetConnections() const { return FConnections; }
    void SetConnections(std::int32_t value) { FConnections = value; }
    // After a publication to the hosting service, ask it to send its notice.
    bool GetSendEmail() const { return FSendEmail; }
    void SetSendEmail(bool value) { FSendEmail = value; }

private:
    bool FSendEmail = true;
    std::int32_t FConnections = 4;
};
