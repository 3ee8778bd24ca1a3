// zand_wait_mapped PROGRAM [ARG...]: starts the program and returns as soon
// as the X server maps a top-level window, after sending the program
// SIGTERM; its way out is not timed (bench/compare-startup leaves a pause
// between runs). bench/compare-startup times it through hyperfine for zand
// and for xterm alike.
//
// `xdotool search --sync` would do the waiting, but it polls twice a second,
// which turns every start into about half a second; the server's own map
// notification is exact. The server must be one where nothing else maps
// windows meanwhile (the benchmark's own Xvfb).

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zand_wait_mapped PROGRAM [ARG...]\n");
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

    pid_t child = fork();
    if (child < 0) {
        std::perror("zand_wait_mapped: fork");
        return 1;
    }
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    // A program that never maps a window must not hang the benchmark.
    alarm(30);
    int status = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) break;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "zand_wait_mapped: %s ended without a window\n", argv[1]);
            return 1;
        }
    }
    kill(child, SIGTERM);
    XCloseDisplay(display);
    return 0;
}
