#pragma once
// Finding a window on an X display by its title, for tests and benchmarks that watch the
// launcher's window from outside its process.
#include <X11/Xlib.h>

#include <string>

namespace qlm::test {
namespace x_windows_detail {

inline int ignore_x_error(Display*, XErrorEvent*) { return 0; }

inline Window walk(Display* dpy, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    XWindowAttributes attrs;
    if (match && XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = walk(dpy, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace x_windows_detail

// The first viewable window below `w` titled `title`; 0 when there is none. Other programs'
// windows on a shared display can go while the tree is read: the errors that leaves (a bad
// window) are not this program's, so they are ignored for the walk instead of ending it (GDK's
// own handler aborts on them).
inline Window find_viewable_window(Display* dpy, Window w, const std::string& title) {
  XSync(dpy, False);
  const auto previous = XSetErrorHandler(x_windows_detail::ignore_x_error);
  const Window found = x_windows_detail::walk(dpy, w, title);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return found;
}

}  // namespace qlm::test
