// Key-frame interpolators: key times with one value per key (vectors or colours). They keep
// their keys and values and answer their duration; they compute nothing while the engine idles.
#pragma once

#include "U_Kivo_Timer.h"

class TKivo_Interpolator : public TKivo_Timable {
public:
    static constexpr const char* kClassName = "TKivo_Interpolator";
    const char* ClassName() const override { return kClassName; }

    TKivo_Interpolator();

    const AOD& Key() const { return FKey; }
    void SetKey(const AOD& value) { FKey = value; }
    double Time() const { return FFraction; }
    void SetTime(double value) { FFraction = value; }

    void InitInfo() override;
    // The latest key time; -1 without keys.
    double GetDuration() const override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    void idle(TKivo_StateVar& state) override;

    // The key array alone: append a key at 0.0, delete the key at `index`, insert a key at
    // 0.0 at `index`. An index outside the array (past its end for an insertion) changes
    // nothing.
    virtual void AddKey();
    virtual void DeleteKey(int index);
    virtual void InsertKey(int index);
    // Key frames: the value interpolators keep one value per key through these.
    virtual void AddKeyFrame();
    virtual void DeleteKeyFrame(int index);
    virtual void InsertKeyFrame(int index);

    using TKivo_Node::Assign;
    // Name, DisplayName, the keys and Time.
    void Assign(const TKivo_Interpolator& other);

private:
    AOD FKey;
    double FFraction = 0.0;
};

// The value interpolators: the same key-frame steps on the value array after the key array,
// a zero value (vector 0, 0, 0; colour 0, 0, 0, 0) standing in for each new key.
template <class V> class TKivo_ValueInterpolator : public TKivo_Interpolator {
public:
    using Values = std::vector<V>;

    const Values& Value() const { return FValue; }
    void SetValue(const Values& value) { FValue = value; }

    void AddKeyFrame() override;
    void DeleteKeyFrame(int index) override;
    void InsertKeyFrame(int index) override;

protected:
    // Interpolator part and values.
    void AssignValues(const TKivo_ValueInterpolator& other);

    Values FValue;
};

class TKivo_Interpolatorv3fv : public TKivo_ValueInterpolator<TVector3f> {
public:
    static constexpr const char* kClassName = "TKivo_Interpolatorv3fv";
    const char* ClassName() const override { return kClassName; }

    TKivo_Interpolatorv3fv();

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Interpolator::Assign;
    void Assign(const TKivo_Interpolatorv3fv& other) { AssignValues(other); }
};

class TKivo_Interpolatorc4bv : public TKivo_ValueInterpolator<TColor4b> {
public:
    static constexpr const char* kClassName = "TKivo_Interpolatorc4bv";
    const char* ClassName() const override { return kClassName; }

    TKivo_Interpolatorc4bv();

    void InitInfo() override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Interpolator::Assign;
    void Assign(const TKivo_Interpolatorc4bv& other) { AssignValues(other); }
};

extern template class TKivo_ValueInterpolator<TVector3f>;
extern template class TKivo_ValueInterpolator<TColor4b>;
