// The Waveform Viewer window on the wave engine: opening (scan or peak
// file), start and end points, playback from the cursor and closing, on the
// offline device with virtual time.

#include "api/iclist.h"
#include "api/idslist.h"
#include "api/idsmixer.h"
#include "api/iexpandedview.h"
#include "audio/engine/wavetest.h"
#include "audio/mixing/waveviewer.h"
#include "core/positions.h"
#include "core/windowregistry.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"
#include "fakes/dslist.h"
#include "fakes/dsmixer.h"
#include "fakes/expandedview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace zel::test {
namespace {

using namespace ZelDSound;

// Sets up a show with one cue whose wave row belongs to player 1. A test calls give with a file,
// then inspect to open the viewer, and works the window through key and click as a user would.
class ViewerTest : public WaveTest {
protected:
    // The cue comes after the fakes and needs a wave row of its own, because event() finds the
    // player's event through that row.
    void SetUp() override {
        WaveTest::SetUp();
        fakes.use<IExpandedView>();
        fakes.use<Iclist>();
        fakes.use<Idslist>();
        fakes.use<IDSMixer>();
        c = appendCue(show(), QStringLiteral("1.00"));
        cue(show(), c).wavRow = takeWavRow(show());
    }
    // Looked up afresh on each call, so the tests see what the viewer has stored in the show.
    WavEvent& event() { return show().wavEvents.edit(1, cue(show(), c).wavRow); }
    // Player 1's event in the selected cue plays `path`.
    void give(const QString& path) {
        WavEvent& e = event();
        e.title = QFileInfo(path).fileName();
        e.path = path;
        // The cue is selected before the engine updates its player, so that the update finds this
        // event.
        cuePositions().selectedCue = c;
        engine().updatedsplayer();
    }
    // The inspect button; waits for a scan to end.
    waveDisplay& inspect() {
        engine().inspectWave();
        auto* v = reg().get<waveDisplay>(WindowId::waveDisplay);
        EXPECT_NE(v, nullptr);
        // A scan advances as events are processed. The count is bounded, so a scan that never ends
        // fails the check below instead of hanging the test.
        for (int i = 0; i < 10000 && v->scanning(); ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(v->scanning());
        return *v;
    }
    void key(QWidget* w, int k, const QString& text = QString()) {
        // The event goes straight to the widget, so the test depends neither on focus nor on an
        // active window.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &e);
    }
    void click(QWidget* w, int x, Qt::MouseButton b = Qt::LeftButton) {
        // Only the column matters to the viewer's clicks here; row 100 is just a point inside the
        // picture.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, 100), w->mapToGlobal(QPointF(x, 100)), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    bool shown() { return reg().windowShown(WindowId::waveDisplay); }
    bool active(int p) { return wavePlayers().playerActive[std::size_t(p)]; }
    // Twenty seconds of 48 kHz stereo: 2000 peaks.
    QString twenty() { return file("twenty.wav", wav(Fmt{}, stereo16(20 * 48000))); }
    void closeViewer(waveDisplay& v) {
        // Events are processed once more so that work queued by the closing is done before a test
        // looks at the registry or the files.
        v.close();
        QCoreApplication::processEvents();
    }

    int16_t c = 0;
};

TEST_F(ViewerTest, AScanWritesThePeakFileThatTheNextOpeningReads) {
    const QString wave = twenty();
    give(wave);
    const QString peaks = peakPath(wave);
    waveDisplay& v = inspect();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(reg().modalOpen) << "the other windows are frozen";
    EXPECT_TRUE(v.isEnabled()) << "but not the viewer";
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Wave Display - twenty.wav"));
    EXPECT_EQ(v.view.peaks.lastPeak, 1999);
    EXPECT_EQ(v.endPt->text(), QStringLiteral("960000"));
    EXPECT_EQ(v.endTime->text(), QStringLiteral("00:20.00"));
    // The last peak, 1999, less the 800 peaks in view.
    EXPECT_EQ(v.hscroll1->maximum(), 1199);
    EXPECT_TRUE(v.fileInfo->text().startsWith(QStringLiteral("Filename: twenty.wav   Modified: ")));
    EXPECT_TRUE(v.fileInfo->text().endsWith(QStringLiteral("Samples: 960000   Length: 0:20.00")));
    EXPECT_EQ(event().endPoint, 0) << "the stored end stays 0 until E";
    ASSERT_TRUE(QFileInfo::exists(peaks));
    // A copy, because the window it comes from is closed before the comparisons.
    const Peaks scanned = v.view.peaks;
    closeViewer(v);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(reg().modalOpen);

    // Opened again: read from the peak file, no scan.
    engine().inspectWave();
    waveDisplay* again = reg().get<waveDisplay>(WindowId::waveDisplay);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->scanning());
    EXPECT_EQ(again->view.peaks, scanned);
    closeViewer(*again);

    // A damaged peak file, or one its wave file has outgrown, is scanned
    // again and replaced.
    {
        // The block closes the file, so the short content is on disk before the viewer opens it.
        QFile f(peaks);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZELP and nothing more");
    }
    EXPECT_EQ(inspect().view.peaks, scanned);
    closeViewer(*reg().get<waveDisplay>(WindowId::waveDisplay));
    // The same path now holds 21 seconds, or 2100 peaks, while the peak file still describes 2000.
    // The event needs no change, as its path is the same.
    file("twenty.wav", wav(Fmt{}, stereo16(21 * 48000)));
    EXPECT_EQ(inspect().view.peaks.lastPeak, 2099);
    closeViewer(*reg().get<waveDisplay>(WindowId::waveDisplay));
    Peaks stored;
    // Read back from disk, to show that the new scan replaced the file and not just the picture.
    ASSERT_TRUE(loadPeakFile(peaks, stored));
    EXPECT_EQ(stored.lastPeak, 2099);
}

TEST_F(ViewerTest, SAndEStoreWholeFramesAndPlaybackStartsAtTheCursor) {
    give(twenty());
    waveDisplay& v = inspect();
    // At 48 kHz a peak is 480 frames, so column 123 is frame 59040, and at 4 bytes a frame the
    // event stores 236160.
    click(v.PicWave, 123);
    EXPECT_EQ(v.cursorSamples->text(), QStringLiteral("59040"));
    EXPECT_EQ(v.cursorTime->text(), QStringLiteral("00:01.23"));
    key(v.PicWave, Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(event().startPoint, 59040 * 4);
    EXPECT_EQ(v.startPt->text(), QStringLiteral("59040"));
    click(v.PicWave, 700);
    key(v.PicWave, Qt::Key_E, QStringLiteral("e"));
    EXPECT_EQ(event().endPoint, 336000 * 4);
    // A right click moves nothing.
    click(v.PicWave, 300, Qt::RightButton);
    EXPECT_EQ(v.view.cursorPeak, 700);

    // Space in a box plays from the cursor; the event keeps its start.
    click(v.PicWave, 200);
    // Space goes to the start box here, where it must start playback instead of being typed.
    // Playback begins at the cursor, peak 200, and not at the stored start, peak 123.
    key(v.startPt, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(active(1));
    EXPECT_TRUE(v.view.viewerPlaying);
    EXPECT_EQ(event().startPoint, 59040 * 4);
    // The cursor should move on by about 60 peaks, from 200 to 260; the limits leave 20 on either
    // side.
    run(600);
    EXPECT_GT(v.view.cursorPeak, 240) << "the cursor follows playback";
    EXPECT_LT(v.view.cursorPeak, 280);
    // A click while playing sets the return mark; stopping goes back to it.
    click(v.PicWave, 50);
    key(v.PicWave, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(v.view.viewerPlaying);
    EXPECT_EQ(v.view.cursorPeak, 50);
    EXPECT_EQ(v.cursorTime->text(), QStringLiteral("00:00.50"));
    closeViewer(v);
}

TEST_F(ViewerTest, ClosingWhilePlayingLeavesThePlayerPlaying) {
    give(twenty());
    waveDisplay& v = inspect();
    v.play_Click();
    ASSERT_TRUE(active(1));
    closeViewer(v);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(reg().modalOpen);
    // Time runs on after the window is gone, so a player that stopped a little later would be
    // noticed too.
    run(300);
    EXPECT_TRUE(active(1));
}

// Ten minutes of 8 kHz 8-bit mono: 60,000 peaks, more than one slice.
TEST_F(ViewerTest, ClosingDuringAScanWritesNoFile) {
    Fmt fmt;
    fmt.channels = 1;
    fmt.rate = 8000;
    fmt.bits = 8;
    // One byte a frame makes 4,800,000 bytes, and 80 frames a peak give the 60,000 peaks. 128 is
    // silence in unsigned 8-bit samples.
    const QString wave = file("long.wav", wav(fmt, Bytes(std::size_t(8000 * 600), uint8_t(128))));
    give(wave);
    engine().inspectWave();
    auto* v = reg().get<waveDisplay>(WindowId::waveDisplay);
    ASSERT_NE(v, nullptr);
    // One round lets the scan begin. The check after it makes sure that the scan is still going,
    // as closing after its end would prove nothing.
    QCoreApplication::processEvents();
    ASSERT_TRUE(v->scanning());
    // Asks whether the label would show within the viewer, whatever the state of the windows above
    // it.
    EXPECT_TRUE(v->scanlabel->isVisibleTo(v));
    closeViewer(*v);
    EXPECT_FALSE(QFileInfo::exists(peakPath(wave)));
    EXPECT_FALSE(reg().modalOpen);
}

TEST_F(ViewerTest, AFileThatIsNoWaveOpensEmpty) {
    // A hundred letters have no RIFF header, so there are no peaks, yet the window still opens and
    // names the file.
    give(file("notes.wav", Bytes(100, uint8_t('x'))));
    waveDisplay& v = inspect();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(v.view.hasPeaks());
    EXPECT_TRUE(v.fileInfo->text().startsWith(QStringLiteral("Filename: notes.wav")));
    // Click, S and Space must all do nothing without peaks: no start is stored, no player starts,
    // and no peak file is left beside the wave.
    click(v.PicWave, 100);
    key(v.PicWave, Qt::Key_S, QStringLiteral("s"));
    key(v.PicWave, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(active(1));
    EXPECT_EQ(event().startPoint, 0);
    EXPECT_FALSE(QFileInfo::exists(peakPath(event().path)));
    closeViewer(v);
    EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace zel::test
