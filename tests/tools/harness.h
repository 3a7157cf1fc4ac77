// Subcommands of albarix-harness: each takes the arguments after its name and returns the
// process exit code (0 on success). Results go to standard output as plain text.
#pragma once

#include <memory>
#include <string>

class TKivo_Node;

int HarnessVersion(int argc, char** argv);
int HarnessLog(int argc, char** argv);
int HarnessNodesRoundtrip(int argc, char** argv);
int HarnessMeta(int argc, char** argv);
int HarnessLoad(int argc, char** argv);
int HarnessJpeg(int argc, char** argv);
int HarnessThumb(int argc, char** argv);
int HarnessScale(int argc, char** argv);
int HarnessRenderScene(int argc, char** argv);
int HarnessRenderAlbum(int argc, char** argv);
int HarnessProject(int argc, char** argv);
int HarnessPublishPicture(int argc, char** argv);
int HarnessPublish(int argc, char** argv);
int HarnessOptions(int argc, char** argv);
int HarnessScreenshot(int argc, char** argv);
int HarnessHandoverNotify(int argc, char** argv);

// The largest width or height a drawing subcommand accepts.
constexpr int kHarnessMaxSide = 8192;
// A width or height argument: a whole number from 1 to kHarnessMaxSide.
bool HarnessReadSide(const char* text, int& side);

// Reads a node file whose root element names a registered node type; nil with a message
// naming the file and the cause when it does not load.
std::unique_ptr<TKivo_Node> HarnessReadNodeFile(const std::string& path, std::string& error);
