#pragma once
// Process-wide housekeeping that the long jobs call when they end; holds no state and may
// be used from any thread.
class SystemTools {
public:
    SystemTools() = default;
    virtual ~SystemTools();
    SystemTools(const SystemTools&) = delete;
    SystemTools& operator=(const SystemTools&) = delete;

    // Hands free heap memory back to the system; does nothing where that is not possible.
    virtual void trimWorkingSet();
};
