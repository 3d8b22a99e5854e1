#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace vk {

// A failure carried back to the caller: a French text for the user and, when the
// database refused something, the engine's own message and SQLCODE/GDS code.
struct Error {
    // A saved row found changed or deleted by someone else since it was read.
    enum class RowConflict { None, Changed, Vanished };

    QString message;
    int gdsCode = 0;
    RowConflict rowConflict = RowConflict::None;
    bool cancelled = false;  // the user stopped the work (TaskControl)

    static Error of(QString text) { return Error{std::move(text), 0}; }
    Error withContext(const QString& context) const
    {
        return Error{context + QStringLiteral(" : ") + message, gdsCode, rowConflict, cancelled};
    }
    bool isUniqueViolation() const;
    bool isLockConflict() const;
    bool isRowConflict() const { return rowConflict != RowConflict::None; }
};

// Minimal std::expected stand-in (C++20): a value or an Error.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(m_v); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

using Status = Result<void>;

} // namespace vk

// Propagates a failed Result out of the current function.
#define VK_TRY(expr)                                                                      \
    do {                                                                                  \
        auto&& vk_try_result_ = (expr);                                                   \
        if (!vk_try_result_.ok())                                                         \
            return vk_try_result_.error();                                                \
    } while (0)
