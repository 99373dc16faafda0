#pragma once
// The settings dialog: six tabs over the settings rules (settingsform.h).
// Made at every opening and destroyed at every closing; closed by OK, or by
// Cancel, which its frame, Alt+F4 and Escape also are.

#include "api/isettingsdialog.h"
#include "core/toolwindow.h"
#include "settings/settingsform.h"

#include <array>
#include <type_traits>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QGroupBox;
class QTimer;
class QTreeWidget;

namespace zel {

namespace settingsdlg {
// A control of the dialog with its own name and, where it has one, its caption.
template <class W>
W* make(QWidget* parent, const char* name, const QString& text = QString()) {
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (!std::is_same_v<W, QComboBox> && !std::is_same_v<W, QLineEdit> && !std::is_same_v<W, QTreeWidget>)
        w->setText(text);
    return w;
}
}  // namespace settingsdlg

class Settings : public ToolWindow, public ISettingsDialog {
    Q_OBJECT
public:
    Settings();
    ~Settings() override;

    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }
    void onUnload() override;
    void openFromMenu() override;
    void updateconnections() override;

    settingsdlg::Form& form() { return form_; }
    // Fills every control from the show and the settings (once, when first shown).
    void Form_Load();

    QTabWidget* SSTab1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* status = nullptr;
    // MIDI
    QComboBox* portaCombo = nullptr;
    QComboBox* portbCombo = nullptr;
    QComboBox* midiinCombo = nullptr;
    QComboBox* listencombo = nullptr;
    QCheckBox* mixerCC = nullptr;
    QCheckBox* systemPC = nullptr;
    QCheckBox* cuePC = nullptr;
    QRadioButton* thruOff = nullptr;
    QRadioButton* thruRecord = nullptr;
    QRadioButton* thruAll = nullptr;
    std::array<QComboBox*, 8> noteTrig{};
    std::array<QComboBox*, 8> pcTrig{};
    // General
    QCheckBox* audsearch = nullptr;
    QCheckBox* canplay = nullptr;
    QCheckBox* forceplayer = nullptr;
    QCheckBox* loadshow = nullptr;
    QCheckBox* loadwork = nullptr;
    QCheckBox* gridcheck = nullptr;
    QCheckBox* shiftodrag = nullptr;
    QCheckBox* showExpBold = nullptr;
    QCheckBox* cancelLink = nullptr;
    QCheckBox* fireNextCue = nullptr;
    QCheckBox* showNext = nullptr;
    QCheckBox* cancelAuto = nullptr;
    QCheckBox* smoothStop = nullptr;
    QCheckBox* fadeshowprog = nullptr;
    QPushButton* cuelistfont = nullptr;
    QPushButton* notesfont = nullptr;
    QPushButton* messagefont = nullptr;
    QPushButton* clistBground = nullptr;
    QPushButton* notesBground = nullptr;
    // Audio
    QTreeWidget* dsavail = nullptr;
    QTreeWidget* dsinuse = nullptr;
    QPushButton* addDevice = nullptr;
    QPushButton* remDevice = nullptr;
    QPushButton* moveUp = nullptr;
    QPushButton* moveDown = nullptr;
    QLineEdit* editlist = nullptr;
    QCheckBox* softwareSync = nullptr;
    QComboBox* optimize = nullptr;
    QComboBox* defaultLevel = nullptr;
    int editRow = 0;
    // Network
    QRadioButton* nonetwork = nullptr;
    QRadioButton* master = nullptr;
    QRadioButton* slave = nullptr;
    QLabel* lblallowin = nullptr;
    QLineEdit* networkPort = nullptr;
    QGroupBox* filter = nullptr;
    QLabel* Lblallow = nullptr;
    QCheckBox* filtercue = nullptr;
    QCheckBox* filtermessage = nullptr;
    QCheckBox* filtercall = nullptr;
    QCheckBox* filterwave = nullptr;
    QCheckBox* filterupdate = nullptr;
    QLabel* connected = nullptr;
    QComboBox* connectedto = nullptr;
    QTimer* Timer1 = nullptr;
    // The role options act at once, each as its option is selected.
    void master_Click();
    void slave_Click();
    void nonetwork_Click();
    void networkPort_LostFocus();
    void Timer1_Timer();
    // Remote: the button box
    QCheckBox* joyEnable = nullptr;
    QCheckBox* joyEnableEx = nullptr;
    QGroupBox* gameport = nullptr;
    QGroupBox* gameportEx = nullptr;
    std::array<QComboBox*, 8> bAction{};  // buttons 1..8
    std::array<QLabel*, 8> joyLED{};
    QLineEdit* debounceTime = nullptr;
    QPushButton* calibrate = nullptr;
    void joyEnable_Click();
    void joyEnableEx_Click();
    void debounceTime_Check();
    // The button box's lamp test while the dialog is open.
    void gameLEDON(int button);
    void gameLEDOFF(int button);
    QColor lampColour(int button) const;
    // Serial: one frame per slot
    QWidget* serialTab = nullptr;
    std::array<QCheckBox*, 4> commEnabled{};
    std::array<QLabel*, 4> commActive{};
    std::array<QLineEdit*, 4> commName{};
    std::array<QComboBox*, 4> commBaud{};
    std::array<QComboBox*, 4> commPort{};
    std::array<QComboBox*, 4> commParity{};
    std::array<QComboBox*, 4> commDataBits{};
    std::array<QComboBox*, 4> commHandshake{};
    std::array<QComboBox*, 4> commStopBits{};
    std::array<QCheckBox*, 4> RTSEn{};
    std::array<QCheckBox*, 4> DTREn{};
    std::array<QCheckBox*, 4> nullDiscard{};

    void OK_Click();
    void cancel_Click();
    void addDevice_Click();
    void remDevice_Click();
    void move_Click(int direction);
    // A release of the left button at x (pixels, in the in-use list's viewport).
    void dsinuse_MouseUp(int x);
    void commitBussName();
    // The System PC box relabels the eight PC trigger lists, keeping positions.
    void systemPC_Click();
    // The Serial tab's two handlers, acting while that tab is shown.
    void commEnabled_Click(int slot);
    void commPort_Click(int slot);
    // Whether a frame's lamp shows its port open.
    bool lampOn(int slot) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMidiTab();
    void buildGeneralTab();
    void buildAudioTab();
    void buildNetworkTab();
    void fillNetworkTab();
    // The tab's values into the form; OK stores them once every check passed.
    void readNetworkTab();
    // After an OK that closed the dialog with a port other than the one the
    // role was applied on: the role is applied again, so its sockets move to
    // the port now.
    void applyNetworkPort();
    void buildSerialTab();
    void buildRemoteTab();
    void fillRemoteTab();
    void storeRemoteTab();
    void setJoyLED(int button, const QColor& colour);
    void resetJoyLEDs();
    void disableJoyLEDs();
    void enableExtLEDs();
    void disableExtLEDs();
    void fillSerialLists();
    void showSerialSettings();
    void setLamp(int slot, bool open);
    void fillControls();
    void redrawInUse(int select = -1);
    int selectedInUse() const;

    settingsdlg::Form form_;
    bool loaded_ = false;
    // The port the role's sockets were last opened on by this dialog.
    int appliedPort_ = -1;
};

}  // namespace zel
