// The project-properties dialog: renames the current project. Confirming a new name marks the
// project modified; confirming the same name leaves its modified flag as it was.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TKivo_AlbarixEngine;
class TKivo_AlbarixProjectProperties;
class TKivo_Project;

class TFrmProperties : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 2;

    explicit TFrmProperties(QWidget* parent = nullptr);
    ~TFrmProperties() override;

    // The project to rename (not owned; nil allowed): its name goes into the box and its
    // properties into the dialog's private copy.
    TKivo_Project* Project() const { return FProject; }
    void SetProject(TKivo_Project* project);
    // The engine whose Modified flag a new name sets (the main window's; not owned).
    TKivo_AlbarixEngine* Albarix() const { return FAlbarix; }
    void SetAlbarix(TKivo_AlbarixEngine* value) { FAlbarix = value; }

    // Shows the dialog: 1 after OK, 2 after Cancel.
    int ShowModal();
    void UpdateControls();

    void ed_projectnameChange();
    void bt_OKClick();
    void bt_cancelClick();

    QLabel* lb_projectname = nullptr;
    QLineEdit* ed_projectname = nullptr;
    QPushButton* bt_OK = nullptr;
    QPushButton* bt_cancel = nullptr;

private:
    std::unique_ptr<TKivo_AlbarixProjectProperties> FProperties;
    std::string FName;
    TKivo_Project* FProject = nullptr;
    TKivo_AlbarixEngine* FAlbarix = nullptr;
};
