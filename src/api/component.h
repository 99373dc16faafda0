#pragma once

namespace zel {

// An object (not a widget) that carries a window's or a module's
// operations: it implements one interface of api/ besides this base. The
// registry creates it on first use from the factory its subsystem registered
// and destroys it on reset; a widget of the same id is then only its view.
class Component {
public:
    virtual ~Component() = default;
};

}  // namespace zel
