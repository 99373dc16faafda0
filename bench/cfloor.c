/* The floor a client can reach on a PulseAudio sink: a plain C player that
 * plays a short 1 kHz tone, starting at its peak of 0.5, each time a byte
 * arrives on its standard input, on the sink named by its argument (the
 * default sink without one). The sound benchmark times it against ours on
 * the same sink and the same monitor.
 *
 * With --key first it opens a window on the X display and plays on each key
 * pressed in it instead, so that a key sent through X can be timed to its
 * sound as it is to the program's; it ends when its standard input does.
 *
 * Its stream keeps no queue between tones: a stream that has run dry is
 * started by the server as soon as data comes, the sink taking back what it
 * had rendered ahead, which is the quickest way into a running sink. The
 * request size is 1 ms so that the server asks for little at a time; what
 * the sink renders ahead is set by the sink's other clients (the monitor). */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <X11/Xlib.h>

#include <math.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kRate = 48000, kToneFrames = kRate / 50 }; /* 20 ms */

/* A mapped window that takes key presses; its id through *window. */
static Display* openWindow(Window* window) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return NULL;
    *window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(d, *window, KeyPressMask | StructureNotifyMask);
    XStoreName(d, *window, "zel-cfloor");
    XMapWindow(d, *window);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) return d;
    }
}

/* Until standard input ends: true when a tone is to be played (a byte on the
 * input, or with a display a key pressed in its window). */
static int nextTrigger(Display* d) {
    for (;;) {
        while (d && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) return 1;
        }
        struct pollfd fds[2] = {{0, POLLIN, 0}, {d ? ConnectionNumber(d) : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return 0;
        if (fds[0].revents) {
            char byte;
            if (read(0, &byte, 1) != 1) return 0;
            if (!d) return 1;
        }
    }
}

int main(int argc, char** argv) {
    const int byKey = argc > 1 && strcmp(argv[1], "--key") == 0;
    const char* sink = argc > 1 + byKey ? argv[1 + byKey] : NULL;
    static float tone[2 * kToneFrames];
    for (int f = 0; f < kToneFrames; ++f) {
        /* A quarter period in: the first sample is the peak. */
        const float v = (float)(0.5 * cos(2 * M_PI * 1000.0 * f / kRate));
        tone[2 * f] = v;
        tone[2 * f + 1] = v;
    }
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32LE, kRate, 2};
    const unsigned ms = (unsigned)pa_usec_to_bytes(1000, &format);
    pa_buffer_attr attr;
    attr.maxlength = (unsigned)-1;
    attr.tlength = 5 * ms;
    attr.prebuf = (unsigned)pa_frame_size(&format); /* start with the first frame */
    attr.minreq = ms;
    attr.fragsize = (unsigned)-1;
    int err = 0;
    pa_simple* s = pa_simple_new(NULL, "zel-cfloor", PA_STREAM_PLAYBACK, sink, "tone", &format, NULL, &attr, &err);
    if (!s) {
        fprintf(stderr, "cfloor: %s\n", pa_strerror(err));
        return 1;
    }
    Window window = 0;
    Display* d = NULL;
    if (byKey && !(d = openWindow(&window))) {
        fprintf(stderr, "cfloor: cannot open the X display\n");
        pa_simple_free(s);
        return 1;
    }
    /* Ready: the benchmark waits for this line before its first trigger; with
     * --key it names the window to give the focus to. */
    printf("ready %lu\n", (unsigned long)window);
    fflush(stdout);
    int rc = 0;
    while (nextTrigger(d)) {
        if (pa_simple_write(s, tone, sizeof tone, &err) < 0) {
            fprintf(stderr, "cfloor: %s\n", pa_strerror(err));
            rc = 1;
            break;
        }
    }
    if (d) XCloseDisplay(d);
    pa_simple_free(s);
    return rc;
}
