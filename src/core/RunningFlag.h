#pragma once

// Marks a piece of work as running for as long as it is in scope, also when
// it throws. What is asked for while the flag is up (through an event yield,
// a timer or a second window) is its owner's to decide, never nested inside
// the running work: a refresh is recorded and taken up once the running one
// has ended; a bill-pay request is refused while another is under way.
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
