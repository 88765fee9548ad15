/*
 * interfkit: the program author's side of the interface-program protocol
 * (docs/interfaces.md). An interface program is started by the editor with
 * a query file on its command line, answers in the answer file the query
 * names, and talks to the editor through local (Unix-domain) stream sockets:
 * one text line "<message> <first value> <second value>" per short
 * connection.
 *
 * This library reads the start (command line and environment), keeps the
 * program's own listening endpoint, sends and receives the records
 * 1104-1108, and reads the answer file's path out of a query file. Plain C11
 * and POSIX; it writes nothing to the standard streams and installs no
 * signal handler (sending never raises SIGPIPE).
 *
 * Every function returns IFK_OK or one of the IFK_E... codes; after
 * IFK_ESYSTEM, errno tells the system's reason. Results are written only
 * through the pointers given.
 *
 * Threads: the library has no state of its own. Any thread may call it,
 * under two conditions: an ifk_endpoint is used by one thread at a time,
 * and ifk_read_start and ifk_endpoint_open (which read the environment)
 * are not called while another thread changes the environment.
 */
#ifndef TOLVIKA_INTERFKIT_H
#define TOLVIKA_INTERFKIT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results. */
enum {
  IFK_OK = 0,
  IFK_EINVAL = -1,   /* an argument is wrong: missing, too long, a blank in an endpoint path */
  IFK_ESYSTEM = -2,  /* a system call failed; errno says why */
  IFK_ETIMEOUT = -3, /* nothing came, or a peer was too slow, within the time allowed */
  IFK_EGONE = -4,    /* nobody listens at that endpoint (its window is gone) */
  IFK_EFORMAT = -5   /* a record line or a query file is malformed */
};

/* Message numbers of the records. */
enum {
  IFK_MSG_STARTED = 1104, /* program -> editor: "<own endpoint> <pid>" */
  IFK_MSG_QUERY = 1105,   /* editor -> program: "<run window endpoint> <query file path>" */
  IFK_MSG_DONE = 1106,    /* program -> run window: "0 0", the answer is complete */
  IFK_MSG_CLOSING = 1107, /* editor -> program: "0 0", the editor is closing */
  IFK_MSG_CONTEXT = 1108  /* editor -> program: "0 0", forget state of the old context */
};

/* The longest record line, without its line end. */
#define IFK_MAX_LINE 4096
/* The room for an endpoint path, its terminating zero included (the size of
 * a local socket address's path). */
#define IFK_MAX_ENDPOINT 108
/* How long a connection may take to deliver its line to ifk_wait_record. */
#define IFK_READ_MS 2000

/* The start of the program, read by ifk_read_start. The texts point into
 * argv and the environment and stay valid as long as those do. */
struct ifk_start {
  const char *query_path;  /* argv[1]: the query file */
  const char *database_id; /* argv[2], or "" when the editor passed none */
  const char *endpoint;    /* TOLVIKA_ENDPOINT: where 1104 and the first 1106 go; NULL when unset or empty */
  int minimized;           /* 1 when TOLVIKA_SHOW is "minimized": start with the window minimised */
};

/* Fills Start from the command line and the environment. IFK_EINVAL when
 * the query file path is missing or empty, or when there are more than two
 * arguments (a path split at its blanks by a wrong caller). */
int ifk_read_start(int argc, char *const argv[], struct ifk_start *start);

/* The program's own listening endpoint (a local stream socket). Fd is -1
 * while closed. The caller owns the structure; the socket and its file are
 * released by ifk_endpoint_close. */
struct ifk_endpoint {
  int fd;
  char path[IFK_MAX_ENDPOINT];
};

/* Listens at "<folder>/<Name>-<pid>", folder being the first usable of
 * $XDG_RUNTIME_DIR, $TMPDIR and /tmp (usable: an absolute path without
 * blanks with room for the name). Name: letters, digits, '.', '_' and '-'
 * only. A socket file left at that path by an ended process of the same
 * pid is replaced. The socket file is readable and writable by the owner
 * only. IFK_EINVAL for a bad name or no usable folder, IFK_ESYSTEM when the
 * socket cannot be made. */
int ifk_endpoint_open(struct ifk_endpoint *endpoint, const char *name);

/* Stops listening and removes the socket file; Fd becomes -1. Closing a
 * closed endpoint does nothing. IFK_ESYSTEM when the file could not be
 * removed (the endpoint is closed all the same). */
int ifk_endpoint_close(struct ifk_endpoint *endpoint);

/* Sends one record "<Message> <First> <Second>" to the endpoint at Path in
 * one connection, waiting at most TimeoutMs in all. First must be non-empty
 * without blanks, Second non-empty; neither may hold a control character,
 * and the line is at most IFK_MAX_LINE bytes with its LF. IFK_EGONE when
 * nobody listens there. */
int ifk_send_record(const char *path, unsigned message, const char *first, const char *second, int timeout_ms);

/* 1104 "<own endpoint> <pid>" to the endpoint the program was started with
 * (ifk_start.endpoint): the program stays resident and takes further
 * queries at Own. Sent once, after ifk_endpoint_open. */
int ifk_announce(const char *editor_endpoint, const struct ifk_endpoint *own, int timeout_ms);

/* 1106 "0 0" to the endpoint waiting for the answer: the start endpoint
 * for the start query, the record's endpoint for a 1105 query. */
int ifk_report_done(const char *endpoint, int timeout_ms);

/* A record the program receives. For IFK_MSG_QUERY, Endpoint is the run
 * window to report 1106 to and Query_path the query file (it may hold
 * blanks); for the others both are empty. */
struct ifk_record {
  unsigned message; /* IFK_MSG_QUERY, IFK_MSG_CLOSING or IFK_MSG_CONTEXT */
  char endpoint[IFK_MAX_ENDPOINT];
  char query_path[IFK_MAX_LINE + 1];
};

/* Waits at most TimeoutMs (negative: without limit) for the next
 * connection to Endpoint and reads its one line (LF or CR LF; the line also
 * ends when the peer closes). A connection that has connected gets
 * IFK_READ_MS for its line, which may carry the wait past TimeoutMs.
 * IFK_ETIMEOUT when no connection came; IFK_EFORMAT for a connection that
 * sends no line in time, a line that is too long or holds a control
 * character, or one that is not a record 1105 (an absolute endpoint path
 * that fits IFK_MAX_ENDPOINT, then an absolute query file path to the end
 * of the line), 1107 or 1108 (two non-empty values); the caller may then
 * wait again. */
int ifk_wait_record(struct ifk_endpoint *endpoint, int timeout_ms, struct ifk_record *record);

/* Reads the answer file path from line 2 of the query file at Query_path
 * and gives it in UTF-8 (the query file holds code page 1250; lines end
 * with CR LF or LF). The path is "nul" when no answer is expected.
 * IFK_EFORMAT when the file is not a regular file, line 1 is longer than IFK_MAX_LINE bytes, line 2 is
 * missing, empty, not ended by a line end, longer than IFK_MAX_LINE bytes,
 * or holds a control character or a byte the code page does not define;
 * IFK_EINVAL when the converted path and its zero do not fit in Size bytes;
 * IFK_ESYSTEM when the file cannot be read. Reads at most the first two
 * lines. */
int ifk_answer_path(const char *query_path, char *out, size_t size);

/* Code page 1250 <-> UTF-8, for texts of the query and answer files. Both
 * write a zero-terminated text of at most Size bytes with its zero.
 * ifk_cp1250_to_utf8: IFK_EFORMAT for one of the five bytes the code page
 * leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98). ifk_utf8_to_cp1250:
 * IFK_EFORMAT for text that is not well-formed UTF-8 or a character the
 * code page cannot hold. Both: IFK_EINVAL when the result does not fit. */
int ifk_cp1250_to_utf8(const char *in, size_t length, char *out, size_t size);
int ifk_utf8_to_cp1250(const char *in, size_t length, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
