// zand_wait_mapped [--first-frame] PROGRAM [ARG...]: starts the program and
// returns as soon as the X server maps a top-level window, after sending the
// program SIGTERM; its way out is not timed (bench/compare-startup leaves a
// pause between runs). bench/compare-startup times it through hyperfine for
// zand and for xterm alike.
//
// With --first-frame the program's standard output is read too, and the tool
// waits for the line "ZAND first_present_epoch_ms=" as well (zand prints it
// under ZAND_BENCH=startup once its first frame is on screen); it then prints
// "mapped_ms=M first_present_ms=F" on standard output, both measured from the
// moment just before the program was forked, on the wall clock zand's line
// uses.
//
// `xdotool search --sync` would do the waiting, but it polls twice a second,
// which turns every start into about half a second; the server's own map
// notification is exact. The server must be one where nothing else maps
// windows meanwhile (the benchmark's own Xvfb).

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double epoch_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

constexpr const char* FIRST_PRESENT = "ZAND first_present_epoch_ms=";

// The first-present time from the lines read so far; negative until its line
// is complete.
double first_present_in(const std::string& output) {
    size_t at = output.find(FIRST_PRESENT);
    if (at == std::string::npos) return -1;
    size_t end = output.find('\n', at);
    if (end == std::string::npos) return -1;
    return std::strtod(output.c_str() + at + std::strlen(FIRST_PRESENT), nullptr);
}

// Reads what the program printed; closes the pipe at its end.
void read_some(int& fd, std::string& output, double& presented, double spawned) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        output.append(buffer, size_t(n));
        double at = first_present_in(output);
        if (presented < 0 && at >= 0) presented = at - spawned;
    } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
    }
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool first_frame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    if (first_frame) ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: zand_wait_mapped [--first-frame] PROGRAM [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zand_wait_mapped: cannot open the display\n");
        return 1;
    }
    // Top-level windows are children of the root: their map notices come here.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    int out[2] = {-1, -1};
    if (first_frame && pipe2(out, O_CLOEXEC) != 0) {
        std::perror("zand_wait_mapped: pipe");
        return 1;
    }
    double spawned = epoch_ms();
    pid_t child = fork();
    if (child < 0) {
        std::perror("zand_wait_mapped: fork");
        return 1;
    }
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(first_frame ? out[1] : null, 1);
        dup2(null, 2);
        execvp(argv[first], argv + first);
        _exit(127);
    }
    if (first_frame) close(out[1]);
    // A program that never maps a window must not hang the benchmark.
    alarm(30);
    double mapped = -1, presented = -1;
    std::string output;
    int status = 0;
    while (mapped < 0 || (first_frame && presented < 0)) {
        while (mapped < 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) mapped = epoch_ms() - spawned;
        }
        if (mapped >= 0 && (!first_frame || presented >= 0)) break;
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {out[0], POLLIN, 0}};
        int ready = poll(fds, first_frame && out[0] >= 0 ? 2 : 1, 100);
        if (ready < 0 && errno != EINTR) {
            std::perror("zand_wait_mapped: poll");
            return 1;
        }
        if (first_frame && out[0] >= 0 && (fds[1].revents & (POLLIN | POLLHUP)))
            read_some(out[0], output, presented, spawned);
        if (waitpid(child, &status, WNOHANG) == child) {
            // The first frame's line may still sit in the pipe.
            while (first_frame && out[0] >= 0 && presented < 0) read_some(out[0], output, presented, spawned);
            if (mapped >= 0 && (!first_frame || presented >= 0)) break;
            std::fprintf(stderr, "zand_wait_mapped: %s ended %s\n", argv[first],
                         mapped < 0 ? "without a window" : "without printing its first frame");
            return 1;
        }
    }
    kill(child, SIGTERM);
    XCloseDisplay(display);
    if (first_frame) std::printf("mapped_ms=%.2f first_present_ms=%.2f\n", mapped, presented);
    return 0;
}
