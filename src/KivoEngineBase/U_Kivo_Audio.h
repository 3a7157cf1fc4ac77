// The audio node: a sequence that plays a sound file through a decoder cloned from the installed
// sound prototype. Without a prototype the node has no decoder and stays silent.
#pragma once

#include <memory>
#include <string>

#include "U_Kivo_Sequence.h"
#include "U_Kivo_Sound.h"

class TKivo_Audio : public TKivo_Sequence {
public:
    static constexpr const char* kClassName = "TKivo_Audio";
    const char* ClassName() const override { return kClassName; }

    TKivo_Audio();
    ~TKivo_Audio() override;

    std::string GetFileName() const;
    // A new name goes to the decoder, which opens it and gives the node its duration; the
    // node then post-renders.
    void SetFileName(const std::string& value);
    // The decoder; nil without a sound prototype.
    TKivo_Sound* Sound() const { return FSound.get(); }

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // Opens the decoder when the node is not prepared, then keeps the decoder at the state's
    // time: it seeks and decodes into the state's buffer when the state asks to synchronise
    // and the decoder strayed, or when the buffer is not filled.
    void PreRender(const TKivo_StateVar& state) override;
    void Render(const TKivo_StateVar& state) override;
    // Closes the decoder.
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void PreRenderAudio(const TKivo_StateVar& state) override;
    // The decoder's Read of the state's buffer once the node is prepared; 0 otherwise.
    int RenderAudio(const TKivo_StateVar& state) override;
    void PostRenderAudio(const TKivo_StateVar& state) override;

    using TKivo_Sequence::Assign;
    // Name, DisplayName, FileName and Duration.
    void Assign(const TKivo_Audio& audio);

private:
    std::string FFilename; // guarded by the node's lock
    std::unique_ptr<TKivo_Sound> FSound; // guarded by the node's lock
};
