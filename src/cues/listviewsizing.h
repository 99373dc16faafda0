#pragma once
// The column lock of a list view: a column whose width is 0 is hidden, and
// the operator must not be able to drag it open by its divider. Every other
// column resizes as usual. The lock follows the widths by itself, so a
// column given a width again becomes resizable again.

class QHeaderView;
class QTreeView;

namespace zel::listviewsizing {

// Installs the lock on the header of the view. It lives as long as the
// header does.
void lockHiddenColumns(QTreeView* view);

// Puts every zero-width section of the header out of reach of the mouse
// and every other one within it. The lock runs this before the header sees
// any mouse event; callers need it only to read the state.
void applyColumnLock(QHeaderView* header);

}  // namespace zel::listviewsizing
