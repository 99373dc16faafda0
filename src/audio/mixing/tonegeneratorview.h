#pragma once
// The Line-Up Tone Generator window: frequency, attenuation, the output (or
// every physical output with SLATE) and ACTIVATE. Its tone lives as long as
// the window.

#include "api/itonegenerator.h"
#include "audio/mixing/tone.h"
#include "core/toolwindow.h"

#include <array>
#include <memory>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace zel {

class PeriodicTimer;

class toneGenerator : public ToolWindow, public ItoneGenerator {
    Q_OBJECT
public:
    toneGenerator();

    std::array<QRadioButton*, 5> freq{};
    std::array<QRadioButton*, 5> atten{};
    QPushButton* activate = nullptr;
    QPushButton* slate = nullptr;
    QComboBox* outputCombo = nullptr;

    tone::ToneEngine& engine() { return engine_; }

    void onLoad() override;
    void onUnload() override;
    ~toneGenerator() override;
    bool fixedBorder() const override { return true; }

    bool activeON() const override { return engine_.activeON; }
    void stopTone() override;
    void stopFromSettings() override;
    void reEnumGen() override;
    void runTone();

    void activate_Click();
    void freq_Click(int index);
    void atten_Click(int index);
    void outputCombo_Click(int index);
    void slate_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The buttons' colours and the output list follow the engine.
    void follow();
    tone::ToneEngine engine_;
    // Runs while the tone's start may still be refused as late.
    std::unique_ptr<PeriodicTimer> startWatch_;
};

}  // namespace zel
