#pragma once
// A drag source of the X drag-and-drop protocol (XDND), as a file manager is one: it drops a list
// of files on a window that says it takes drops, and hands over their names as text/uri-list.
#if TESSELIMBRA_X11
#include <X11/Xlib.h>

#include <string>
#include <vector>

// Drops the files (absolute names) on the window at the root position (rootX, rootY): XdndEnter,
// XdndPosition, XdndDrop once the window accepts, the selection's data when the window asks for
// it, until its XdndFinished. False with the reason when the window refuses or stops answering
// (10 s a step).
bool DropFiles(Display* display, Window target, int rootX, int rootY, const std::vector<std::string>& files,
               std::string& why);

// The text/uri-list of the files: file:// URIs, each byte outside the unreserved ones and '/'
// written %XX, each line ended by CR LF.
std::string UriList(const std::vector<std::string>& files);
#endif
