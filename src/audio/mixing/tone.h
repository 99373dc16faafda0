#pragma once
// The line-up tone: a full-scale 16-bit sine held in a half-second looping
// buffer on one buss's device, or on every physical buss at once (SLATE),
// turned down by a fixed buffer volume. The state lives as long as its
// window and starts afresh at every opening.

#include "platform/sound/soundsystem.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::tone {

inline constexpr int kTableSamples = 44100;   // one second; the table has one more element
inline constexpr std::size_t kBufferBytes = 44100;  // half a second of mono 16-bit
inline constexpr int kRate = 44100;
inline constexpr std::array<int16_t, 5> kFrequencies{100, 500, 1000, 5000, 10000};
inline constexpr std::array<int16_t, 5> kAttenuations{0, -1000, -1500, -2000, -3000};
inline const QString kNoDevices = QStringLiteral("<No devices in use>");

// One second of the sine at 44.1 kHz, peak 32767, halves rounded to even;
// the last element stays 0.
std::vector<int16_t> sineTable(int frequency);

class ToneEngine {
public:
    bool activeON = false;
    int16_t toneFrequency = 500;
    int16_t toneAtten = -1500;
    bool slateMode = false;
    int16_t outputCount = 0;
    std::vector<int16_t> table;
    // SLATE: element k-1 for buss k; otherwise element 0.
    std::vector<std::unique_ptr<sound::SoundBuffer>> toneBuffers = std::vector<std::unique_ptr<sound::SoundBuffer>>(1);
    // The output list and its selection (-1: none); disabled while SLATE is on.
    std::vector<QString> outputs;
    int selected = -1;
    bool outputsEnabled = true;
    // ACTIVATE shows light green from a successful start until stopTone.
    bool activateLit = false;

    void reEnumGen();
    void runTone();
    void stopTone();
    void fillsine(int16_t frequency);
    void changeAtten(int16_t atten, int16_t tonebuff);
    void stopFromSettings();
    // The tone lit on some output: its start may still be refused as late
    // (its sound server stands still), even after its device carried it out.
    bool startPending() const;
    // Some output's start was refused as late: the tone is stopped on every
    // output (ACTIVATE goes out), logged and named to the operator; true
    // when it was.
    bool stopLateStart();

    // The window's controls.
    void activateClick();
    void freqClick(int index);
    void attenClick(int index);
    void outputClick(int index);
    void slateClick();
    // Silences and releases every buffer (the window closes).
    void release();
};

}  // namespace zel::tone
