// Opening documents and addresses with the desktop's handler, and running a program.
#pragma once

#include <string>
#include <vector>

// Opens a document or address with the desktop's "open" handler (xdg-open).
// True when the launcher started; the document itself opens asynchronously.
bool ShellOpen(const std::string& documentOrAddress);

// Runs program with arguments (no shell involved) and waits for it.
// Returns its exit code; -1 when it cannot be started, -2 when it did not exit normally.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

// RunAndWait that reports success (exit code 0); on failure traces
// "ExecuteFile failed: %s (FileName: %s, Params: %s)".
bool ExecuteFile(const std::string& program, const std::vector<std::string>& arguments);
