#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <variant>

// What a failed step left of what was there before it. A message may say
// that a file is untouched only when the step that failed says so.
enum class OldState {
    Intact,  // nothing that was there has changed: the previous state is whole
    Changed, // the step went part of the way: what was there is gone or replaced
             // (a file renamed into place whose folder's sync then failed)
    Unknown, // nobody can say without looking again (the file could not be read back)
};

// Why a step failed, in words a user understands, and what it left behind.
struct Failure {
    QString reason;
    OldState oldState = OldState::Intact;

    static Failure of(const QString &reason, OldState old)
    {
        return {reason.isEmpty() ? QCoreApplication::translate("Result", "The system gave no reason.") : reason, old};
    }
};

// The outcome of every step that can fail: its value, or the failure. A
// failure that nobody looks at loses cards, so the compiler insists that
// every result is looked at; one dropped on purpose says why beside it.
template <typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }
    static Result failure(const QString &reason, OldState old = OldState::Intact)
    {
        return Result(Failure::of(reason, old));
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only a successful result has one.
    const T &value() const &
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T &value() &
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        Q_ASSERT(ok());
        return std::get<0>(std::move(m_state));
    }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // The failure; empty reason and an intact old state on success.
    const QString &error() const { return why().reason; }
    OldState oldState() const { return why().oldState; }
    bool oldIntact() const { return oldState() == OldState::Intact; }
    const Failure &why() const
    {
        static const Failure none;
        return ok() ? none : std::get<1>(m_state);
    }

private:
    std::variant<T, Failure> m_state;
};

// A step with nothing to give back but whether it worked.
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }
    static Result success() { return Result(); }
    static Result failure(const QString &reason, OldState old = OldState::Intact)
    {
        return Result(Failure::of(reason, old));
    }

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }

    const QString &error() const { return why().reason; }
    OldState oldState() const { return why().oldState; }
    bool oldIntact() const { return oldState() == OldState::Intact; }
    const Failure &why() const
    {
        static const Failure none;
        return m_failure ? *m_failure : none;
    }

private:
    std::optional<Failure> m_failure;
};
