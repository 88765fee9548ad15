/* The tests' digitizer driver: one C source built as one shared object per
 * variant (FAKEDIG_<variant> defined), each exporting the five entry points
 * of a driver, plus control functions through which the test that loads the
 * same object steers it.
 *
 * The tablet it reads answers with fixed 24-byte lines: X in 10 characters,
 * Y in 10, the buttons in 3 hexadecimal digits, then '\n' ("%10.3f%10.3f%3x\n").
 * Bytes before a line that does not end where it should are skipped up to
 * the next '\n'. The driver's question is the single byte '?'.
 *
 * Variants: fakedig (as above), silentdig (asks nothing), badinitdig (Init
 * gives a length of 0 unless set otherwise), stuckdig (ReadAnswer consumes
 * nothing), incompletedig (no Done: not a driver). */
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define ANSWER_LENGTH 24

#if defined(FAKEDIG_fakedig)
static const char kInfo[] = "Tablet testowy";
#define ASKS 1
#define DEFAULT_LENGTH ANSWER_LENGTH
#elif defined(FAKEDIG_silentdig)
static const char kInfo[] = "Tablet bez pyta\xF1"; /* "Tablet bez pytań", code page 1250 */
#define ASKS 0
#define DEFAULT_LENGTH ANSWER_LENGTH
#elif defined(FAKEDIG_badinitdig)
static const char kInfo[] = "Tablet bez d\xB3ugo\x9C" "ci"; /* "Tablet bez długości" */
#define ASKS 1
#define DEFAULT_LENGTH 0
#elif defined(FAKEDIG_stuckdig)
static const char kInfo[] = "Tablet zablokowany";
#define ASKS 1
#define DEFAULT_LENGTH ANSWER_LENGTH
#define STUCK 1
#elif defined(FAKEDIG_incompletedig)
static const char kInfo[] = "Niepe\xB3ny sterownik"; /* "Niepełny sterownik" */
#define ASKS 1
#define DEFAULT_LENGTH ANSWER_LENGTH
#define NO_DONE 1
#else
#error "FAKEDIG_<variant> must be defined"
#endif

#ifndef STUCK
#define STUCK 0
#endif

static atomic_int initLength = DEFAULT_LENGTH;
static atomic_uint baudRate = 9600;
static atomic_int byteSize = 8;
static atomic_int parity = 0;
static atomic_int stopBits = 0;
static atomic_int initCalls = 0;
static atomic_int doneCalls = 0;
static atomic_int questions = 0;
static atomic_int answers = 0;
static atomic_int port = -1;
static atomic_int hold = 0;
static atomic_int holding = 0;

/* --- Control, for the tests --------------------------------------------- */

void FakeDigitizerReset(void) {
  atomic_store(&initLength, DEFAULT_LENGTH);
  atomic_store(&baudRate, 9600u);
  atomic_store(&byteSize, 8);
  atomic_store(&parity, 0);
  atomic_store(&stopBits, 0);
  atomic_store(&initCalls, 0);
  atomic_store(&doneCalls, 0);
  atomic_store(&questions, 0);
  atomic_store(&answers, 0);
  atomic_store(&port, -1);
  atomic_store(&hold, 0);
  atomic_store(&holding, 0);
}

void FakeDigitizerSetLength(int32_t Length) { atomic_store(&initLength, Length); }

void FakeDigitizerSetLine(uint32_t Baud, int ByteSize, int Parity, int StopBits) {
  atomic_store(&baudRate, Baud);
  atomic_store(&byteSize, ByteSize);
  atomic_store(&parity, Parity);
  atomic_store(&stopBits, StopBits);
}

/* While set, ReadAnswer waits before it decodes; FakeDigitizerHolding tells
 * that it is waiting. */
void FakeDigitizerHold(int On) { atomic_store(&hold, On); }
int FakeDigitizerHolding(void) { return atomic_load(&holding); }

int FakeDigitizerInitCalls(void) { return atomic_load(&initCalls); }
int FakeDigitizerDoneCalls(void) { return atomic_load(&doneCalls); }
int FakeDigitizerQuestions(void) { return atomic_load(&questions); }
/* Answers decoded into a reading. */
int FakeDigitizerAnswers(void) { return atomic_load(&answers); }
/* The port descriptor Init was given. */
int FakeDigitizerPort(void) { return atomic_load(&port); }

/* --- The driver ---------------------------------------------------------- */

int32_t Init(int32_t Port, uint8_t* Settings) {
  uint32_t baud = atomic_load(&baudRate);
  atomic_fetch_add(&initCalls, 1);
  atomic_store(&port, Port);
  memcpy(Settings, &baud, sizeof baud);
  Settings[4] = (uint8_t)atomic_load(&byteSize);
  Settings[5] = (uint8_t)atomic_load(&parity);
  Settings[6] = (uint8_t)atomic_load(&stopBits);
  return atomic_load(&initLength);
}

int32_t WriteQuestion(uint8_t* Buffer) {
  if (!ASKS) return 0;
  atomic_fetch_add(&questions, 1);
  Buffer[0] = '?';
  return 1;
}

typedef struct {
  double X;
  double Y;
  int32_t Buttons;
} TReading;

static double Field(const uint8_t* Data, int Size) {
  char text[16];
  memcpy(text, Data, (size_t)Size);
  text[Size] = 0;
  return strtod(text, NULL);
}

int32_t ReadAnswer(const uint8_t* Data, int32_t Count, TReading* Reading) {
  char buttons[4];
  int32_t i;
  if (STUCK) return 0;
  while (atomic_load(&hold)) {
    struct timespec pause = {0, 1000000};
    atomic_store(&holding, 1);
    nanosleep(&pause, NULL);
  }
  atomic_store(&holding, 0);
  if (Count < ANSWER_LENGTH || Data[ANSWER_LENGTH - 1] != '\n') {
    /* Out of step: skip to the next line. */
    for (i = 0; i < Count; ++i)
      if (Data[i] == '\n') return -(i + 1);
    return -Count;
  }
  Reading->X = Field(Data, 10);
  Reading->Y = Field(Data + 10, 10);
  memcpy(buttons, Data + 20, 3);
  buttons[3] = 0;
  Reading->Buttons = (int32_t)strtol(buttons, NULL, 16);
  atomic_fetch_add(&answers, 1);
  return ANSWER_LENGTH;
}

void DriverInfo(uint8_t* Info) {
  size_t size = strlen(kInfo);
  Info[0] = (uint8_t)size;
  memcpy(Info + 1, kInfo, size);
}

#ifndef NO_DONE
void Done(void) { atomic_fetch_add(&doneCalls, 1); }
#endif
