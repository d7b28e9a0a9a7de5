#pragma once
// Raw keys from a terminal for as long as the object lives: each key press is read as it comes, without
// line editing and without echo, while Ctrl+C still interrupts the program. The terminal is given back as
// it was when the object ends, and also when SIGINT or SIGTERM end the program first: their handlers
// restore it, then let the signal do what it did before. One object at a time: the program has one
// terminal. Made and ended on one thread; never blocks.

namespace platform::display::console {

class TerminalMode {
public:
    // Changes nothing for a descriptor that is no terminal, or when the terminal refuses the change.
    explicit TerminalMode(int descriptor);
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;
    ~TerminalMode();

    bool Raw() const { return raw; }

private:
    bool raw = false;
};

} // namespace platform::display::console
