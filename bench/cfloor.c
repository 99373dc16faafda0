/* The floor a client can reach on a PulseAudio sink: a plain C player that
 * plays a short 1 kHz tone, starting at its peak of 0.5, each time a byte
 * arrives on its standard input, on the sink named by its argument (the
 * default sink without one). The sound benchmark times it against ours on
 * the same sink and the same monitor.
 *
 * Its stream keeps no queue between tones: a stream that has run dry is
 * started by the server as soon as data comes, the sink taking back what it
 * had rendered ahead, which is the quickest way into a running sink. The
 * request size is 1 ms so that the server asks for little at a time; what
 * the sink renders ahead is set by the sink's other clients (the monitor). */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kRate = 48000, kToneFrames = kRate / 50 }; /* 20 ms */

int main(int argc, char** argv) {
    const char* sink = argc > 1 ? argv[1] : NULL;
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
    /* Ready: the benchmark waits for this line before its first trigger. */
    printf("ready\n");
    fflush(stdout);
    char byte;
    while (read(0, &byte, 1) == 1) {
        if (pa_simple_write(s, tone, sizeof tone, &err) < 0) {
            fprintf(stderr, "cfloor: %s\n", pa_strerror(err));
            pa_simple_free(s);
            return 1;
        }
    }
    pa_simple_free(s);
    return 0;
}
