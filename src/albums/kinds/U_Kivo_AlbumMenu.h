// The album menu: a page linking the menus below it. Not a registered node type: it is
// reached only as a class.
#pragma once

#include <string>

#include "U_Kivo_FTPExportable.h"

class TKivo_AlbumMenu : public TKivo_FTPExportable {
public:
    static constexpr const char* kClassName = "TKivo_AlbumMenu";
    const char* ClassName() const override { return kClassName; }

    // Named "Menu", in the folder "Menu".
    TKivo_AlbumMenu();
    void AfterConstruction() override;
    void InitInfo() override;
    std::string GetNodeType() const override { return "AlbumMenu"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Album menus and every grid (all album kinds).
    bool Accept(const TKivo_Node* node) const override;
    std::string GetFTPFileName() const override { return "index.html"; }
    std::string GetFTPFolder() const override { return FFolder; }
    // Queues the menu page in its folder: the program's "test1.html", a link to every nested
    // menu, each followed by "test2.html", then "test3.html"; then publishes the nested menus.
    // False, with the run failed, when a snippet cannot be read.
    bool FTPExport(TAlbarixExporter& exporter) override;

    // The node part, clones of the children and the folder.
    void Assign(const TKivo_AlbumMenu& source);

    std::string Folder() const { return FFolder; }
    void SetFolder(const std::string& value) { FFolder = value; }

private:
    std::string FFolder;
};
