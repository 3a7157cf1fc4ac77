// The visitor dialog: one login and password for a protected album, in an add mode (empty
// boxes) or an edit mode (the boxes filled by the caller). OK is offered only when both boxes
// hold at least three characters; Enter moves to the box still too short, or confirms when both
// are long enough. One instance serves every frame for the program's lifetime.
//
// Main thread only; the dialog is modal.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmAddLoginPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TFrmAddLoginPassword";
    // The fewest characters a login or a password may have.
    static constexpr int kMinimumLength = 3;
    // What AskModal answers.
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 2;

    explicit TFrmAddLoginPassword(QWidget* parent = nullptr);
    ~TFrmAddLoginPassword() override;

    // Shows the dialog modally (the login box active; with `reset` both boxes emptied first)
    // and answers kResultOK or kResultCancel (also when no one could answer it).
    int AskModal(bool reset);
    bool EditMode() const { return FEditMode; }
    // The add texts (false) or the edit texts (true).
    void SetEditMode(bool value);
    // OK's state, the mode's picture, caption and message.
    void UpdateControls();

    QLabel* lb_message = nullptr;
    QLabel* lb_login = nullptr;
    QLineEdit* ed_user = nullptr;
    QLabel* lb_password = nullptr;
    QLineEdit* ed_password = nullptr;
    QPushButton* bt_OK = nullptr;
    QPushButton* bt_cancel = nullptr;
    QLabel* Image321 = nullptr; // the edit mode's picture
    QLabel* Image1 = nullptr; // the add mode's picture

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enter in one box: nothing while it is too short, else on to the other box while that
    // one is too short, else OK.
    void EnterIn(QLineEdit& box, QLineEdit& other);

    bool FEditMode = false;
};

// The program's one visitor dialog (made with the other windows at start-up); nil before.
extern TFrmAddLoginPassword* FrmAddLoginPassword;
