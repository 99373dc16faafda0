/*
 * Generates the line-up tone and keeps the state behind its controls. reEnumGen lists the busses
 * and must run before a tone can start, because runTone returns at once while outputCount is 0.
 * The click methods change one setting and, while activeON is set, restart the tone or adjust its
 * volume. activeON says that the operator wants the tone, activateLit that it is sounding;
 * stopTone clears only the second, so callers that end the tone for good clear activeON
 * themselves.
 */
#include "audio/mixing/tone.h"

#include "api/idsplayer.h"
#include "audio/engine/busses.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/refusedstarts.h"
#include "core/show.h"
#include "core/win.h"

#include "platform/log.h"
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace zel::tone {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

const BussEntry& buss(int b) { return show().bussTable.at(at(b)); }

int16_t bussCountInUse() { return static_cast<int16_t>(ZelDSound::bussCount(show().bussTable)); }

// Busses count from 1, so slot 0 is refused along with missing devices. The exception ends up in
// runTone's handler. The device stays owned by the engine's state.
sound::SoundDevice& deviceOf(int b) {
    auto& devices = ZelDSound::state().dsDevices;
    if (b < 1 || at(b) >= devices.size() || !devices[at(b)]) throw sound::SoundError("the buss has no device");
    return *devices[at(b)];
}

// Returns the buffer filled and turned down but not yet playing, so that the caller decides when
// it starts.
std::unique_ptr<sound::SoundBuffer> toneBuffer(int b, const std::vector<int16_t>& table, int16_t atten) {
    auto buffer = deviceOf(b).createBuffer(kBufferBytes, sound::PcmFormat{1, kRate, 16});
    // Only the first 22050 samples of the table fit. The offered frequencies are multiples of 100
    // Hz, so that half second holds whole cycles (50 at 100 Hz, 250 at 500 Hz) and loops without a
    // jump.
    buffer->write(0, table.data(), kBufferBytes);
    buffer->setVolume(atten);
    return buffer;
}

}  // namespace

std::vector<int16_t> sineTable(int frequency) {
    const double pi = 4.0 * std::atan(1.0);
    std::vector<int16_t> t(at(kTableSamples + 1), 0);
    float n = 0;
    for (int i = 0; i < kTableSamples; ++i, n += 1.0f) {
        // At 100 Hz a cycle is 441 samples, so sample 147 lies a third of the way through: 32767 *
        // sin(120 degrees) = 28377.05, stored as 28377.
        const double value = 32767.0 * std::sin(2.0 * pi * n * (frequency / 44100.0));
        t[at(i)] = static_cast<int16_t>(std::nearbyint(value));
    }
    return t;
}

void ToneEngine::fillsine(int16_t frequency) {
    try {
        table = sineTable(frequency);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("tonegenerator fillsine"), QStringLiteral("Buffer creation failed"),
                                QStringLiteral("Tone Generator"));
    }
}

void ToneEngine::reEnumGen() {
    try {
        outputs.clear();
        // The old selection is dropped because the same position may now stand for another buss.
        selected = -1;
        outputCount = bussCountInUse();
        if (outputCount == 0) {
            outputs.push_back(kNoDevices);
            return;
        }
        for (int b = 1; b <= outputCount; ++b) {
            const BussEntry& e = buss(b);
            if (e.isVirtual) {
                outputs.push_back(e.bussName + QStringLiteral(" - {Virtual Programming Port}"));
            } else {
                // The call leaves the name in the engine's shared state, where the next line picks
                // it up; nothing may come between the two.
                ZelDSound::getSoundDeviceName(e.deviceIndex);
                outputs.push_back(e.bussName + QStringLiteral(" - ") + ZelDSound::state().deviceName);
            }
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("tonegenerator reEnumGen"),
                                QStringLiteral("Re-Enumeration failed or an error has occurred!"));
    }
}

void ToneEngine::runTone() {
    try {
        if (activeON && !slateMode) stopTone();
        if (outputCount == 0) return;
        outputCount = bussCountInUse();
        if (slateMode) {
            toneBuffers.clear();
            // Buss k uses slot k - 1. A virtual buss leaves its slot empty, so whoever walks the
            // buffers has to test for null.
            toneBuffers.resize(at(outputCount) + 1);
            fillsine(toneFrequency);
            for (int k = 1; k <= outputCount; ++k)
                if (!buss(k).isVirtual) toneBuffers[at(k - 1)] = toneBuffer(k, table, toneAtten);
            // Every buffer is filled before the first plays: the outputs start together.
            for (int k = 1; k <= outputCount; ++k)
                if (!buss(k).isVirtual) toneBuffers[at(k - 1)]->play(true);
        } else {
            toneBuffers.clear();
            toneBuffers.resize(2);
            if (selected < 0) return;
            // The output list counts from 0 and the busses from 1, so selection 2 is buss 3. A
            // virtual buss has no device of its own; its deviceIndex is used as the number of the
            // buss that sounds for it.
            int b = selected + 1;
            if (buss(b).isVirtual) b = buss(b).deviceIndex;
            auto buffer = deviceOf(b).createBuffer(kBufferBytes, sound::PcmFormat{1, kRate, 16});
            toneBuffers[0] = std::move(buffer);
            fillsine(toneFrequency);
            toneBuffers[0]->write(0, table.data(), kBufferBytes);
            toneBuffers[0]->setVolume(toneAtten);
            toneBuffers[0]->play(true);
        }
        // Reached only when no buffer threw, so a failed start does not light ACTIVATE.
        activeON = true;
        activateLit = true;
    } catch (...) {
        logSkipped();
        attempt([] {
            declarations::showError(QStringLiteral("tonegenerator runtone"),
                                    QStringLiteral("Failure in creating tone stream"));
        });
    }
}

void ToneEngine::stopTone() {
    if (!activeON) return;
    // One attempt per buffer, so that an output that fails to stop does not keep the others
    // sounding.
    for (auto& b : toneBuffers)
        attempt([&] {
            if (b) b->stop();
        });
    activateLit = false;
}

bool ToneEngine::startPending() const {
    // A start carried out is not yet safe: a device that wrote it to a
    // server standing still takes it back once the server has shown nothing
    // for the limit (PulseAudio, on a stream that had run dry), and the start
    // is then refused. So the tone is watched for as long as it is lit.
    return activateLit && std::any_of(toneBuffers.begin(), toneBuffers.end(), [](const auto& b) { return bool(b); });
}

bool ToneEngine::stopLateStart() {
    if (!activateLit) return false;
    bool refused = false;
    // All buffers are asked, even after one has reported a refusal.
    for (auto& b : toneBuffers)
        attempt([&] {
            if (b && b->startRefusedLate()) refused = true;
        });
    if (!refused) return false;
    QString where = QStringLiteral("every output");
    if (!slateMode && selected >= 0 && at(selected) < outputs.size()) where = outputs[at(selected)];
    writeLog("zel.audio", LogLevel::Warning,
             QStringLiteral("The line-up tone (%1 Hz on %2)").arg(toneFrequency).arg(where) +
                 refusedStarts::lateStartLogText());
    stopTone();
    // Cleared so that the next press of ACTIVATE starts the tone again instead of stopping one
    // that is already silent.
    activeON = false;
    attempt([] { refusedStarts::soundRefused(QStringLiteral("the line-up tone")); });
    return true;
}

void ToneEngine::changeAtten(int16_t atten, int16_t tonebuff) {
    if (tonebuff < 0 || at(tonebuff) >= toneBuffers.size() || !toneBuffers[at(tonebuff)]) return;
    attempt([&] { toneBuffers[at(tonebuff)]->setVolume(atten); });
}

void ToneEngine::stopFromSettings() {
    if (!activeON) return;
    stopTone();
    activeON = false;
}

void ToneEngine::activateClick() {
    if (activeON) {
        stopTone();
        activeON = false;
        return;
    }
    if (!slateMode && selected < 0) {
        // Nothing would sound: say so rather than light nothing.
        declarations::msgBox(QStringLiteral("Please choose an output for the tone first."), MsgIcon::Information,
                             MsgButtons::OK, QStringLiteral("Tone Generator"));
        return;
    }
    const MsgAnswer answer = declarations::msgBox(
        QStringLiteral("Be aware this action can cause extremely high output levels from the system. Ensure all "
                       "speakers and amplifiers are prepared accordingly. ") +
            QStringLiteral("Also be aware this action stops any currently playing files.") + QStringLiteral("\r\n\n") +
            QStringLiteral("Are you sure you want to continue?"),
        MsgIcon::None, MsgButtons::YesNo, QStringLiteral("Tone Generator"));
    if (answer != MsgAnswer::Yes) return;
    // As the question says: the wave players stop before the tone sounds.
    attempt([] { win<IDSplayer>().stopallplayers(); });
    runTone();
}

void ToneEngine::freqClick(int index) {
    // at() throws on an index outside the table, and the frequency then stays as it was.
    attempt([&] { toneFrequency = kFrequencies.at(at(index)); });
    // A new frequency needs a new sine table, hence a full restart; attenClick can change the
    // volume of the playing buffers instead.
    if (activeON) runTone();
}

void ToneEngine::attenClick(int index) {
    attempt([&] { toneAtten = kAttenuations.at(at(index)); });
    if (!activeON) return;
    if (slateMode) {
        for (int k = 1; k <= outputCount; ++k)
            attempt([&] {
                if (!buss(k).isVirtual) changeAtten(toneAtten, static_cast<int16_t>(k - 1));
            });
    } else {
        changeAtten(toneAtten, 0);
    }
}

void ToneEngine::outputClick(int index) {
    selected = index >= 0 && at(index) < outputs.size() ? index : -1;
    if (activeON) runTone();
}

void ToneEngine::slateClick() {
    if (!slateMode) {
        // Must come before slateMode is set, because runTone stops the old tone only outside
        // SLATE.
        stopTone();
        slateMode = true;
        outputsEnabled = false;
    } else {
        outputsEnabled = true;
        // With no output selected a single tone cannot go on, so it ends here. Otherwise the
        // runTone below sees slateMode already false and stops the SLATE buffers itself.
        if (selected < 0) {
            stopTone();
            activeON = false;
        }
        slateMode = false;
    }
    if (activeON) runTone();
}

void ToneEngine::release() {
    attempt([&] { stopTone(); });
    toneBuffers.clear();
    // Puts back the single empty slot that a new engine starts with.
    toneBuffers.resize(1);
}

}  // namespace zel::tone
