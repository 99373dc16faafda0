#pragma once
// "Assign Hot Scene Button": edits the selected hot button (name, colour,
// font, cue, shortcut, Data Only) and its page's description. It holds the
// rest of the program frozen while it is open and stores nothing until OK;
// OK checks everything first (the cue, the shortcut questions, the cue's
// row) and then stores all of it, or nothing.

#include <QColor>
#include <QFont>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zel {

class HotCues;

class HotEdit : public QWidget {
    Q_OBJECT
public:
    HotEdit(HotCues* engine, QWidget* parent);
    ~HotEdit() override;

    QLineEdit* page = nullptr;
    QLineEdit* pagedescription = nullptr;
    QLineEdit* buttonname = nullptr;
    QComboBox* assigntocue = nullptr;
    QPushButton* buttoncolour = nullptr;
    QPushButton* buttonfont = nullptr;
    QCheckBox* dataOnly = nullptr;
    QLineEdit* keyCut = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* cancel = nullptr;

    // The working copy of the button's look that the font and colour dialogs edit.
    QFont workingFont() const { return font_; }
    QColor workingColour() const { return colour_; }

    void load();
    void OK_Click();
    void Cancel_Click();
    void buttoncolour_Click();
    void buttonfont_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The box that ends OK when the cue cannot be stored.
    void cannotStore();
    bool keyCutKey(QKeyEvent* key);
    HotCues* engine_;
    QFont font_;
    QColor colour_;
    bool unloaded_ = false;
};

// Opens the editor on the selected button of the page on view; the one that
// is open when it already is. Null when there is no hot cues engine.
HotEdit* openHotEdit();

}  // namespace zel
