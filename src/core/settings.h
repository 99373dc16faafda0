#pragma once
// The machine's own settings: one process-wide value per value of the three
// per-user keys General, Appearance and Network, each under its value's name
// (recent1..recent4 are held in recentFile1..recentFile4, recentopen in
// recentOpen, systemLevel in masterLevel). The initial values are the
// defaults a first start writes; registrycontrols loads and saves them.

#include <QString>
#include <array>
#include <cstdint>

namespace zel {

struct RegistrySettings {
    // General
    QString recentFile1, recentFile2, recentFile3, recentFile4;  // most recent first
    bool recentOpen = false;
    bool optionsCueGrid = false;
    bool optionsHoldShift = true;
    bool optionsLoadStartup = true;
    bool optionsAudioSearch = false;
    bool optionsCueStop = false;
    bool optionsForcePlayer = false;
    bool optionsLoadSpace = true;
    bool expandedView = false;
    bool dsUseProgress = true;
    bool joyControl = false;
    bool joyControlEx = false;
    bool cancelGo = false;
    bool fireNext = false;
    bool softwareSync = true;
    bool showNextCue = false;
    bool showBoldExpanded = false;
    bool allowBackup = false;
    bool useWaveNames = false;
    bool cancelAuto = false;
    bool smoothStop = false;
    bool sendCC = false;
    std::int16_t button1 = 0, button2 = 1, button3 = 2, button4 = 3;
    std::int16_t button5 = 10, button6 = 11, button7 = 12, button8 = 13;
    std::int16_t noteTrig1 = 0, noteTrig2 = 0, noteTrig3 = 0, noteTrig4 = 0;
    std::int16_t noteTrig5 = 0, noteTrig6 = 0, noteTrig7 = 0, noteTrig8 = 0;
    std::int16_t pcTrig1 = 0, pcTrig2 = 0, pcTrig3 = 0, pcTrig4 = 0;
    std::int16_t pcTrig5 = 0, pcTrig6 = 0, pcTrig7 = 0, pcTrig8 = 0;
    // The eight-value families in order 1 to 8, for code that walks them
    // (S is RegistrySettings, const or not).
    template <class S>
    static auto buttonFields(S& s) {
        return std::array{&s.button1, &s.button2, &s.button3, &s.button4,
                          &s.button5, &s.button6, &s.button7, &s.button8};
    }
    template <class S>
    static auto noteTrigFields(S& s) {
        return std::array{&s.noteTrig1, &s.noteTrig2, &s.noteTrig3, &s.noteTrig4,
                          &s.noteTrig5, &s.noteTrig6, &s.noteTrig7, &s.noteTrig8};
    }
    template <class S>
    static auto pcTrigFields(S& s) {
        return std::array{&s.pcTrig1, &s.pcTrig2, &s.pcTrig3, &s.pcTrig4,
                          &s.pcTrig5, &s.pcTrig6, &s.pcTrig7, &s.pcTrig8};
    }
    std::int16_t systemPC0 = 1;
    std::int16_t cuePC0 = 1;
    std::int16_t optimize = 1;      // 0 = 22050, 1 = 44100, 2 = 48000
    std::int16_t defaultLevel = 1;  // 0 = "0dB", 1 = "-6dB", 2 = "-12dB", 3 = "-18dB"
    std::int16_t mixerPC = 16;
    std::uint8_t mixerPort = 1;  // 255 port A, 0 port B
    double masterLevel = 0.0;    // decibels; stored as tenths in systemLevel
    std::int16_t goDebounce = 200;
    std::int16_t midiThru = 0;
    std::int32_t joyAxisThreshold = 17000;

    // Appearance
    QString cuelistfont = QStringLiteral("Tahoma");
    QString messagefont = QStringLiteral("Tahoma");
    QString notepadfont = QStringLiteral("Tahoma");
    std::int32_t cuelistsize = 14;
    std::int32_t messagesize = 12;
    std::int32_t notepadsize = 14;
    std::int32_t cuelistBackground = 16777215;  // colours: red in the lowest byte
    std::int32_t notesBackground = 16777215;
    std::int16_t colCue = 1;
    std::int16_t colLink = 1;
    std::int16_t colTime = 0;
    std::int16_t colPage = 0;
    std::int16_t colMem = 0;
    bool cuelistbold = false, cuelistitalic = false;
    bool messagebold = false, messageitalic = false;
    bool notepadbold = false, notepaditalic = false;
    std::int32_t sysLevelLeft = 0;  // twips
    std::int32_t sysLevelTop = 0;
    bool showSysLevel = false;

    // Network
    std::int16_t netport = 680;
    bool netfiltercall = true;
    bool netfiltercue = true;
    bool netfiltermessage = true;
    bool netfilterupdate = true;
    bool netfilterwave = true;
    bool netmaster = false;
    bool nonet = true;

    bool operator==(const RegistrySettings&) const = default;
};

// The process-wide settings.
RegistrySettings& settings();

}  // namespace zel
