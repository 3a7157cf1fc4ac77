// The one start-up and shut-down of the process. The program, the test harness and every test
// executable call AlbarixInit on their main thread before anything else and AlbarixDone at the
// end; every module's start step runs from here, in one written order, never from a static
// constructor.
#pragma once

// Runs every start step once, on the calling thread, which becomes the main thread. A second
// call (from any thread) does nothing until AlbarixDone ran.
void AlbarixInit();
// Runs the end steps in reverse order after every worker of ours has ended; does nothing when
// AlbarixInit did not run. Call it on the main thread.
void AlbarixDone();
