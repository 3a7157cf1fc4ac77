// The update-check permission dialog: asks whether the program may look for a newer version,
// and remembers the answer and whether to ask again in the settings store, where the main
// window reads both before its next check.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string_view>

#include "Registry.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TFrm_AllowCheckUpdate : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultYes = 6;
    static constexpr int kResultNo = 7;
    static constexpr const char* kUpdateKey = "Software\\Corvantis\\Albarix\\Update";
    static constexpr const char* kAllowCheckValue = "AllowCheck";
    static constexpr const char* kProgramKey = "Software\\Corvantis\\Albarix";
    static constexpr const char* kShowAgainValue = "ShowAllowCheckUpdate";

    explicit TFrm_AllowCheckUpdate(QWidget* parent = nullptr);

    // Asks: 6 after Yes, 7 after No; closing the window otherwise answers neither and writes
    // nothing. The "Do not ask again" box keeps its state between showings.
    int ShowModal();

    // "AllowCheck": 1 when b, else 0.
    void StoreAllowCheck(bool b);
    // "ShowAllowCheckUpdate": 0 when "Do not ask again" is checked, else 1.
    void StoreShowAgain();

    void BtYesClick();
    void BtNoClick();

    QLabel* Label1 = nullptr;
    QCheckBox* CkdontAskAgain = nullptr;
    QPushButton* BtYes = nullptr;
    QPushButton* BtNo = nullptr;
};

// Writes a DWORD value, creating the key and its missing parents; nothing when the key cannot
// be opened or created (the reader then takes its default).
void WriteRegistryInteger(
    platform::RegRoot root, std::string_view key, std::string_view name, std::uint32_t value);
