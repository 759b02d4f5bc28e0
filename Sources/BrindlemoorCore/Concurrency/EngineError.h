#pragma once
// The base of every error the engine throws: one readable English text, built where the error is
// raised, which `what()` also returns. Callers catch EngineError to show any engine failure, and
// CancelledError (a subclass) first when a cancellation must not be shown as one.

#include <QString>

#include <exception>
#include <string>

namespace brindlemoor {

class EngineError : public std::exception {
public:
    [[nodiscard]] const QString &description() const noexcept { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

protected:
    explicit EngineError(QString description)
        : m_description(std::move(description)), m_what(m_description.toStdString())
    {
    }
    // For errors whose text is only known once the subclass is built.
    void setDescription(QString description)
    {
        m_description = std::move(description);
        m_what = m_description.toStdString();
    }

private:
    QString m_description;
    std::string m_what;
};

} // namespace brindlemoor
