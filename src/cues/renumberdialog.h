#pragma once
// The "Renumber Cues" dialog: a starting number and an increment, for the
// whole list or from the selected cue on. It keeps no state: it is created
// when opened and destroyed when it closes.

#include "core/toolwindow.h"
#include "cues/engine/cuenumber.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QFrame;

namespace zel {

class renumber : public ToolWindow {
    Q_OBJECT
public:
    renumber();

    QLabel* Label1 = nullptr;
    QLineEdit* startCue = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* incValue = nullptr;
    QFrame* Line1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* OK = nullptr;

    void onLoad() override;
    bool isMdiChild() const override { return false; }

    // Over the centre of the main window.
    void startatcentre();
    void OK_Click();
    void Cancel_Click();
    void doRenumber(cuenumber::Value start, cuenumber::Value increment, int16_t first);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Closes the dialog once the running event is over.
    void closeDialog();
};

}  // namespace zel
