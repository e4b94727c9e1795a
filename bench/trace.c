/* Runs a program one instruction at a time (ptrace) and writes to ADDRESSES the address of each of
 * its own instructions the first time it runs, in that order, one a line in hexadecimal, as an
 * offset from where the program was loaded: for a position-independent program, its address in the
 * file's layout (the link map's). The program's exit status is this one's (1 when it was killed).
 * Built and run by bench/order-text.
 *
 *   cc -O2 -o trace bench/trace.c
 *   trace ADDRESSES PROGRAM ARGUMENTS... */
#define _GNU_SOURCE
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: trace ADDRESSES PROGRAM ARGUMENTS...\n", stderr);
    return 2;
  }
  char program[PATH_MAX];
  if (!realpath(argv[2], program)) {
    perror(argv[2]);
    return 2;
  }
  FILE* out = fopen(argv[1], "w");
  if (!out) {
    perror(argv[1]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 1;
  }
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, 0, 0);
    execv(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status;
  if (waitpid(child, &status, 0) < 0 || !WIFSTOPPED(status)) return 1;

  /* Stopped at the exec: the program's mappings are in place, nothing of it has run. */
  char mapsPath[64];
  snprintf(mapsPath, sizeof mapsPath, "/proc/%d/maps", (int)child);
  FILE* maps = fopen(mapsPath, "r");
  unsigned long long base = 0, end = 0;
  char line[PATH_MAX + 128];
  while (maps && fgets(line, sizeof line, maps)) {
    unsigned long long from, to;
    char path[PATH_MAX] = "";
    if (sscanf(line, "%llx-%llx %*s %*s %*s %*s %4095s", &from, &to, path) == 3 && strcmp(path, program) == 0) {
      if (!base) base = from;
      end = to;
    }
  }
  if (maps) fclose(maps);
  if (!base) {
    fprintf(stderr, "trace: %s is not among the program's mappings\n", program);
    kill(child, SIGKILL);
    return 1;
  }

  unsigned char* seen = calloc(end - base, 1);
  if (!seen) return 1;
  int pass = 0;  /* a signal for the program, handed on as it goes on */
  for (;;) {
    struct user_regs_struct regs;
    if (ptrace(PTRACE_GETREGS, child, 0, &regs) != 0) return 1;
    if (regs.rip >= base && regs.rip < end && !seen[regs.rip - base]) {
      seen[regs.rip - base] = 1;
      fprintf(out, "%llx\n", (unsigned long long)(regs.rip - base));
    }
    if (ptrace(PTRACE_SINGLESTEP, child, 0, pass) != 0) return 1;
    if (waitpid(child, &status, 0) < 0) return 1;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
  }
}
