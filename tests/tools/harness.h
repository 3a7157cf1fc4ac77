// Subcommands of albarix-harness: each takes the arguments after its name and returns the
// process exit code (0 on success). Results go to standard output as plain text.
#pragma once

int HarnessVersion(int argc, char** argv);
int HarnessLog(int argc, char** argv);
int HarnessNodesRoundtrip(int argc, char** argv);
int HarnessMeta(int argc, char** argv);
int HarnessLoad(int argc, char** argv);
int HarnessJpeg(int argc, char** argv);
int HarnessThumb(int argc, char** argv);
int HarnessScale(int argc, char** argv);
