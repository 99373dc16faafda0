#pragma once
// The "MIDI Keyzone Explorer": the 128 keys of one channel of port A or B,
// a description against each key (part of the show from the first
// keystroke), audition of a key on the device by a click over the icon
// column, its Note Off again, and the pick of a key by a double-click for
// the MIDI Command window (mode 1) or the sequence event dialog (mode 2).
// Opened for a pick while closed, it freezes the other windows until it
// closes.

#include "api/izoneexplorer.h"
#include "core/toolwindow.h"

#include <QString>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel {

class zoneExplorer : public ToolWindow, public IzoneExplorer {
    Q_OBJECT
public:
    enum Mode { Plain = 0, AddToMidiCommand = 1, AddToSequence = 2 };

    zoneExplorer();
    void onLoad() override;
    void onUnload() override;
    bool fixedBorder() const override { return true; }
    // Opened for the sequence event dialog, a window of its own above the
    // dialog (which is one); a child of the main window otherwise.
    bool isMdiChild() const override { return mode_ != AddToSequence; }

    QComboBox* chanCombo = nullptr;
    QComboBox* portCombo = nullptr;
    QPushButton* notesOff = nullptr;
    QLineEdit* description = nullptr;
    QTreeWidget* zoneList = nullptr;
    QLineEdit* audVel = nullptr;
    QScrollBar* audScroll = nullptr;
    QLineEdit* lastAudNote = nullptr;
    QPushButton* cancelLast = nullptr;

    // Opened for a pick by the MIDI Command window or the sequence event dialog.
    void showFromMC() override;
    void showFromSE() override;
    void startatcentre();

    Mode mode() const { return mode_; }
    bool closesAfterPick() const { return closeAfterPick_; }

    // ---- Handlers ----
    void portCombo_Click();
    void chanCombo_Click();
    void zoneList_Click(QTreeWidgetItem* row);
    void description_Change();
    // The mouse released over the list at x pixels from its left edge.
    void zoneList_MouseUp(int x);
    void zoneList_DblClick();
    void cancelLast_Click();
    void notesOff_Click();
    void audVel_Change();
    void audScroll_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillNoteList();
    void fillChannels(const QString& port);
    void showZoneNames();
    void showLastAudition(int channel, int note, const QString& port);
    void showFrom(Mode mode, const QString& caption);
    void setListBackground(bool picking);
    // The description grid of the port shown.
    bool portAShown() const;

    Mode mode_ = Plain;
    bool closeAfterPick_ = false;
    // This opening froze the other windows (and so releases them); an
    // opening for the sequence editor's dialog finds them frozen by the
    // editor, which keeps that freeze until it closes.
    bool ownsFreeze_ = false;
    int lastChannel_ = 0;  // 1..16; 0 before any audition
    int lastNote_ = 0;
    QString lastPort_;
};

}  // namespace zel
