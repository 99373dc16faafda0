#pragma once
// Media files made at test time: WAVs written here whose samples name their
// own frame, an MP3 without a header naming its length, an Ogg holding a
// video stream besides its sound (both encoded by GStreamer's own tools), a
// short Standard MIDI File and a file that is no media at all.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <initializer_list>

namespace zel::media::test {

inline bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Frame f of a coded file: left 1 + f % 30000, right 1 + f / 30000.
inline int16_t codedLeft(int64_t f) { return int16_t(1 + f % 30000); }
inline int16_t codedRight(int64_t f) { return int16_t(1 + f / 30000); }

// 16-bit stereo at 48 kHz: coded frames, or the constant value when given.
inline bool writeWav(const QString& path, int64_t frames, int constant = 0) {
    QByteArray b("RIFF");
    auto put16 = [&](int v) { b.append(char(v & 0xff)), b.append(char((v >> 8) & 0xff)); };
    auto put32 = [&](int64_t v) { put16(int(v & 0xffff)), put16(int((v >> 16) & 0xffff)); };
    put32(36 + frames * 4);
    b.append("WAVEfmt ");
    put32(16);
    put16(1), put16(2), put32(48000), put32(48000 * 4), put16(4), put16(16);
    b.append("data");
    put32(frames * 4);
    for (int64_t f = 0; f < frames; ++f) {
        put16(constant ? constant : codedLeft(f));
        put16(constant ? constant : codedRight(f));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(b) == b.size();
}

// Four piano chords (General MIDI program 1) at velocity 100, half a second
// each at the default tempo: 2 s.
inline bool writeMidiFile(const QString& path) {
    QByteArray track;
    auto event = [&](std::initializer_list<int> bytes) {
        for (int v : bytes) track.append(char(v));
    };
    event({0x00, 0xC0, 0});
    const int chords[][3] = {{60, 64, 67}, {62, 65, 69}, {64, 67, 71}, {65, 69, 72}};
    for (const auto& chord : chords) {
        for (int n : chord) event({0x00, 0x90, n, 100});
        event({0x83, 0x60, 0x80, chord[0], 0});  // 480 ticks later, a quarter note
        for (int n : {chord[1], chord[2]}) event({0x00, 0x80, n, 0});
    }
    event({0x00, 0xFF, 0x2F, 0x00});
    auto be = [](uint32_t v, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
        return out;
    };
    const QByteArray data = "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" +
                            be(uint32_t(track.size()), 4) + track;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct MediaFiles {
    QTemporaryDir dir;
    QString wav = dir.filePath("coded.wav");
    QString constant = dir.filePath("constant.wav");
    QString mp3 = dir.filePath("noheader.mp3");
    QString ogv = dir.filePath("withvideo.ogg");
    QString mid = dir.filePath("chords.mid");
    QString junk = dir.filePath("junk.mp3");
    bool made = false;

    MediaFiles() {
        QFile j(junk);
        made = writeWav(wav, 96000) && writeWav(constant, 96000, 1000) && writeMidiFile(mid) &&
               j.open(QIODevice::WriteOnly) && j.write(QByteArray(20000, '\x5a')) == 20000 &&
               // 2 s of tone; lamemp3enc with id3v2mux writes no frame naming the length.
               run("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=100", "samplesperbuffer=960", "volume=0.5", "!",
                                      "audio/x-raw,rate=48000,channels=2", "!", "audioconvert", "!", "lamemp3enc", "!",
                                      "id3v2mux", "!", "filesink", "location=" + mp3}) &&
               // 3 s of a small test picture and 3 s of tone.
               run("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=75", "!",
                                      "video/x-raw,width=160,height=120,framerate=25/1", "!", "theoraenc", "!", "oggmux",
                                      "name=mux", "!", "filesink", "location=" + ogv, "audiotestsrc", "num-buffers=300",
                                      "samplesperbuffer=441", "volume=0.5", "!", "audio/x-raw,rate=44100,channels=2", "!",
                                      "audioconvert", "!", "vorbisenc", "!", "mux."});
    }
};

}  // namespace zel::media::test
