// Opening documents and addresses with the desktop's "open" handler.
#pragma once

#include <string>

// Opens a document or address with the desktop's handler (xdg-open).
// True when the launcher started; the document itself opens asynchronously.
bool ShellOpen(const std::string& documentOrAddress);

// True for an "http://" or "https://" address: what may be opened when the address came from
// the network (any other scheme could name a local program or file).
bool IsWebAddress(const std::string& text);
