// Runs a program with SIGCHLD ignored, as some launchers leave it for the programs they start
// (an ignored disposition survives exec). Usage: vantrel_sigchld_ignored PROGRAM [ARG...]
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vantrel_sigchld_ignored PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  ::signal(SIGCHLD, SIG_IGN);
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
