#include "core/toolwindow.h"

namespace zel {

ToolWindow::ToolWindow(WindowId id, QWidget* parent) : QWidget(parent), id_(id) {
    setWindowTitle(windowCaption(id));
    setObjectName(windowName(id));
}

ToolWindow::~ToolWindow() = default;

}  // namespace zel
