/* Prints the pointer's current cursor image as the X server holds it:
 * "WIDTHxHEIGHT+XHOT+YHOT OPAQUE", OPAQUE being the number of pixels that
 * are not fully transparent. The screenshots leave the pointer out, so the
 * screen checks ask this to tell one cursor shape from another. */
#include <stdio.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

int main(void) {
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cursor: no display\n");
    return 2;
  }
  int event_base, error_base;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "cursor: the X server has no XFIXES\n");
    return 2;
  }
  XFixesCursorImage *image = XFixesGetCursorImage(display);
  if (image == NULL) {
    fprintf(stderr, "cursor: no cursor image\n");
    return 2;
  }
  unsigned long opaque = 0;
  for (unsigned long i = 0; i < (unsigned long)image->width * image->height; i++)
    if ((image->pixels[i] >> 24) & 0xff) opaque++;
  printf("%ux%u+%u+%u %lu\n", image->width, image->height, image->xhot, image->yhot, opaque);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
