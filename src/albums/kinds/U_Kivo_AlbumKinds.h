// The photo-grid album kinds: the photo album with its slide show, the photo story, the image
// wall and the Media RSS album. Each is a grid of picture nodes with the album-wide settings
// of the grid and the visitor logins of its own.
#pragma once

#include <memory>
#include <string>

#include "U_Kivo_FTPExportable.h"

class TKivo_XmlElem;

// The visitor logins of an album (passwords one per login, same order).
struct TKivo_Visitors {
    bool PasswordEnabled = false;
    AOWS Logins;
    AOWS Passwords;
    // The texts "Passwords" was last read or written as: kept when a save has no key.
    AOWS StoredPasswords;
};

// What the grid kinds share: reading their pictures (older files name them "PhotoBoxList";
// a picture whose file is gone is left out) and declaring the visitor fields.
class TKivo_AlbumKind : public TKivo_FTPExportable2 {
public:
    static constexpr const char* kClassName = "TKivo_AlbumKind";
    const char* ClassName() const override { return kClassName; }

    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;
    // The page's base name with ".html" in plain pages, else with the album's extension.
    std::string PageName(bool plainPages) const override;

    bool PasswordEnabled() const { return FVisitors.PasswordEnabled; }
    void SetPasswordEnabled(bool value) { FVisitors.PasswordEnabled = value; }
    const AOWS& Logins() const { return FVisitors.Logins; }
    void SetLogins(const AOWS& value) { FVisitors.Logins = value; }
    const AOWS& Passwords() const { return FVisitors.Passwords; }
    void SetPasswords(const AOWS& value) { FVisitors.Passwords = value; }
    const TKivo_Visitors& Visitors() const { return FVisitors; }

    // Writers every grid kind publishes with, each queuing with the album's tracker.
    // The template folder's files (see publishing::CopyTemplateFolder).
    bool CopyTemplateFolder(TAlbarixExporter& exporter, const std::string& localFolder,
        const std::string& name, bool descend);
    // "menu_entry.xml" into `folder`.
    bool WriteMenuEntry(TAlbarixExporter& exporter, const std::string& folder);
    // "preview.jpg", the album's three cards drawn off-screen; nothing without a device.
    bool RenderPreviewPicture(TAlbarixExporter& exporter);
    // ".htaccess" and ".htpasswd" written for the visitors, or deleted when the album is open.
    bool WriteHtaccess(TAlbarixExporter& exporter);
    bool WriteHtpasswd(TAlbarixExporter& exporter);

protected:
    // Reads the children of "Children" into this album.
    void ReadChildren(const TKivo_XmlElem& children, TXMLParserInfo& parserInfo);
    void AddVisitorFields();
    void AddPhotoDurationField(double& duration);

    TKivo_Visitors FVisitors;
};

// The photo album of the gallery viewer.
class TKivo_Album : public TKivo_AlbumKind {
public:
    static constexpr const char* kClassName = "TKivo_Album";
    const char* ClassName() const override { return kClassName; }

    TKivo_Album();
    void InitInfo() override;
    std::string GetNodeType() const override { return "Album"; }
    std::string DataFileName() const override { return "gallery.xml"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    std::string GetFTPFileName() const override { return FileName(); }
    std::string GetFTPFolder() const override { return FolderName(); }
    // "index.html" in plain pages, else "index" with the album's extension.
    std::string PageName(bool plainPages) const override;
    void ResetExported(int Mode) override;
    void CheckExported(int Mode) override;
    void UncheckExported(int Mode) override;

    // Queues the album's web output when it changed (template files, viewer, index page,
    // "gallery.xml" with its script twin, "menu_entry.xml", "photos.rss", in publications the
    // preview picture and, on the hosting service, the protection files), then every picture
    // that changed. False when a step stopped it.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // The viewer's data and the feed, and their writers into `folder`.
    std::unique_ptr<TKivo_XmlElem> GalleryXml() const;
    bool WriteGallery(TAlbarixExporter& exporter, const std::string& folder);
    bool WritePhotosRss(TAlbarixExporter& exporter, const std::string& folder);
    // Every changed picture: fitted into MaxImageWidth x MaxImageHeight to "images/" with a
    // 64 x 64 thumbnail to "thumbs/", and fitted into 320 x 320 to "piclens_thumbs/".
    bool QueuePictures(TAlbarixExporter& exporter, const std::string& folder);

    // The grid part, the visitors and the slide-show duration.
    void Assign(const TKivo_Album& source);
    // The folder and ":", the grid's state, the visitors, the thumbnail limits, the slide-show
    // duration, then every picture's caption and comments.
    std::string GetExportState() const;

    double PhotoDuration() const { return FPhotoDuration; }
    void SetPhotoDuration(double value) { FPhotoDuration = value; }

private:
    double FPhotoDuration = 5.0;
};

// The photo album played by the slide-show applets; not a registered node type.
class TKivo_SlideShow : public TKivo_Album {
public:
    static constexpr const char* kClassName = "TKivo_SlideShow";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "SlideShow"; }
    std::string DataFileName() const override { return "images.ptm"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The page is the album's file name as it stands.
    std::string PageName(bool plainPages) const override;
    // Queues everything on every run, in the album's folder also in a preview: the template,
    // the slide viewer, the page, "gallery.xml", "menu_entry.xml", "images.ptm" listing the
    // pictures' published names, the preview picture and the pictures.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // Every picture fitted into the album's box to "images/" + web name + ".jpg".
    bool QueuePictures(TAlbarixExporter& exporter);

protected:
    void AfterNaming() override { SetName("SlideShow"); }
};

// The photo story.
class TKivo_Slide : public TKivo_AlbumKind {
public:
    static constexpr const char* kClassName = "TKivo_Slide";
    const char* ClassName() const override { return kClassName; }

    TKivo_Slide();
    void InitInfo() override;
    std::string GetNodeType() const override { return "Slide"; }
    std::string DataFileName() const override { return "data.xml"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    std::string GetFTPFileName() const override { return FileName(); }
    std::string GetFTPFolder() const override { return FolderName(); }

    void Assign(const TKivo_Slide& source);
    // The grid's state and the thumbnail limits; never stored.
    std::string GetExportState() const;

    // Queues the pictures, then the template, the story viewer, the page, "data.xml", the menu
    // entry, the preview picture and the protection files. Nothing is remembered between runs,
    // so all of it goes on every run.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // Every picture fitted into the album's box to "images/" + web name + ".jpg".
    bool QueuePictures(TAlbarixExporter& exporter);
    // "data.xml" and its script twin: the story's look, then per picture its file, its comment
    // and the box it was published in.
    bool WriteDataXml(TAlbarixExporter& exporter);

    double PhotoDuration() const { return FPhotoDuration; }
    void SetPhotoDuration(double value) { FPhotoDuration = value; }

protected:
    void AfterNaming() override { SetName("Slide"); }

private:
    // A flag of its own beside the base's export flag: copied, read by nothing else.
    bool FExportEnabled = true;
    double FPhotoDuration = 5.0;
};

// The image wall.
class TKivo_ImageWall : public TKivo_AlbumKind {
public:
    static constexpr const char* kClassName = "TKivo_ImageWall";
    const char* ClassName() const override { return kClassName; }

    TKivo_ImageWall();
    void InitInfo() override;
    std::string GetNodeType() const override { return "ImageWall"; }
    std::string DataFileName() const override { return "data.xml"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    std::string GetFTPFileName() const override { return FileName(); }
    std::string GetFTPFolder() const override { return FolderName(); }

    void Assign(const TKivo_ImageWall& source);
    // The grid's state and the thumbnail limits; never stored.
    std::string GetExportState() const;

    // The photo story's publication with the wall's viewer and data file.
    bool FTPExport(TAlbarixExporter& exporter) override;
    bool QueuePictures(TAlbarixExporter& exporter);
    // "data.xml" and its script twin: the wall's cell size, columns, lines and frame, then
    // every picture's file.
    bool WriteDataXml(TAlbarixExporter& exporter);

protected:
    void AfterNaming() override { SetName("ImageWall"); }

private:
    // A flag of its own beside the base's export flag: copied, read by nothing else.
    bool FExportEnabled = true;
};

// The Media RSS album; keeps export states like the photo album.
class TKivo_PicLens : public TKivo_AlbumKind {
public:
    static constexpr const char* kClassName = "TKivo_PicLens";
    const char* ClassName() const override { return kClassName; }

    TKivo_PicLens();
    void InitInfo() override;
    std::string GetNodeType() const override { return "Piclens"; }
    std::string DataFileName() const override { return "photos.rss"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    std::string GetFTPFileName() const override { return FileName(); }
    std::string GetFTPFolder() const override { return FolderName(); }
    void ResetExported(int Mode) override;
    void CheckExported(int Mode) override;
    void UncheckExported(int Mode) override;

    void Assign(const TKivo_PicLens& source);
    // The grid's state, the thumbnail limits and the visitor settings (each password as its
    // SHA-1 digest), so that a change of the protection is published.
    std::string GetExportState() const;

    // When the fingerprint changed since the last complete run of the mode: the program's
    // "PicLens" folder, its page filled, "photos.rss", the preview picture and the protection
    // files; then every picture whose own state changed.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // Each changed picture fitted into the album's box to "images/", with a 320 x 240
    // thumbnail to "thumbs/".
    bool QueuePictures(TAlbarixExporter& exporter);
    // "photos.rss" and its script twin: one item per picture, no feed icon.
    bool WritePhotosRss(TAlbarixExporter& exporter);

    double PhotoDuration() const { return FPhotoDuration; }
    void SetPhotoDuration(double value) { FPhotoDuration = value; }

private:
    double FPhotoDuration = 5.0;
};
