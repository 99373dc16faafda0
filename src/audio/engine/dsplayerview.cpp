#include "audio/engine/dsplayerview.h"

#include "audio/engine/dsplayer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

DSplayer::DSplayer(WaveEngine* engine) : ToolWindow(WindowId::DSplayer), engine_(engine) {
    auto* layout = new QVBoxLayout(this);
    fileLabel = new QLabel(QStringLiteral("<No File Playing>"), this);
    positionLabel = new QLabel(QStringLiteral("00:00 / 00:00"), this);
    layout->addWidget(fileLabel);
    layout->addWidget(positionLabel);
    setWindowTitle(QStringLiteral("WavPlayer - Player 1"));
    if (engine_) connect(engine_, &WaveEngine::displayChanged, this, &DSplayer::refresh);
    refresh();
}

DSplayer::~DSplayer() = default;

void DSplayer::refresh() {
    if (!engine_) return;
    setWindowTitle(QStringLiteral("WavPlayer - Player ") + QString::number(engine_->shownPlayer));
    fileLabel->setText(engine_->display().title);
    positionLabel->setText(engine_->display().position);
}

}  // namespace zel
