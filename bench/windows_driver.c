/* The Windows case of bench/run, run under Wine on a private display
 * (tools/windows-run --desktop): input-injector.exe against the reference
 * client (sendinput_ref.exe), both started from here, so under the same
 * prefix, wineserver and display.
 *
 *   windows_driver MOVES RUNS   both beside this program
 *
 * Each run writes MOVES lines "M x y", each to a new position, into the
 * subject's standard input (a pipe) and times the process from its start to
 * its end; a run of one line gives the start-up, which is taken off, so the
 * figure is the time per event. A run counts only if the cursor ends where
 * the last line put it. The subjects take turns, after one unmeasured run
 * each. Prints rows of bench/run's table. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char directory[MAX_PATH];
static double frequency;

static double now(void) {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart / frequency;
}

static int moveX(long i) { return (int)(1 + (i * 7) % 1200); }
static int moveY(long i) { return (int)(1 + (i * 13) % 1000); }

/* Runs `program` (beside this one) with the text on its standard input;
 * the seconds from its start to its end, or -1 when it failed. */
static double run(const char *program, const char *text, size_t length) {
  char path[MAX_PATH * 2];
  snprintf(path, sizeof path, "\"%s\\%s\"", directory, program);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE read, write;
  if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return -1;
  SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA start = {0};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = read;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  double begun = now();
  if (!CreateProcessA(NULL, path, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
    CloseHandle(read);
    CloseHandle(write);
    return -1;
  }
  CloseHandle(read);
  size_t done = 0;
  while (done < length) {
    DWORD wrote = 0;
    if (!WriteFile(write, text + done, (DWORD)(length - done), &wrote, NULL)) break;
    done += wrote;
  }
  CloseHandle(write);
  WaitForSingleObject(process.hProcess, INFINITE);
  double seconds = now() - begun;
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status == 0 ? seconds : -1;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(double *values, int n) {
  qsort(values, (size_t)n, sizeof *values, compare);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/* Puts the cursor away from every position the moves use. */
static void park(void) { SetCursorPos(1250, 1010); }

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  long moves = atol(argv[1]);
  int runs = atoi(argv[2]);
  if (moves < 2 || runs < 1 || runs > 100) return 2;
  SetProcessDPIAware();
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  frequency = (double)f.QuadPart;
  GetModuleFileNameA(NULL, directory, sizeof directory);
  char *slash = strrchr(directory, '\\');
  if (slash) *slash = '\0';

  size_t capacity = (size_t)moves * 16 + 16, length = 0;
  char *text = malloc(capacity);
  for (long i = 0; i < moves; ++i)
    length += (size_t)snprintf(text + length, capacity - length, "M %d %d\n", moveX(i), moveY(i));
  char one[32];
  size_t oneLength = (size_t)snprintf(one, sizeof one, "M %d %d\n", moveX(0), moveY(0));

  const char *names[2] = {"input-injector", "reference, SendInput per line"};
  const char *programs[2] = {"input-injector.exe", "sendinput_ref.exe"};
  double perEvent[2][100], startUp[2][100];
  int counted[2] = {0, 0};
  const char *failure[2] = {NULL, NULL};
  /* Unmeasured, once each: Wine's own processes of the session are still
   * settling at first, and the first program to post pays for it. */
  for (int s = 0; s < 2; ++s) run(programs[s], text, length);
  for (int r = 0; r < runs; ++r) {
    for (int s = 0; s < 2; ++s) {
      if (failure[s]) continue;
      park();
      double first = run(programs[s], one, oneLength);
      park();
      double whole = run(programs[s], text, length);
      POINT at;
      GetCursorPos(&at);
      if (first < 0 || whole < 0) {
        failure[s] = "failed to run";
        continue;
      }
      if (at.x != moveX(moves - 1) || at.y != moveY(moves - 1)) {
        failure[s] = "the cursor did not end at the last move";
        continue;
      }
      startUp[s][counted[s]] = first;
      perEvent[s][counted[s]] = (whole - first) / (double)(moves - 1);
      ++counted[s];
    }
  }
  char label[64];
  snprintf(label, sizeof label, "12. Windows (Wine), %ld moves", moves);
  double event[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    if (failure[s]) {
      printf("| %s | %s | **failed**: %s |  |  |  |\n", label, names[s], failure[s]);
      continue;
    }
    event[s] = median(perEvent[s], counted[s]);
    printf("| %s | %s | %.1f µs per event (start-up %.1f ms) |  |  |  |\n", label, names[s], event[s] * 1e6,
           median(startUp[s], counted[s]) * 1e3);
  }
  if (failure[0] || failure[1]) return 1;
  double ratio = event[0] / event[1];
  printf("| %s | input-injector vs reference (time per event) |  | %.2f× | ≤ 1.1× | %s |\n", label, ratio,
         ratio <= 1.1 ? "yes" : "**no**");
  return 0;
}
