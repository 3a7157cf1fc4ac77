// A clip: a renderable whose whole content is one group. The clips of a project are its top
// level (for this program the publish targets); video and menu clips derive from it.
#pragma once

#include <memory>

#include "U_Kivo_Renderable.h"

class TKivo_Group;

class TKivo_Clip : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Clip";
    const char* ClassName() const override { return kClassName; }

    TKivo_Clip();
    ~TKivo_Clip() override;

    void InitInfo() override;
    // The clip's only child is its group.
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    // Renderables only, handed to the group; anything else is refused (false).
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    // The group's Extract for a renderable, nil for anything else. (Nodes inside a clip are
    // removed through their parent group: Remove stays the node's.)
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The largest duration among the group's children, 0 when it is empty.
    double GetDuration() const override;
    bool isTimer() const override;
    TKivo_Node* getTimer() const override;
    void idle(TKivo_StateVar& state) override;
    // Fields as every node; the "Children" item holds the clip's group, which reads it.
    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;

    // With a device: the target is cleared to opaque blue, then the group is prerendered.
    void PreRender(const TKivo_StateVar& state) override;
    // The same; the group gets a third of the range, then the clip reports the level reached.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    void PreRenderAudio(const TKivo_StateVar& state) override;
    int RenderAudio(const TKivo_StateVar& state) override;
    void PostRenderAudio(const TKivo_StateVar& state) override;

    // Subclasses set themselves up and refresh themselves here; the clip does nothing.
    virtual void Init();
    virtual void Update();

    // The group's content, then Name and DisplayName.
    void Assign(const TKivo_Clip& clip);
    TKivo_Group* Group() const { return FGroup.get(); }

private:
    std::unique_ptr<TKivo_Group> FGroup;
};
