// The debug log: lines to a console in developer mode and, when asked, the last lines kept in memory.
// Written from the user interface and from the graphs' command threads; each call writes one whole line.
#pragma once

#include <functional>
#include <string>
#include <vector>

// useConsole: open a console for the process and write every line to it. maxLines > 0: keep that
// many of the last lines.
void DebugInit(bool useConsole, int maxLines);
void DebugOut(const std::wstring& text);
void DebugNewLine();
// Returns its argument; callers wrap the success test of a graph step in it.
bool DebugCheck(bool success);

// The lines kept since DebugInit (empty when none are kept).
std::vector<std::wstring> DebugKeptLines();

// A function that receives every line as well, in-process (tests read the log through it; the
// console cannot be read back). It runs under the log's lock and must not write to the log itself.
// An empty function removes it.
using DebugSink = std::function<void(const std::wstring& line)>;
void DebugSetSink(DebugSink sink);
