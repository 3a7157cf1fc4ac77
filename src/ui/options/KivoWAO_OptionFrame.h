// What the frames of the options dialog share. Each edits one class of option node through the
// node's own setters: no field edit, no undo, no modified flag (the dialog edits a private copy
// of the options, read back only by OK). Main thread only.
#pragma once

#include <string>

#include "QtComponents.h"
#include "U_KivoW_AttributeFrame.h"

namespace optionframes {

// A translated text as the caption of `control`, read as it stands: an "&" in it is no mnemonic
// mark (uikit::LiteralCaption).
inline QString Caption(const QObject& control, const std::string& text)
{
    return uikit::LiteralCaption(control, QString::fromStdString(text));
}

// The part of an option frame the options dialog reaches without knowing its node class.
class TOptionFrameBase : public TKivoW_AttributeFrame {
public:
    using TKivoW_AttributeFrame::TKivoW_AttributeFrame;
    // Forgets the edited node: the dialog calls it before it frees the copy the node lives in,
    // so that no frame keeps a node of a discarded copy.
    virtual void ReleaseNode() = 0;
};

// An option frame for nodes of class TNodeClass (and classes derived from it).
template <class TNodeClass> class TOptionFrame : public TOptionFrameBase {
public:
    using TOptionFrameBase::TOptionFrameBase;

    // The node becomes the frame's when the frame accepts it; then init and refresh.
    void SetNode(TKivo_Node* node) override
    {
        if (accept(node))
            FNode = static_cast<TNodeClass*>(node);
        TKivoW_AttributeFrame::SetNode(node);
    }
    TKivo_Node* GetNode() const override { return FNode; }
    bool accept(TKivo_Node* node) override { return dynamic_cast<TNodeClass*>(node) != nullptr; }
    void ReleaseNode() override { FNode = nullptr; }
    TNodeClass* OptionNode() const { return FNode; }

protected:
    TNodeClass* FNode = nullptr; // not owned
    bool FRefreshing = false; // set while refresh loads the controls
};

} // namespace optionframes
