/*
 * Keeps one decoder in step with the panel's clock and pours its sound into the panel's buffer.
 * Setting the file name opens the decoder, reads the duration and closes it again through
 * PostRender; the next PreRender reopens it, seeks when needed and lets RenderAudio decode. These
 * methods take the node's lock again while they call one another, so that lock has to be
 * recursive.
 */
#include "U_Kivo_Audio.h"

#include <cmath>
#include <mutex>

#include "U_Kivo_AudioBuffer.h"
#include "U_Kivo_NodeIcons.h"

namespace {

// The decoder's position may stray this far (seconds) from the panel's time before a
// synchronising pass seeks it.
constexpr double kSeekTolerance = 0.01;

} // namespace

TKivo_Audio::TKivo_Audio()
{
    if (const TKivo_Sound* prototype = SoundPrototype())
        FSound = prototype->Clone();
    // Nothing to prepare until a decoder opens a file.
    SetPreRenderedLevel(KIVO_MAX_LEVEL);
    SetPreRenderedMaxLevel(1);
    AddFields(
        "FileName", [this] { return GetFileName(); },
        [this](const std::string& v) { SetFileName(v); });
}

TKivo_Audio::~TKivo_Audio()
{
    if (FSound)
        FSound->SetOpened(false);
}

std::string TKivo_Audio::GetFileName() const
{
    std::lock_guard guard(Mutex);
    return FFilename;
}

void TKivo_Audio::SetFileName(const std::string& value)
{
    std::lock_guard guard(Mutex);
    // An unchanged name leaves before the decoder is touched, so assigning it again keeps the node
    // prepared.
    if (value == FFilename)
        return;
    FFilename = value;
    if (FSound) {
        FSound->SetFileName(value);
        FSound->SetOpened(true);
        // Read while the decoder is open, since PostRender below closes it again.
        SetDuration(FSound->Duration());
    }
    PostRender(PRL_HIGH);
}

void TKivo_Audio::InitInfo()
{
    MakeNodeInfo("Audio", KivoNodeIcon("BM_AUDIO"));
}

std::string TKivo_Audio::GetNodeType() const
{
    return "Audio";
}

std::unique_ptr<TKivo_Node> TKivo_Audio::Clone() const
{
    auto node = New<TKivo_Audio>();
    node->Assign(*this);
    return node;
}

void TKivo_Audio::PreRender(const TKivo_StateVar& state)
{
    std::lock_guard guard(Mutex);
    if (!FullyPrerendered()) {
        if (FSound) {
            FSound->SetOpened(true);
            FSound->SetSeek(0);
            SetDuration(FSound->Duration());
            // A file that does not open leaves the level at 0, so a later PreRender tries again.
            SetPreRenderedLevel(FSound->Opened() ? KIVO_MAX_LEVEL : 0);
        } else {
            SetDuration(0);
            SetPreRenderedLevel(0);
        }
    }
    double t = state.Time;
    // Written as a negation so that NaN is caught too. With a duration of 10, the times -1, 10 and
    // NaN all become 0, while 9.5 stays.
    if (!(t >= 0) || t >= GetDuration())
        t = 0;
    if (!FSound || state.Buffer == nullptr)
        return;
    // With the clock at 5.00, a decoder at 5.02 has strayed and is sought, one at 5.005 is left to
    // run on.
    const bool strayed = state.Synchronize && std::fabs(FSound->Seek() - t) > kSeekTolerance;
    if (strayed || !state.Buffer->filled()) {
        if (t == 0) {
            FSound->SetOpened(false);
            FSound->SetOpened(true);
        }
        FSound->SetSeek(t);
        PreRenderAudio(state);
        RenderAudio(state);
    }
}

void TKivo_Audio::Render(const TKivo_StateVar&) { }

void TKivo_Audio::PostRender(KIVO_POSTRENDER_LEVEL)
{
    std::lock_guard guard(Mutex);
    if (!FSound)
        return;
    FSound->SetOpened(false);
    SetPreRenderedLevel(FSound->Opened() ? KIVO_MAX_LEVEL : 0);
}

void TKivo_Audio::PreRenderAudio(const TKivo_StateVar&) { }

int TKivo_Audio::RenderAudio(const TKivo_StateVar& state)
{
    std::lock_guard guard(Mutex);
    if (!FullyPrerendered() || !FSound || state.Buffer == nullptr)
        return 0;
    return FSound->Read(*state.Buffer);
}

void TKivo_Audio::PostRenderAudio(const TKivo_StateVar&) { }

void TKivo_Audio::Assign(const TKivo_Audio& audio)
{
    TKivo_Renderable::Assign(audio);
    // GetFileName returns a copy and has released the source's lock before this node's lock is
    // taken.
    SetFileName(audio.GetFileName());
    SetDuration(audio.GetDuration());
}
