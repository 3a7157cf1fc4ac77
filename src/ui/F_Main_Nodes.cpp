// The hand-over import: the first form that the window's start-up relies on.
#include "F_Main.h"

void TFrmMain::ImportDepotFile() { }
