// The platform services while a QApplication runs. The start-up installs them when it finds
// one (the program, the window tests) and leaves the plain ones otherwise (the harness, the
// other tests): the Qt prompter, the dispatcher's wake hook that pumps the main-thread queue
// from the Qt loop, and a main-thread wait that runs a local event loop without user input.
//
// Main thread only.
#pragma once

#include <functional>

#include "U_InCodeTexts.h"

class QDialog;

namespace qtplatform {

// Installs the Qt services when a QApplication exists; true when it did.
bool InstallQtPlatform();
// Restores the plain services (before the QApplication ends).
void RemoveQtPlatform();

// Runs one of our dialogs modally and returns its result (QDialog::result, or the modal result
// the dialog was closed with). Every modal dialog of the program goes through here, so that tests
// can answer it. On a platform with no screen (offscreen, minimal) and no hook, nobody could
// answer it: it returns QDialog::Rejected at once.
int RunModal(QDialog& dialog);

// Replaces how RunModal runs a dialog: the hook acts on the real dialog and returns its
// result. Empty restores exec(). Returns the hook that was installed before.
using RunModalHook = std::function<int(QDialog& dialog)>;
RunModalHook SetRunModalHook(RunModalHook hook);

// The texts these services hand to the log.
localisation::InCodeTexts InCodeTexts();

} // namespace qtplatform
