/*
 * Plays the source's side of an XDND file drop over one X connection. DropFiles learns which
 * protocol version the target takes, makes a tiny window that owns XdndSelection, announces the
 * drag and then loops on NextEvent. The target's replies choose each further step: a request for
 * the data goes to Answer, an accepting status sends the drop, and the finished message ends it.
 * The URI list is built before the first message, because the target may ask for it at any point
 * afterwards.
 */
#include "support/xdnd_source.h"

#if TESSELIMBRA_X11
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr long XdndVersion = 5;
// Limits each wait for one event, so a whole drop may last longer while the target keeps
// answering.
constexpr int StepTimeout_ms = 10000;

// Atoms are numbers the X server gives to names. False makes the server create a name that is not
// known yet, instead of returning None.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        actionCopy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
};

void SendMessage(Display* d, Window target, Atom type, Window source, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With an empty event mask the server delivers to the client that created the target window,
  // whatever events that client selected.
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// The next event for the source window, waiting at most the step's time; false when none came.
bool NextEvent(Display* d, Window source, XEvent& event) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(StepTimeout_ms);
  for (;;) {
    // Xlib may already hold events in its own queue, where poll on the socket cannot see them, so
    // the queue is emptied before each wait. Events for other windows are dropped here.
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      if (event.xany.window == source || event.type == SelectionRequest) return true;
    }
    // Counted anew each round, so that unrelated events do not stretch the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

// Answers the target's request for the selection with the list, or refuses another type.
void Answer(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& list) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that it was refused; it stays so unless the data is written below.
  reply.xselection.property = None;
  if (request.target == atoms.uriList && request.property != None) {
    // The data must be in the property before the notice goes out, since the notice is what sends
    // the requestor to read it.
    XChangeProperty(d, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

}  // namespace

std::string UriList(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) {
    list += "file://";
    for (const unsigned char c : file) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

bool DropFiles(Display* d, Window target, int rootX, int rootY, const std::vector<std::string>& files,
               std::string& why) {
  const Atoms atoms(d);
  // The window says it takes drops, and of which version of the protocol.
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                         &data) != Success ||
      items != 1 || data == nullptr) {
    if (data != nullptr) XFree(data);
    why = "the window has no XdndAware property";
    return false;
  }
  // The older of the two versions is spoken: a target that says 4 gets 4, one that says 6 gets 5.
  const long version = std::min(XdndVersion, static_cast<long>(*reinterpret_cast<Atom*>(data)));
  XFree(data);
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
  const std::string list = UriList(files);
  // For failures once the source window exists; destroying it also gives up the selection.
  const auto fail = [&](const std::string& reason) {
    why = reason;
    XDestroyWindow(d, source);
    XFlush(d);
    return false;
  };
  // The version sits in the top byte. Bit 0 stays clear, meaning that the types offered all fit in
  // the last three values.
  SendMessage(d, target, atoms.enter, source, version << 24, static_cast<long>(atoms.uriList), None, None);
  // The position packs x above y, 16 bits each: (100, 50) becomes 6553650.
  SendMessage(d, target, atoms.position, source, 0, (rootX << 16) | rootY, CurrentTime,
              static_cast<long>(atoms.actionCopy));
  bool dropped = false;
  for (XEvent event{}; NextEvent(d, source, event);) {
    if (event.type == SelectionRequest) {
      Answer(d, event.xselectionrequest, atoms, list);
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
      // Bit 0 of the status says whether the target would take a drop here.
      if ((event.xclient.data.l[1] & 1) == 0) {
        SendMessage(d, target, atoms.leave, source, 0, 0, 0, 0);
        return fail("the window does not accept the drop");
      }
      SendMessage(d, target, atoms.drop, source, 0, CurrentTime, 0, 0);
      // Later status messages are passed over from now on, so the drop is sent once.
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
      XDestroyWindow(d, source);
      XFlush(d);
      return true;
    }
  }
  return fail(dropped ? "the window never finished the drop" : "the window never answered XdndPosition");
}
#endif
