/*
 * Composes the start panel's HTML from translated text and command captions, and adapts it for a
 * Qt label. NavStateHtml picks the paragraphs for a state and wraps them in a title and two font
 * elements; NavDisplayHtml then rewrites the sizes of those elements, so it depends on the
 * attribute quoting written there. Captions lose their accelerator marks before they are escaped,
 * because StripHotKey would otherwise eat the ampersands that escaping adds.
 */
#include "StartPage.h"

#include <QRegularExpression>

#include "Format.h"
#include "U_Localise.h"

namespace startpage {

namespace {

// A translation is text, never markup.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string Tr(const char* text)
{
    return Escaped(Localise(std::string_view(text)));
}

std::string Link(const char* name, const std::string& label)
{
    return std::string("<a href=\"") + name + "\">" + label + "</a>";
}

const char* const kParagraph = "<br><br>";

} // namespace

std::string StripHotKey(const std::string& caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled mark gives one ampersand and uses up both characters; a single one, also
            // at the caption's end, is dropped: "R&&D &Co" becomes "R&D Co".
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

std::string NavStateHtml(int state, const NavCaptions& captions)
{
    const std::string welcomeLinks
        = Link(kNewAlbumLink, Escaped(StripHotKey(captions.createNewAlbum))) + kParagraph
        + Link(kOpenProjectLink, Tr("Open an existing project"));
    std::string body;
    switch (state) {
    case kAlbumCreated:
        body = Tr("Your album has been created.") + kParagraph
            + Link(kAddPhotosLink, Tr("Add Photos"));
        break;
    case kProjectOpened:
        // The caption is put into the translated sentence first and the whole is escaped once, so
        // neither part can bring in markup.
        body = Tr("Project has been opened.") + kParagraph
            + Escaped(platform::Format(
                Localise("Click on \"%s\" tab to see your photos and edit the album."),
                { StripHotKey(captions.pictureList) }))
            + kParagraph + Link(kPublishLink, Escaped(StripHotKey(captions.publish)));
        break;
    case kPublished:
        body = Tr("Your album has been published.") + kParagraph + welcomeLinks;
        break;
    default:
        body = welcomeLinks;
        break;
    }
    return "<font face=\"Verdana\" size=\"14\" color=\"#3366FF\"><b>" + Tr("Welcome to Albarix")
        + "</b></font><br><br><br><br><font face=\"Verdana\" size=\"10\">" + body + "</font>";
}

QString NavDisplayHtml(const std::string& html)
{
    QString text = QString::fromStdString(html);
    static const QRegularExpression size(QStringLiteral("<font([^>]*) size=\"(\\d+)\"([^>]*)>"));
    // The attributes on both sides of the size are kept: size 14 between face and color becomes a
    // 14pt style after both.
    text.replace(size, QStringLiteral("<font\\1\\3 style=\"font-size:\\2pt\">"));
    return text;
}

} // namespace startpage
