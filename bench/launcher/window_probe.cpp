// Watches an X display for the launcher's window and tells when it is mapped and when the sign-in
// screen is painted in it, as CLOCK_MONOTONIC milliseconds since a start the caller gives (its
// own clock reading at the launcher's start). The painted screen is recognised by its blue
// "Sign in" button: the window's pixels are read until enough of them have the button's colour.
//
//   qlm_window_probe START_NS [TITLE] [TIMEOUT_MS]   (on $DISPLAY)
//   qlm_window_probe --picture FILE [TITLE]           the window's pixels now, as a PPM file
//
// Prints "mapped MS" and "painted MS", one a line, and ends with 0; 1 on a timeout or when there
// is no such window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/x_windows.hpp"

namespace {

double since(std::int64_t start_ns) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::int64_t now = std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return double(now - start_ns) / 1e6;
}

// Pixels of the sign-in button's blue: far more blue than red, green between them.
long button_pixels(Display* dpy, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable) return 0;
  XImage* image = XGetImage(dpy, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  long count = 0;
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      const unsigned long p = XGetPixel(image, x, y);
      const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
      if (b > 150 && b > r + 100 && g > 60 && g < b - 40) ++count;
    }
  }
  XDestroyImage(image);
  return count;
}

int handle_x_error(Display*, XErrorEvent*) { return 0; }  // a window may go while it is read

int save_picture(Display* dpy, const std::string& title, const char* file) {
  const Window w = qlm::test::find_viewable_window(dpy, DefaultRootWindow(dpy), title);
  XWindowAttributes attrs;
  if (!w || !XGetWindowAttributes(dpy, w, &attrs)) return 1;
  XImage* image = XGetImage(dpy, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return 1;
  FILE* out = std::fopen(file, "wb");
  if (!out) return 2;
  std::fprintf(out, "P6 %d %d 255\n", image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  XDestroyImage(image);
  return std::fclose(out) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qlm_window_probe START_NS [TITLE] [TIMEOUT_MS]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "qlm_window_probe: no display\n");
    return 2;
  }
  XSetErrorHandler(handle_x_error);
  if (std::string(argv[1]) == "--picture") {
    if (argc < 3) return 2;
    return save_picture(dpy, argc > 3 ? argv[3] : "QUILLMOR", argv[2]);
  }
  const std::int64_t start = std::strtoll(argv[1], nullptr, 10);
  const std::string title = argc > 2 ? argv[2] : "QUILLMOR";
  const double timeout = argc > 3 ? std::strtod(argv[3], nullptr) : 60000;
  Window found = 0;
  while (!found) {
    found = qlm::test::find_viewable_window(dpy, DefaultRootWindow(dpy), title);
    if (!found) {
      if (since(start) > timeout) return 1;
      usleep(2000);
    }
  }
  std::printf("mapped %.1f\n", since(start));
  std::fflush(stdout);
  // A quarter of the button at every other pixel in each direction.
  while (button_pixels(dpy, found) < 800) {
    if (since(start) > timeout) return 1;
    usleep(5000);
  }
  std::printf("painted %.1f\n", since(start));
  XCloseDisplay(dpy);
  return 0;
}
