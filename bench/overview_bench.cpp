// The wave player overview shown with all sixteen players playing and one
// of them fading. The stream tick calls updateposition on every tick; every
// second call does the work: each player's time, bar value and (for the
// fading one) percentage. One iteration is such a working call plus the
// repaint of the bars it changed, on the UI thread; it must stay under 1 ms
// at the median and at the 99th percentile. updatedslist (on every start,
// stop, pause and cue change) is measured the same way.
#include "wavebench.h"

#include "api/idslist.h"
#include "audio/mixing/overviewview.h"
#include "audio/mixing/register.h"
#include "core/toolwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace wavebench;

// Counts the paints of the bars, so an iteration that painted nothing is
// seen (the benchmark would then time a refresh without its repaint).
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Overview {
    Setup s{false, [](zel::WindowRegistry& reg) { zel::registerAudioMixing(reg); }};
    zel::dslist* view = nullptr;
    PaintCounter counter;

    Overview() {
        zel::show().playersShown = 16;
        s.player->cuePlay(zel::cuePositions().selectedCue);
        // Player 1 fades over 100 steps, 45 of them done.
        zel::wavePlayers().playerFading[1] = true;
        zel::wavePlayers().fadeTick[1] = 45;
        zel::wavePlayers().fadeSteps[1] = 100;
        zel::registry().showWindow(zel::WindowId::dslist);
        zel::registry().setWindowShown(zel::WindowId::dslist, true);
        view = dynamic_cast<zel::dslist*>(zel::registry().loadedWindow(zel::WindowId::dslist));
        if (!view) return;
        // On screen, so the bars' repaints happen.
        view->window()->show();
        for (int p = 1; p <= kPlayers; ++p) view->bar(p)->installEventFilter(&counter);
        QApplication::processEvents();
    }
    bool allPlaying() const {
        for (int p = 1; p <= kPlayers; ++p)
            if (!zel::wavePlayers().playerActive[std::size_t(p)] || !view->bar(p)->isVisible()) return false;
        return true;
    }
    // One second further for every player: every time, bar value and
    // the fade's percentage change.
    static void advance() {
        for (int p = 1; p <= kPlayers; ++p) {
            zel::ZelDSound::PlayerWave& w = zel::ZelDSound::wave(p);
            w.blocksPlayed = (w.blocksPlayed + 1) % 3;
            w.playPosBytes = float(w.blocksPlayed * kBytesPerSecond + 1000);
        }
        auto& tick = zel::wavePlayers().fadeTick[1];
        tick = int16_t(tick % 100 + 1);
    }
};

double percentile(std::vector<double> v, int p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * std::size_t(p) / 100)];
}

// Median and 99th percentile of the whole call, and the medians of its
// two parts: the refresh itself and the repaint it caused.
void report(benchmark::State& state, const std::vector<double>& refresh, const std::vector<double>& repaint,
            int paints) {
    if (refresh.empty()) return;
    std::vector<double> total(refresh.size());
    for (std::size_t i = 0; i < total.size(); ++i) total[i] = refresh[i] + repaint[i];
    state.counters["median_us"] = percentile(total, 50);
    state.counters["p99_us"] = percentile(total, 99);
    state.counters["refresh_median_us"] = percentile(refresh, 50);
    state.counters["repaint_median_us"] = percentile(repaint, 50);
    state.counters["paintsPerCall"] = double(paints) / double(total.size());
}

template <class F>
void measure(benchmark::State& state, Overview& o, F&& refresh) {
    std::vector<double> refreshUs, repaintUs;
    const int paintsBefore = o.counter.paints;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        Overview::advance();
        state.ResumeTiming();
        t.start();
        refresh();
        const qint64 refreshed = t.nsecsElapsed();
        // The repaint it asked for.
        QApplication::processEvents();
        refreshUs.push_back(double(refreshed) / 1000.0);
        repaintUs.push_back(double(t.nsecsElapsed() - refreshed) / 1000.0);
    }
    const int paints = o.counter.paints - paintsBefore;
    if (paints == 0) state.SkipWithError("the refresh repainted no bar");
    report(state, refreshUs, repaintUs, paints);
}

void BM_UpdatePositionWorkingTick16Playing(benchmark::State& state) {
    Overview o;
    if (!o.view || !o.allPlaying()) {
        state.SkipWithError("the overview does not show sixteen playing players");
        return;
    }
    measure(state, o, [&] {
        // The skipped call of the pair costs nothing worth timing; the
        // working one follows it.
        o.view->model().skipTick = false;
        o.view->updateposition();
    });
    zel::registry().unloadWindow(zel::WindowId::dslist);
}
BENCHMARK(BM_UpdatePositionWorkingTick16Playing)->Unit(benchmark::kMicrosecond);

void BM_UpdateDslist16Playing(benchmark::State& state) {
    Overview o;
    if (!o.view || !o.allPlaying()) {
        state.SkipWithError("the overview does not show sixteen playing players");
        return;
    }
    bool paused = false;
    measure(state, o, [&] {
        // Every bar changes its look: the players alternate between paused and playing.
        paused = !paused;
        for (int p = 2; p <= kPlayers; ++p) zel::wavePlayers().playerStatus[std::size_t(p)].paused = paused;
        o.view->updatedslist();
    });
    zel::registry().unloadWindow(zel::WindowId::dslist);
}
BENCHMARK(BM_UpdateDslist16Playing)->Unit(benchmark::kMicrosecond);

}  // namespace
