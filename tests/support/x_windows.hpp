#pragma once
// Finding a window on an X display by its title, for tests and benchmarks that watch the
// launcher's window from outside its process.
#include <X11/Xlib.h>

#include <string>

namespace qlm::test {

// The first viewable window below `w` titled `title`; 0 when there is none.
inline Window find_viewable_window(Display* dpy, Window w, const std::string& title) {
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
    for (unsigned i = 0; i < n && !found; ++i) found = find_viewable_window(dpy, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace qlm::test
