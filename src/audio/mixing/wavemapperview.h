#pragma once
// The WavPlayer Name Setup window: sixteen name boxes and the choice between
// numbered and named players. Every other window is frozen while it is open.

#include "audio/mixing/playernames.h"
#include "core/toolwindow.h"

#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zel {

class waveMapper : public ToolWindow {
    Q_OBJECT
public:
    waveMapper();

    QRadioButton* Option1 = nullptr;  // "Use Default"
    QRadioButton* Option2 = nullptr;  // "Use Custom Names"
    QGroupBox* Custom = nullptr;
    std::array<QLineEdit*, kPlayerNameCount> playerName{};
    QPushButton* Command1 = nullptr;  // OK
    QPushButton* Command2 = nullptr;  // Cancel

    void onLoad() override;
    void onUnload() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void startatcentre();
    void loadPlayerNames();
    void disableCustomNames();
    void enableCustomNames();
    void checkPlayerNames();
    void savePlayerNames();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    playernames::Names names() const;
public:
    // Text typed, pasted or dropped into a box, through the key filter.
    void insertFiltered(QLineEdit* box, const QString& text);
};

}  // namespace zel
