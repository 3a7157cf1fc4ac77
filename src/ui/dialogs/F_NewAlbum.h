// The new-album dialog: name, title and comments of a new album. The name is reduced to a web
// name (a folder name on the server: ASCII letters, digits, "_" and "-"), must not be empty and
// must not be taken by another photo album of the bound project. Main thread only.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TKivo_AlbarixEngine;

class TFrmNewAlbum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNewAlbum(QWidget* parent = nullptr);

    // The engine whose bound project the name must be free in; may be nil (every valid name is
    // accepted then). Not owned.
    TKivo_AlbarixEngine* Albarix() const { return FAlbarix; }
    void SetAlbarix(TKivo_AlbarixEngine* value) { FAlbarix = value; }

    // Empties the fields, disables OK and runs the dialog modally; afterwards the name field
    // holds the reduced name. 6 after a valid OK, 2 after Cancel or the close box.
    int ShowModal();
    // The name field with every character but ASCII letters, digits, "_" and "-" replaced by
    // one "_" each.
    std::string ValidAlbumName() const;

    // OK: closes with 6 unless a photo album of the reduced name exists, which is said in a
    // warning box while the dialog stays open with the focus on the name.
    void bt_OKClick();
    void reject() override;

    QLabel* lb_albumName = nullptr;
    QLineEdit* ed_albumName = nullptr;
    QLabel* lb_albumTitle = nullptr;
    QLineEdit* ed_albumTitle = nullptr;
    QLabel* lb_comments = nullptr;
    QPlainTextEdit* ed_comments = nullptr;
    QPushButton* bt_OK = nullptr;
    QPushButton* bt_Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NameChanged();

    TKivo_AlbarixEngine* FAlbarix = nullptr; // not owned
};
