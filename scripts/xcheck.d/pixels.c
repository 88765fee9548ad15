/* The screen checks' image jobs, each done in one short process instead of
 * a general image tool's start-up (which costs most of a second a call on
 * a loaded machine) and, for the dumps of pixels, its seconds of work:
 *
 *   pixels shot FILE.png          the whole screen (the root window, the
 *                                 pointer not in it) into FILE.png
 *   pixels settle FILE.png WxH+X+Y TRIES MILLISECONDS
 *                                 the screen taken every MILLISECONDS
 *                                 until two in a row are the same in the
 *                                 region, at most TRIES times after the
 *                                 first; the earlier of the two (or the
 *                                 last taken) into FILE.png; exit code 1
 *                                 when it did not settle
 *   pixels differ A.png B.png WxH+X+Y
 *                                 how many pixels differ (any channel, no
 *                                 tolerance) between A and B in the region
 *                                 (cut to the images), printed as a number
 *   pixels rows A.png B.png WxH+X+Y
 *                                 the same for each row of the region, one
 *                                 number a line (the region's rows all
 *                                 inside the images)
 *   pixels colours A.png WxH+X+Y  how many distinct colours the region of A
 *                                 holds (the region inside the image)
 *   pixels txt A.png WxH+X+Y      the region's pixels as the general tool's
 *                                 text enumeration at 8 bits a channel: a
 *                                 header line, then "x,y: (r,g,b)  #RRGGBB
 *                                 srgb(r,g,b)" a pixel, x and y counted
 *                                 from the region's corner, row by row
 *                                 (the region inside the image; the tool
 *                                 names some colours in the last field,
 *                                 which no check reads)
 *   pixels list A.png WxH+X+Y     the same pixels as "x y RRGGBB" a line,
 *                                 without the header
 *   pixels box A.png WxH+X+Y [!]RRGGBB
 *                                 the bounding box of the region's pixels
 *                                 of the colour RRGGBB (with !, of another
 *                                 colour) as the general tool's trim box
 *                                 of the region with a border of one
 *                                 pixel: WxH+X+Y, X and Y one more than
 *                                 from the region's corner
 *   pixels changebox A.png B.png [C.png] WxH+X+Y
 *                                 the same box of the pixels that differ
 *                                 between A and B (and between B and C)
 *   pixels count A.png WxH+X+Y RRGGBB
 *                                 how many pixels of the region have the
 *                                 colour RRGGBB (hex); with !RRGGBB, how
 *                                 many have another colour
 *
 * Exit code 0 when done; 2 on anything it does not handle exactly (a
 * 16-bit image, images of different sizes, no pixel for a box, a region it cannot read, no
 * display): the caller then does the job the slow way, so the answer is
 * always the one the general tool gives. */
#define _POSIX_C_SOURCE 199309L
#include <png.h>
#include <time.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

/* The lowest set bit's place and the width of the mask $m. */
static int shift_of(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) { m >>= 1; s++; }
  return s;
}
static int bits_of(unsigned long m) {
  int n = 0;
  while (m) { n += (int)(m & 1); m >>= 1; }
  return n;
}

/* The whole screen as 8-bit RGB, its size in *w, *h; NULL when there is
 * no display or the screen is no true-colour screen of 8 bits a channel
 * (anything else goes the slow way). */
static png_bytep grab(Display *display, int *w, int *h) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return NULL;
  *w = attributes.width;
  *h = attributes.height;
  XImage *image = XGetImage(display, root, 0, 0, (unsigned)*w, (unsigned)*h, AllPlanes, ZPixmap);
  if (image == NULL) return NULL;
  if (bits_of(image->red_mask) != 8 || bits_of(image->green_mask) != 8 || bits_of(image->blue_mask) != 8) {
    XDestroyImage(image);
    return NULL;
  }
  int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  png_bytep rgb = malloc((size_t)*w * (size_t)*h * 3);
  if (rgb == NULL) {
    XDestroyImage(image);
    return NULL;
  }
  /* The usual layout read directly, any other through the library. */
  int direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < *h; y++) {
    const unsigned char *row = (const unsigned char *)image->data + (size_t)y * (size_t)image->bytes_per_line;
    for (int x = 0; x < *w; x++) {
      unsigned long p;
      if (direct) {
        const unsigned char *b = row + (size_t)x * 4;
        p = (unsigned long)b[0] | (unsigned long)b[1] << 8 | (unsigned long)b[2] << 16 | (unsigned long)b[3] << 24;
      } else {
        p = XGetPixel(image, x, y);
      }
      png_bytep o = rgb + ((size_t)y * (size_t)*w + (size_t)x) * 3;
      o[0] = (png_byte)(p >> rs);
      o[1] = (png_byte)(p >> gs);
      o[2] = (png_byte)(p >> bs);
    }
  }
  XDestroyImage(image);
  return rgb;
}

/* The RGB picture w by h into the PNG file $path, written to a neighbour
 * first and renamed: a reader never meets half a file. Fast compression:
 * the files live for one run. 0 when written. */
static int write_png(const char *path, png_bytep rgb, int w, int h) {
  size_t n = strlen(path);
  char *part = malloc(n + 6);
  if (part == NULL) return 2;
  memcpy(part, path, n);
  memcpy(part + n, ".part", 6);
  FILE *file = fopen(part, "wb");
  if (file == NULL) {
    free(part);
    return 2;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  if (info == NULL || setjmp(png_jmpbuf(png))) {
    fclose(file);
    remove(part);
    free(part);
    return 2;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, rgb + (size_t)y * (size_t)w * 3);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  int rc = fclose(file) == 0 && rename(part, path) == 0 ? 0 : 2;
  if (rc != 0) remove(part);
  free(part);
  return rc;
}

static int shot(const char *path) {
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "pixels: no display\n");
    return 2;
  }
  int w, h;
  png_bytep rgb = grab(display, &w, &h);
  XCloseDisplay(display);
  if (rgb == NULL) return 2;
  int rc = write_png(path, rgb, w, h);
  free(rgb);
  return rc;
}

/* The region WxH+X+Y (offsets of either sign, a size above 0) into *rw ..
 * *ry; 0 when it is not such a region. */
static int parse_region(const char *region, int *rw, int *rh, int *rx, int *ry) {
  int end = 0;
  return sscanf(region, "%dx%d%d%d%n", rw, rh, rx, ry, &end) == 4 && region[end] == '\0' && *rw > 0 && *rh > 0;
}

/* settle: the screen taken every $interval milliseconds until two in a
 * row are the same in the region WxH+X+Y (cut to the screen), at most
 * $tries times after the first; the earlier of the two same ones (or the
 * last taken) is written to $path. 0 when the screen settled, 1 when it
 * did not, 2 when the job cannot be done here. */
static int settle(const char *path, const char *region, const char *tries_text, const char *interval_text) {
  int rw, rh, rx, ry, tries, interval, end = 0;
  if (!parse_region(region, &rw, &rh, &rx, &ry)) return 2;
  if (sscanf(tries_text, "%d%n", &tries, &end) != 1 || tries_text[end] != '\0' || tries < 1) return 2;
  if (sscanf(interval_text, "%d%n", &interval, &end) != 1 || interval_text[end] != '\0' || interval < 0) return 2;
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  int w, h, w2, h2;
  png_bytep kept = grab(display, &w, &h);
  if (kept == NULL) {
    XCloseDisplay(display);
    return 2;
  }
  int x0 = rx < 0 ? 0 : rx, y0 = ry < 0 ? 0 : ry;
  int x1 = rx + rw > w ? w : rx + rw, y1 = ry + rh > h ? h : ry + rh;
  if (x0 >= x1 || y0 >= y1) {
    free(kept);
    XCloseDisplay(display);
    return 2;
  }
  int settled = 0;
  for (int i = 0; i < tries && !settled; i++) {
    struct timespec pause = {interval / 1000, (long)(interval % 1000) * 1000000L};
    nanosleep(&pause, NULL);
    png_bytep next = grab(display, &w2, &h2);
    if (next == NULL || w2 != w || h2 != h) {
      free(next);
      free(kept);
      XCloseDisplay(display);
      return 2;
    }
    settled = 1;
    for (int y = y0; y < y1 && settled; y++) {
      size_t at = ((size_t)y * (size_t)w + (size_t)x0) * 3;
      settled = memcmp(kept + at, next + at, (size_t)(x1 - x0) * 3) == 0;
    }
    if (settled) {
      free(next);
    } else {
      free(kept);
      kept = next;
    }
  }
  XCloseDisplay(display);
  int rc = write_png(path, kept, w, h);
  free(kept);
  return rc != 0 ? 2 : settled ? 0 : 1;
}

/* The image $path as 8-bit channels (RGB or RGBA as it has alpha), its
 * size in *w, *h and channels in *c; NULL when it is not such an image. */
static png_bytep load(const char *path, int *w, int *h, int *c) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return NULL;
  if (image.format & PNG_FORMAT_FLAG_LINEAR) {
    png_image_free(&image);
    return NULL;
  }
  image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_bytep buffer = malloc(PNG_IMAGE_SIZE(image));
  if (buffer == NULL || !png_image_finish_read(&image, NULL, buffer, 0, NULL)) {
    free(buffer);
    png_image_free(&image);
    return NULL;
  }
  *w = (int)image.width;
  *h = (int)image.height;
  *c = (int)PNG_IMAGE_PIXEL_CHANNELS(image.format);
  return buffer;
}

/* rows: one count a line for each row of the region, top to bottom. */
static int differ(const char *a_path, const char *b_path, const char *region, int rows) {
  int rw, rh, rx, ry;
  if (!parse_region(region, &rw, &rh, &rx, &ry)) return 2;
  int aw, ah, ac, bw, bh, bc;
  png_bytep a = load(a_path, &aw, &ah, &ac);
  if (a == NULL) return 2;
  png_bytep b = load(b_path, &bw, &bh, &bc);
  /* The region cut to the image, as the general tool reads it; nothing
   * left of it goes the slow way. */
  int x0 = rx < 0 ? 0 : rx, y0 = ry < 0 ? 0 : ry;
  int x1 = rx + rw > aw ? aw : rx + rw, y1 = ry + rh > ah ? ah : ry + rh;
  if (b == NULL || aw != bw || ah != bh || ac != bc || x0 >= x1 || y0 >= y1 ||
      (rows && (y0 != ry || y1 != ry + rh))) {
    free(a);
    free(b);
    return 2;
  }
  long n = 0;
  for (int y = y0; y < y1; y++) {
    const png_byte *p = a + ((size_t)y * (size_t)aw + (size_t)x0) * (size_t)ac;
    const png_byte *q = b + ((size_t)y * (size_t)aw + (size_t)x0) * (size_t)ac;
    long row = 0;
    for (int x = x0; x < x1; x++, p += ac, q += ac)
      if (memcmp(p, q, (size_t)ac) != 0) row++;
    if (rows) printf("%ld\n", row);
    n += row;
  }
  if (!rows) printf("%ld\n", n);
  free(a);
  free(b);
  return 0;
}

/* The box from l, t to r, b (inclusive; none when r < l) as the trim box
 * of an image with a border of one pixel. */
static int print_box(int l, int t, int r, int b) {
  if (r < l) return 2;
  printf("%dx%d+%d+%d\n", r - l + 1, b - t + 1, l + 1, t + 1);
  return 0;
}

/* The region WxH+X+Y of an image w by h, wholly inside it, into *rw ..
 * *ry; 0 when it is not such a region. */
static int inner_region(const char *region, int w, int h, int *rw, int *rh, int *rx, int *ry) {
  return parse_region(region, rw, rh, rx, ry) && *rx >= 0 && *ry >= 0 && *rx + *rw <= w && *ry + *rh <= h;
}

enum job { COLOURS, TXT, LIST, COUNT, BOX };

/* colours, txt, list and count (of the colour $colour, "RRGGBB" or "!RRGGBB"):
 * images without alpha only (an alpha channel changes what the general
 * tool counts and prints). */
static int region_job(const char *path, const char *region, enum job job, const char *colour) {
  int w, h, c, rw, rh, rx, ry;
  unsigned wanted = 0;
  int other = 0, end = 0;
  if (job == COUNT || job == BOX) {
    other = colour[0] == '!';
    if (sscanf(colour + other, "%6x%n", &wanted, &end) != 1 || end != 6 || colour[other + end] != '\0') return 2;
  }
  png_bytep a = load(path, &w, &h, &c);
  if (a == NULL) return 2;
  if (c != 3 || !inner_region(region, w, h, &rw, &rh, &rx, &ry)) {
    free(a);
    return 2;
  }
  if (job == BOX || job == COUNT) {
    long n = 0;
    int l = rw, t = rh, r = -1, b = -1;
    for (int y = 0; y < rh; y++) {
      const png_byte *p = a + ((size_t)(ry + y) * (size_t)w + (size_t)rx) * 3;
      for (int x = 0; x < rw; x++, p += 3)
        if ((((unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2]) == wanted) != other) {
          n++;
          if (x < l) l = x;
          if (x > r) r = x;
          if (y < t) t = y;
          if (y > b) b = y;
        }
    }
    free(a);
    if (job == BOX) return print_box(l, t, r, b);
    printf("%ld\n", n);
    return 0;
  }
  if (job == TXT || job == LIST) {
    if (job == TXT) printf("# ImageMagick pixel enumeration: %d,%d,255,srgb\n", rw, rh);
    for (int y = 0; y < rh; y++) {
      const png_byte *p = a + ((size_t)(ry + y) * (size_t)w + (size_t)rx) * 3;
      for (int x = 0; x < rw; x++, p += 3)
        if (job == LIST)
          printf("%d %d %02X%02X%02X\n", x, y, p[0], p[1], p[2]);
        else
          printf("%d,%d: (%d,%d,%d)  #%02X%02X%02X  srgb(%d,%d,%d)\n", x, y, p[0], p[1], p[2], p[0], p[1], p[2], p[0],
               p[1], p[2]);
    }
    free(a);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 2;
  }
  /* One bit for each of the 2^24 colours. */
  unsigned char *seen = calloc(1u << 21, 1);
  if (seen == NULL) {
    free(a);
    return 2;
  }
  long n = 0;
  for (int y = 0; y < rh; y++) {
    const png_byte *p = a + ((size_t)(ry + y) * (size_t)w + (size_t)rx) * 3;
    for (int x = 0; x < rw; x++, p += 3) {
      unsigned v = (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
      if (!(seen[v >> 3] & (1u << (v & 7)))) {
        seen[v >> 3] |= (unsigned char)(1u << (v & 7));
        n++;
      }
    }
  }
  printf("%ld\n", n);
  free(seen);
  free(a);
  return 0;
}

/* changebox: the box of the pixels of the region (inside the images)
 * that differ between A and B and, when C is given, between B and C. */
static int change_box(const char *a_path, const char *b_path, const char *c_path, const char *region) {
  int w, h, c, bw, bh, bc, cw, ch, cc, rw, rh, rx, ry;
  png_bytep a = load(a_path, &w, &h, &c);
  if (a == NULL) return 2;
  png_bytep b = load(b_path, &bw, &bh, &bc);
  png_bytep k = c_path ? load(c_path, &cw, &ch, &cc) : NULL;
  if (b == NULL || bw != w || bh != h || bc != c || (c_path && (k == NULL || cw != w || ch != h || cc != c)) ||
      !inner_region(region, w, h, &rw, &rh, &rx, &ry)) {
    free(a);
    free(b);
    free(k);
    return 2;
  }
  int l = rw, t = rh, r = -1, bottom = -1;
  for (int y = 0; y < rh; y++) {
    size_t at = ((size_t)(ry + y) * (size_t)w + (size_t)rx) * (size_t)c;
    for (int x = 0; x < rw; x++, at += (size_t)c)
      if (memcmp(a + at, b + at, (size_t)c) != 0 && (k == NULL || memcmp(b + at, k + at, (size_t)c) != 0)) {
        if (x < l) l = x;
        if (x > r) r = x;
        if (y < t) t = y;
        if (y > bottom) bottom = y;
      }
  }
  free(a);
  free(b);
  free(k);
  return print_box(l, t, r, bottom);
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "shot") == 0) return shot(argv[2]);
  if (argc == 6 && strcmp(argv[1], "settle") == 0) return settle(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 5 && strcmp(argv[1], "differ") == 0) return differ(argv[2], argv[3], argv[4], 0);
  if (argc == 5 && strcmp(argv[1], "rows") == 0) return differ(argv[2], argv[3], argv[4], 1);
  if (argc == 4 && strcmp(argv[1], "colours") == 0) return region_job(argv[2], argv[3], COLOURS, NULL);
  if (argc == 4 && strcmp(argv[1], "txt") == 0) return region_job(argv[2], argv[3], TXT, NULL);
  if (argc == 4 && strcmp(argv[1], "list") == 0) return region_job(argv[2], argv[3], LIST, NULL);
  if (argc == 5 && strcmp(argv[1], "box") == 0) return region_job(argv[2], argv[3], BOX, argv[4]);
  if (argc == 5 && strcmp(argv[1], "changebox") == 0) return change_box(argv[2], argv[3], NULL, argv[4]);
  if (argc == 6 && strcmp(argv[1], "changebox") == 0) return change_box(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 5 && strcmp(argv[1], "count") == 0) return region_job(argv[2], argv[3], COUNT, argv[4]);
  fprintf(stderr,
          "pixels: shot FILE.png | settle FILE.png WxH+X+Y TRIES MILLISECONDS | differ A.png B.png WxH+X+Y | rows A.png B.png WxH+X+Y | colours A.png WxH+X+Y"
          " | txt A.png WxH+X+Y | list A.png WxH+X+Y | count A.png WxH+X+Y [!]RRGGBB"
          " | box A.png WxH+X+Y [!]RRGGBB | changebox A.png B.png [C.png] WxH+X+Y\n");
  return 2;
}
