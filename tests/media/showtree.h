#pragma once
// A show whose cues name files in a temporary folder tree: wave files of a
// chosen depth, other files of a chosen size, cues appended in running order.

#include "audio/mixing/wavebuild.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "support/zeltest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zel::test {

class ShowTreeTest : public ZelTest {
protected:
    QTemporaryDir tree;

    // tree/rel, its folders made; a PCM wave of `bits` (24 bits is not playable).
    QString wave(const QString& rel, int bits = 16, int rate = 44100) {
        const QString p = path(rel);
        WaveBuilder().fmt(1, rate, bits).data(QByteArray(64, '\0')).write(p);
        return p;
    }
    // tree/rel holding `bytes` bytes.
    QString file(const QString& rel, qint64 bytes, char fill = 'x') {
        const QString p = path(rel);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, fill));
        return p;
    }
    QString path(const QString& rel) {
        const QString p = tree.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        return p;
    }
    static QString nameOf(const QString& p) { return p.section(u'/', -1); }

    // Appends a cue at the end of the running order.
    int16_t addCue(const QString& number) { return appendCue(zel::show(), number); }
    // The wave event of a player in a cue, its title the file's name.
    WavEvent& addWave(int16_t cue, int player, const QString& p, const QString& title = QString()) {
        Show& s = zel::show();
        CueRecord& c = cueAt(s, cue);
        if (c.wavRow == 0) c.wavRow = takeWavRow(s);
        WavEvent& e = s.wavEvents.edit(player, c.wavRow);
        e.path = p;
        e.title = title.isNull() ? nameOf(p) : title;
        return e;
    }
    MediaEvent& addMedia(int16_t cue, const QString& p) {
        Show& s = zel::show();
        CueRecord& c = cueAt(s, cue);
        c.mediaEvent = takeMediaEventSlot(s);
        MediaEvent& m = s.mediaEvents.at(static_cast<std::size_t>(c.mediaEvent));
        m.path = p;
        m.title = nameOf(p);
        return m;
    }
    WavEvent& waveAt(int16_t cue, int player) { return zel::show().wavEvents.edit(player, cueAt(cue).wavRow); }
    MediaEvent& mediaAt(int16_t cue) {
        return zel::show().mediaEvents.at(static_cast<std::size_t>(cueAt(cue).mediaEvent));
    }
    QStringList boxTexts() {
        QStringList out;
        for (const PromptRecord& r : prompter().boxes()) out << r.text;
        return out;
    }
};

}  // namespace zel::test
