/* The naive yardstick for the command stream without a display: the least
 * work any parser of these lines must do. Each line is read with fgets,
 * split on spaces, and up to three words after the first are converted
 * with strtod. The sum is printed so that nothing is optimised away. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  char line[4096];
  double sum = 0;
  long lines = 0;
  while (fgets(line, sizeof line, stdin)) {
    ++lines;
    line[strcspn(line, "\r\n")] = '\0';
    char *words[4];
    int count = 0;
    for (char *word = strtok(line, " "); word && count < 4; word = strtok(NULL, " "))
      words[count++] = word;
    for (int i = 1; i < count; ++i) sum += strtod(words[i], NULL);
  }
  printf("%ld %g\n", lines, sum);
  return 0;
}
