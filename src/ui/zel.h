#pragma once
#include "core/mainwindowbase.h"

namespace zel {

// The main window: a multi-document frame holding the cue list and the tool
// windows, with the eight top menus and the toolbar.
class Zel : public MainWindowBase {
    Q_OBJECT
public:
    Zel();
    void onLoad() override;
};

}  // namespace zel
