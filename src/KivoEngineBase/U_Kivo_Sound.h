// The interface of a sound decoder: audio nodes take their decoder as a clone of one process-wide
// prototype. None is installed by default, so audio nodes stay silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TKivo_AudioBuffer;

class TKivo_Sound {
public:
    // The base class does not keep `FileName`; decoders set it through SetFileName.
    explicit TKivo_Sound(const std::string& FileName = std::string());
    // Decoders close what they opened in their own destructors: a base destructor cannot reach
    // an override.
    virtual ~TKivo_Sound();
    TKivo_Sound(const TKivo_Sound&) = delete;
    TKivo_Sound& operator=(const TKivo_Sound&) = delete;

    const std::string& FileName() const { return FFileName; }
    // A different name closes the sound first.
    void SetFileName(const std::string& value);
    bool Opened() const { return FOpened; }
    // True opens (Opened then tells whether it did), false closes.
    void SetOpened(bool value);
    // Seconds.
    double Duration() const { return FDuration; }
    double Seek() { return GetSeek(); }

    virtual void SetSeek(double position);
    virtual double GetSeek();
    virtual std::unique_ptr<TKivo_Sound> Clone() const;
    // True when the sound is ready to read.
    virtual bool Open();
    virtual bool Close();
    // Decodes into `Buffer` and answers the bytes delivered.
    virtual int Read(TKivo_AudioBuffer& Buffer);

protected:
    std::string FFileName;
    bool FOpened = false;
    double FDuration = 0.0; // seconds
    double FSeek = 0.0;
};

// The prototype every new audio node clones its decoder from; nil unless one is installed.
// Installed before nodes are made (start-up or a test), never while panels play.
TKivo_Sound* SoundPrototype();
void SetSoundPrototype(std::unique_ptr<TKivo_Sound> prototype);
