#include "core/placeholders.h"

#include "api/bussremap.h"
#include "api/buttonbox.h"
#include "api/clist.h"
#include "api/clocktrigger.h"
#include "api/comments.h"
#include "api/dslist.h"
#include "api/dsmixer.h"
#include "api/dsplayer.h"
#include "api/edit.h"
#include "api/expandedview.h"
#include "api/exttrig.h"
#include "api/hotscene.h"
#include "api/mediafiles.h"
#include "api/midicontrol.h"
#include "api/midimapper.h"
#include "api/midiseq.h"
#include "api/msc.h"
#include "api/network.h"
#include "api/operationslog.h"
#include "api/serial.h"
#include "api/settingsdialog.h"
#include "api/snapshot.h"
#include "api/soundengine.h"
#include "api/timecode.h"
#include "api/tonegenerator.h"
#include "api/validatemedia.h"
#include "api/wavedisplay.h"
#include "api/wavplayer.h"
#include "api/zel.h"
#include "platform/log.h"

#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <atomic>

namespace zel {

namespace {

std::array<std::atomic_bool, kWindowCount>& saidNotBuilt() {
    static std::array<std::atomic_bool, kWindowCount> said{};
    return said;
}

void sayNotBuilt(WindowId id) {
    if (!saidNotBuilt()[static_cast<int>(id)].exchange(true))
        writeLog("zel.placeholder", LogLevel::Info,
                 windowName(id) + QStringLiteral(" is not built yet: its operations do nothing"));
}

class BussRemapPlaceholder final : public PlaceholderWindow, public IbussRemap {
public:
    BussRemapPlaceholder() : PlaceholderWindow(WindowId::bussRemap) {}
    void mapTest() override {}
    void showModal() override {}
};

class ToneGeneratorPlaceholder final : public PlaceholderWindow, public ItoneGenerator {
public:
    ToneGeneratorPlaceholder() : PlaceholderWindow(WindowId::toneGenerator) {}
    bool activeON() const override { return false; }
    void stopTone() override {}
    void stopFromSettings() override {}
    void reEnumGen() override {}
};

class JoystickPlaceholder final : public PlaceholderComponent, public IButtonBox {
public:
    JoystickPlaceholder() : PlaceholderComponent(WindowId::joystick) {}
    void joyEnable() override {}
    void joyDisable() override {}
};

class ClistPlaceholder final : public PlaceholderWindow, public Iclist {
public:
    ClistPlaceholder() : PlaceholderWindow(WindowId::clist) {}
    void cueadvance() override {}
    void updateModules() override {}
    void UpdateCuelist() override {}
    QString rowDescription(int) const override { return {}; }
    int eventRowNumber(int) const override { return -1; }
    void fireCue(int16_t, FireHow) override {}
    void cueback() override {}
    void nextAct() override {}
    void pressGo() override {}
    void pressBack() override {}
    void pressStop() override {}
    void showLink(bool) override {}
    int32_t getLinkTime() const override { return 0; }
    void snapshotCuePosition(int16_t) override {}
    void snapshotCueData(int16_t) override {}
    void applySettings() override {}
    void refreshCuelist() override {}
};

class SettingsPlaceholder final : public PlaceholderWindow, public ISettingsDialog {
public:
    SettingsPlaceholder() : PlaceholderWindow(WindowId::Settings) {}
    void openFromMenu() override {}
};

class ClockTriggerPlaceholder final : public PlaceholderWindow, public IclockTrigger {
public:
    ClockTriggerPlaceholder() : PlaceholderWindow(WindowId::clockTrigger) {}
    void updateFromArray() override {}
};

class CommentsPlaceholder final : public PlaceholderWindow, public IComments {
public:
    CommentsPlaceholder() : PlaceholderWindow(WindowId::Comments) {}
    void UpdateComments() override {}
    void applyAppearance() override {}
};

class DslistPlaceholder final : public PlaceholderWindow, public Idslist {
public:
    DslistPlaceholder() : PlaceholderWindow(WindowId::dslist) {}
    void updatedslist() override {}
    void redrawDSlist() override {}
    void updateposition() override {}
    void enSearchMode() override {}
    void disSearchMode() override {}
    void searchUpdate(int16_t, int32_t, int32_t) override {}
    void updateSnapShot() override {}
    void menuStop() override {}
    void menuPause() override {}
    void menuFade() override {}
    void cancelFade() override {}
};

class DSMixerPlaceholder final : public PlaceholderWindow, public IDSMixer {
public:
    DSMixerPlaceholder() : PlaceholderWindow(WindowId::DSMixer) {}
    void updateMixer() override {}
    void changeFader(int16_t, double) override {}
    void changePan(int16_t, double) override {}
    void midiFader(int16_t, int16_t) override {}
    void setFaderLinkNP(int16_t, double) override {}
    void setPanLinkNP(int16_t, double) override {}
    bool linkToOutput() const override { return false; }
    void updateChannel(int16_t) override {}
};

class DSplayerPlaceholder final : public PlaceholderWindow, public IDSplayer {
public:
    DSplayerPlaceholder() : PlaceholderWindow(WindowId::DSplayer) {}
    void cuePlay() override {}
    void killauto() override {}
    void backcue(int16_t) override {}
    void stopallplayers() override {}
    bool stopcurrentfade() override { return false; }
    bool playerFading(int16_t) override { return false; }
    void fadeAllAudio(double) override {}
    void smoothStop(double) override {}
    void autoFadePlayer(double, int16_t) override {}
    void completeFades() override {}
    void stopFade(int16_t) override {}
    void updatedsplayer() override {}
    void dslistselect(int16_t) override {}
    void killcue(int16_t&) override {}
    void ClearDS(int16_t, int16_t, bool) override {}
    void Clear_click() override {}
    void dsplayerload() override {}
    void mixerChangeLevel(int16_t, double) override {}
    void mixerChangePan(int16_t, int16_t) override {}
    void mixerLinkNotPlaying(int16_t, double) override {}
    void mixerPanNotPlaying(int16_t, int16_t) override {}
    void play_Click() override {}
    void Pause_Click() override {}
    void stopS_Click() override {}
    void pauseAll() override {}
    void resumeAll() override {}
    void searchforward() override {}
    void searchBack() override {}
    void StopSearch() override {}
    void fillSnapshot(int16_t) override {}
    void snapshotSetup(int16_t, int16_t) override {}
    void snapshotSetupFade(int16_t, int16_t) override {}
    void snapshotRestore(int16_t) override {}
    void resetOtherPlayers(int16_t) override {}
    void stopfile(int16_t) override {}
    float playPosBytes(int16_t) override { return 0; }
    void inspectWave() override {}
    PlayerState playerState(int16_t) const override { return {}; }
    void setPlayerMix(int16_t, const PlayerMix&) override {}
};

class SnapshotPlaceholder final : public PlaceholderWindow, public Isnapshot {
public:
    SnapshotPlaceholder() : PlaceholderWindow(WindowId::snapshot) {}
    void takeSnapShot() override {}
};

class WaveDisplayPlaceholder final : public PlaceholderWindow, public IwaveDisplay {
public:
    WaveDisplayPlaceholder() : PlaceholderWindow(WindowId::waveDisplay) {}
    void displayWave(int16_t, int16_t) override {}
    void stopPlayback() override {}
    void updateposition() override {}
};

class EditPlaceholder final : public PlaceholderWindow, public IEdit {
public:
    EditPlaceholder() : PlaceholderWindow(WindowId::Edit) {}
    void buildActNames() override {}
    void Preload() override {}
    void updatePC() override {}
    void showedit() override {}
};

class ExpandedViewPlaceholder final : public PlaceholderComponent, public IExpandedView {
public:
    ExpandedViewPlaceholder() : PlaceholderComponent(WindowId::expandedView) {}
    void addExpandedRows() override {}
    void editexpanded() override {}
    void editMIDIExp(int16_t) override {}
    void addexpanded() override {}
    void delexpanded() override {}
    void removeExItem(int16_t) override {}
    void editSpecifiedCue(int16_t) override {}
};

class ExtTrigPlaceholder final : public PlaceholderWindow, public IextTrig {
public:
    ExtTrigPlaceholder() : PlaceholderWindow(WindowId::extTrig) {}
    void updateTriglist() override {}
    void refreshTrigList() override {}
    void deletecueassign(int16_t&) override {}
    void fillCueNames() override {}
    void fireTrigger(int16_t) override {}
};

class HotscenePlaceholder final : public PlaceholderWindow, public Ihotscene {
public:
    HotscenePlaceholder() : PlaceholderWindow(WindowId::hotscene) {}
    void HotKeyPress(int16_t) override {}
    void deletecueassign(int16_t&) override {}
    void updatebuttons() override {}
};

class MIDIControlPlaceholder final : public PlaceholderWindow, public IMIDIControl {
public:
    MIDIControlPlaceholder() : PlaceholderWindow(WindowId::MIDIControl) {}
    void CueMIDI() override {}
    void UpdateMIDI() override {}
    void sendMidiEvent(int16_t) override {}
    void sendBankSelect(int16_t, int16_t) override {}
    void DeleteAll() override {}
    void DeleteMIDIEvent(int, int16_t&) override {}
    QStringList channelRows() override { return {}; }
    void Device_Update() override {}
    void Device_UpdateB() override {}
    void zoneExplorerInput(int16_t, int16_t, const QString&, const QString&) override {}
    QString getMixerPC(int16_t&) override { return {}; }
    int16_t getMixerVal(int16_t) override { return -1; }
    void addMixerPC(int16_t, int16_t) override {}
    void replicateMixerPC() override {}
    void offsetPC(int16_t, int16_t, int16_t) override {}
};

class MIDIMapperPlaceholder final : public PlaceholderWindow, public IMIDIMapper {
public:
    MIDIMapperPlaceholder() : PlaceholderWindow(WindowId::MIDIMapper) {}
    void UpdateMIDINames() override {}
};

class MidiSeqPlaceholder final : public PlaceholderWindow, public ImidiSeq {
public:
    MidiSeqPlaceholder() : PlaceholderWindow(WindowId::midiSeq) {}
    void cuePlay() override {}
    void updateSeqView() override {}
    void stopAllSeq() override {}
    void killcue(int16_t&) override {}
    void cueDelete(const QString&) override {}
    bool seqRecording() const override { return false; }
    void recIncoming(int32_t, int32_t, int32_t, int32_t) override {}
};

class MSCPlaceholder final : public PlaceholderWindow, public IMSC {
public:
    MSCPlaceholder() : PlaceholderWindow(WindowId::MSC) {}
    void CueMSC() override {}
    void updatemsc() override {}
    void DeleteAll() override {}
    void DeleteMSCEvent(int, int16_t&) override {}
};

class NetworkPlaceholder final : public PlaceholderWindow, public Inetwork {
public:
    NetworkPlaceholder() : PlaceholderWindow(WindowId::network) {}
    void advance(const QString&) override {}
    void advanceDataOnly(const QString&) override {}
    void stopcue() override {}
    void restartcue() override {}
    void mastersendupdate() override {}
    void enableMaster() override {}
    void enableSlave() override {}
    void disableNetwork() override {}
};

class OperationsLogPlaceholder final : public PlaceholderWindow, public IoperationsLog {
public:
    OperationsLogPlaceholder() : PlaceholderWindow(WindowId::operationsLog) {}
    void opEvent(const QString&) override {}
};

class SerialPlaceholder final : public PlaceholderWindow, public Iserial {
public:
    SerialPlaceholder() : PlaceholderWindow(WindowId::serial) {}
    void cueSerial() override {}
    void updateSerial() override {}
    void killcue(int16_t&) override {}
    void deleteQEvent(int, int16_t&) override {}
    void openSerial() override {}
    void closeSerial() override {}
};

// Answers as a machine whose devices all open would, so a show opens
// without device boxes; with no engine there is nothing to play on.
class ZelDSoundPlaceholder final : public PlaceholderComponent, public ISoundEngine {
public:
    ZelDSoundPlaceholder() : PlaceholderComponent(WindowId::ZelDSound) {}
    void initDirectSound() override {}
    int16_t countMissingDevices() override { return -1; }
    int16_t reInitSoundDevices() override { return -1; }
    bool dsAvailable() override { return false; }
    SoundEngineEvents& events() override { return events_; }

private:
    SoundEngineEvents events_;  // never announces anything
};

class WavPlayerPlaceholder final : public PlaceholderWindow, public IWavPlayer {
public:
    WavPlayerPlaceholder() : PlaceholderWindow(WindowId::WavPlayer) {}
    void CueWave() override {}
    void Preload() override {}
    void stopwave() override {}
    void SelWave() override {}
    void Clear_click() override {}
    void MMControl(int16_t, const QString&, const QString&) override {}
};

class ValidatePlaceholder final : public PlaceholderWindow, public Ivalidatemedia {
public:
    ValidatePlaceholder() : PlaceholderWindow(WindowId::validatemedia) {}
    void showModal() override {}
};

class MediaFilesPlaceholder final : public PlaceholderWindow, public Imediafiles {
public:
    MediaFilesPlaceholder() : PlaceholderWindow(WindowId::mediafiles) {}
    void refresh_Click() override {}
    void justCopy() override {}
};

class ZelPlaceholder final : public PlaceholderComponent, public IZel {
public:
    ZelPlaceholder() : PlaceholderComponent(WindowId::Zel) {}
    bool mnuSaveas_Click() override { return false; }
    void mnuQsendcue_click() override {}
    void setOnlineLamp(bool, const QString&, quint32) override {}
};

}  // namespace

PlaceholderWindow::PlaceholderWindow(WindowId id, QWidget* parent) : ToolWindow(id, parent) {
    sayNotBuilt(id);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(windowCaption(id) + QStringLiteral("\n(not available in this build)"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(300, 120);
}

bool PlaceholderWindow::isMdiChild() const {
    switch (windowId()) {
    case WindowId::Edit:
    case WindowId::Settings:
    case WindowId::midiout:
    case WindowId::midiin:
    case WindowId::splash:
    case WindowId::operationsLog:
    case WindowId::frmAbout:
    case WindowId::gotocue: return false;
    default: return true;
    }
}

PlaceholderComponent::PlaceholderComponent(WindowId id) { sayNotBuilt(id); }

std::unique_ptr<ToolWindow> makePlaceholderWindow(WindowId id) {
    switch (id) {
    case WindowId::bussRemap: return std::make_unique<BussRemapPlaceholder>();
    case WindowId::clist: return std::make_unique<ClistPlaceholder>();
    case WindowId::clockTrigger: return std::make_unique<ClockTriggerPlaceholder>();
    case WindowId::Comments: return std::make_unique<CommentsPlaceholder>();
    case WindowId::dslist: return std::make_unique<DslistPlaceholder>();
    case WindowId::DSMixer: return std::make_unique<DSMixerPlaceholder>();
    case WindowId::DSplayer: return std::make_unique<DSplayerPlaceholder>();
    case WindowId::Edit: return std::make_unique<EditPlaceholder>();
    case WindowId::extTrig: return std::make_unique<ExtTrigPlaceholder>();
    case WindowId::hotscene: return std::make_unique<HotscenePlaceholder>();
    case WindowId::MIDIControl: return std::make_unique<MIDIControlPlaceholder>();
    case WindowId::MIDIMapper: return std::make_unique<MIDIMapperPlaceholder>();
    case WindowId::midiSeq: return std::make_unique<MidiSeqPlaceholder>();
    case WindowId::MSC: return std::make_unique<MSCPlaceholder>();
    case WindowId::network: return std::make_unique<NetworkPlaceholder>();
    case WindowId::operationsLog: return std::make_unique<OperationsLogPlaceholder>();
    case WindowId::serial: return std::make_unique<SerialPlaceholder>();
    case WindowId::Settings: return std::make_unique<SettingsPlaceholder>();
    case WindowId::snapshot: return std::make_unique<SnapshotPlaceholder>();
    case WindowId::toneGenerator: return std::make_unique<ToneGeneratorPlaceholder>();
    case WindowId::WavPlayer: return std::make_unique<WavPlayerPlaceholder>();
    case WindowId::waveDisplay: return std::make_unique<WaveDisplayPlaceholder>();
    case WindowId::validatemedia: return std::make_unique<ValidatePlaceholder>();
    case WindowId::mediafiles: return std::make_unique<MediaFilesPlaceholder>();
    default: return std::make_unique<PlaceholderWindow>(id);
    }
}

std::shared_ptr<Component> makePlaceholderComponent(WindowId id) {
    switch (id) {
    case WindowId::joystick: return std::make_shared<JoystickPlaceholder>();
    case WindowId::expandedView: return std::make_shared<ExpandedViewPlaceholder>();
    case WindowId::ZelDSound: return std::make_shared<ZelDSoundPlaceholder>();
    case WindowId::Zel: return std::make_shared<ZelPlaceholder>();
    default: throw std::logic_error(windowName(id).toStdString() + " has a tool window, not a component");
    }
}

void forgetPlaceholderNotices() {
    for (std::atomic_bool& said : saidNotBuilt()) said = false;
}

}  // namespace zel
