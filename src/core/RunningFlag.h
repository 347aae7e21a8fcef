#pragma once

// Marks a piece of work as running for as long as it is in scope, also when
// it throws. A refresh asked for while its flag is up (through an event
// yield, a timer or a second window) is recorded by its owner and taken up
// once the running one has ended, never nested inside it.
class RunningFlag final
{
public:
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};
