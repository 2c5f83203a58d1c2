#pragma once
// One step of a detection chain.

#include <memory>

class IPairvectJob;

/// A step does its own work and then hands control to the step that follows it. A step owns the
/// rest of its chain. Running a chain is a loop, not nested calls, so chains of thousands of
/// steps (one per spot record) need no stack.
class CprocessEvent
{
public:
    explicit CprocessEvent(std::unique_ptr<CprocessEvent> next = nullptr,
                           IPairvectJob* owner = nullptr);
    virtual ~CprocessEvent(); // deletes the rest of the chain one step at a time
    CprocessEvent(const CprocessEvent&) = delete;
    CprocessEvent& operator=(const CprocessEvent&) = delete;

    /// Runs this step, then the rest of the chain; the chain's result (non-zero success). A step
    /// with an owner whose stop flag is set does not continue: the chain then ends with 1.
    int Run();
    /// Puts step behind the last step of this chain; returns 1.
    int Append(std::unique_ptr<CprocessEvent> step);

    CprocessEvent* GetNext() const { return m_next.get(); }
    IPairvectJob* GetOwner() const { return m_owner; }

protected:
    /// What a step does after its own work.
    struct Outcome
    {
        enum Kind
        {
            Continue, // go on with the next step
            Finish,   // end the chain with result
            RunFrom   // run the chain again from step (an earlier step of it)
        };
        Kind kind = Continue;
        int result = 1;
        CprocessEvent* step = nullptr;
    };
    static Outcome Continue() { return {}; }
    static Outcome Finish(int result) { return {Outcome::Finish, result, nullptr}; }
    static Outcome RunFrom(CprocessEvent* step) { return {Outcome::RunFrom, 1, step}; }

    /// The step's own work.
    virtual Outcome Execute() = 0;
    bool StopRequested() const;
    void Report(const char* text) const;
    void SetNext(std::unique_ptr<CprocessEvent> next);

    std::unique_ptr<CprocessEvent> m_next;
    IPairvectJob* m_owner;
};
