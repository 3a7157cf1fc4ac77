// The properties node of every project of this program: the project file's path (saved) and
// whether the project changed since it was last saved or opened (never saved).
#pragma once

#include <string>

#include "U_Kivo_Project.h"

class TKivo_AlbarixProjectProperties : public TKivo_ProjectProperties {
public:
    static constexpr const char* kClassName = "TKivo_AlbarixProjectProperties";
    const char* ClassName() const override { return kClassName; }

    TKivo_AlbarixProjectProperties();
    void AfterConstruction() override;
    std::string GetNodeType() const override { return "AlbarixProjectProperties"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The node part, the file name and the modified flag.
    void Assign(const TKivo_AlbarixProjectProperties& source);

    std::string FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

private:
    std::string FFileName;
    bool FModified = false;
};
