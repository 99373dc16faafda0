#pragma once
// The WavPlayer window: the view of the wave engine. It is created when it is
// first shown and reads everything it shows from the engine; the engine runs
// the players whether or not it exists.
//
// The event editor, transport and level controls of the window come later;
// for now it shows its player, that player's title and its position.

#include "core/toolwindow.h"

#include <QPointer>

class QLabel;

namespace zel {

class WaveEngine;

class DSplayer : public ToolWindow {
    Q_OBJECT
public:
    // Without an engine (another object carries the window's operations)
    // the window shows no file.
    explicit DSplayer(WaveEngine* engine);
    ~DSplayer() override;

    QLabel* fileLabel = nullptr;      // the shown player's title
    QLabel* positionLabel = nullptr;  // elapsed / total

private:
    void refresh();

    QPointer<WaveEngine> engine_;
};

}  // namespace zel
