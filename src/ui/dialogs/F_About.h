// The about box: the program's name, copyright and version (read from the running file's version
// data), links to the maker's web site and to buying more web space, and the credits.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultClose = 1;
    // The year the program first appeared; the copyright runs from it to the current year.
    static constexpr int kFirstYear = 2008;
    // Where the maker's web pages are set: "HomeUrl" (ALBARIX_HOME_URL overrides it),
    // "HelpUrl" and "CompanyUrl"; the about box and the Help menu read the same values.
    static constexpr const char* kWebSettingsKey = "Software\\Corvantis\\Albarix\\Web";

    explicit TFrmAbout(QWidget* parent = nullptr);

    // Shows the box: 1 after Close.
    int ShowModal();
    // Copyright years and version again (also after the translation changed).
    void UpdateForm();
    // The web-space link is live only while its page is set.
    void UpdateLinks();

    void bt_closeClick();
    void lb_buyClick();
    void lb_websiteClick();

    QLabel* img_Burn = nullptr;
    QLabel* lb_Albarix = nullptr;
    QLabel* lb_Copyright = nullptr;
    QLabel* lb_website = nullptr;
    QLabel* lb_buy = nullptr;
    QGroupBox* gb_info = nullptr;
    QLabel* lb_zarn = nullptr;
    QLabel* lb_version = nullptr;
    QGroupBox* gb_credits = nullptr;
    QLabel* lb_credits1 = nullptr;
    QLabel* lb_credits2 = nullptr;
    QPushButton* bt_close = nullptr;
};

namespace aboutbox {
// The copyright line for the years from kFirstYear to `currentYear`.
std::string CopyrightText(int currentYear);
// One of the maker's web pages (the value `valueName` under kWebSettingsKey, the user's
// settings before the machine's); empty when none is set.
std::string MakerPage(const char* valueName);
// The maker's home page: MakerPage("HomeUrl").
std::string MakerHomePage();
} // namespace aboutbox
