/*
 * Supplies the do-nothing base of a sound decoder, which never opens and delivers 0 bytes, and
 * keeps the one prototype that real decoders are cloned from.
 */
#include "U_Kivo_Sound.h"

#include "U_Kivo_AudioBuffer.h"

TKivo_Sound::TKivo_Sound(const std::string&) { }

TKivo_Sound::~TKivo_Sound()
{
    // Only the base class's own Close is reachable here.
    TKivo_Sound::Close();
}

void TKivo_Sound::SetFileName(const std::string& value)
{
    if (value == FFileName)
        return;
    // Closes while FFileName still holds the old name, since an overridden Close may need it.
    SetOpened(false);
    FFileName = value;
}

void TKivo_Sound::SetOpened(bool value)
{
    // A Close that answers false leaves the sound marked as opened.
    if (value)
        FOpened = Open();
    else if (Close())
        FOpened = false;
}

void TKivo_Sound::SetSeek(double) { }

double TKivo_Sound::GetSeek()
{
    return 0.0;
}

std::unique_ptr<TKivo_Sound> TKivo_Sound::Clone() const
{
    return std::make_unique<TKivo_Sound>();
}

bool TKivo_Sound::Open()
{
    return false;
}

bool TKivo_Sound::Close()
{
    return true;
}

int TKivo_Sound::Read(TKivo_AudioBuffer&)
{
    return 0;
}

namespace {

std::unique_ptr<TKivo_Sound>& Prototype()
{
    static std::unique_ptr<TKivo_Sound> prototype;
    return prototype;
}

} // namespace

TKivo_Sound* SoundPrototype()
{
    return Prototype().get();
}

void SetSoundPrototype(std::unique_ptr<TKivo_Sound> prototype)
{
    // Frees the previous prototype, so pointers from earlier SoundPrototype calls become stale.
    Prototype() = std::move(prototype);
}
