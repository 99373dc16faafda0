#pragma once
// The sequence manager: the show's sequence library as a list the operator
// loads files into, removes from, edits and records from (library mode), and
// from which one player of one cue gets its sequence (assign mode). This is
// the seqManager window's component; the window draws rows() and hands the
// selected row's library position to the operations below.
//
// While shown the manager is pseudo-modal: every other tool window, the
// menus and the toolbar are frozen until it closes. The list editor hands
// saved files back through openSequence and reloadSeq, which work whether
// the window is shown or not.
//
// The rows are rebuilt from the library whenever the window is shown, so a
// window left loaded across a show change never offers positions of the
// previous show's library.

#include "api/component.h"
#include "api/iseqmanager.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace zel::sequences {

inline constexpr int kLibraryHeightTwips = 4920;
inline constexpr int kAssignHeightTwips = 5985;
inline constexpr int kTempoWidthNoScroll = 1200;
inline constexpr int kTempoWidthScroll = 980;
// From this many rows the list shows its vertical scroll bar.
inline constexpr int kRowsBeforeScroll = 15;
inline const QString kNoCurrentSequence = QStringLiteral("----");

// One row of the list: "Title", "Tempo", "Size", "Modified" and the hidden
// "Array Index".
struct SeqListRow {
    QString title;
    QString tempo;
    QString size;
    QString modified;
    int16_t index = 0;
    bool operator==(const SeqListRow&) const = default;
};

// What the engine asks of its window.
class SeqManagerWindow {
public:
    virtual ~SeqManagerWindow() = default;
    // Takes the height of the mode and centres itself over the main window.
    virtual void placeForMode(int heightTwips) = 0;
    // Hides and unloads once the running event is over.
    virtual void closeWindow() = 0;
};

class SeqManager final : public QObject, public Component, public IseqManager {
    Q_OBJECT
public:
    SeqManager();

    // ---- IseqManager ----
    void showGeneral() override;
    void quickRecord() override;
    void addSeqToCue(int16_t player, int16_t cue) override;
    bool openSequence(const QString& path, const QString& title) override;
    bool reloadSeq(int16_t index, const QString& path) override;

    // ---- the window's buttons; `index` is the selected row's position, 0 for none ----
    void showcue(int16_t player, int16_t cue);
    // "Open ZMS file": the open-file dialog, then openSequence.
    void opensequenceBut();
    void deleteSequence(int16_t index);
    void editSeqBut(int16_t index);
    void recordNew();
    void addToSeq(int16_t index);
    void remSeq();
    // "Cancel".
    void cancel();
    void listDblClick(int16_t index);
    // Every close of the window, its close box included.
    void windowClosed();
    void updateSeqList();

    // ---- what the window shows ----
    const std::vector<SeqListRow>& rows() const { return rows_; }
    int tempoWidthTwips() const { return tempoWidth_; }
    int16_t assignMode() const { return assignMode_; }
    int16_t assignPlayer() const { return assignPlayer_; }
    const QString& assignCueNumber() const { return assignCueNumber_; }
    const QString& curSeq() const { return curSeq_; }
    int heightTwips() const { return height_; }

    // The window registers itself while it exists.
    void setWindow(SeqManagerWindow* w) { window_ = w; }

signals:
    void listChanged();
    void assignChanged();

private:
    // Shows the window in the given height, frozen over the others.
    void open(int heightTwips, bool focus);
    void close();
    bool readInto(int16_t index, const QString& path);

    std::vector<SeqListRow> rows_;
    int tempoWidth_ = kTempoWidthNoScroll;
    int16_t assignMode_ = 0;
    int16_t assignPlayer_ = 0;
    QString assignCueNumber_;
    QString curSeq_ = kNoCurrentSequence;
    int height_ = kLibraryHeightTwips;
    SeqManagerWindow* window_ = nullptr;
};

}  // namespace zel::sequences
