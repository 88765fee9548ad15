/* The program author's side of the interface-program protocol: see
 * interfkit.h. */
#define _GNU_SOURCE /* accept4, MSG_NOSIGNAL, SOCK_CLOEXEC */

#include "interfkit.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

/* The environment variables the editor starts a program with. */
#define IFK_ENDPOINT_VARIABLE "TOLVIKA_ENDPOINT"
#define IFK_SHOW_VARIABLE "TOLVIKA_SHOW"

/* Connections the listening endpoint keeps waiting before refusing. */
#define IFK_BACKLOG 16
/* The pause between two tries of a connection the peer's queue refused. */
#define IFK_RETRY_MS 10

/* The paths built in ifk_endpoint_open are copied into both a socket address and endpoint->path,
   so the two must have the same room. A platform with another sun_path size stops the build here. */
_Static_assert(IFK_MAX_ENDPOINT == sizeof(((struct sockaddr_un *)0)->sun_path),
               "IFK_MAX_ENDPOINT is the room of a local socket address");

/* ---- time ---- */

static long long now_ms(void) {
  struct timespec t;
  /* The monotonic clock keeps deadlines right when somebody sets the system time during a wait. */
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* Milliseconds left until Deadline (never negative); -1 for no deadline. */
static int left_ms(long long deadline) {
  if (deadline < 0) return -1;
  const long long left = deadline - now_ms();
  /* A passed deadline has to become 0: poll takes a negative timeout as a wait without limit,
     which is what -1 stands for above. */
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : (int)left;
}

/* Waits for Events on Fd until Deadline: 1 ready, 0 timed out, -1 error. */
static int wait_fd(int fd, short events, long long deadline) {
  /* The time left is worked out anew on each turn, so a wait broken by signals still ends at the
     same deadline. */
  for (;;) {
    struct pollfd p = {.fd = fd, .events = events, .revents = 0};
    const int n = poll(&p, 1, left_ms(deadline));
    /* Ready also covers a hang-up or an error on the socket, which poll reports unasked; the
       caller learns which from its next call on Fd. */
    if (n > 0) return 1;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

/* ---- texts ---- */

static int is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

/* Goes by Length and not by a terminating zero, so a zero byte inside the text counts as a control
   character. parse_record and ifk_answer_path need this, as the string functions would stop at
   such a byte. Bytes from 0x80 up pass. */
static int has_control(const char *text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (is_control((unsigned char)text[i])) return 1;
  return 0;
}

/* The Unicode characters of code page 1250's bytes 0x80-0xFF; 0 for the
 * five it leaves undefined. */
static const uint16_t cp1250_high[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

/* Looks up each byte's character and writes it as one to three UTF-8 bytes; the table holds
   nothing above 0xFFFF, so three are enough. Byte 0xA3 is entry 35, 0x0141, and becomes C5 81;
   byte 0x80 is entry 0, 0x20AC, and becomes E2 82 AC. After an error Out may hold the beginning of
   the text without its zero. */
int ifk_cp1250_to_utf8(const char *in, size_t length, char *out, size_t size) {
  if ((in == NULL && length > 0) || out == NULL || size == 0) return IFK_EINVAL;
  size_t n = 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = (unsigned char)in[i];
    const unsigned code = c < 0x80 ? c : cp1250_high[c - 0x80];
    /* A zero in the table marks an undefined byte, while a real zero byte in the input is passed
       through as it is. */
    if (code == 0 && c != 0) return IFK_EFORMAT;
    unsigned char bytes[3];
    size_t count;
    if (code < 0x80) {
      bytes[0] = (unsigned char)code;
      count = 1;
    } else if (code < 0x800) {
      bytes[0] = (unsigned char)(0xC0 | (code >> 6));
      bytes[1] = (unsigned char)(0x80 | (code & 0x3F));
      count = 2;
    } else {
      bytes[0] = (unsigned char)(0xE0 | (code >> 12));
      bytes[1] = (unsigned char)(0x80 | ((code >> 6) & 0x3F));
      bytes[2] = (unsigned char)(0x80 | (code & 0x3F));
      count = 3;
    }
    /* N stays below Size, so the subtraction cannot wrap. With Size 3 a two-byte character still
       fits (3 > 2) and its zero takes the last byte; with Size 2 it is refused. */
    if (size - n <= count) return IFK_EINVAL; /* and the zero */
    memcpy(out + n, bytes, count);
    n += count;
  }
  out[n] = '\0';
  return IFK_OK;
}

/* The code point of the well-formed UTF-8 sequence at In[*I], moving *I
 * past it; -1 for a sequence that is not well-formed. */
static long next_code_point(const unsigned char *in, size_t length, size_t *i) {
  const unsigned char c = in[*i];
  size_t count;
  long code, least;
  if (c < 0x80) {
    *i += 1;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    count = 1, code = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    count = 2, code = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    count = 3, code = c & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (length - *i - 1 < count) return -1;
  for (size_t k = 1; k <= count; k++) {
    const unsigned char t = in[*i + k];
    if ((t & 0xC0) != 0x80) return -1;
    code = (code << 6) | (t & 0x3F);
  }
  /* Least refuses a character written with more bytes than it needs: E0 80 80 gives code 0, below
     0x800. Surrogates and values past the end of Unicode are no characters either. */
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  *i += count + 1;
  return code;
}

int ifk_utf8_to_cp1250(const char *in, size_t length, char *out, size_t size) {
  if ((in == NULL && length > 0) || out == NULL || size == 0) return IFK_EINVAL;
  const unsigned char *bytes = (const unsigned char *)in;
  size_t n = 0;
  for (size_t i = 0; i < length;) {
    const long code = next_code_point(bytes, length, &i);
    if (code < 0) return IFK_EFORMAT;
    int byte = code < 0x80 ? (int)code : -1;
    /* Searches the table backwards, from character to byte. The zeros of undefined bytes cannot
       match, because the code is at least 0x80 whenever this loop runs. */
    for (int k = 0; byte < 0 && k < 128; k++)
      if (cp1250_high[k] == code) byte = 0x80 + k;
    if (byte < 0) return IFK_EFORMAT;
    if (size - n <= 1) return IFK_EINVAL;
    out[n++] = (char)byte;
  }
  out[n] = '\0';
  return IFK_OK;
}

/* ---- the start ---- */

int ifk_read_start(int argc, char *const argv[], struct ifk_start *start) {
  if (argv == NULL || start == NULL) return IFK_EINVAL;
  if (argc < 2 || argc > 3 || argv[1] == NULL || argv[1][0] == '\0') return IFK_EINVAL;
  start->query_path = argv[1];
  start->database_id = argc == 3 && argv[2] != NULL ? argv[2] : "";
  const char *endpoint = getenv(IFK_ENDPOINT_VARIABLE);
  /* A NULL endpoint handed on to ifk_announce or ifk_report_done is refused by make_address with
     IFK_EINVAL, so no connection is tried. */
  start->endpoint = endpoint != NULL && endpoint[0] != '\0' ? endpoint : NULL;
  const char *show = getenv(IFK_SHOW_VARIABLE);
  start->minimized = show != NULL && strcmp(show, "minimized") == 0;
  return IFK_OK;
}

/* ---- endpoints ---- */

/* Fills Address with Path; IFK_EINVAL when it is empty or does not fit. */
static int make_address(const char *path, struct sockaddr_un *address) {
  /* The longest path is 107 bytes, which leaves room for the zero that strcpy adds below. */
  if (path == NULL || path[0] == '\0' || strlen(path) >= sizeof address->sun_path) return IFK_EINVAL;
  /* bind and connect are given the whole structure, so the bytes behind the path must be zero and
     not leftovers of the stack. */
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  strcpy(address->sun_path, path);
  return IFK_OK;
}

/* Refusing '/' keeps the socket file directly in the chosen folder, and refusing blanks keeps the
   path usable as the first value of a record. The ranges are plain ASCII, whatever the locale. */
static int valid_name(const char *name) {
  if (name == NULL || name[0] == '\0') return 0;
  for (const char *p = name; *p != '\0'; p++) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return 0;
  }
  return 1;
}

/* "<Folder>/<Name>-<pid>" into Out; 0 when Folder is unusable. */
static int endpoint_path(const char *folder, const char *name, char *out, size_t size) {
  /* The path is sent as the first value of record 1104, which ends at the first blank, so a folder
     with a blank cannot be used. The leading '/' also means Length below is at least 1. */
  if (folder == NULL || folder[0] != '/' || strchr(folder, ' ') != NULL) return 0;
  const size_t length = strlen(folder);
  const char *slash = folder[length - 1] == '/' ? "" : "/";
  /* With folder "/run/user/1000", name "calc" and pid 42 this gives "/run/user/1000/calc-42".
     snprintf returns the length the full text needs, so a path that was cut short shows as N >=
     Size. */
  const int n = snprintf(out, size, "%s%s%s-%ld", folder, slash, name, (long)getpid());
  return n > 0 && (size_t)n < size;
}

int ifk_endpoint_open(struct ifk_endpoint *endpoint, const char *name) {
  if (endpoint == NULL) return IFK_EINVAL;
  /* Marked closed before anything can fail, so ifk_endpoint_close does nothing after a failed
     open. */
  endpoint->fd = -1;
  endpoint->path[0] = '\0';
  if (!valid_name(name)) return IFK_EINVAL;
  char path[IFK_MAX_ENDPOINT];
  /* A folder is judged by its text alone. If the socket then cannot be bound there, the call ends
     with IFK_ESYSTEM and the next folder is not tried. */
  if (!endpoint_path(getenv("XDG_RUNTIME_DIR"), name, path, sizeof path) &&
      !endpoint_path(getenv("TMPDIR"), name, path, sizeof path) && !endpoint_path("/tmp", name, path, sizeof path))
    return IFK_EINVAL;
  struct sockaddr_un address;
  if (make_address(path, &address) != IFK_OK) return IFK_EINVAL;
  /* Non-blocking, so that accept4 in ifk_wait_record returns at once when the peer has left
     between poll and accept; otherwise it could hang past the deadline. */
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return IFK_ESYSTEM;
  int bound = bind(fd, (const struct sockaddr *)&address, sizeof address);
  if (bound != 0 && errno == EADDRINUSE) {
    /* Left by an ended process that had our pid: the path is ours now. */
    struct stat st;
    /* lstat does not follow a symbolic link, so a link or an ordinary file at this path is left
       alone and the bind error stands. */
    if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) && unlink(path) == 0)
      bound = bind(fd, (const struct sockaddr *)&address, sizeof address);
  }
  /* Owner only, before anybody can connect. */
  if (bound != 0 || chmod(path, S_IRUSR | S_IWUSR) != 0 || listen(fd, IFK_BACKLOG) != 0) {
    const int saved = errno;
    /* Without a successful bind, whatever lies at the path is not ours to remove. */
    if (bound == 0) unlink(path);
    close(fd);
    errno = saved;
    return IFK_ESYSTEM;
  }
  endpoint->fd = fd;
  strcpy(endpoint->path, path);
  return IFK_OK;
}

int ifk_endpoint_close(struct ifk_endpoint *endpoint) {
  if (endpoint == NULL) return IFK_EINVAL;
  if (endpoint->fd < 0) return IFK_OK;
  close(endpoint->fd);
  endpoint->fd = -1;
  /* A file that is already gone counts as removed, for instance when the folder was cleaned up
     meanwhile. */
  const int removed = unlink(endpoint->path) == 0 || errno == ENOENT;
  endpoint->path[0] = '\0';
  return removed ? IFK_OK : IFK_ESYSTEM;
}

/* ---- sending ---- */

/* Connects to Address until Deadline; the connected socket or a negative
 * IFK_E... code. */
static int connect_to(const struct sockaddr_un *address, long long deadline) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return IFK_ESYSTEM;
  for (;;) {
    if (connect(fd, (const struct sockaddr *)address, sizeof *address) == 0) return fd;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EINPROGRESS) {
      /* The outcome of a connection still in progress is known once the socket turns writable;
         SO_ERROR then tells success (0) or the reason. */
      const int ready = wait_fd(fd, POLLOUT, deadline);
      int status = 0;
      socklen_t length = sizeof status;
      if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) == 0 && status == 0) return fd;
      close(fd);
      if (ready == 0) return IFK_ETIMEOUT;
      return status == ECONNREFUSED ? IFK_EGONE : IFK_ESYSTEM;
    }
    if (error == EAGAIN) {
      /* The listener's queue is full: try again shortly. */
      if (left_ms(deadline) == 0) {
        close(fd);
        return IFK_ETIMEOUT;
      }
      const struct timespec pause = {.tv_sec = 0, .tv_nsec = IFK_RETRY_MS * 1000000L};
      nanosleep(&pause, NULL);
      continue;
    }
    close(fd);
    errno = error;
    /* These mean no socket file, a file whose listener has ended, or a path through something that
       is no folder: each time nobody is there to be reached. */
    return error == ENOENT || error == ECONNREFUSED || error == ENOTDIR ? IFK_EGONE : IFK_ESYSTEM;
  }
}

int ifk_send_record(const char *path, unsigned message, const char *first, const char *second, int timeout_ms) {
  struct sockaddr_un address;
  if (make_address(path, &address) != IFK_OK || first == NULL || second == NULL || timeout_ms < 0)
    return IFK_EINVAL;
  const size_t first_length = strlen(first), second_length = strlen(second);
  /* The receiver splits at the first blank after the number, so a blank in First would shift the
     values, while Second may hold blanks. A line feed in either would end the record early. */
  if (first_length == 0 || second_length == 0 || strchr(first, ' ') != NULL || has_control(first, first_length) ||
      has_control(second, second_length))
    return IFK_EINVAL;
  char line[IFK_MAX_LINE + 1];
  const int n = snprintf(line, sizeof line, "%u %s %s\n", message, first, second);
  if (n <= 0 || (size_t)n > IFK_MAX_LINE) return IFK_EINVAL;
  /* One deadline covers both connecting and sending, so the time spent in the first is missing
     from the second. */
  const long long deadline = now_ms() + timeout_ms;
  const int fd = connect_to(&address, deadline);
  if (fd < 0) return fd;
  size_t sent = 0;
  int result = IFK_OK;
  while (sent < (size_t)n) {
    /* A stream socket may take only part of the line, so Sent keeps the place. MSG_NOSIGNAL turns
       a vanished peer into EPIPE instead of a SIGPIPE that would end the program. */
    const ssize_t k = send(fd, line + sent, (size_t)n - sent, MSG_NOSIGNAL);
    if (k > 0) {
      sent += (size_t)k;
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = wait_fd(fd, POLLOUT, deadline);
      if (ready > 0) continue;
      result = ready == 0 ? IFK_ETIMEOUT : IFK_ESYSTEM;
      break;
    }
    /* The peer closed before taking the line. */
    result = k < 0 && (errno == EPIPE || errno == ECONNRESET) ? IFK_EGONE : IFK_ESYSTEM;
    break;
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

int ifk_announce(const char *editor_endpoint, const struct ifk_endpoint *own, int timeout_ms) {
  if (own == NULL || own->fd < 0) return IFK_EINVAL;
  char pid[24];
  snprintf(pid, sizeof pid, "%ld", (long)getpid());
  return ifk_send_record(editor_endpoint, IFK_MSG_STARTED, own->path, pid, timeout_ms);
}

int ifk_report_done(const char *endpoint, int timeout_ms) {
  /* The zeros are fillers: ifk_send_record refuses empty values. */
  return ifk_send_record(endpoint, IFK_MSG_DONE, "0", "0", timeout_ms);
}

/* ---- receiving ---- */

/* Reads Record out of Line (its line end taken off). */
static int parse_record(char *line, size_t length, struct ifk_record *record) {
  /* This limit is what lets the query path fit record->query_path in the strcpy below. Line needs
     one byte more than Length for the zero. */
  if (length > IFK_MAX_LINE || has_control(line, length)) return IFK_EFORMAT;
  line[length] = '\0';
  size_t i = 0;
  unsigned long long number = 0;
  while (i < length && line[i] >= '0' && line[i] <= '9' && i < 10) number = number * 10 + (unsigned)(line[i++] - '0');
  /* At most ten digits are read, so Number cannot overflow; an eleventh digit stands where the
     blank must be and fails here. */
  if (i == 0 || i >= length || line[i] != ' ' || number > UINT32_MAX) return IFK_EFORMAT;
  const char *first = line + i + 1;
  /* "1105 /run/a /tmp/x y.txt" gives First "/run/a", 6 bytes long, and Second "/tmp/x y.txt", its
     own blank kept. */
  const char *blank = strchr(first, ' ');
  if (blank == NULL || blank == first || blank[1] == '\0') return IFK_EFORMAT;
  const size_t first_length = (size_t)(blank - first);
  const char *second = blank + 1;
  record->endpoint[0] = '\0';
  record->query_path[0] = '\0';
  switch (number) {
    case IFK_MSG_QUERY:
      if (first[0] != '/' || second[0] != '/' || first_length >= sizeof record->endpoint) return IFK_EFORMAT;
      memcpy(record->endpoint, first, first_length);
      record->endpoint[first_length] = '\0';
      strcpy(record->query_path, second);
      break;
    case IFK_MSG_CLOSING:
    case IFK_MSG_CONTEXT:
      break;
    default:
      return IFK_EFORMAT;
  }
  /* Set last, so Record is to be used only after IFK_OK: a refused line may already have emptied
     its texts. */
  record->message = (unsigned)number;
  return IFK_OK;
}

/* Reads one connection's line into Line (room for IFK_MAX_LINE, CR, LF and
 * a zero); its length without the line end, or a negative IFK_E... code. */
static long read_line(int fd, char *line, size_t room) {
  const long long deadline = now_ms() + IFK_READ_MS;
  size_t n = 0;
  for (;;) {
    /* Never asks for 0 bytes, since a full buffer returns below; a read of 0 would look like the
       peer closing. */
    const ssize_t k = read(fd, line + n, room - 1 - n);
    if (k > 0) {
      const char *end = memchr(line + n, '\n', (size_t)k);
      n += (size_t)k;
      if (end != NULL) {
        /* Anything the peer sent after its first line feed is dropped. */
        n = (size_t)(end - line);
        break;
      }
      if (n >= room - 1) return IFK_EFORMAT; /* too long */
      continue;
    }
    if (k == 0) break; /* closed: what came is the line */
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IFK_EFORMAT;
    if (wait_fd(fd, POLLIN, deadline) <= 0) return IFK_EFORMAT;
  }
  if (n > 0 && line[n - 1] == '\r') n--;
  if (n == 0) return IFK_EFORMAT;
  return (long)n;
}

int ifk_wait_record(struct ifk_endpoint *endpoint, int timeout_ms, struct ifk_record *record) {
  if (endpoint == NULL || endpoint->fd < 0 || record == NULL) return IFK_EINVAL;
  const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  int connection;
  for (;;) {
    const int ready = wait_fd(endpoint->fd, POLLIN, deadline);
    if (ready < 0) return IFK_ESYSTEM;
    if (ready == 0) return IFK_ETIMEOUT;
    connection = accept4(endpoint->fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection >= 0) break;
    /* A peer that left before it was taken: wait on. */
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) return IFK_ESYSTEM;
  }
  /* 4096 bytes of line, CR, LF and a zero make 4099. */
  char line[IFK_MAX_LINE + 3];
  const long length = read_line(connection, line, sizeof line);
  close(connection);
  if (length < 0) return (int)length;
  return parse_record(line, (size_t)length, record);
}

/* ---- the query file ---- */

int ifk_answer_path(const char *query_path, char *out, size_t size) {
  if (query_path == NULL || out == NULL || size == 0) return IFK_EINVAL;
  /* O_NONBLOCK keeps the open from hanging on a named pipe without a writer. The type is then
     checked on the open descriptor, so it belongs to the very file that is read. */
  const int fd = open(query_path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return IFK_ESYSTEM;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return IFK_ESYSTEM;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return IFK_EFORMAT;
  }
  /* Line 2 with room for CR LF; line 1 is only counted. */
  char line[IFK_MAX_LINE + 2];
  size_t first = 0, second = 0;
  int line_number = 1, ended = 0, result = IFK_OK;
  char chunk[512];
  while (!ended && result == IFK_OK) {
    const ssize_t k = read(fd, chunk, sizeof chunk);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      result = IFK_ESYSTEM;
      break;
    }
    if (k == 0) break;
    for (ssize_t i = 0; i < k && !ended; i++) {
      const char c = chunk[i];
      if (line_number == 1) {
        if (c == '\n') {
          line_number = 2;
        } else if (++first > IFK_MAX_LINE + 1 || (first == IFK_MAX_LINE + 1 && c != '\r')) {
          /* Over the limit even when what follows is its CR LF. */
          result = IFK_EFORMAT;
          break;
        }
      } else if (c == '\n') {
        ended = 1;
      } else if (second == sizeof line) {
        /* 4098 bytes without a line feed are too many even if the last is a CR, as 4097 would
           remain. */
        result = IFK_EFORMAT;
        break;
      } else {
        line[second++] = c;
      }
    }
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  if (result != IFK_OK) return result;
  /* A second line without its line feed may be cut short, so it is not taken as a path. */
  if (!ended) return IFK_EFORMAT;
  if (second > 0 && line[second - 1] == '\r') second--;
  if (second == 0 || second > IFK_MAX_LINE || has_control(line, second)) return IFK_EFORMAT;
  /* Size counts UTF-8 bytes, up to three for each byte of the line: 3 x 4096 + 1 = 12289 is enough
     for the longest path. */
  return ifk_cp1250_to_utf8(line, second, out, size);
}
