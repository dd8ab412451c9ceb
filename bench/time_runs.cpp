// The benchmark's clock: runs a command several times, one run after another, and prints the
// median wall time and the median CPU time of its runs. Each run is started straight from here
// (no shell), with standard input the null device and standard output OUTPUT, created or emptied
// for each run as a shell's ">" would; its CPU time is the system's account of the finished run
// (user and system time, of all its threads), in microseconds. Before each run, untimed,
// everything written is synced: a user's run finds the last run's outputs long written, while a
// run right after another waits, as it empties them, for their writing back. The median, not
// the mean: now and then emptying a file waits 10 to 30 ms for the file system's journal, and
// one such wait adds a third to the time of 100 runs of a 1 KB file.
//
//   time_runs RUNS OUTPUT COMMAND [ARGUMENT...]   prints "WALL_SECONDS CPU_SECONDS"
//
// It exits with status 1, saying why on standard error, if a run cannot be started or does not
// end with status 0.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const char* command) {
  std::fprintf(stderr, "time_runs: %s: %s\n", command, what);
  std::exit(1);
}

// Runs `argv` once; returns its CPU time in microseconds.
long long run_once(char** argv, const char* output) {
  const pid_t child = fork();
  if (child < 0) fail("cannot start a process", argv[0]);
  if (child == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (input < 0 || out < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    close(input);
    close(out);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("cannot wait for it", argv[0]);
  }
  if (!WIFEXITED(status)) fail("ended by a signal", argv[0]);
  if (WEXITSTATUS(status) == 126) fail("cannot open its input or output", argv[0]);
  if (WEXITSTATUS(status) == 127) fail("cannot be run", argv[0]);
  if (WEXITSTATUS(status) != 0) fail("ended with a status other than 0", argv[0]);
  const auto microseconds = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
  };
  return microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
}

// The median of `values`, which must not be empty; of an even count, the lower middle one.
double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: time_runs RUNS OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const long runs = std::strtol(argv[1], nullptr, 10);
  if (runs < 1) {
    std::fprintf(stderr, "time_runs: RUNS must be a positive count\n");
    return 2;
  }
  std::vector<double> walls;
  std::vector<double> cpus;
  for (long i = 0; i < runs; ++i) {
    sync();
    const auto start = std::chrono::steady_clock::now();
    const long long cpu_microseconds = run_once(argv + 3, argv[2]);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    walls.push_back(wall.count());
    cpus.push_back(static_cast<double>(cpu_microseconds) / 1e6);
  }
  std::printf("%.6f %.6f\n", median(walls), median(cpus));
  return 0;
}
