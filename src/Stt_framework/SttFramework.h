// Start-up and end of the subtitle library and the convolution routines, in their order: the
// private fonts, the tag factory with the HTML-like tags and then the override block, the choice
// of convolution members. Main thread, before any window; SttFrameworkDone in reverse.
#pragma once

void SttFrameworkInit();
void SttFrameworkDone();
